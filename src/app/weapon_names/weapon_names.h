/// @file weapon_names.h The weapons' shown names: one table of the 45
/// scheme weapons (the 39 weapons and the 6 utilities) then the 19 super
/// weapons, with the scheme weapon each of the 8 team weapons stands for.
/// The scheme, team and match pages all read these names from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pvr::app {

inline constexpr std::size_t kSchemeWeaponNameCount = 45;
inline constexpr std::size_t kSuperWeaponNameCount = 19;
inline constexpr std::size_t kWeaponNameCount = kSchemeWeaponNameCount + kSuperWeaponNameCount;
inline constexpr std::size_t kTeamWeaponCount = 8;

/// The whole table: the scheme weapons at 0 to 44, the super weapons at 45
/// to 63.
const std::array<std::string_view, kWeaponNameCount>& weapon_names();

/// The name of a scheme weapon 0 to 44; an index past them gives an empty
/// name.
std::string_view scheme_weapon_name(std::size_t index);
/// The name of a super weapon 0 to 18 (table index 45 + n); an index past
/// them gives an empty name.
std::string_view super_weapon_name(std::size_t index);
/// The scheme weapon a team weapon 0 to 7 stands for (31, 38, 35, 32, 36,
/// 33, 34, 37); a number past 7 gives kSchemeWeaponNameCount, whose name
/// is empty.
std::size_t team_weapon_number(std::size_t team_weapon);

}  // namespace pvr::app
