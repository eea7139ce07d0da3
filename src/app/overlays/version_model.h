/// @file version_model.h The data model "version": the program's own
/// version, and the version of the outside game's WA.exe that the match
/// mark names. Main thread only.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "rmlui/ui.h"

namespace pvr::app {

inline constexpr std::string_view kVersionModel = "version";
/// The program's version text: the version and the build's commit, or the
/// version alone.
inline constexpr std::string_view kVersionText = "version";
/// The version alone.
inline constexpr std::string_view kVersionNumber = "version_number";
/// Whether the game folder's WA.exe version was read (bool), and that
/// version (text); the match mark sets them.
inline constexpr std::string_view kWaKnown = "wa_known";
inline constexpr std::string_view kWaVersion = "wa_version";

/// Adds the model "version" with the program's version text and number,
/// `wa_known` false and `wa_version` empty; the error is the interface
/// layer's. Called once at start-up.
std::expected<void, std::string> add_version_model(rmlui::UI& ui, std::string version_text,
                                                   std::string version_number);

}  // namespace pvr::app
