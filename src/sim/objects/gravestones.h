/// @file gravestones.h The gravestone a dead worm leaves: placing it and its
/// messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "sim/core/message.h"

namespace pvr::sim {

inline constexpr std::string_view kGraveWithoutTeamNote = "a gravestone without its team";

/// A gravestone of the team at (x, y), 16.16, popping up under the team's
/// object; 0 and a note when the team has no object.
ObjectId place_gravestone(ObjectRef self, std::int32_t team, std::int32_t x, std::int32_t y, std::int32_t facing);

/// The kind's handler: 2 its frame (falling, sinking, bubbles, leaving below
/// the deep limit); 28 and 75 move it only vertically and are ignored once
/// it has sunk; 3 is ignored; the rest go to its entity.
void gravestone_message(Gravestone& body, const Message& message, ObjectRef self);

}  // namespace pvr::sim
