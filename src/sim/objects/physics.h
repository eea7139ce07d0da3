/// @file physics.h The physics step: water, gravity and wind, the sweep
/// until the first hit, the hit answers shared by the kinds, the roll and
/// the rest phase.
///
/// Hit sides: 1 moved up into something, 2 right, 3 down, 4 left, 0 none.
#pragma once

#include <cstdint>
#include <utility>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

/// The most retests of one climbing bounce. The outside game repeats the
/// test for a worm meeting layer 3 until the hit entity's answer changes
/// what it finds; no real land needs more than a few, and the limit keeps
/// a frame finite whatever the state.
inline constexpr std::int32_t kClimbRetestLimit = 64;

/// One step of every listed entity, in the list's order.
void physics_pass(ObjectRef self);
/// One entity's step; index is its place in the entity list plus 1.
void step_entity(ObjectRef self, ObjectId id, std::uint32_t index);
void set_drag_defaults(MatchState& state, ObjectId id, Entity& entity);
void apply_gravity_and_wind(MatchState& state, ObjectId id, Entity& entity);

struct SweepHit {
  ObjectId hit = 0;
  std::int32_t side = 0;
  friend bool operator==(const SweepHit&, const SweepHit&) = default;
};
/// Moves the entity along speed x progress until the first hit; progress
/// keeps what is left (0 after a full move).
SweepHit sweep(MatchState& state, ObjectId id, std::int32_t& progress);
void roll(MatchState& state, Entity& entity);

/// The standard answer of an entity (of the object self) that hit other.
bool collide(ObjectRef self, Entity& entity, ObjectId other, std::int32_t side);
void bounce(ObjectRef self, Entity& entity, ObjectId other, std::int32_t side);
void bounce_and_settle(ObjectRef self, Entity& entity, ObjectId other, std::int32_t side);
/// The answer of a hit entity (of the object self) that mover bounced off.
std::int32_t exchange_speed(ObjectRef self, Entity& hit, ObjectId mover, std::int32_t side);
void rebound(MatchState& state, Entity& entity, ObjectId other);
bool bounce_stops(std::int32_t speed, std::int32_t bounce, std::int32_t pull);
bool is_moving(const Entity& entity);
/// The earthquake's random push of one entity.
void quake_shake(ObjectRef self, ObjectId id);

/// Fixed-point helpers of the step: (a x b) >> 16 in 64 bits, taken as i32.
inline std::int32_t fixed_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 16);
}

}  // namespace pvr::sim
