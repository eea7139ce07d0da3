/// @file strike_worms.cpp Worms dropped by strikes: their tumble, landing, skids and speech, and how they die and
/// explode where they come to rest.
#include <algorithm>
#include <cstdlib>
#include <variant>

#include "sim/core/camera.h"
#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/physics.h"
#include "sim/objects/services.h"
#include "sim/objects/weapon_kinds.h"
#include "sim/objects/weapon_seams.h"
#include "sim/objects/crates.h"

namespace pvr::sim {

namespace {

// Strike worms sit in this layer, so strike_worm_take_hit's test for a mover in layer 3 also
// matches another strike worm.
constexpr std::uint32_t kStrikeWormLayer = 3;
constexpr std::int32_t kDroppedOne = 0x10000;
/// A facing follows a horizontal speed beyond 0.4 a frame.
constexpr std::int32_t kFacingSpeed = 26214;

// Adds in unsigned arithmetic so that overflow wraps to 32 bits, since signed overflow would be
// undefined.
std::int32_t dropped_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t dropped_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
/// |v| in 32 bits, as the outside game takes it.
std::int32_t dropped_abs(std::int32_t v) { return v < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v; }

// Looks the body up again on each call. The functions below repeat it after calls that reach
// beyond the worm, such as crate taking, collisions and placement, rather than lean on an earlier
// reference. It throws if the node holds another type.
StrikeWorm& dropped_of(ObjectRef self) { return std::get<StrikeWorm>(self.node().body); }

// State 126 is left out on purpose: strike_worm_hit gives it a branch of its own, and
// strike_worm_take_hit names it beside this test.
bool dropped_tumbling(std::int32_t s) { return s == 127 || s == 128 || s == 129 || s == 137; }

SoundRef dropped_speech(const StrikeWorm& w, std::uint32_t line) {
  return SoundRef::speech(static_cast<std::uint8_t>(w.team), static_cast<std::uint8_t>(line));
}

/// Event 36 bound to the strike worm, word 3, sound kind 2.
void dropped_sound(ObjectRef self, const StrikeWorm& w, SoundRef sound) {
  ObjectSoundRecord record;
  record.sound = sound;
  record.word = 3;
  record.volume = kDroppedOne;
  record.place = object_place(self.id(), w.entity);
  record.object = self.id();
  record.sound_kind = 2;
  self.context().emit(events::ObjectSound{record});
}

/// Event 35 at the strike worm, channel 3.
void dropped_placed_sound(ObjectRef self, const StrikeWorm& w, SoundRef sound) {
  play_sound_placed(self, w.entity, sound, 3, kDroppedOne, kDroppedOne);
}

// Clears the queue first so that the new picture replaces the running one instead of waiting
// behind it.
void dropped_show(StrikeWorm& w, std::int32_t picture, MatchState& state) {
  w.animation.clear();
  w.animation.queue(picture, 0, state);
}

// The animation packs two values in 64 bits: the picture number in the low half and, read by
// dropped_position, the position in the high half, where 0x10000 means played to the end.
std::int32_t dropped_picture(const StrikeWorm& w) { return static_cast<std::int32_t>(w.animation.current()); }
std::int32_t dropped_position(const StrikeWorm& w) {
  return static_cast<std::int32_t>(w.animation.current() >> 32);
}

// Between -0.4 and 0.4 the old facing stays, so a nearly stopped worm does not flip from side to
// side.
void dropped_face(StrikeWorm& w) {
  if (w.entity.vx < -kFacingSpeed) {
    w.facing = -1;
  } else if (w.entity.vx > kFacingSpeed) {
    w.facing = 1;
  }
}

void dropped_still(Entity& e) {
  e.vx = 0;
  e.vy = 0;
  e.spin = 0;
}

// Sets up picture, sounds and counters for a new state and writes the state number last, so the
// cases still see the old one. The usual course is 128 or 129 in the air, 127 when slow, 118 at
// rest, 101 when that picture ends, then 130, which ends in the explosion.
void dropped_enter_state(StrikeWorm& w, std::int32_t s, ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t p = dropped_picture(w);
  // State 118 alone keeps the flag, because strike_worm_hit sets it just before entering 118 to
  // choose the hurt landing.
  if (s != 118) w.fall_hurt = 0;
  switch (s) {
    case 129:
    case 137:
      dropped_show(w, 149, state);
      break;
    case 128:
      dropped_show(w, 148, state);
      w.entity.angle = 0;
      break;
    case 127:
      dropped_show(w, 513, state);
      break;
    case 122:
      // Reads the vertical speed of the landing, so callers must stop the worm after this call,
      // not before. Below 6.0 gives picture 272, otherwise 275.
      dropped_show(w, p == 384 ? 385 : (dropped_abs(w.entity.vy) < 0x60000 ? 272 : 275), state);
      w.slope_dirty = 1;
      break;
    case 118:
      if (w.fall_hurt != 0) {
        dropped_show(w, 292, state);
        const std::uint32_t r = state.draw_main_random();
        // Picks one of the effects 8 to 13: a low byte of 255 gives 255 % 6 + 8 = 11.
        dropped_sound(self, w, SoundRef::effect(static_cast<std::uint16_t>((r & 0xFF) % 6 + 8)));
      } else {
        // Despite its name, fall_height_peak holds the greatest vertical speed met at a collision,
        // so the test asks for more than 8.0 a frame.
        dropped_show(w, w.fall_height_peak > 0x80000 ? 298 : 295, state);
      }
      w.slope_dirty = 1;
      break;
    case 101:
      // Coming from 139, the picture and the peaks are kept, yet the state still becomes 101
      // below.
      if (w.entity.state == 139) break;
      w.fall_hurt = 0;
      w.fall_speed_peak = 0;
      w.fall_height_peak = 0;
      w.slope_dirty = 1;
      dropped_show(w, 185, state);
      break;
    case 133:
      dropped_show(w, 640, state);
      w.entity.collision_mask = 0x400000;
      self.focus_camera(9);
      break;
    // Taken for 130, the dying state, and for any number without a case. Clearing
    // death_sound_played lets dropped_dying speak a second time later in the picture.
    default: {
      dropped_show(w, 506, state);
      const std::uint32_t r = state.draw_main_random();
      dropped_placed_sound(self, w, dropped_speech(w, (r & 0x10000) != 0 ? 6 : 33));
      w.death_sound_played = 0;
      dropped_still(w.entity);
      break;
    }
  }
  dropped_of(self).entity.state = s;
}

// The handle is released first because its number lives in the body that remove_object takes away.
// Callers must not touch the worm afterwards; dropped_frame returns at once.
void remove_dropped(ObjectRef self) {
  handles_release(self.state(), dropped_of(self).entity_handle);
  self.context().emit(events::LoopStop{.object = self.id(), .loop_kind = 1, .flag = 0});
  self.context().emit(events::LoopStop{.object = self.id(), .loop_kind = 2, .flag = 0});
  remove_object(self, self.id());
}

// Turns the two levels into a rate of sounds: a share of the level is added each frame and every
// full 0x10000 emits one. From an empty sum, a skid level of 65536 adds 16384, 14745, 13107, 11469
// and 9831, which reaches 65536 exactly on the fifth frame.
void dropped_skid_sounds(StrikeWorm& w, ObjectRef self) {
  const std::int32_t x = w.entity.x;
  const std::int32_t y = w.entity.y;
  w.skid_accum = dropped_add(w.skid_accum, w.skid_level / 4);
  while (w.skid_accum >= kDroppedOne) {
    w.skid_accum -= kDroppedOne;
    self.context().emit(events::SkidSound{0, x, y, w.skid_level});
  }
  w.skid_level = w.skid_level <= 6553 ? 0 : w.skid_level - 6553;
  w.roll_accum = dropped_add(w.roll_accum, w.roll_level / 2);
  while (w.roll_accum >= kDroppedOne) {
    w.roll_accum -= kDroppedOne;
    self.context().emit(events::SkidSound{1, x, y, w.roll_level});
  }
  w.roll_level = std::max(dropped_add(w.roll_level, -3276), 0);
}

// Hysteresis on the slope as seen along the facing. The side leaves 0 beyond 21626 (about 0.33)
// and returns only when the value reaches or crosses zero: 30000 sets 1, 10000 keeps it, 0 clears
// it. A jump from 1 to a steep negative slope passes through 0 and so takes two frames.
void dropped_slope_side(StrikeWorm& w) {
  const std::int32_t v = dropped_mul(w.facing, w.slope);
  if (w.slope_side == -1) {
    if (v >= 0) w.slope_side = 0;
  } else if (w.slope_side == 0) {
    if (v > 21626) w.slope_side = 1;
    if (v < -21626) w.slope_side = -1;
  } else if (v <= 0) {
    w.slope_side = 0;
  }
}

/// The dying state's frame: the speech, then the explosion once the dying
/// picture has played.
void dropped_dying(StrikeWorm& w, std::int32_t p, std::int32_t q, ObjectRef self) {
  MatchState& state = self.state();
  state.set_lose_control_timer(12);
  if (p != 506) return;
  // About 55% of the way through the picture; the counter keeps this line from repeating on the
  // frames that follow.
  if (q >= 0x8D79 && w.death_sound_played == 0) {
    const std::uint32_t r = state.draw_main_random();
    dropped_placed_sound(self, w, dropped_speech(w, (r & 0x10000) != 0 ? 6 : 33));
    w.death_sound_played += 1;
  }
  if (q >= kDroppedOne) {
    // Position and team are copied before the blast, which is centred 10 pixels below the worm's
    // own point.
    const std::int32_t x = w.entity.x;
    const std::int32_t y = w.entity.y;
    const auto team = static_cast<std::int32_t>(w.team);
    explode(self, x, dropped_add(y, 10 * kDroppedOne), 100, 30, 0, team);
    state.set_lose_control_timer(12);
    remove_dropped(self);
  }
}

// Runs after entity_message has handled the same tick. Drowning is checked before dying, and dying
// returns early, so a worm in state 130 skips the slope, map edge and camera work below.
void dropped_frame(ObjectRef self) {
  MatchState& state = self.state();
  StrikeWorm& w = dropped_of(self);
  Entity& e = w.entity;
  const std::int32_t x0 = e.x;
  const std::int32_t y0 = e.y;
  const std::int32_t vy0 = e.vy;
  if (e.contact == 0 && e.in_water == 0) {
    dropped_skid_sounds(w, self);
  } else {
    // The sums restart from zero after contact or water, but the levels are left as they are and
    // do not fade meanwhile.
    w.skid_accum = 0;
    w.roll_accum = 0;
  }
  if (e.state == 133) {
    // A quarter is added each frame, so one splash appears every fourth frame. The event carries
    // the current second random value, and the draw afterwards gives the next splash a different
    // one.
    w.bubble_phase = dropped_add(w.bubble_phase, 0x4000);
    while (w.bubble_phase >= kDroppedOne) {
      w.bubble_phase -= kDroppedOne;
      const std::int32_t side = dropped_mul(w.facing, 3 * kDroppedOne);
      self.context().emit(events::Splash{dropped_add(x0, side), dropped_add(y0, -5 * kDroppedOne), side, 0,
                                         state.frame_block.water_level, state.second_random});
      state.draw_second_random();
    }
  }
  self.context().emit(events::LoopFrameStop{ChannelRef{.object = self.id(), .channel = 1}});
  self.context().emit(events::LoopFrameStop{ChannelRef{.object = self.id(), .channel = 2}});
  {
    const auto team = static_cast<std::int32_t>(w.team);
    const auto worm = static_cast<std::int32_t>(w.worm);
    // Below logic version 434 at most one crate is taken each frame.
    bool taken = take_touched_crate(self, w.entity, team, worm) != 0;
    // Each crate taken leaves the round, so the repeat ends.
    while (taken && state.settings.logic_version() >= 434) {
      taken = take_touched_crate(self, dropped_of(self).entity, team, worm) != 0;
    }
  }
  StrikeWorm& v = dropped_of(self);
  v.animation.advance(1310, state);
  if (v.bump_sound_wait != 0) v.bump_sound_wait -= 1;
  // Too deep: the worm goes without an explosion, judged by its height before the crates were
  // taken.
  if ((y0 >> 16) >= state.frame_block.deep_limit) {
    remove_dropped(self);
    return;
  }
  // Standing still is what kills it: a worm at rest in 101 or 139 starts dying on this very frame.
  if (!is_moving(v.entity) && (v.entity.state == 101 || v.entity.state == 139)) {
    dropped_enter_state(v, 130, self);
    handles_bring_forward(state, v.entity_handle);
  }
  // Read after the possible change to 130 but before the changes below, so a worm that enters 128
  // on this frame still shows its old picture here and is first turned on the next.
  const std::int32_t p = dropped_picture(v);
  const std::int32_t q = dropped_position(v);
  // This also catches a worm already dying, which then drowns and never reaches its explosion.
  if (v.entity.in_water != 0 && v.entity.state != 133) dropped_enter_state(v, 133, self);
  if (v.entity.state == 130) {
    dropped_dying(v, p, q, self);
    return;
  }
  // A fall that has reached 8.0 a frame downwards turns states 126 and 127 back into a tumble.
  if ((v.entity.state == 126 || v.entity.state == 127) && vy0 >= 0x80000) dropped_enter_state(v, 128, self);
  switch (v.entity.state) {
    case 118:
      // Sounds once, about 67% through the hurt landing, as clearing the flag stops a repeat. The
      // fall through shares the end test with 122.
      if (v.fall_hurt != 0 && q >= 0xAC68) {
        dropped_sound(self, v, SoundRef::effect(54));
        v.fall_hurt = 0;
      }
      [[fallthrough]];
    case 122:
      if (q >= kDroppedOne) dropped_enter_state(v, 101, self);
      break;
    case 127:
      if (!is_moving(v.entity)) dropped_enter_state(v, 118, self);
      break;
    case 128:
      if (p == 148) {
        // The low 16 bits of the angle are the fraction of a turn, so the angle picks the frame,
        // and facing left runs it backwards: 0x14000 gives 0x4000 or -0x4000.
        v.animation.set_position(dropped_mul(static_cast<std::int32_t>(static_cast<std::uint16_t>(v.entity.angle)),
                                             v.facing));
      }
      break;
    case 129:
    case 137:
      dropped_face(v);
      // Without any speed there is no direction to draw, so the last position stays.
      if (p == 149 && (v.entity.vx != 0 || v.entity.vy != 0)) {
        const std::int32_t a = static_cast<std::uint16_t>(
            fixed_atan2(v.entity.vx, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v.entity.vy))));
        // Folds the full circle so that left and right flight share frames: 0x4000 and 0xC000 both
        // give b = 0x8000 and position 0x7FFF. Scaling by 0xFFFF keeps the largest b, 0x10000,
        // just short of the end, and needs 64 bits.
        std::int32_t b = 2 * a;
        if (b > 0x10000) b = 0x20000 - b;
        v.animation.set_position(static_cast<std::int32_t>((static_cast<std::int64_t>(b) * 0xFFFF) >> 16));
      }
      break;
    default:
      break;
  }
  const std::int32_t x = v.entity.x;
  const std::int32_t y = v.entity.y;
  // Measured at rest only. If no slope is found the flag stays set, so the search is repeated next
  // frame.
  if (v.slope_dirty != 0 && !is_moving(v.entity)) {
    const std::optional<std::int32_t> slope = ground_slope(state, self.id(), x, y, 8);
    StrikeWorm& u = dropped_of(self);
    if (slope) {
      u.slope = *slope;
      u.slope_dirty = 0;
    } else {
      u.slope = 0;
    }
  }
  StrikeWorm& u = dropped_of(self);
  dropped_slope_side(u);
  // The worm may go 16 pixels past either limit before it counts as off the map; 64 bits keep the
  // sums from wrapping.
  const std::int64_t left = static_cast<std::int64_t>(state.land.left_limit) - 16 * kDroppedOne;
  const std::int64_t right = static_cast<std::int64_t>(state.land.right_limit) + 16 * kDroppedOne;
  if (x < left || x > right) {
    // off_map still holds last frame's answer here, so the line is spoken once for each crossing.
    if (u.off_map == 0) dropped_sound(self, u, dropped_speech(u, 32));
    if (u.entity.on_line != 0) dropped_enter_state(u, 101, self);
    u.off_map = 1;
  } else {
    u.off_map = 0;
  }
  if (is_moving(u.entity)) handles_bring_forward(state, u.entity_handle);
  state.set_lose_control_timer(12);
  camera_reason(state, x, y, u.entity.in_water != 0 ? 10 : (u.off_map != 0 ? 8 : 5));
}

