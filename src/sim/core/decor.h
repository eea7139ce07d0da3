/// @file decor.h The clouds of a sky: the items that a land's or the
/// menu's sky starts with, and the clouds a round without a border makes.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/core/match_state.h"

namespace pvr::sim {

/// The items of a sky between left and right (16.16) over a land `height`
/// pixels high: 10 with the border, else 32, large to small. Pure: it draws
/// from no generator of the state.
std::vector<DecorItem> make_decor_items(std::int32_t left, std::int32_t right, std::int32_t height,
                                        std::uint8_t border);

}  // namespace pvr::sim

namespace pvr::sim::setup {

/// The clouds' listener (class 27, passing the before-frame, frame,
/// class-3 and wind messages) under parent, and one cloud per item of the
/// land's sky under it, in item order. Returns the listener's id.
ObjectId add_decor(MatchState& state, ObjectId parent);

}  // namespace pvr::sim::setup
