/// @file worm_collisions.cpp The worm's answers to the physics: hits during
/// its step with the fall hurt and the stuck-pair rule, line hits, hits taken
/// from other movers, added speed, the end of a line and skims.
#include <algorithm>
#include <cstdlib>

#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/physics.h"
#include "sim/objects/services.h"
#include "sim/objects/worm.h"
#include "sim/objects/worm_internal.h"

namespace pvr::sim {

using namespace worm_rules;

namespace {

// Answers what the physics reports about a worm: hits of its own movement, hits by other movers,
// line contacts, pushes and skims. hit_during_step comes first and either passes the hit to
// hit_response, which handles landing, fall hurt and the next state, or goes straight to collide
// when a bounce setting is on. Both change the entity's speed and state in place, so values needed
// from before the bounce are read before collide is called. take_hit is the other side of the
// contact, where this worm is struck. A missing entity counts as layer 0, so the layer tests that
// follow fail without a null check.
std::int32_t layer_of(const MatchState& state, ObjectId id) {
  const Entity* e = entity_of(state, id);
  return e == nullptr ? 0 : static_cast<std::int32_t>(e->layer);
}

bool flying(std::int32_t s) { return s == 127 || s == 128 || s == 129 || s == 137; }

/// The speech line (38 + r mod 3) after a draw.
void hurt_speech(Worm& w, ObjectRef self, std::int32_t first, std::uint32_t choices) {
  // Each call takes one number from the main random sequence, so adding or dropping a call shifts
  // the draws after it. With three choices a low byte of 5 picks first + 2.
  const std::uint32_t r = self.state().draw_main_random();
  w.play_sound_at(self, Worm::speech(w.team, first + static_cast<std::int32_t>((r & 0xFF) % choices)), kOne, 3);
}

/// The fall hurt of a hit with vertical speed s; 0 for none.
std::int32_t fall_hurt_of(const MatchState& q, std::int32_t s, std::int32_t factor) {
  const std::int32_t lv = logic(q);
  std::int32_t c = 0;
  if (lv < 9) {
    c = s - 0x70000;
  } else if (lv <= 28) {
    c = s - 0x80000;
  } else {
    // A speed of 0x80000 plus gravity gives c = 1, the smallest excess that hurts.
    c = s - q.world_water.gravity - 0x7FFFF;
  }
  // Goes through unsigned so that an overflow wraps instead of being undefined.
  const auto wrapping = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
  };
  if (lv < 19) return (wrapping(c, factor) >> 16) / 18;
  if (lv < 224) {
    // 0x120000 is 18 in whole units, exactly one point of hurt, so an excess of 0 already costs (0
    // + 18) / 18 = 1.
    const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(wrapping(c, factor)) + 0x120000u);
    return (sum >> 16) / 18;
  }
  const auto x = static_cast<std::int32_t>((std::int64_t{c} * factor) >> 16);
  // The sign is tested first because division truncates toward zero: -17 / 18 + 1 would be 1 and
  // hurt a slow landing.
  return x >= 0 ? x / 18 + 1 : 0;
}

}  // namespace

bool Worm::hit_during_step(ObjectId other, std::int32_t side, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  const std::int32_t b = q.settings.bounce_hold();
  // Without a bounce setting the hit takes the full response, with fall hurt.
  if (b == 0) return hit_response(other, side, self);
  e.bounce_x = e.bounce_y = b;
  const std::int32_t s = e.state;
  const std::int8_t build = q.settings.game_level();
  if (s == 108 || s == 110 || s == 121 || s == 125) {
    // These four states keep the full response under their own bounce values, about 0.6 sideways
    // and none vertically, which last for this one call.
    e.bounce_x = 0x9999;
    e.bounce_y = 0;
    const bool a = hit_response(other, side, self);
    e.bounce_x = e.bounce_y = b;
    if (q.settings.extended_rules() != 0) return a;
    // Below game level 35 the hit reports true whatever the response was, unless extended rules
    // are on.
    return build < 35 ? true : a;
  }
  if (!(build >= 2 && build <= 34) && is_worm(q, other)) {
    // The stuck pair: two worms that met in the last frame as well are
    // moved apart a pixel instead of colliding again.
    const std::size_t n = build >= 35 && logic(q) >= 59 ? 50 : 20;
    const std::uint32_t f = q.frame_block.frame;
    const std::uint16_t own = worm_slot(q, self.id());
    const std::uint16_t hit = worm_slot(q, other);
    std::optional<std::size_t> free;
    for (std::size_t i = 0; i < n; ++i) {
      TrackedPair& entry = q.tracked[i];
      // Matches in one direction, this worm hitting that one. The slide doesn't renew the entry: a
      // pair stored in frame 10 slides in frame 11, and a hit in frame 12 collides and is stored
      // again.
      if (entry.first == own && entry.second == hit && entry.hit_frame == f - 1) {
        if (side == 4 || (side == 2 && build >= 35)) {
          e.x += e.vx > 0 ? kOne : -kOne;
        } else {
          e.y += e.vy > 0 ? kOne : -kOne;
        }
        return true;
      }
      // An entry from the last frame may still match later in the scan, so just older ones can be
      // reused. With no free entry the pair collides without being tracked.
      if (!free && entry.hit_frame < f - 1) free = i;
    }
    if (free) {
      q.tracked[*free] = TrackedPair{own, hit, f};
      if (q.settings.extended_rules() != 0 && side != 4) q.tracked[*free].first = 0;
    }
  }
  ::pvr::sim::play_sound_at(self, e, SoundRef::effect(111), (std::abs(e.vx) + std::abs(e.vy)) / 4, 1);
  // Hits with a bounce setting end here in the other states, so they cause no fall hurt.
  return collide(self, e, other, side);
}

