/// @file settings_file.h Reading "settings.toml" into a settings record (the
/// writing is Settings::write and Settings::save).
#pragma once

#include <filesystem>
#include <string_view>

#include "startup/settings/settings.h"

namespace pvr::startup {

/// The settings file's name in the per-user preference folder.
inline constexpr std::string_view settings_file_name = "settings.toml";

/// The record a settings file holds, over the defaults. Never fails: a missing
/// file gives the defaults silently; a file that doesn't parse, a missing key
/// or a wrong value falls back to the default with a log line naming the key
/// and the value used instead. Keys and tables it doesn't know are ignored.
Settings read_settings(const std::filesystem::path& path);

}  // namespace pvr::startup
