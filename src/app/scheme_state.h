/// @file scheme_state.h What the menu keeps of the scheme pages between
/// page changes, and what the application keeps for the scheme pages: the
/// weapon icons shown.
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

/// The application's weapon icons of the folder they were read from.
class AppSchemes {
 public:
  ShownWeaponIcons& icons() { return icons_; }

 private:
  ShownWeaponIcons icons_;
};

}  // namespace pvr::app
