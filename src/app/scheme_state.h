/// @file scheme_state.h What the menu keeps of the scheme pages between
/// page changes, and what the application keeps for the scheme commands:
/// the built-in schemes of the game folder and the weapon icons shown.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/scheme_pages/scheme_files.h"
#include "app/scheme_pages/scheme_weapons.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/schemes/scheme_in_use.h"

namespace pvr::app {

/// The menu's scheme state: the scheme Match setup plays with, the way the
/// last scheme pick stepped, the scheme files window, the rules page's
/// group, the weapons page's shown setting and its lit element.
struct MenuSchemes {
  /// Built-in scheme 2 until the game folder's built-in schemes are read.
  assets::SchemeInUse scheme{2, false, assets::SchemeBlock{}};
  /// The argument of the last scheme pick: 0 up, 1 down.
  std::uint8_t step = 0;
  SchemeFilesWindow files;
  std::uint8_t rules_group = 0;
  /// The setting the weapons page shows, 0 to 3.
  std::uint8_t weapons_group = 0;
  std::string lit_weapon;
};

/// The application's built-in schemes of its game folder, read again only
/// when the folder changes, and the folder whose weapon icons are shown.
class AppSchemes {
 public:
  /// The built-in schemes of the folder, or why they don't read.
  const std::expected<assets::BuiltinSchemes, std::string>& builtins(const std::filesystem::path& game_folder);
  ShownWeaponIcons& icons() { return icons_; }

 private:
  std::optional<std::filesystem::path> read_for_;
  std::expected<assets::BuiltinSchemes, std::string> builtins_ = std::unexpected(std::string());
  ShownWeaponIcons icons_;
};

}  // namespace pvr::app
