/// @file listeners.h Listener objects: the ones any rule makes, and the
/// three that every round makes at build under the root.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "sim/core/match_state.h"

namespace pvr::sim {

/// A Listener tagged (0, class_id) passing the listed message types (each
/// below 98), created under parent as add_child does.
ObjectId create_listener(MatchState& state, ObjectId parent, std::uint8_t class_id,
                         std::initializer_list<std::uint32_t> passes);

}  // namespace pvr::sim

namespace pvr::sim::setup {

/// Class 25, the parent of what weapons and deliveries make: passes 75, 28,
/// 1, 2, 3, 5, 44, 45, 46, 4, 21 and 23, and 14 below logic version -1.
ObjectId make_listener_25(MatchState& state);
/// Class 24: passes 1, 2, 3 and 5.
ObjectId make_listener_24(MatchState& state);
/// Class 23, the parent of fire: passes 28, 1, 2, 3, 5, 21 and 24.
ObjectId make_listener_23(MatchState& state);

}  // namespace pvr::sim::setup