// Lets the entity take the blast, then consumes the damage it recorded to throw dirt and start a
// tumble. Dying and drowning worms ignore blasts altogether.
void dropped_explosion(StrikeWorm& w, const Message& message, ObjectRef self) {
  if (w.entity.state == 133 || w.entity.state == 130) return;
  const std::int32_t x = w.entity.x;
  const std::int32_t y = w.entity.y;
  entity_message(self, w.entity, message);
  StrikeWorm& v = dropped_of(self);
  std::int32_t d = v.entity.damage;
  v.entity.damage = 0;
  if (d == 0) return;
  // Contact halves the damage and adds one, so 25 becomes 13 and the result never falls to zero.
  if (v.entity.contact != 0) d = d / 2 + 1;
  const auto word_at = [&](std::size_t n) {
    // A payload too short to hold the word counts as 0 instead of being read past its end.
    return n < message.payload.size() && n < 7 ? static_cast<std::int32_t>(message.payload[n]) : 0;
  };
  dirt_old(self, d, x, y, word_at(1), word_at(2));
  StrikeWorm& u = dropped_of(self);
  if (u.entity.contact != 0) return;
  const std::int64_t speed = std::abs(static_cast<std::int64_t>(u.entity.vx)) + std::abs(static_cast<std::int64_t>(u.entity.vy));
  // The two speeds are summed without sign: 4.0 across and 3.0 upwards make 7.0, enough for 129,
  // the state drawn along its flight.
  dropped_enter_state(u, speed >= 0x70000 ? 129 : 128, self);
  dropped_face(dropped_of(self));
}

}  // namespace