bool Worm::hit_response(ObjectId other, std::int32_t side, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  const std::int32_t lv = logic(q);
  const std::int32_t l = layer_of(q, other);
  if (e.state == 134) {
    if (q.quake_strength == 0) {
      ::pvr::sim::play_sound_at(self, e, SoundRef::effect(106), (std::abs(e.vx) + std::abs(e.vy)) / 4, 0);
    }
    collide(self, e, other, side);
    return true;
  }
  // A taken crate ends the hit before the rope is cleared below, so a worm on a rope keeps
  // swinging.
  if ((l == 11 || l == 12) && take_touched_crates(self)) return true;
  // Read before collide changes the speed, since the hurt and sounds depend on the impact.
  const std::int32_t ax = std::abs(e.vx);
  const std::int32_t ay = std::abs(e.vy);
  const std::int32_t v = ax + ay;
  rope_used = 0;
  ropes_left = 0;
  rope_flying = 0;
  // Done before the switch, which then judges the hit by the new state.
  if (e.state == 115) {
    enter_state(128, self);
    landed_hard = 1;
  }
  const auto stop = [&e] { e.vx = e.vy = e.spin = 0; };
  switch (e.state) {
    case 108: case 121: case 125: case 126:
      if (side == 1) {
        if (e.state == 121 && l == 2) break;
        stop();
        hurt_speech(*this, self, 38, 3);
        return true;
      }
      if (side == 3) {
        // With this setting a worm that still has room one pixel below goes on to collide instead
        // of landing.
        if (q.settings.byte(72) != 0 && fits_at(q, self.id(), e.x, e.y + kOne)) break;
        if (e.state != 108) enter_state(122, self);
        stop();
        return true;
      }
      // On the other sides the worm lands if it isn't rising by a pixel a frame or more and has no
      // room one pixel below.
      if (e.vy <= -kOne || fits_at(q, self.id(), e.x, e.y + kOne)) break;
      if (e.state != 108) enter_state(122, self);
      stop();
      return true;
    case 110:
      if (lv >= 93 && side == 3 &&
          static_cast<std::int32_t>(q.frame_block.frame - static_cast<std::uint32_t>(last_hit_frame)) >= 10) {
        if (lv < 175 || l != 1) last_hit_frame = -1;
      }
      break;
    case 120:
      play_sound_at(self, SoundRef::effect(35), v / 10, 3);
      break;
    case 127: case 128: case 129: case 137: {
      // The first field keeps the greatest sideways speed of the hits so far, the second the
      // greatest vertical one.
      fall_speed_peak = std::max(fall_speed_peak, ax);
      fall_height_peak = std::max(fall_height_peak, ay);
      skid_level = std::min(v / 6 + skid_level, kOne);
      const std::int32_t s = (side == 1 || side == 3) && l != 2 ? ay : 0;
      // From level 20 a factor of 0 must be kept out here, because the formula still gives 18 / 18
      // = 1 for it.
      if (lv < 20 || fall_factor != 0) {
        const std::int32_t h = fall_hurt_of(q, s, fall_factor);
        if (h >= 1) {
          if (q.god_mode == 0) lose_health(h, 0, q.frame_block.damage_factor, self);
          self.context().emit(events::FallImpactShown{e.x, e.y, static_cast<std::uint8_t>(q.fall_mark != 0)});
        }
      }
      const std::int32_t pull = lv >= 31 ? q.world_water.gravity : 0;
      // A steep, fast fall onto layer 1 ends in state 118 without a bounce. At 10 pixels a frame
      // downward the sideways peak must be under half a pixel.
      if (l == 1 && fall_speed_peak < std::abs(e.vy / 20) && e.vy >= 0x80000 + pull) {
        e.spin = 0;
        fall_hurt = 1;
        e.vx = e.vy = 0;
        enter_state(118, self);
        return true;
      }
      if (v > 0x30000 && bump_sound_wait == 0) {
        hurt_speech(*this, self, 35, 6);
        bump_sound_wait = 12;
      }
      break;
    }
    default:
      break;
  }
  collide(self, e, other, side);
  const std::int32_t now = e.state;
  if (flying(now) && (side != 1 || q.settings.byte(70) != 0)) {
    // Chosen from the sideways speed left after the bounce: 5 pixels a frame or more gives 128,
    // less gives 127.
    const std::int32_t t = std::abs(e.vx) >= 0x50000 && static_cast<std::int8_t>(q.settings.byte(69)) >= 0 ? 128 : 127;
    if (now != t) enter_state(t, self);
  }
  const std::uint32_t frame = q.frame_block.frame;
  // The worm turns to its direction of travel at most once in 11 frames and above 0.4 pixels a
  // frame, so a string of small bounces doesn't flip it back and forth.
  if (static_cast<std::int32_t>(frame - static_cast<std::uint32_t>(facing_frame)) > 10 && e.state != 121 &&
      e.state != 125) {
    if (e.vx < -26214) {
      facing_frame = static_cast<std::int32_t>(frame);
      facing = -1;
    } else if (e.vx > 26214) {
      facing_frame = static_cast<std::int32_t>(frame);
      facing = 1;
    }
  }
  // From level 93 a hit on a layer 3 entity is the one case that reports false.
  return !(lv >= 93 && l == 3 && entity_of(q, other) != nullptr);
}

