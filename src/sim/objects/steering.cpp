/// @file steering.cpp The shots' motions other than plain and bouncing
/// flight: homing, walking with its steered flight, the digging arc and the
/// taking of touched crates.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "sim/core/fixed_math.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/physics.h"
#include "sim/objects/projectiles.h"
#include "sim/objects/services.h"
#include "sim/objects/weapon_seams.h"
#include "sim/objects/worm_internal.h"
#include "sim/objects/wrapping.h"
#include "sim/objects/weapon_kinds.h"
#include "sim/objects/crates.h"

namespace pvr::sim {

using namespace wrapping;

namespace {

// These texts go to note_fidelity where a step lacks a divisor, a worm or a launcher. The step is
// then skipped, so no division by zero or lookup of an absent record is tried.
constexpr std::string_view kHomingPullNote = "a division WA.exe faults on (a homing shot's pull)";
constexpr std::string_view kCratesWithoutWormNote = "a walking shot of no worm of its team, taking crates in flight";
constexpr std::string_view kDoubleTimeShareNote = "a division WA.exe faults on (a Double Time's share of a fuse)";
constexpr std::string_view kJumpWithoutWormNote =
    "a walking shot of no worm of its team, asked whether it was fired in a jump";
constexpr std::string_view kWalkingGasNote = "a walking shot's gas without its launcher";

/// The most a homing velocity component may be: 16 pixels a frame.
constexpr std::int32_t kHomingLimit = 0x100000;

// std::get throws if the node's body is not a Projectile, so these functions must only run on
// shots. They call this again after posting, placing or playing sounds instead of holding on to an
// older reference.
Projectile& steered_shot(ObjectRef self) { return std::get<Projectile>(self.node().body); }

std::int32_t steer_logic(const MatchState& state) { return state.settings.logic_version(); }

/// The quotient (a << 16) / b in 64 bits, kept to 32 bits.
std::int32_t scaled_quotient(std::int64_t a, std::int64_t b) {
  // The product is formed in 64 bits, the division truncates toward zero and only the low 32 bits
  // stay. b must not be 0: pull passes a component only after it exceeded kHomingLimit.
  return static_cast<std::int32_t>(static_cast<std::uint64_t>((a * 65536) / b));
}

void team_to_root(ObjectRef self, std::uint32_t type, std::int32_t team) {
  worm_rules::post_to_root(self, type, {static_cast<std::uint32_t>(team)}, 4, false);
}

// Adds up to 2 pixels a frame toward the target to the stored homing velocity. The first call
// copies the entity's velocity, and home clears the homing flag when the time is up, so a later
// homing starts afresh.
void pull(ObjectRef self) {
  MatchState& q = self.state();
  Projectile& p = steered_shot(self);
  Entity& e = p.entity;
  if (p.homing == 0) {
    p.homing_vx = e.vx;
    p.homing_vy = e.vy;
    p.homing = 1;
  }
  std::int32_t dx = sub(p.launch.target_x, e.x);
  std::int32_t dy = sub(p.launch.target_y, e.y);
  // fixed_normalise turns dx and dy into the direction and returns the distance. Under one pixel
  // from the target the velocity is left as it is.
  const std::int32_t d = fixed_normalise(dx, dy, steer_logic(q));
  if (d < kOne) return;
  const std::int32_t w = q.land.width;
  const std::int32_t full = shl(w, 16);
  const std::int32_t t = sub(full, d);
  const std::int32_t lo = full / 4;
  const std::int32_t f = t < lo ? lo : std::min(t, full);
  if (w == 0) {
    note_fidelity(q.fidelity_notes, kHomingPullNote);
    return;
  }
  // k is a 16.16 factor from 0.25 to 1 that grows as the target nears. On land 1920 pixels wide
  // with the target 480 away, f is 1440 pixels and k 0.75, a push of 1.5 pixels a frame.
  const std::int32_t k = div(f, w);
  const std::int32_t hx = add(p.homing_vx, mul(2, mul_shift(dx, k)));
  const std::int32_t hy = add(p.homing_vy, mul(2, mul_shift(dy, k)));
  std::int32_t cx = std::clamp(hx, -kHomingLimit, kHomingLimit);
  std::int32_t cy = std::clamp(hy, -kHomingLimit, kHomingLimit);
  // The clamped component keeps the course: the other is scaled by it, from
  // its unclamped value and without a second clamp.
  if (cx != hx) {
    // With hx at 32 pixels and hy at 8, cx is 16 and cy becomes 8 x 16 / 32 = 4.
    cy = scaled_quotient((std::int64_t{hy} * cx) >> 16, hx);
  } else if (cy != hy) {
    cx = scaled_quotient((std::int64_t{hx} * cy) >> 16, hy);
  }
  // The velocity is kept twice. The next pull builds on the homing pair, so what other code does
  // to e.vx and e.vy in between does not add up.
  p.homing_vx = e.vx = cx;
  p.homing_vy = e.vy = cy;
}

// Bends the homing velocity away from land on the course. It reads what pull has just stored, so
// it must run after it. Angles are 16-bit, 0 straight up and growing clockwise, hence the negated
// y.
void avoid_land(ObjectRef self) {
  MatchState& q = self.state();
  Projectile& p = steered_shot(self);
  Entity& e = p.entity;
  const std::int32_t lv = steer_logic(q);
  std::int32_t dx = sub(p.launch.target_x, e.x);
  std::int32_t dy = sub(p.launch.target_y, e.y);
  const std::int32_t dx0 = dx;
  const std::int32_t hvx = p.homing_vx;
  const std::int32_t dist = fixed_normalise(dx, dy, lv);
  std::int32_t ux = p.homing_vx;
  std::int32_t uy = p.homing_vy;
  std::int32_t speed = fixed_normalise(ux, uy, lv);
  std::uint32_t a = static_cast<std::uint16_t>(fixed_atan2(ux, neg(uy)));
  // The side of the land nearest above or below.
  const std::int32_t px = e.x >> 16;
  const std::int32_t py = e.y >> 16;
  // -1 means land above, 1 land below, 0 none within 20 pixels. The nearest offset wins, and above
  // wins over below at the same offset.
  std::int32_t side = 0;
  for (const std::int32_t off : {5, 10, 15, 20}) {
    if (land_pixel(q, px, py - off)) {
      side = -1;
      break;
    }
    if (land_pixel(q, px, py + off)) {
      side = 1;
      break;
    }
  }
  // The ray ahead, 10 pixels a step, as far as the target or 300 pixels.
  std::int32_t n = std::min(dist >> 16, 300);
  const std::int32_t sx = mul(10, fixed_sin(a));
  const std::int32_t sy = mul(-10, fixed_cos(a));
  std::int32_t rx = e.x;
  std::int32_t ry = e.y;
  bool found = land_pixel(q, rx >> 16, ry >> 16);
  while (!found) {
    rx = add(rx, sx);
    ry = add(ry, sy);
    // Each step moves 10 pixels but takes 20 from n, so from 300 the last point tested lies 140
    // pixels ahead. What is left of n sets the size of the turn.
    n -= 20;
    if (n <= 0) break;
    found = land_pixel(q, rx >> 16, ry >> 16);
  }
  if (found) {
    // A flipped turn is anticlockwise. Moving right over land it leads upward, moving left under
    // land it leads downward. With no land above or below, the shot turns upward when both it and
    // the target head right.
    const bool flip = side != 0 ? (hvx > 0 && side == 1) || (hvx < 0 && side == -1) : dx0 > 0 && hvx > 0;
    if (flip) n = -n;
    // Nearer land turns the shot harder: n 300 gives 28086, about 154 degrees, while n 20 gives
    // 1872, about 10 degrees.
    a = static_cast<std::uint16_t>(a + static_cast<std::uint32_t>(shl(n, 16) / 700));
    // 12 pixels a frame while dodging; with no land found the speed pull left is kept.
    speed = 0xC0000;
  }
  const std::int32_t vx = std::clamp(mul_shift(fixed_sin(a), speed), -kHomingLimit, kHomingLimit);
  const std::int32_t vy = std::clamp(neg(mul_shift(fixed_cos(a), speed)), -kHomingLimit, kHomingLimit);
  p.homing_vx = e.vx = vx;
  p.homing_vy = e.vy = vy;
}

void hop_sound(ObjectRef self, std::int32_t sound) {
  if (sound == 0) return;
  MatchState& q = self.state();
  Projectile& p = steered_shot(self);
  // At least 26 frames must lie between two hop sounds: after one in frame 100, the next can play
  // in frame 126.
  if (q.frame_block.frame - p.bounce_sound_frame > 25) {
    play_sound_volume(self, p.entity, shot_sound(sound), kOne);
    steered_shot(self).bounce_sound_frame = q.frame_block.frame;
  }
}

// Pushes the shot at an angle measured from straight up, mirrored by its direction. Each call
// draws one main random number, so adding or dropping a hop shifts every later draw. Strength 25
// gives a power from 1.25 to just under 1.75 pixels a frame.
void hop(ObjectRef self, std::int32_t degrees, std::int32_t strength) {
  MatchState& q = self.state();
  const std::uint32_t r = q.draw_main_random();
  const auto a = static_cast<std::uint16_t>(shl(degrees, 16) / 360);
  const std::int32_t power = div(mul(mul(add(static_cast<std::int32_t>(r & 0xFFFF), 0x28000), strength), 2), 100);
  const std::int32_t direction = steered_shot(self).direction;
  push(self, self.id(), mul(direction, mul_shift(fixed_sin(a), power)), neg(mul_shift(fixed_cos(a), power)), 0);
}

void walk(ObjectRef self) {
  MatchState& q = self.state();
  Projectile& p = steered_shot(self);
  Entity& e = p.entity;
  const ShotStage& st = p.stage;
  // 1. A shot fired in a jump only hops in its first frame.
  if (p.first_frame != 0 && p.launch.team != 0) {
    bool jumped = false;
    if (const WormRecord* r = p.launch.worm >= 1 && p.launch.worm <= 8 ? q.find_worm(p.launch.team, p.launch.worm) : nullptr) {
      jumped = r->state() == 121;
    } else {
      note_fidelity(q.fidelity_notes, kJumpWithoutWormNote);
    }
    if (jumped) {
      hop(self, 40, 25);
      return;
    }
  }
  // 2. Only a shot standing on the land walks.
  if (e.contact != 0 || e.in_water != 0 || is_moving(e)) return;
  // 3. The step along the ground.
  const std::int32_t y = e.y;
  std::int32_t nx = e.x;
  std::int32_t ny = e.y;
  // param_2 is a percentage of 2 pixels a frame: 50 gives a step of 0x10000, one pixel, signed by
  // the direction.
  const std::int32_t step = mul(div(shl(st.param_2, 17), 100), p.direction);
  const GroundStep answer = walk_ground(q, self.id(), step, nx, ny, st.param_3);
  if (answer != GroundStep::TooSteep) place_entity(q, self.id(), nx, ny);
  // 4. What the ground says.
  const std::int32_t j = st.param_7;
  bool turn = false;
  if (answer == GroundStep::NoGround) {
    if (st.param_4 < 0) {
      steered_shot(self).entity.state = 1;
      return;
    }
    if (st.param_4 > 0 && j != 1) {
      const std::int32_t sound = st.param_6;
      hop(self, st.param_4, st.param_5);
      hop_sound(self, sound);
      return;
    }
    turn = j >= 0;
  } else if (answer == GroundStep::TooSteep) {
    if (j >= 0) p.direction = neg(p.direction);
    turn = true;
  }
  // 5. Held a pixel above the water line.
  if ((ny >> 16) >= q.frame_block.water_level) {
    // Adding 0xFFFF before the shift acts as subtracting 1, since the carry falls out of the 32
    // bits: level 600 gives 599 << 16.
    ny = shl(add(q.frame_block.water_level, 0xFFFF), 16);
    turn = true;
  }
  // 6. An obstacle ahead.
  const std::int32_t dir = p.direction;
  if (j > 0) {
    // The two placements probe 60 and 30 pixels ahead and can really move the entity; step 7
    // undoes that. A sudden height change of 4 pixels also counts as an obstacle.
    turn = turn || abs(sub(ny, y)) >= 4 * kOne ||
           !place_entity(q, self.id(), add(nx, mul(dir, 60 * kOne)), sub(ny, 8 * kOne)) ||
           !place_entity(q, self.id(), add(nx, mul(dir, 30 * kOne)), ny);
    // Without room 48 pixels above, the jump is called off.
    if (turn && !place_entity(q, self.id(), nx, sub(ny, 48 * kOne))) turn = false;
  }
  // 7. Back onto the walked place, colliding with the land alone.
  Entity& walker = steered_shot(self).entity;
  // The mask is narrowed only for this one placement and must be put back, or the shot would go on
  // colliding by mask 2 alone.
  const std::uint32_t mask = walker.collision_mask;
  walker.collision_mask = 2;
  place_entity(q, self.id(), nx, ny);
  walker.collision_mask = mask;
  // 8. The jump rule.
  if (turn && j != 0) {
    if (j < 0) {
      walker.state = 1;
    } else {
      const std::int32_t strength = st.param_8;
      const std::int32_t sound = st.param_9;
      hop(self, j, strength);
      hop_sound(self, sound);
    }
  }
}

// Moves the steered shot one frame along its heading, 8 pixels above the water line and 4 below.
// The speed goes by the old height and the water handling by the new one, so the frame of entry
// still runs at 8.
void fly(ObjectRef self) {
  MatchState& q = self.state();
  Projectile& p = steered_shot(self);
  Entity& e = p.entity;
  const std::int32_t water = q.frame_block.water_level;
  const std::int32_t s = (e.y >> 16) < water ? 8 : 4;
  const auto h = static_cast<std::uint16_t>(p.heading);
  e.vx = mul(s, fixed_sin(h));
  e.vy = neg(mul(s, fixed_cos(h)));
  const auto move = [&](std::int32_t a, std::int32_t d) {
    // Before logic version 60 a coordinate wraps on overflow; from 60 on it stops at the 32-bit
    // limits.
    if (steer_logic(q) < 60) return add(a, d);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + d, INT32_MIN, INT32_MAX));
  };
  const std::int32_t nx = move(e.x, e.vx);
  const std::int32_t ny = move(e.y, e.vy);
  if (!place_entity(q, self.id(), nx, ny)) steered_shot(self).entity.state = 1;
  const bool under = (ny >> 16) >= water;
  {
    Projectile& f = steered_shot(self);
    if (!under) {
      // flight_submerged makes each loop start once per crossing, so it must be read here before
      // it is cleared below.
      if (f.flight_submerged != 0 && f.stage.param_17 != 0) start_loop(self, f.entity, shot_sound(f.stage.param_17));
      steered_shot(self).flight_submerged = 0;
    } else if ((f.entity.collision_mask & 0x400000u) != 0) {
      end_flight(self);
    } else if (f.flight_submerged == 0) {
      water_changed(self, self.id());
      Projectile& g = steered_shot(self);
      g.flight_submerged = 1;
      if (g.stage.param_17 != 0) start_loop(self, g.entity, SoundRef::from_key(0x10020));
    }
  }
  // The manager hears of the steered flight each frame (the kind's number
  // is shared with the Nuclear Test's notice; the word 1 tells them apart).
  worm_rules::post_to_class(self, kClassManager, kinds::kNuclearTest, {1}, 4);
  if (under) {
    self.context().emit(events::ShotSteered{50});
  } else {
    // The event carries second_random as it stands before the four draws, so the order matters.
    // Under water nothing is drawn.
    self.context().emit(events::ShotEvent67{nx, ny, q.second_random});
    for (int i = 0; i < 4; ++i) q.draw_second_random();
  }
}

