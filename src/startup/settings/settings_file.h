/// @file settings_file.h Reading "settings.toml" into a settings record (the
/// writing is Settings::write and Settings::save).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "startup/settings/settings.h"

namespace pvr::startup {

/// The settings file's name in the per-user preference folder.
inline constexpr std::string_view settings_file_name = "settings.toml";

/// What reading the settings file gave.
struct SettingsRead {
  Settings settings;
  /// False when a file that doesn't read is still at the path: a save would
  /// write over it, so none is made.
  bool may_save = true;
  /// For the player, when the file didn't read: why, and where it is kept.
  std::optional<std::string> notice;
};

/// The record a settings file holds, over the defaults. Never fails: a missing
/// file gives the defaults silently; a missing key or a wrong value falls
/// back to the default with a log line naming the key and the value used
/// instead. Keys and tables it doesn't know are ignored.
///
/// A file that doesn't parse or can't be read (a typo, a file caught while
/// something rewrites it) gives the defaults for everything, and is moved
/// aside to "settings.toml.bad" (or ".bad.2" and on, never over one there)
/// before anything is saved, so that the player's file is never lost; the log
/// and the notice say so. When it can't be moved, the settings aren't saved.
SettingsRead read_settings_file(const std::filesystem::path& path);
/// The settings of read_settings_file.
Settings read_settings(const std::filesystem::path& path);

}  // namespace pvr::startup