void Worm::line_hit(ObjectId other, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  const std::int32_t l = layer_of(q, other);
  if ((l == 11 || l == 12) && take_touched_crates(self)) return;
  const std::int32_t lv = logic(q);
  const std::int32_t priority = lv < 488 || (lv > 488 && in_play != 0) ? 3 : 0;
  play_sound_at(self, SoundRef::effect(35), (std::abs(e.vx) + std::abs(e.vy)) / 16, priority);
  rebound(q, e, other);
  if (rope_swing == 0) return;
  if (lv < 45 && std::abs(e.vx) + std::abs(e.vy) >= 0x100000) return;
  // Comes after rebound, so the speed pushed in is the one the worm leaves with.
  push(self, self.id(), e.vx, e.vy, 0);
  if (q.settings.line_speed_limit() != 0) rope_swing = 0;
}

std::int32_t Worm::take_hit(ObjectId from, std::int32_t side, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  if (e.state == 134) return 0;
  const Entity* m = entity_of(q, from);
  if (m == nullptr) return 0;
  if (m->layer == 4) {
    const std::int32_t dy = m->y - e.y;
    // More than 8 pixels below the worm, which also keeps the division from meeting zero.
    if (dy > 0x80000) {
      const std::int64_t t = (std::int64_t{m->x - e.x} * 65536) / dy;
      // The mover must lie within 45 degrees of straight down: 5 pixels aside and 10 below gives
      // 0.5, and the worm takes over its vertical speed.
      if (std::abs(t) < 0x10000) {
        enter_state(128, self);
        e.vy = m->vy;
        e.vx = 0;
        return 1;
      }
    }
  } else if (m->layer == 3 && flying(m->state)) {
    std::int32_t dx = m->vx;
    if (logic(q) >= -2 && is_worm(q, from)) {
      const Worm& mover = worm_at(q.objects, from);
      if (mover.landed_hard != 0 && q.team(static_cast<std::int32_t>(mover.team)).active ==
                                        static_cast<std::int32_t>(mover.worm)) {
        // The sideways speed of the active worm of a team is scaled by a percentage once it has
        // landed hard; 50 halves it.
        dx = static_cast<std::int32_t>(static_cast<std::uint32_t>(m->vx) * q.settings.byte(15)) / 100;
      }
    }
    const std::int32_t t0 = m->state;
    push(self, self.id(), dx, 0, 0);
    if (e.state != t0) {
      std::int32_t t = t0;
      // A struck worm that is in play gets its own state here instead of copying the mover's.
      if (logic(q) >= -1 && in_play != 0) t = logic(q) >= 21 ? 127 : 126;
      enter_state(t, self);
    }
    hurt_speech(*this, self, 38, 3);
    return 1;
  }
  const std::int32_t s = e.state;
  if (s == 121 || s == 126 || flying(s)) return exchange_speed(self, e, from, side);
  return 0;
}

void Worm::add_speed(std::int32_t dx, std::int32_t dy, ObjectRef self) {
  const std::int32_t s = entity.state;
  // The listed states take the extra speed as they are. Others switch to 127 first, and the speed
  // is added afterwards so that the state change can't discard it.
  if (!(s == 120 || s == 123 || s == 124 || s == 125 || s == 127 || s == 134)) enter_state(127, self);
  entity.vx += dx;
  entity.vy += dy;
}

void Worm::end_line(ObjectRef self) {
  if (entity.on_line != 0) enter_state(115, self);
}

void Worm::skimmed(ObjectRef self) {
  MatchState& q = self.state();
  const std::uint8_t b = q.settings.byte(71);
  if (b == 0) {
    if (!(entity.state == 134 && logic(q) >= 484)) {
      const std::int32_t t = logic(q) >= 77 ? 137 : 129;
      if (entity.state != t) enter_state(t, self);
    }
  } else if (b == 1) {
    // Value 1 keeps the worm on its rope but takes the remaining ropes, unless one is in flight.
    // Values above 1 change nothing here.
    if (entity.state == 115 && rope_flying == 0) ropes_left = 0;
  }
  if (q.settings.replay_level() < 20) q.status.replay_wanted = 1;
}

}  // namespace pvr::sim