/// The fall after time t under gravity g: the 64-bit product t x t times g
/// as unsigned 32 bits, shifted logically, from the threshold's logic
/// version on; below it the older form with arithmetic shifts.
std::int32_t dig_fall(std::int32_t t, std::int32_t g, std::int32_t lv, std::int32_t threshold) {
  // The two forms differ in rounding: with t 0x1999 and g 0x3333 the newer gives 131, the older
  // 130, as it drops the low bits of t x t first.
  const std::int64_t tt = std::int64_t{t} * t;
  if (lv >= threshold) {
    const std::uint64_t product = static_cast<std::uint64_t>(tt) * static_cast<std::uint32_t>(g);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(product >> 32));
  }
  return static_cast<std::int32_t>(((tt >> 16) * g) >> 16);
}

struct DigPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The place is worked out from the arc's start each time, not from the previous frame, so rounding
// does not build up.
DigPoint dig_point(const Projectile& p, std::int32_t t, std::int32_t g, std::int32_t lv, std::int32_t threshold) {
  return {add(p.dig_x, mul_shift(p.dig_vx, t)),
          add(add(p.dig_y, mul_shift(p.dig_vy, t)), dig_fall(t, g, lv, threshold) / 2)};
}

}  // namespace

// Runs two countdowns, 20 a call. While param_8 lasts nothing homes; the call that ends it tells
// of the team and returns, so homing starts one call later. Then param_9 limits the homing: 100
// gives five calls.
void home(ObjectRef self) {
  Projectile& p = steered_shot(self);
  ShotStage& st = p.stage;
  if (st.param_8 != 0) {
    st.param_8 = sub(st.param_8, 20);
    if (st.param_8 > 0) return;
    const std::int32_t team = p.launch.team;
    st.param_8 = 0;
    if (team != 0) {
      self.context().emit(events::TeamValue26{team});
      team_to_root(self, kinds::kShotSteered, team);
    }
    return;
  }
  if (st.param_9 == 0) return;
  if (st.param_7 == 1 || st.param_7 == 2) pull(self);
  if (st.param_7 == 2) avoid_land(self);
  Projectile& r = steered_shot(self);
  r.stage.param_9 = sub(r.stage.param_9, 20);
  if (r.stage.param_9 <= 0) {
    r.stage.param_9 = 0;
    r.homing = 0;
  }
}

