/// @file gravestones.h Placing the gravestone a dead worm leaves.
#pragma once

#include <cstdint>
#include <string_view>

#include "sim/core/message.h"

namespace pvr::sim {

inline constexpr std::string_view kGraveWithoutTeamNote = "a gravestone without its team";

/// A gravestone of the team at (x, y), 16.16, popping up under the team's
/// object; 0 and a note when the team has no object.
ObjectId place_gravestone(ObjectRef self, std::int32_t team, std::int32_t x, std::int32_t y, std::int32_t facing);

}  // namespace pvr::sim
