/// @file projectile_flight.cpp A projectile's frame, trail, hits,
/// detonation and fragments, and the speech of the worm nearest a shot.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <variant>

#include "sim/core/camera.h"
#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/physics.h"
#include "sim/objects/projectiles.h"
#include "sim/objects/services.h"
#include "sim/objects/weapon_seams.h"
#include "sim/objects/worm_internal.h"

namespace pvr::sim {

namespace {


// Steps one shot through a tick and decides how it ends. The frame function lets the entity step
// first, then runs sparkles, wobble, fuse and the motion-specific handler. A hit, an expired timer
// or the side limit does not explode the shot itself: each sets the entity's state, and the frame
// tests that state late, detonates at the position read after the entity step and finishes the
// shot. Detonation sends the blast and may then scatter fragments, aimed by the velocity a
// stopping hit stored. Random draws belong to the match state, so their number and order must stay
// as they are.
Projectile& shot_of(ObjectRef self) { return std::get<Projectile>(self.node().body); }

// Goes through unsigned arithmetic so that an overflow wraps in 32 bits and is not undefined:
// 0x7FFFFFFF + 1 gives -0x80000000.
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
// Keeps the low 32 bits of the product; a 64-bit product would give other results wherever the
// callers' values overflow.
std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

/// A blast size drawn from its spread: (r & 0xFF) x d / 255 - d + size,
/// the division unsigned.
std::int32_t drawn_size(MatchState& state, std::int32_t size, std::int32_t spread_percent) {
  // The spread takes size away and does not add any: size 50 with spread 20 gives d = 10, so a
  // random byte of 0 yields 40, 128 yields 45 and 255 yields 50.
  const std::int32_t d = wrap_mul(size, spread_percent) / 100;
  // Drawn even when size or spread is zero, so each call moves the main generator on by one.
  const std::uint32_t r = state.draw_main_random();
  const std::uint32_t part = ((r & 0xFF) * static_cast<std::uint32_t>(d)) / 255;
  return wrap_add(static_cast<std::int32_t>(part), wrap_add(size, -d));
}

void blast(ObjectRef self, std::int32_t x, std::int32_t y, std::int32_t kind, std::int32_t size, std::int32_t report,
           std::int32_t team) {
  // Seven words of four bytes make the length 28 passed below; a change to the list must change
  // that number too.
  const std::array<std::int32_t, 7> words{1, x, y, kind, size, report, team};
  send_explosion(self, words, 28);
}

void play_placed(ObjectRef self, const Entity& entity, SoundRef sound, std::int32_t channel) {
  play_sound_placed(self, entity, sound, channel, kOne, kOne);
}

// Adds a fraction of a particle each frame and emits one whenever the sum reaches a whole; the
// remainder stays in trail_progress for the next frame. While homing is 1, four stage parameters
// replace the normal picture, tint and rates.
void trail(Projectile& p, ObjectRef self, std::int32_t x, std::int32_t y) {
  MatchState& state = self.state();
  const ShotStage& s = p.stage;
  const bool homing = p.homing == 1;
  const std::int32_t picture = homing ? s.param_3 : s.trail_picture;
  const std::int32_t rate = homing ? s.param_4 : s.trail_rate;
  const std::int32_t tint = homing ? s.param_5 : s.trail_tint;
  const std::int32_t water_rate = homing ? s.param_6 : s.trail_rate_water;
  const Entity& e = p.entity;
  const bool in_air = e.in_water == 0 && e.contact == 0 && (y >> 16) < state.frame_block.water_level;
  // A rate of 200 in air adds 200 x 65536 / 800 = 16384, one particle every fourth frame. Contact
  // or a position at or below the water level selects the water rate, whose larger divisor halves
  // the effect of the same number.
  const std::int32_t due = in_air ? static_cast<std::int32_t>(static_cast<std::uint32_t>(rate) << 16) / 800
                                  : static_cast<std::int32_t>(static_cast<std::uint32_t>(water_rate) << 16) / 1600;
  p.trail_progress = wrap_add(p.trail_progress, due);
  // Each particle is one draw or two; a progress of many particles is
  // bounded by the 32-bit word (at most 32,767 a frame).
  while (p.trail_progress >= kOne) {
    // The event carries the second generator's value from before the draws below, so emitting
    // after them would hand out a different value.
    self.context().emit(events::Trail{static_cast<std::uint8_t>(in_air ? 0 : 1), x, y, picture, tint,
                                      state.frame_block.water_level, state.second_random});
    state.draw_second_random();
    if (in_air) state.draw_second_random();
    p.trail_progress -= kOne;
  }
}

void sparkles(Projectile& p, ObjectRef self, std::int32_t x, std::int32_t y) {
  MatchState& state = self.state();
  // The rate is used before it is capped at the end. A hit with speeds 4.0 and 2.0 adds 3.0, which
  // gives about three sparkles in this frame; the rate then drops to at most 1.0.
  p.sparkle_progress = wrap_add(p.sparkle_progress, p.sparkle_rate);
  // A negative progress counts too, as the outside game tests the high
  // bits; it then runs down to below one (at most 65,536 sparkles).
  while ((static_cast<std::uint32_t>(p.sparkle_progress) & 0xFFFF0000u) != 0) {
    self.context().emit(events::ShotFuseShown{x, y, state.second_random});
    state.second_random = advance_random(state.second_random, 0, 4);
    p.sparkle_progress = wrap_add(p.sparkle_progress, -kOne);
  }
  // Fades by about a twentieth each frame, so a rate of 1.0 reaches zero after 21 frames.
  p.sparkle_rate = std::min(kOne, std::max(0, wrap_add(p.sparkle_rate, -3276)));
}

/// Step 8 of the frame: the fuse, the speech, the after-fuse timer.
void run_timers(Projectile& p, ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t lv = state.settings.logic_version();
  if (p.fuse_left != 0) {
    // Counts 20 a frame, so a fuse of 3000 lasts 150 frames. The after-fuse timer waits for the
    // frame after the fuse reaches zero, because this branch returns.
    p.fuse_left -= 20;
    if (p.fuse_left <= 0) {
      p.fuse_left = 0;
      stop_loop(self, 1);
    }
    if (p.fuse_left < 800 && p.spec.speaks != 0 && p.launch.fragment_index == 0) {
      static constexpr std::array<std::int32_t, 4> kLines{46, 48, 53, 19};
      const std::uint32_t r = state.draw_main_random();
      const std::int32_t picture = p.stage.picture;
      // Versions 35 to 43 choose among four lines for every picture; from 44 the fourth is kept
      // for pictures 50 and 56. Other cases choose among three.
      const bool four = lv >= 35 && (lv < 44 || picture == 50 || picture == 56);
      const std::uint32_t index = ((r >> 16) & 0xFF) % (four ? 4 : 3);
      worm_speaks_near(self, p.entity, kLines[index], wrap_mul(2, p.spec.main.blast_size));
      // Cleared whether or not a worm was near enough, so a shot tries to speak, and draws for it,
      // once.
      shot_of(self).spec.speaks = 0;
    }
    return;
  }
  if (p.timer_left != 0) {
    // With timer_at_rest set, the timer stands still while the shot moves. The sound goes with the
    // first frame that counts.
    if (p.stage.timer_at_rest == 0 || !is_moving(p.entity)) {
      p.timer_left = std::max(0, p.timer_left - 20);
      if (p.timer_sounded == 0) play_placed(self, p.entity, shot_sound(p.stage.timer_sound), 4);
      p.timer_sounded = 1;
    }
    return;
  }
  // With fuse and timer both at zero, a shot in this kind of flight ends the flight and does not
  // detonate.
  if (p.stage.motion == 3 && p.stage.param_14 != 0 && p.flight == 1) {
    end_flight(self);
  } else {
    p.entity.state = 1;
  }
}

}  // namespace

void projectile_frame(Projectile& p, ObjectRef self);

// Runs one tick in a fixed order: steering, entity step, effects and timers, depth check, motion
// handler, then either detonation or the trail and sounds. The depth check comes before the state
// test, so a shot that sinks past the limit goes without a blast even if its state was set this
// tick.
void projectile_frame(Projectile& p, ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t lv = state.settings.logic_version();
  Message tick;
  tick.type = kinds::kFrameTick;
  if (lv >= 29) {
    // Applies the turn that on_steering gathered since the last tick and empties it, so it counts
    // once.
    p.heading = wrap_add(p.heading, p.steer_pending);
    p.steer_pending = 0;
  }
  entity_message(self, p.entity, tick);
  Entity& e = p.entity;
  const std::int32_t x = e.x;
  const std::int32_t y = e.y;
  if ((p.stage.late_mask & 0x40000000) != 0) sparkles(p, self, x, y);
  const std::int32_t whistle = p.homing == 1 ? p.stage.param_2 : p.stage.whistle;
  if (whistle >= 4 && whistle <= 6) {
    static constexpr std::array<std::int32_t, 3> kDivisors{100, 50, 25};
    // For a whistle_base of 65536, settings 4, 5 and 6 give 655, 1310 and 2621.
    self.context().emit(events::ShotLaunched{self.id(), 0, p.whistle_base / kDivisors[whistle - 4]});
  }
  if (is_moving(e) && e.in_water == 0 && e.contact == 0) {
    std::array<std::int32_t, 2> d{};
    for (std::int32_t& v : d) {
      const std::uint32_t r = state.draw_main_random();
      // The 16 drawn bits are centred on zero and scaled by a percentage: 0xC000 becomes 16384,
      // and a wobble of 50 makes that 8192, an eighth of a pixel. Both draws happen even with a
      // wobble of 0.
      v = wrap_mul(static_cast<std::int32_t>(static_cast<std::uint16_t>(r >> 8)) - 0x8000, p.stage.wobble) / 100;
    }
    push(self, self.id(), d[0], d[1], 0);
  }
  const std::int32_t vy0 = e.vy;
  // Under water neither the fuse nor the timer runs.
  if (e.in_water == 0) run_timers(p, self);
  if (std::abs((x >> 16) - state.land.width / 2) >= state.land.reach[0]) e.state = 1;
  if (p.flight != 0) aim_camera_at(state, x, y);
  if (e.in_water != 0 && p.flight == 1) end_flight(self);
  // A bouncing shot that comes to rest with counted bounces left goes off here, provided bit 3 of
  // its side mask is set.
  if ((p.stage.motion == 2 || p.stage.motion == 5) && !is_moving(e) && p.stage.param_10 != 0 &&
      (p.stage.param_4 & 8) != 0) {
    e.state = 1;
  }
  const std::int32_t deep = state.frame_block.deep_limit + (p.homing != 0 ? 128 : 0);
  if ((y >> 16) >= deep) {
    state.set_lose_control_timer(12);
    finish_projectile(self);
    return;
  }
  switch (p.stage.motion) {
    case 1:
      // Water ends the homing for good when the mask has this bit, since the motion itself is
      // changed to 0.
      if (e.in_water != 0 && (p.stage.collide_mask & 0x400000) != 0) {
        p.stage.motion = 0;
      } else {
        home(self);
      }
      break;
    case 3:
      walk_frame(self);
      break;
    case 4:
      dig(self);
      break;
    case 5:
      take_crates(self);
      break;
    default:
      break;
  }
  Projectile& q = shot_of(self);
  if (q.launch.team != 0 && q.stage.command != 0 && q.launch.team >= 1 && q.launch.team <= 6 &&
      state.team(q.launch.team).worm_count == 0) {
    // A team without worms can no longer command its shot, so a long fuse is cut: 5000 becomes
    // 3000, while 1000 stays.
    q.fuse_left = std::min(q.fuse_left, 3000);
    q.stage.shown = 0;
    q.stage.command = 0;
  }
  if (q.entity.state != 0) {
    // Uses the x and y read before the motion handler ran, and must come before finish_projectile,
    // which removes the object.
    detonate_projectile(self, x, y);
    state.set_lose_control_timer(12);
    finish_projectile(self);
    return;
  }
  trail(q, self, x, y);
  Entity& f = q.entity;
  if (f.contact != 0) {
    // The sound belongs to the first frame of a contact and needs a vertical speed above 1.0. A
    // slow first touch also sets the flag, so nothing sounds until the contact has ended and begun
    // again.
    if (q.splashed == 0 && std::abs(vy0) > kOne) play_placed(self, f, SoundRef::effect(57), 5);
    q.splashed = 1;
  } else {
    q.splashed = 0;
  }
  show_flying(self);
  arc_sound(self, f, q.dig_frames != 0, shot_sound(q.stage.param_2));
  // Runs once: the shot stops obeying commands, its collision mask is replaced and its flight loop
  // ends.
  if (f.in_water != 0 && q.sunk == 0) {
    q.stage.command = 0;
    f.collision_mask = 0x400000;
    stop_loop(self, 1);
    q.sunk = 1;
  }
  state.set_lose_control_timer(12);
  state.follow_flyer(x, y, f.in_water != 0);
  q.first_frame = 0;
}

// Decides what a collision does to the shot: stop and detonate, begin digging, stand, or bounce
// through collide. The tests are ordered, so a stopping layer wins over any bounce.
bool projectile_hit(ObjectRef self, ObjectId other, std::int32_t side) {
  MatchState& state = self.state();
  Projectile& p = shot_of(self);
  Entity& e = p.entity;
  const std::int32_t vx = e.vx;
  const std::int32_t vy = e.vy;
  p.sparkle_rate = wrap_add(p.sparkle_rate, (std::abs(vx) + std::abs(vy)) / 2);
  const Entity* hit = other == 0 ? nullptr : entity_of(state, other);
  // The layer becomes one bit, for example layer 15 gives 0x8000. No object, or a layer of 32 or
  // more, gives no bit and so cannot match the mask.
  const std::uint32_t b = hit != nullptr && hit->layer < 32 ? 1u << hit->layer : 0u;
  const auto stops = (b & static_cast<std::uint32_t>(p.stage.collide_mask)) != 0;
  const auto stop = [&] {
    e.solid = 0;
    e.state = 1;
    // Keeps the velocity at impact, from which scatter_fragments can derive its direction.
    p.stop_vx = vx;
    p.stop_vy = vy;
  };
  if (p.stage.motion == 4) {
    if (stops || p.dig_done != 0) {
      stop();
      return true;
    }
    // The first hit pins the shot and saves place and velocity for ten digging frames. A hit while
    // those frames run falls through to the tests below.
    if (p.dig_frames == 0) {
      p.dig_x = e.x;
      p.dig_y = e.y;
      p.dig_vx = vx;
      p.dig_vy = vy;
      e.pinned = 1;
      p.dig_time = 0;
      p.dig_frames = 10;
      return true;
    }
  }
  if (stops || p.flight == 2) {
    stop();
    return true;
  }
  if (p.stage.motion == 3) {
    // A walking shot loses its speed when it cannot fit one pixel lower, that is, when something
    // holds it up; it does not go through collide.
    if (!fits_at(state, self.id(), e.x, wrap_add(e.y, kOne))) {
      e.vx = 0;
      e.vy = 0;
    }
    return true;
  }
  const bool bouncing = p.stage.motion == 2 || p.stage.motion == 5;
  // Each bit of param_4 stands for one side: 10 marks sides 1 and 3. The range test keeps the
  // shift valid.
  const bool random_bounce = bouncing && side >= 0 && side < 32 && ((p.stage.param_4 >> side) & 1) != 0;
  std::int32_t entry_vx = vx;
  if (random_bounce) {
    // Zero means no bounce limit. A count of 3 lets two marked hits pass and sets the state on the
    // third.
    if (p.stage.param_10 != 0) {
      --p.stage.param_10;
      if (p.stage.param_10 <= 0) {
        e.solid = 0;
        e.state = 1;
        return true;
      }
    }
    const std::uint32_t r = state.draw_main_random();
    if (static_cast<std::int32_t>((r & 0x3FF) % 100) < p.stage.param_5) {
      // Turns the shot back and adds its vertical speed to the horizontal: vx 3 and vy -2 give -5,
      // vx -3 gives 5. It must precede collide, which works on the changed velocity.
      entry_vx = vx > 0 ? wrap_add(-vx, -std::abs(vy)) : wrap_add(-vx, std::abs(vy));
      e.vx = entry_vx;
      e.vy = vy;
    }
  }
  if (bouncing && p.stage.param_3 != 0) {
    play_sound_volume(self, e, shot_sound(p.stage.param_3), (std::abs(e.vx) + std::abs(e.vy)) / 5);
  }
  collide(self, e, other, side);
  Projectile& q = shot_of(self);
  if (random_bounce && q.stage.param_8 != 0) {
    if (q.stage.picture == 64) spread_fires(self, q.entity.x, q.entity.y, 12);
    // A marked bounce can send its own blast without ending the shot.
    const std::int32_t size = drawn_size(state, q.stage.param_8, q.stage.param_9);
    blast(self, q.entity.x, q.entity.y, q.stage.param_7, size, 0, q.launch.team);
  }
  if (q.stage.motion == 3) {
    const std::uint32_t r = state.draw_main_random();
    if (r < 0x10000000u && (side == 2 || side == 4)) q.direction = entry_vx >= 0 ? 1 : -1;
  }
  return true;
}

void projectile_water_changed(ObjectRef self) {
  Projectile& p = shot_of(self);
  if (p.flight_submerged == 0) play_splash(self, p.entity);
  // The flag silences one splash and is then used up.
  p.flight_submerged = 0;
}

void detonate_projectile(ObjectRef self, std::int32_t x, std::int32_t y) {
  MatchState& state = self.state();
  Projectile& p = shot_of(self);
  const ShotStage& s = p.stage;
  if (s.picture == 74) play_placed(self, p.entity, SoundRef::effect(64), 5);
  // The size is drawn before the zero test, so a shot without a blast still uses one random
  // number.
  const std::int32_t size = drawn_size(state, s.blast_size, s.blast_spread);
  if (size != 0) {
    // Lowers the blast centre by a share of the undrawn size: size 50 and drop 100 give 25 pixels.
    const std::int32_t drop = wrap_mul(s.blast_size, s.blast_drop) / 200;
    blast(self, x, wrap_add(y, static_cast<std::int32_t>(static_cast<std::uint32_t>(drop) << 16)), s.blast_kind,
          size, 1, p.launch.team);
  }
  Projectile& q = shot_of(self);
  const std::int32_t after = q.spec.after_effect;
  // The index test keeps fragments, which carry the same spec, from scattering fragments again.
  if ((after == 1 || after == 3) && q.launch.fragment_index == 0) {
    scatter_fragments(self, x, y);
  } else if (after == 2) {
    spray_fire(self, x, y, q.spec, q.launch.team);
    play_sound_at_point(self, x, y, SoundRef::effect(59), 5);
  }
}

void scatter_fragments(ObjectRef self, std::int32_t x, std::int32_t y) {
  MatchState& state = self.state();
  // Fragments become children of this object and not of the shot, which is removed after
  // detonating.
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  if (launcher == 0) {
    note_fidelity(state.fidelity_notes, kNoFragmentLauncherNote);
    return;
  }
  Projectile& p = shot_of(self);
  std::int32_t mean = p.spec.fragment_direction;
  if (mean < 0) {
    // A negative direction sends fragments back against the larger part of the impact velocity: 0
    // is up for a falling shot, 270 is left for one moving right. With no stored velocity the
    // result is 270.
    if (std::abs(p.stop_vy) > std::abs(p.stop_vx)) {
      mean = p.stop_vy >= 0 ? 0 : 180;
    } else {
      mean = p.stop_vx >= 0 ? 270 : 90;
    }
  }
  // Copies: each fragment's creation may move nothing of this body, but it
  // runs rules that can reach any object.
  const ShotSpec spec = p.spec;
  // State 2 comes from a detonate command on a shot with after-effect 3; its fragments then start
  // with their own state set.
  const bool burst = p.entity.state == 2;
  const std::int32_t lv = state.settings.logic_version();
  for (std::int32_t i = 1; i <= spec.fragment_count; ++i) {
    if (state.status.weapon_load + kProjectileWeight > kWeaponLoadLimit) {
      if (lv < 60) state.outcome = 6;
      break;
    }
    const Projectile& shot = shot_of(self);
    // Speed 150 and spread 20 give s = 98304 (1.5) and v = 19660, so the power drawn below lies
    // between about 1.2 and 1.5.
    const std::int32_t s = wrap_mul(spec.fragment_speed, 65536) / 100;
    const std::int32_t v = wrap_mul(s, spec.fragment_speed_spread) / 100;
    ShotLaunch launch = shot.launch;
    launch.fragment_index = i;
    // Both numbers are drawn for every fragment, even for motions 3 and 4, which use neither.
    const std::uint32_t r1 = state.draw_main_random();
    const std::uint32_t r2 = state.draw_main_random();
    // The fan is centred on the mean: a spread of 90 reaches 8192 units, or 45 degrees, to each
    // side.
    const std::int32_t spread =
        wrap_mul(static_cast<std::int32_t>(static_cast<std::uint16_t>(r2)) - 0x8000, spec.fragment_spread) / 360;
    const std::int32_t centre = static_cast<std::int32_t>(static_cast<std::uint32_t>(mean) << 16) / 360;
    const auto a = static_cast<std::uint16_t>(wrap_add(spread, centre));
    if (spec.fragments.motion == 3 || spec.fragments.motion == 4) {
      // The -1 carries the facing when the shot stands still, since start_projectile reads the
      // direction from the sign of vx.
      launch.vx = shot.entity.vx != 0 ? shot.entity.vx : (shot.direction >= 0 ? 0 : -1);
      launch.vy = shot.entity.vy;
      launch.x = x;
      launch.y = y;
    } else {
      const std::int64_t power =
          wrap_add(wrap_add(static_cast<std::int32_t>((static_cast<std::int64_t>(static_cast<std::uint16_t>(r1)) * v) >> 16),
                            -v),
                   s);
      const std::int32_t sine = fixed_sin(a);
      const std::int32_t cosine = fixed_cos(a);
      launch.vx = wrap_mul(static_cast<std::int32_t>((power * sine) >> 16), 24);
      launch.vy = wrap_mul(static_cast<std::int32_t>((power * cosine) >> 16), -24);
      // Starts fragments off the blast point along their angle, up to 8 pixels sideways and 20
      // vertically.
      launch.x = wrap_add(x, wrap_mul(8, sine));
      launch.y = wrap_add(y, -wrap_mul(20, cosine));
    }
    create_projectile(self, launcher, spec, launch, burst);
  }
  Projectile& q = shot_of(self);
  if (q.fragments_told != 0) {
    q.fragments_told = 0;
    if (q.launch.team != 0) {
      worm_rules::post_to_class(self, kClassManager, kinds::kCommandFragmentsOut,
                                {static_cast<std::uint32_t>(q.launch.team)}, 4);
    }
  }
}

void worm_speaks_near(ObjectRef self, const Entity& entity, std::int32_t line, std::int32_t reach) {
  MatchState& state = self.state();
  ObjectId best = 0;
  std::int64_t best_distance = 0;
  for (const ObjectId id : state.entities.ids) {
    const Entity* other = entity_of(state, id);
    if (id == 0 || other == nullptr || (other->layer != 2 && other->layer != 3)) continue;
    const auto pixels = [](std::int32_t a, std::int32_t b) {
      const std::int32_t d = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)) >> 16;
      return std::abs(static_cast<std::int64_t>(d));
    };
    const std::int64_t distance = pixels(other->x, entity.x) + pixels(other->y, entity.y);
    if (distance > reach) continue;
    // The strict comparison leaves a tie with the worm listed first.
    if (best == 0 || distance < best_distance) {
      best = id;
      best_distance = distance;
    }
  }
  if (best == 0) return;
  const ObjectTree::Node* node = state.objects.find(best);
  const Worm* worm = node == nullptr ? nullptr : std::get_if<Worm>(&node->body);
  if (worm == nullptr) return;
  const auto key = static_cast<std::uint32_t>(line) << 8 | worm->team | 0x10000u;
  play_placed(self, entity, SoundRef::from_key(key), 3);
}

}  // namespace pvr::sim