void take_crates(ObjectRef self) {
  MatchState& q = self.state();
  const Projectile& p = steered_shot(self);
  const std::int32_t team = p.launch.team;
  const std::int32_t worm = p.launch.worm;
  if (team == 0) return;
  if (worm < 1 || worm > 8) {
    note_fidelity(q.fidelity_notes, kCratesWithoutWormNote);
    return;
  }
  const std::int32_t lv = steer_logic(q);
  // Each taking removes a crate, so the crates listed bound the loop.
  for (std::size_t n = 0; n <= q.entities.size(); ++n) {
    bool double_time = false;
    const std::int32_t taken = take_touched_crate(self, steered_shot(self).entity, team, worm, &double_time);
    Projectile& s = steered_shot(self);
    const std::uint8_t limit = q.settings.double_time_limit();
    if (lv >= 210 && lv <= 483 && double_time && (limit == 0 || limit > s.double_times)) {
      s.double_times = add(s.double_times, 1);
      if (s.double_times == 0) {
        note_fidelity(q.fidelity_notes, kDoubleTimeShareNote);
        return;
      }
      // The count is raised first, so it is the divisor: a fuse of 3000 becomes 6000 with the
      // first Double Time, and 6000 would become 9000 with the second. A limit of 0 means no
      // limit.
      s.fuse_left = add(s.fuse_left, div(s.fuse_left, s.double_times));
    }
    if (taken == 0 || lv < 434) return;
  }
}