ObjectId make_strike_worm(MatchState& state, ObjectId parent, std::int32_t team, std::int32_t worm, std::int32_t x,
                          std::int32_t y, std::int32_t vx) {
  StrikeWorm body;
  body.entity = Entity(state, kStrikeWormLayer, 3);
  const ObjectId id = state.objects.add_child(parent, body);
  list_entity(state, id, kStrikeWormLayer);
  StrikeWorm& w = std::get<StrikeWorm>(state.objects.at(id).body);
  w.team = static_cast<std::uint32_t>(team);
  w.worm = static_cast<std::uint32_t>(worm);
  w.slope_dirty = 1;
  w.facing_frame = static_cast<std::int32_t>(state.frame_block.frame);
  // Faces the middle of the land: a worm dropped over the left half looks right.
  w.facing = (x >> 16) < state.land.width / 2 ? 1 : -1;
  w.entity_handle = handles_take(state);
  handles_bring_forward(state, w.entity_handle);
  // Higher collision levels add to the mask: level 8 has both extra bits and gives 0x420C36.
  std::uint32_t mask = 0x420C06;
  if (state.land.object_collision_level >= 2) mask |= 0x20;
  if (state.land.object_collision_level >= 8) mask |= 0x10;
  w.normal_mask = mask;
  // A narrow mask holds just while the worm is placed; the normal one replaces it afterwards.
  w.entity.collision_mask = 2;
  place_entity(state, id, x, y);
  StrikeWorm& v = std::get<StrikeWorm>(state.objects.at(id).body);
  Entity& e = v.entity;
  e.vx = vx;
  e.collision_mask = v.normal_mask;
  e.vy = 0;
  const std::int32_t sum = dropped_add(x, y);
  // Varies the drag by starting place without a random draw. For x = 100.0 and y = -208.0, sum /
  // 256 is -27648, its low 16 bits are 37888, a twentieth is 1894, and the drag is 51046; the
  // added part is at most 3276.
  e.water_drag = 0xC000 + static_cast<std::int32_t>(static_cast<std::uint16_t>(sum / 256)) / 20;
  e.bounce_x = 0x9999;
  e.bounce_y = 0x6666;
  e.skim_factor = 0x20000;
  e.climbs = 1;
  e.solid = 1;
  dropped_show(v, 148, state);
  e.angle = 0;
  e.state = 128;
  return id;
}

