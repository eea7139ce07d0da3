/// @file turn_order.h The fidelity notes of the turn order and the wind
/// (Manager::next_team, ObjectRef::draw_wind).
#pragma once

#include <string_view>

namespace pvr::sim {

inline constexpr std::string_view kNoAlliancesNote =
    "a division WA.exe faults on (a turn order without alliances or teams)";
inline constexpr std::string_view kAllianceCursorNote = "an alliance cursor past the six alliances";
inline constexpr std::string_view kTeamCursorNote = "a team cursor past the six teams";
inline constexpr std::string_view kWindWithoutWidthNote =
    "a division WA.exe faults on (the wind on a map without width)";

}  // namespace pvr::sim
