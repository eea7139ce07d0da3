/// @file weapon_table.h The weapon table's defaults: one 116-word row per
/// weapon id 0 to 70 (turn rules, crate weight, the class of rule that fires
/// it and the class's launch record), with the values that depend on the
/// logic version, and the checked ways to a row by weapon id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "sim/core/match_state.h"

namespace pvr::sim::setup {

/// The words of a row that every rule names.
namespace weapon_word {
inline constexpr std::size_t panel_row = 2;
inline constexpr std::size_t remembered = 3;
inline constexpr std::size_t usable_with_border = 4;
inline constexpr std::size_t shots_per_turn = 5;
inline constexpr std::size_t commits_turn = 6;
/// -1: no retreat time.
inline constexpr std::size_t retreat_ms = 7;
inline constexpr std::size_t is_attack = 8;
inline constexpr std::size_t crate_weight = 9;
inline constexpr std::size_t crate_count = 10;
/// 0 no weapon, 1 fired, 2 placed, 3 strike, 4 worm action.
inline constexpr std::size_t weapon_class = 12;
inline constexpr std::size_t variant = 13;
inline constexpr std::size_t launcher = 14;
}  // namespace weapon_word

/// What every weapon initialiser is given.
struct WeaponFlags {
  std::uint8_t above_30 = 0;   ///< logic version > 30
  std::uint8_t above_32 = 0;   ///< logic version > 32
  std::uint8_t above_495 = 0;  ///< logic version > 495
  /// The request's option position 491 is below 2.
  std::uint8_t option_below_2 = 0;
  /// The guns' reach: 32767 from logic version 50 on, else the land's width.
  std::int32_t reach = 0;
  friend bool operator==(const WeaponFlags&, const WeaponFlags&) = default;
};

/// The flags of a logic version, option position 491 and a land width.
WeaponFlags make_weapon_flags(std::int32_t logic_version, std::uint8_t option_491, std::int32_t land_width);

using WeaponTable = std::array<WeaponEntry, kWeaponCount>;

/// Clears every row and runs each weapon's initialiser on its row.
void build_weapon_table(WeaponTable& weapons, const WeaponFlags& flags);

/// One row of the initialiser table.
struct WeaponInitialiser {
  std::int32_t weapon;
  void (*initialise)(WeaponEntry& row, const WeaponFlags& flags);
};
/// 71 rows in id order 0 to 70.
std::span<const WeaponInitialiser, kWeaponCount> weapon_initialisers();

/// The name of weapon w in the outside game's weapon list; empty for the
/// rows without one (0, 25, 57, 58, 68 to 70) and for ids past the table.
std::string_view weapon_name(std::int32_t weapon);

/// The row of a weapon id, or null for an id outside 0 to 70.
const WeaponEntry* find_weapon(const WeaponTable& weapons, std::int32_t weapon);
WeaponEntry* find_weapon(WeaponTable& weapons, std::int32_t weapon);
/// The row of a weapon id; row 0 for an id outside 0 to 70.
const WeaponEntry& weapon_or_none(const WeaponTable& weapons, std::int32_t weapon);

}  // namespace pvr::sim::setup

namespace pvr::sim {

/// The super weapons: 10, 19, 29, 30, 31, 36, 41, 42, 45, 46, 49, 50, 51, 54,
/// 55, 56, 60 and 61, and 59 while `weapon59_super` is set.
bool is_super_weapon(std::int32_t weapon, bool weapon59_super);

}  // namespace pvr::sim
