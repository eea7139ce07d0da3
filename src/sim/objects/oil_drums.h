/// @file oil_drums.h Making the oil drums a round is built with.
#pragma once

#include <cstdint>

#include "sim/core/match_state.h"

namespace pvr::sim {

/// A drum under parent (std::out_of_range when it is absent) at (x, y),
/// 16.16; with drop it falls row by row to the lowest free place above its
/// first obstacle, or above the water.
ObjectId create_oil_drum(MatchState& state, ObjectId parent, std::int32_t x, std::int32_t y, std::uint8_t drop);

}  // namespace pvr::sim