// Crates come first, then flight or walking, then gas. Gas is released before param_11 is counted
// down, so the first cloud comes the frame after the count runs out, 4 pixels behind the shot and
// 4 below.
void walk_frame(ObjectRef self) {
  MatchState& q = self.state();
  take_crates(self);
  if (steered_shot(self).flight == 1) {
    fly(self);
  } else {
    walk(self);
  }
  const Projectile& p = steered_shot(self);
  if (p.gas_on != 0 && p.sunk == 0) {
    const ObjectId launcher = self.tree().find_by_tag(0, kClassObjectListener);
    if (launcher == 0) {
      note_fidelity(q.fidelity_notes, kWalkingGasNote);
    } else {
      create_gas_cloud(self.state(), launcher, sub(p.entity.x, mul(p.direction, 4 * kOne)), add(p.entity.y, 4 * kOne),
                       p.stage.param_12, p.launch.team);
    }
  }
  Projectile& r = steered_shot(self);
  if (r.stage.param_11 != 0) {
    r.stage.param_11 = sub(r.stage.param_11, 20);
    if (r.stage.param_11 <= 0) {
      r.stage.param_11 = 0;
      r.gas_on = 1;
    }
  }
}

// Heading 0 sends the shot straight up. The entity is pinned with no velocity because fly sets
// both velocity and place itself each frame; end_flight undoes the pin and swaps the collision
// mask.
void start_flight(ObjectRef self) {
  Projectile& p = steered_shot(self);
  Entity& e = p.entity;
  p.flight = 1;
  p.heading = 0;
  e.pinned = 1;
  e.vx = e.vy = 0;
  self.context().emit(events::ShotLaunched{self.id(), 1, 0});
  const std::int32_t team = p.launch.team;
  if (team != 0) team_to_root(self, kinds::kFlightBegun, team);
  Projectile& s = steered_shot(self);
  play_sound_placed(self, s.entity, shot_sound(s.stage.param_16), 5, kOne, kOne);
  if (s.stage.param_17 != 0) start_loop(self, s.entity, shot_sound(s.stage.param_17));
  Projectile& t = steered_shot(self);
  t.entity.collision_mask = static_cast<std::uint32_t>(t.stage.param_1 | t.stage.collide_mask);
}

