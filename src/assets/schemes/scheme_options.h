/// @file scheme_options.h The options the menus show of a scheme block: what
/// byte holds each, how a byte reads as a shown value and how one step
/// forwards or backwards rewrites it; the weapons' four settings; which
/// options apply given the others; and the few options the lobby shows.
///
/// Every step takes two flags: backwards (to the previous value rather than
/// the next) and clamp (stop at the first or last value rather than wrap).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "assets/schemes/scheme_file.h"

namespace pvr::assets {

/// The 27 option kinds; a number above 26 behaves as 26.
enum class SchemeOption : std::uint8_t {
  worm_energy = 0,
  wins = 1,
  worm_select = 2,
  placing_worms = 3,
  artillery_mode = 4,
  stockpiling = 5,
  donor_cards = 6,
  fall_damage = 7,
  round_time = 8,
  turn_time = 9,
  retreat_time = 10,
  rope_retreat_time = 11,
  hot_seat_delay = 12,
  show_round_time = 13,
  weapon_crates = 14,
  health_crates = 15,
  utility_crates = 16,
  health_crate_energy = 17,
  set_no_crate_chance = 18,
  no_crate_chance = 19,
  objects = 20,
  object_count = 21,
  dud_mines = 22,
  mine_fuse = 23,
  sudden_death = 24,
  water_rise = 25,
  automatic_replays = 26,
};
inline constexpr std::size_t kSchemeOptionCount = 27;

/// How an option's byte reads.
enum class OptionValueKind : std::uint8_t {
  choice = 0,          ///< position of the last step not above the byte
  number = 1,          ///< the byte, unsigned
  signed_number = 2,   ///< the byte, signed
  percentage = 3,      ///< the last step not above the byte
  set = 4,             ///< 1, or 0 for 255 (automatic)
  objects = 5,         ///< the objects choice packed in byte 17
  object_count = 6,    ///< the object count packed in byte 17
  mine_fuse = 7,       ///< 0, 1, 2, 4 as they are, any other byte 3
};

struct SchemeOptionDescriptor {
  std::uint16_t byte;  ///< index in the block
  OptionValueKind kind;
  std::span<const std::int16_t> steps;
};

/// The lobby's six options; a number above 5 behaves as 5.
enum class LobbyOption : std::uint8_t {
  turn_time = 0,
  round_time = 1,
  wins = 2,
  worm_select = 3,
  worm_energy = 4,
  placing_worms = 5,
};

/// The option's key ("worm-energy"), its interface id and data-model name.
std::string_view scheme_option_key(SchemeOption option);
const SchemeOptionDescriptor& scheme_option_descriptor(SchemeOption option);
/// The group 0-5 (game, time, crates, objects, sudden death, general).
std::uint8_t scheme_option_group(SchemeOption option);

/// Index i among n values, one step on (see the file comment).
std::size_t step_index(std::size_t i, std::size_t n, bool backwards, bool clamp);

std::int32_t scheme_option_value(SchemeOption option, std::uint8_t byte);
std::int32_t scheme_option_of_block(const SchemeBlock& block, SchemeOption option);
std::uint8_t scheme_option_step(SchemeOption option, std::uint8_t byte, bool backwards, bool clamp);
/// Steps the option's byte inside the block; gives the new byte.
std::uint8_t scheme_option_set_step(SchemeBlock& block, SchemeOption option, bool backwards, bool clamp);
/// Whether the option matters given the others.
bool scheme_option_applies(const SchemeBlock& block, SchemeOption option);

std::uint16_t lobby_option_byte(LobbyOption option);
/// The scheme option whose values and steps a lobby option has.
SchemeOption lobby_scheme_option(LobbyOption option);
std::int32_t lobby_option_value(LobbyOption option, std::uint8_t byte);
std::uint8_t lobby_option_step(LobbyOption option, std::uint8_t byte, bool backwards, bool clamp);

/// Weapon settings: index 0 ammunition, 1 power, 2 delay, 3 crate
/// probability. An index above 3, a standard slot above 44 or a super weapon
/// index above 18 is a programming error (std::out_of_range).
std::int32_t weapon_setting_max(std::size_t setting);
/// Slots 0-38: the byte clamped to 0..max; slots 39-44 (the utilities): the
/// raw byte, signed for settings 0-2.
std::int32_t weapon_setting_value(const SchemeBlock& block, std::size_t slot, std::size_t setting);
std::int32_t super_weapon_setting_value(const SchemeBlock& block, std::size_t index, std::size_t setting);
/// Steps the shown value among max + 1 values and stores it; gives the new
/// byte. Slots 39 and above are left as they are.
std::uint8_t weapon_setting_step(SchemeBlock& block, std::size_t slot, std::size_t setting, bool backwards,
                                 bool clamp);
std::uint8_t super_weapon_setting_step(SchemeBlock& block, std::size_t index, std::size_t setting, bool backwards,
                                       bool clamp);

bool super_weapons_on(const SchemeBlock& block);
bool team_weapons_on(const SchemeBlock& block);
void toggle_super_weapons(SchemeBlock& block);
void toggle_team_weapons(SchemeBlock& block);
/// Slots 0-30 are listed, 31-38 (the team weapons) when those are on, 39 and
/// above never.
bool scheme_weapon_listed(const SchemeBlock& block, std::size_t slot);
/// The number of wins (byte 24), 0 when its top bit is set.
std::uint8_t scheme_wins(const SchemeBlock& block);

}  // namespace pvr::assets