void strike_worm_message(StrikeWorm& body, const Message& message, ObjectRef self) {
  switch (message.type) {
    case kinds::kFrameTick:
      // The entity must handle the tick first, as dropped_frame works from the position, speed and
      // contact that it leaves.
      entity_message(self, body.entity, message);
      dropped_frame(self);
      return;
    case kinds::kPassedOn:
      return;
    case kinds::kExplosion:
      dropped_explosion(body, message, self);
      return;
    case kinds::kBringForward:
      handles_bring_forward(self.state(), body.entity_handle);
      return;
    default:
      entity_message(self, body.entity, message);
      return;
  }
}

// Settles landings and heavy falls itself and leaves other hits to collide, then picks the state
// and facing from the speeds after the bounce. Sides 1 and 3 are the vertical ones.
bool strike_worm_hit(ObjectRef self, ObjectId other, std::int32_t side) {
  MatchState& state = self.state();
  StrikeWorm& w = dropped_of(self);
  Entity& e = w.entity;
  const std::int64_t v = std::abs(static_cast<std::int64_t>(e.vx)) + std::abs(static_cast<std::int64_t>(e.vy));
  if (e.state == 126) {
    if (side == 1) {
      dropped_still(e);
      const std::uint32_t r = state.draw_main_random();
      dropped_sound(self, w, dropped_speech(w, 38 + (r & 0xFF) % 3));
      return true;
    }
    // Lands only if the worm would not fit one pixel lower, and on other sides than 3 only if it
    // is not rising at 1.0 or faster.
    if ((side == 3 || e.vy > -kDroppedOne) && !fits_at(state, self.id(), e.x, dropped_add(e.y, kDroppedOne))) {
      StrikeWorm& u = dropped_of(self);
      dropped_enter_state(u, 122, self);
      dropped_still(dropped_of(self).entity);
      return true;
    }
  } else if (dropped_tumbling(e.state)) {
    // The names mislead: this peak is of horizontal speed and the next of vertical speed. Both
    // last until state 101 clears them.
    w.fall_speed_peak = std::max(w.fall_speed_peak, dropped_abs(e.vx));
    w.fall_height_peak = std::max(w.fall_height_peak, dropped_abs(e.vy));
    w.skid_level = static_cast<std::int32_t>(std::min<std::int64_t>(v / 6 + w.skid_level, kDroppedOne));
    const std::int32_t s = side == 1 || side == 3 ? dropped_abs(e.vy) : dropped_abs(e.vx);
    // Speed beyond 8.0 counts, scaled by the setting: 12.0 with a setting of 18 gives 72, then 72
    // / 18 = 4. The value decides whether the event is sent and takes no health here.
    const std::int32_t h = (dropped_mul(dropped_add(s, -0x80000), state.settings.fall_damage()) >> 16) / 18;
    if (h >= 1) {
      self.context().emit(events::FallImpactShown{e.x, e.y, static_cast<std::uint8_t>(state.fall_mark != 0 ? 1 : 0)});
    }
    const Entity* hit = other == 0 ? nullptr : entity_of(state, other);
    // A nearly straight drop: at 10.0 downwards the horizontal peak of the whole tumble must be
    // under 0.5.
    if (hit != nullptr && hit->layer == 1 && w.fall_speed_peak < dropped_abs(e.vy / 20) && e.vy >= 0x80000) {
      w.fall_hurt = 1;
      dropped_still(e);
      dropped_enter_state(w, 118, self);
      return true;
    }
    // The wait, counted down in dropped_frame, keeps a rattling worm from speaking at every
    // bounce.
    if (v > 0x30000 && w.bump_sound_wait == 0) {
      const std::uint32_t r = state.draw_main_random();
      dropped_sound(self, w, dropped_speech(w, 35 + (r & 0xFF) % 6));
      w.bump_sound_wait = 12;
    }
  }
  collide(self, dropped_of(self).entity, other, side);
  StrikeWorm& u = dropped_of(self);
  if (dropped_tumbling(u.entity.state) && side != 1) {
    // A bounce ends 129 and 137 too, leaving 128 at 5.0 or more across and 127 below. Entering
    // only on a change avoids restarting the picture.
    const std::int32_t t = dropped_abs(u.entity.vx) >= 0x50000 ? 128 : 127;
    if (u.entity.state != t) dropped_enter_state(u, t, self);
  }
  StrikeWorm& z = dropped_of(self);
  const auto frame = static_cast<std::int32_t>(state.frame_block.frame);
  // After a stamp at frame 100 the facing is next set at frame 111 or later, so quick bounces do
  // not make it flicker.
  if (dropped_add(frame, -z.facing_frame) > 10) {
    if (z.entity.vx < -kFacingSpeed) {
      z.facing_frame = frame;
      z.facing = -1;
    } else if (z.entity.vx > kFacingSpeed) {
      z.facing_frame = frame;
      z.facing = 1;
    }
  }
  return true;
}

