/// @file dragon_balls.cpp The Dragon Ball: its flight along the ground, its hit search and its push.
#include <array>
#include <cstdlib>
#include <variant>

#include "sim/core/camera.h"
#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/services.h"
#include "sim/objects/weapon_kinds.h"
#include "sim/objects/weapon_seams.h"

namespace pvr::sim {

namespace {

std::int32_t ball_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t ball_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
/// |a - b| < limit, the difference taken in 32 bits.
bool ball_near(std::int32_t a, std::int32_t b, std::int32_t limit) {
  // Widening to 64 bits before abs lets a difference of -2^31 become a true 2^31, which is not
  // near.
  return std::abs(static_cast<std::int64_t>(ball_add(a, -b))) < limit;
}

/// The ball's team and the object's are on terms that let the ball hit it.
bool ball_may_hit(const MatchState& state, std::int32_t team, ObjectId id) {
  const std::int32_t other = owner_team(state, id);
  // A ball or an object without a team is not bound by the ally and enemy settings.
  if (team == 0 || other == 0) return true;
  const bool allies = state.stock_row(team) == state.stock_row(other);
  return (allies ? state.settings.ally_collision() : state.settings.enemy_collision()) < 2;
}

bool ball_hit_test(DragonBall& b, ObjectRef self) {
  MatchState& state = self.state();
  // Bits 2, 3, 10, 11, 12 and 17 are the layers the ball can hit. Layers 11 and 12 hold crates, so
  // a ball can push a crate, which opens it.
  std::uint32_t mask = 0x21C0C;
  if (state.land.object_collision_level >= 2) mask |= 0x20;
  if (state.land.object_collision_level >= 8) mask |= 0x10;
  ObjectId hit = 0;
  for (std::size_t i = 0; i < state.entities.size() && hit == 0; ++i) {
    const ObjectId id = state.entities[i];
    const Entity* e = entity_of(state, id);
    if (e == nullptr || e->layer >= 32 || (mask & (1u << e->layer)) == 0) continue;
    // Less than 4 pixels off in x and less than 20 in y; the first match in list order ends the
    // search, so one object at most is pushed per frame.
    if (!ball_near(b.x, e->x, 0x40000) || !ball_near(b.y, e->y, 0x140000)) continue;
    if (ball_may_hit(state, b.launch.team, id)) hit = id;
  }
  if (hit == 0) return false;
  // Turns degrees into 65536 steps per circle: 45 gives 2949120 / 360 = 8192.
  const auto a = static_cast<std::uint32_t>(ball_mul(b.angle, 0x10000) / 360) & 0xFFFF;
  const std::int32_t side = b.launch.vx < 0 ? -10 : 10;
  // Position and sound are copied before the push goes out, because handling that message may
  // change the object store; b is not read after delivery.
  const std::int32_t x = b.x;
  const std::int32_t y = b.y;
  const std::int32_t sound = b.hit_sound;
  // Side carries the direction of flight, so the sideways push follows the ball, and dividing by
  // -10 makes a positive cosine push upwards. The last word is the team, which a crate takes as
  // its opener.
  send_push(self, hit,
            {5, x, y, ball_mul(b.strength, fixed_sin(a)) / side, ball_mul(b.strength, fixed_cos(a)) / -10, b.damage,
             b.launch.team});
  play_sound_at_point(self, x, y, SoundRef::effect(static_cast<std::uint16_t>(sound)), 5);
  return true;
}

void ball_frame(DragonBall& b, ObjectRef self) {
  MatchState& state = self.state();
  b.phase = ball_add(b.phase, 0x1999);
  // Six times vx per frame, along x only; vy plays no part in the flight.
  b.x = ball_add(b.x, ball_mul(b.launch.vx, 6));
  bool ends = b.lifetime == 0;
  if (!ends) {
    // Each frame takes 20, so a lifetime of 100 ends on the fifth frame. A frame that ends this
    // way skips the hit test.
    b.lifetime = ball_add(b.lifetime, -20);
    if (b.lifetime <= 0) {
      b.lifetime = 0;
      ends = true;
    }
  }
  if (!ends) {
    ends = ball_hit_test(b, self);
  }
  // Fetched again from the object store because the push sent by the hit test may have disturbed
  // it; the code below uses this reference and not b.
  DragonBall& now = std::get<DragonBall>(self.node().body);
  if (!ends) {
    ends = land_pixel(state, static_cast<std::int16_t>(now.x >> 16), static_cast<std::int16_t>(now.y >> 16));
  }
  if (ends) {
    self.context().emit(events::StrikeShown{now.x, now.y, 79});
    kill_object(state, self.id());
    return;
  }
  // 64-bit sums keep the 32-pixel margin past each land limit from overflowing. Beyond it the ball
  // is removed without the event shown for a hit, land or a spent lifetime.
  const std::int64_t x = now.x;
  if (x >= static_cast<std::int64_t>(state.land.left_limit) - 0x200000 &&
      x <= static_cast<std::int64_t>(state.land.right_limit) + 0x200000) {
    camera_reason(state, now.x, now.y, 5);
    state.set_lose_control_timer(12);
  } else {
    kill_object(state, self.id());
  }
}

}  // namespace

// Sends the seven words unchanged, with a length of 28 bytes; their order is the caller's duty.
void send_push(ObjectRef self, ObjectId to, const std::array<std::int32_t, 7>& words) {
  std::array<std::uint32_t, 7> payload{};
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint32_t>(words[i]);
  Message message;
  message.type = kinds::kPush;
  message.sender = self.id();
  message.payload = payload;
  message.length = static_cast<std::int32_t>(payload.size() * 4);
  self.context().deliver_message(to, message);
}

void launch_dragon_ball(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  MatchState& state = self.state();
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  if (launcher == 0) {
    note_fidelity(state.fidelity_notes, kDragonBallNoLauncherNote);
    return;
  }
  // Words 14 to 20 of the weapon entry are copied into the ball, so its flight does not look the
  // entry up again.
  DragonBall b;
  b.x = launch.x;
  b.y = launch.y;
  b.entry_14 = entry.words[14];
  b.hit_sound = entry.words[15];
  b.entry_16 = entry.words[16];
  b.damage = entry.words[17];
  b.angle = entry.words[18];
  b.strength = entry.words[19];
  b.lifetime = entry.words[20];
  b.launch = launch;
  state.objects.add_child(launcher, b);
  state.set_lose_control_timer(12);
}

void dragon_ball_message(DragonBall& body, const Message& message, ObjectRef self) {
  // The ball reacts to the frame tick alone; pushes and explosions sent to it have no effect.
  if (message.type == kinds::kFrameTick) ball_frame(body, self);
}

}  // namespace pvr::sim
