/// @file setup_error.h The refusals of the set-up builders and the map block
/// readers: a kind and a short text, each a constant here.
#pragma once

#include "sim/setup/settings_record.h"

namespace pvr::match_engine {

/// The record the simulation's set-up refuses with too.
using SetupError = pvr::sim::setup::SetupFailure;

inline constexpr SetupError kAlternativeHeader{0, "header kinds 2 and 3"};
inline constexpr SetupError kComputerTeam{1, "a computer team"};
inline constexpr SetupError kNoBuiltinNumber{2, "a built-in scheme's number"};
inline constexpr SetupError kNameTooLong{7, "a map name of 33 bytes or more"};
inline constexpr SetupError kShorterThanNumber{7, "a map descriptor shorter than its number"};
inline constexpr SetupError kMissionMap{7, "a mission's or training's map (map library slots 4, 5)"};
inline constexpr SetupError kOfflineTeamCount{8, "an offline match of 1 to 6 teams"};
inline constexpr SetupError kShorterThanKind{8, "a map descriptor shorter than its kind"};
inline constexpr SetupError kShorterThanSeed{8, "a map descriptor shorter than its seed"};
inline constexpr SetupError kKindOutOfRange{8, "a map descriptor kind of 0 or below -4"};
inline constexpr SetupError kMapThemeRefused{9, "WA.exe refuses the map's theme file"};
inline constexpr SetupError kReplayThemeRefused{9, "WA.exe refuses the replay's theme file"};

}  // namespace pvr::match_engine
