/// @file worm.h The worm's rules as the rest of the simulation reaches them:
/// the kind rules that a step's context carries, the state tests, the worm
/// lookups, and the services of other object kinds that the worm calls.
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/objects/explosions.h"

namespace pvr::sim {

/// The handlers of the kinds whose rules live in this library; pass them to
/// step_frame so that those kinds act.
const KindRules& object_rules();

/// A link from a pose back toward the rest: the picture it starts from and
/// the one it plays next (bit 23 set for the game data's pictures).
struct PoseLink {
  std::int32_t from;
  std::int32_t to;
  /// Bit 0: the pose's position is eased to the middle before its link
  /// plays; bit 1: the row counts only from logic version 95 on.
  std::uint32_t flags;
};
/// The 63 pose links in the order the rest-pose rules search them.
extern const std::array<PoseLink, 63> pose_links;

/// States 104-114, 116, 117 and 138: a weapon is in use.
bool is_action_state(std::int32_t s);
/// team x 16 + worm of the worm's block; throws std::out_of_range for a
/// missing id and std::bad_variant_access for another kind.
std::uint16_t worm_slot(const MatchState& state, ObjectId id);
/// The Worm body of an id; the tree's errors as worm_slot.
Worm& worm_at(ObjectTree& tree, ObjectId id);

// Services of other object kinds that the worm's rules call, defined with
// those kinds' rules.
/// The match is decided (the root Manager's match_over; false without one).
bool match_over(const MatchState& state);
/// The team object drops the worm's number from its turn list (the worm bag)
/// and its waiting list (the worms drawn), the first entry of each with the
/// order kept; an emptied turn list takes the waiting list. Throws the
/// tree's error for a missing object; a parent that is not a Team has no
/// lists to change.
void drop_from_team_lists(ObjectRef self, ObjectId team_object, std::uint32_t worm);
/// The weapon's traits say it aims at a point or with a direction.
bool weapon_aims(const MatchState& state, std::uint32_t weapon);
/// The fall back of the Nuclear Test on the team's other worms.
void fall_back_effect(ObjectRef self, const WeaponEntry& entry, std::uint32_t team);

}  // namespace pvr::sim
