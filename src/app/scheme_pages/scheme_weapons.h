/// @file scheme_weapons.h The scheme weapons page: the data model "weapons"
/// with its 58 tiles, the texts of the four settings, the lit element, its
/// action texts, and the weapon icons read from WA.exe. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/weapon_names/weapon_names.h"
#include "assets/pictures/weapon_icons.h"
#include "assets/schemes/scheme_in_use.h"
#include "filesystem/game_folder.h"
#include "rmlui/ui.h"
#include "utils/bytes.h"

namespace pvr::app {

inline constexpr std::string_view kWeaponsModel = "weapons";
inline constexpr std::size_t kSchemeWeaponCount = 39;
inline constexpr std::size_t kSchemeSuperWeaponCount = 19;
/// Every tile of the page has an icon: 39 weapons and 19 super weapons.
inline constexpr std::size_t kWeaponIconCount = kSchemeWeaponCount + kSchemeSuperWeaponCount;
inline constexpr std::size_t kWeaponSettingCount = 4;

/// The name of a setting: "ammo", "power", "delay", "crates".
std::string_view weapon_setting_name(std::size_t setting);

/// The value text and the tile text of a setting's number.
std::string weapon_setting_text(std::size_t setting, std::int32_t value);
std::string weapon_setting_tile(std::size_t setting, std::int32_t value);

/// A tile: a weapon's or a super weapon's index.
struct WeaponTile {
  std::size_t index = 0;
  bool super = false;
  friend bool operator==(const WeaponTile&, const WeaponTile&) = default;
};
/// "weapon-" and a number below 39 or "super-" and one below 19, digits only.
std::optional<WeaponTile> parse_weapon_element_id(std::string_view id);
std::string weapon_tile_id(WeaponTile tile);

/// The new lit id for the focused element's id: the previous one for an
/// empty focus, the focused one for a tile or "team-weapons",
/// "super-weapons" and "weapon-show", else empty.
std::string lit_weapon_id(std::string_view focused, std::string_view previous);

rmlui::ModelRow weapon_tile_row(std::string_view id, std::string_view name, bool listed,
                                const assets::SchemeBlock& block, std::size_t index);
rmlui::ModelRow super_weapon_tile_row(std::string_view id, std::string_view name, bool listed,
                                      const assets::SchemeBlock& block, std::size_t index);

/// Every field of the model but `icons`.
rmlui::ModelContents weapons_fields(const assets::SchemeInUse& scheme, std::size_t setting, std::string_view lit);
/// Adds the model "weapons" for a scheme of all-zero bytes, setting 0, no
/// lit element and `icons` false. Called once at start-up.
std::expected<void, std::string> add_weapons_model(rmlui::UI& ui);
void show_scheme_weapons(rmlui::UI& ui, const assets::SchemeInUse& scheme, std::size_t setting, std::string_view lit);
/// Sets `about` to the lit id and `lit_off`.
void light_scheme_weapon(rmlui::UI& ui, const assets::SchemeInUse& scheme, std::string_view lit);

/// A weapons action: a switch of the team weapons or the super weapons, or
/// a step of a tile's shown setting.
enum class WeaponsSwitch : std::uint8_t { team = 0, super = 1 };
struct WeaponStep {
  WeaponTile tile;
  bool down = false;
  friend bool operator==(const WeaponStep&, const WeaponStep&) = default;
};
using WeaponsAction = std::variant<WeaponsSwitch, WeaponStep>;
std::optional<WeaponsAction> parse_weapons_action(std::string_view text, std::string_view lit);
/// Applies the action to the scheme with the shown setting; a step of a
/// weapon that isn't listed is refused (false) and changes nothing.
bool apply_weapons_action(assets::SchemeInUse& scheme, const WeaponsAction& action, std::size_t setting);
/// "weapons:next-value", "weapons:previous-value" or "weapons:show:" and a
/// setting's name: the setting to show.
std::optional<std::size_t> parse_weapon_value_action(std::string_view text, std::size_t setting);

/// The icons of WA.exe under their tiles' ids, weapons first; an icon that
/// doesn't read is left out.
std::vector<std::pair<std::string, assets::WeaponIcon>> read_weapon_icons(utils::ByteView exe);
/// Reads the 58 icons and registers them all as pictures, or none when any
/// is missing; sets `icons`. Gives whether all were registered.
bool show_weapon_icons(rmlui::UI& ui, utils::ByteView exe);

/// The icons shown for one game folder: they are read again only when the
/// folder changes.
class ShownWeaponIcons {
 public:
  /// Reads WA.exe (nothing for an empty path) and shows its icons when the
  /// folder differs from the one last shown; gives whether it read.
  bool show_for(rmlui::UI& ui, const filesystem::GameFolder& folder);
  /// How many times the icons were read.
  std::size_t reads() const { return reads_; }

 private:
  std::optional<std::filesystem::path> shown_;
  std::size_t reads_ = 0;
};

}  // namespace pvr::app