// Answers a mover that runs into this worm: 0 means it did not react, while exchange_speed
// supplies the answer for a worm in the air.
std::int32_t strike_worm_take_hit(ObjectRef self, ObjectId from, std::int32_t side) {
  MatchState& state = self.state();
  const Entity* mover = entity_of(state, from);
  if (mover == nullptr) return 0;
  StrikeWorm& w = dropped_of(self);
  if (mover->layer == 3) {
    push(self, self.id(), mover->vx, 0, 0);
    const std::uint32_t r = state.draw_main_random();
    StrikeWorm& u = dropped_of(self);
    dropped_sound(self, u, dropped_speech(u, 38 + (r & 0xFF) % 3));
    return 1;
  }
  const std::int32_t below = dropped_add(mover->y, -w.entity.y);
  if (mover->layer == 4 && below > 0x80000) {
    const std::int64_t across = dropped_add(mover->x, -w.entity.x);
    // The mover must be more than 8 pixels lower, which also keeps the divisor positive, and
    // within 45 degrees of straight below: 15 across and 20 down gives 0.75 and passes. The worm
    // then drops its sideways speed and takes on the mover's vertical speed.
    const std::int64_t t = across * 65536 / below;
    if (t > -0x10000 && t < 0x10000) {
      w.fall_hurt = 0;
      dropped_show(w, 148, state);
      w.entity.angle = 0;
      w.entity.vx = 0;
      w.entity.state = 128;
      w.entity.vy = mover->vy;
      return 1;
    }
  }
  if (w.entity.state == 126 || dropped_tumbling(w.entity.state)) return exchange_speed(self, w.entity, from, side);
  return 0;
}

void strike_worm_skimmed(ObjectRef self) {
  MatchState& state = self.state();
  StrikeWorm& w = dropped_of(self);
  // Repeated skims leave the running picture alone, but each one may still ask for a replay below.
  if (w.entity.state != 137) {
    w.fall_hurt = 0;
    dropped_show(w, 149, state);
    w.entity.state = 137;
  }
  if (state.settings.replay_level() < 20) state.status.replay_wanted = 1;
}

}  // namespace pvr::sim
