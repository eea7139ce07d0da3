/// @file entities.h The world's entity lists and the entity services that
/// dispatch on an object's kind.
///
/// Every service looks the node up first and does nothing (false or 0) for
/// a missing or dead id; kinds without an Entity do nothing either.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

/// The object exists and is a worm.
bool is_worm(const MatchState& state, ObjectId id);
/// The outside game's class number of an existing object.
std::optional<std::uint8_t> game_class(const MatchState& state, ObjectId id);
/// The team kept in the body of a team-owned kind; 0 otherwise.
std::int32_t owner_team(const MatchState& state, ObjectId id);

/// Enters a new object's id in the pass order and in its layer's list.
void list_entity(MatchState& state, ObjectId id, std::uint32_t layer);
/// Moves an entity to another layer and to the end of the pass order.
/// A layer of 32 or more changes nothing and is noted.
void set_layer(MatchState& state, ObjectId id, std::uint32_t layer);
/// Takes the object out of the lists and marks it and its descendants dead.
void unlist_entity(MatchState& state, ObjectId id);
/// Takes the object out of its parent's children and marks it and its
/// descendants dead; nothing for a missing or dead node. For the kinds
/// that are in no list.
void kill_object(MatchState& state, ObjectId id);
/// Event 39 with the id, then unlist_entity: the object leaves the round.
void remove_object(ObjectRef self, ObjectId id);

/// value x 65536 / mass in 64 bits; 0 and a note when the mass is 0 or the
/// quotient does not fit 32 bits.
std::int32_t divide_by_mass(MatchState& state, std::int32_t value, std::int32_t mass);

/// Adds dx / mass, dy / mass and spin to a live, unpinned entity.
bool push(ObjectRef self, ObjectId id, std::int32_t dx, std::int32_t dy, std::int32_t spin);

/// Adds speed unscaled; a worm is first flung (state 127) unless already
/// in one of the airborne states.
void add_speed(ObjectRef self, ObjectId id, std::int32_t dx, std::int32_t dy);
/// The answer of an object that another (from) bounced off on a side.
std::int32_t take_hit(ObjectRef self, ObjectId id, ObjectId from, std::int32_t side);
/// The answer of a moving object that hit another during its step; true
/// counts the hit as handled.
bool hit_during_step(ObjectRef self, ObjectId id, ObjectId other, std::int32_t side);
/// The answer of an object whose line swing hit another.
void line_hit(ObjectRef self, ObjectId id, ObjectId other);
/// The object leaves its line.
void end_line(ObjectRef self, ObjectId id);
/// The object entered or left the water.
void water_changed(ObjectRef self, ObjectId id);
/// The object skimmed on the water.
void skimmed(ObjectRef self, ObjectId id);

}  // namespace pvr::sim
