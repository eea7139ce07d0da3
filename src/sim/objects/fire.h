/// @file fire.h Making fires and keeping the match's list of them.
///
/// Fires sit under the fires' listener (tag 0, class 23). The state keeps a
/// list of fire ids (status.fire_ids) with the settings' number of slots;
/// a new fire that finds no free slot puts out the one made earliest.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

inline constexpr std::string_view kFireNoListenerNote = "a fire without its listener";
inline constexpr std::string_view kFireLifetimeNote = "a fire's lifetime dividing by zero";
inline constexpr std::string_view kNoFireRoomNote = "a fire with no room among the match's fires";
inline constexpr std::string_view kFirePutOutBySpreadNote =
    "a fire put out by the frame its spreading gives it, which WA.exe reads on";

/// A fire made from its FireSpec under the fires' listener and entered in the
/// fire list; `caller` is the spreading fire that makes it, none for every
/// other maker. 0 (noted) when there is no listener or the lifetime leaves
/// nothing to divide by.
ObjectId create_fire(MatchState& state, const FireSpec& spec, std::optional<ObjectRef> caller);

/// Four fires at (x, y) flying out diagonally at 8 pixels a frame, each
/// with the lifetime (ms) and generations of spreading given, of the team.
void four_fires(MatchState& state, std::int32_t x, std::int32_t y, std::int32_t lifetime, std::int32_t spreads,
                std::int32_t team);
/// Twelve still fires scattered at random up to 8 pixels around (x, y).
void twelve_fires(MatchState& state, std::int32_t x, std::int32_t y, std::int32_t team);

/// The fire a shot's after-effect sprays at (x, y): its lifetime, spread
/// delay, generations (half the fragment count) and steadiness come from
/// the shot's fragment words.
void fire_spray(MatchState& state, std::int32_t x, std::int32_t y, const ShotSpec& shot, std::int32_t team);

/// Brings the fire list to the settings' number of slots: a list of
/// another length is cleared to that length and every live fire but
/// `except` enters again at its slot when the slot is inside it.
void sync_fire_list(MatchState& state, ObjectId except);
/// Takes a fire out of the list and out of the round.
void remove_fire(MatchState& state, ObjectId id);

/// The Fire body of an object: the tree's std::out_of_range for a missing id,
/// std::bad_variant_access for another kind.
Fire& fire_at(ObjectTree& tree, ObjectId id);

}  // namespace pvr::sim