void end_flight(ObjectRef self) {
  Projectile& p = steered_shot(self);
  Entity& e = p.entity;
  // Any value but 1 makes walk_frame walk the shot again. A third of the flight speed is kept, and
  // a heading in the right half of the circle gives direction 1.
  p.flight = 2;
  e.pinned = 0;
  e.vx /= 3;
  e.vy /= 3;
  p.direction = static_cast<std::uint16_t>(p.heading) < 0x8000 ? 1 : -1;
  const std::int32_t team = p.launch.team;
  if (team != 0) {
    team_to_root(self, kinds::kFlightOver, team);
    team_to_root(self, kinds::kShotStopped, team);
  }
  if (steered_shot(self).stage.param_17 != 0) stop_loop(self, 1);
  Projectile& s = steered_shot(self);
  s.entity.collision_mask = static_cast<std::uint32_t>(s.stage.late_mask | s.stage.collide_mask);
}

void dig(ObjectRef self) {
  MatchState& q = self.state();
  Projectile& p = steered_shot(self);
  if (p.dig_frames == 0) return;
  const std::int32_t g = q.world_water.gravity;
  const std::int32_t lv = steer_logic(q);
  // dig_time is 16.16 and grows by about a tenth each frame. p0 is this frame's place and p1 the
  // next one's; their difference serves as velocity and spark angle.
  const std::int32_t t0 = add(p.dig_time, 0x1999);
  p.dig_time = t0;
  const std::int32_t t1 = add(t0, 0x1999);
  const DigPoint p0 = dig_point(p, t0, g, lv, 95);
  const DigPoint p1 = dig_point(p, t1, g, lv, 95);
  const std::int32_t dx = sub(p1.x, p0.x);
  const std::int32_t dy = sub(p1.y, p0.y);
  const std::int32_t a = fixed_atan2(dx, neg(dy));
  if (q.frame_block.frame % 3 == 0) sparks(self, p0.x, p0.y, a, 0x2666, 20);
  const std::int32_t px = p0.x >> 16;
  const std::int32_t py = p0.y >> 16;
  const bool in_land = shape_meets_land(q, 1, px, py) || shape_meets_land(q, 1, px, py + 6);
  Projectile& s = steered_shot(self);
  // Contact with land resets the count to 10, so the arc ends after ten frames in a row in the
  // open. The test must come before cut_land, which cuts at the very place tested.
  s.dig_frames = in_land ? 10 : s.dig_frames - 1;
  cut_land(self, 1, px, py);
  Entity& e = steered_shot(self).entity;
  e.vx = dx;
  e.vy = dy;
  if (!place_entity(q, self.id(), p0.x, p0.y)) steered_shot(self).entity.state = 1;
  Projectile& r = steered_shot(self);
  if (py < q.frame_block.water_level && r.dig_frames != 0) return;
  // The arc ends: the shot flies on with the arc's last second of motion.
  const std::int32_t t2 = add(t0, kOne);
  r.entity.pinned = 0;
  r.dig_frames = 0;
  r.dig_done = 1;
  // The threshold here is 399, not 95, so logic versions 95 to 398 follow the arc with the newer
  // fall but leave it with the older.
  const DigPoint p2 = dig_point(r, t2, g, lv, 399);
  const std::int32_t qx = sub(p2.x, p0.x);
  const std::int32_t qy = sub(p2.y, p0.y);
  const std::int32_t vy = std::clamp(qy, -0x640000, 0x20000);
  // Scaling qx by the same ratio as the clamped vy keeps the course: qx 3 and qy 8 pixels give vy
  // 2, k 0.25 and vx 0.75. With qy 0 there is no ratio, and the shot keeps dx and dy from above.
  const std::int64_t k = qy == 0 ? 0 : (std::int64_t{vy} * 65536) / qy;
  if (qy == 0 || k < INT32_MIN || k > INT32_MAX) {
    note_quirk(q.quirk_codes, 2);
    return;
  }
  r.entity.vx = mul_shift(static_cast<std::int32_t>(k), qx);
  r.entity.vy = vy;
}

}  // namespace pvr::sim
