/// @file worm_frame.cpp The worm's frame: before the frame, the frame itself
/// (labels, cues, sounds, idling, drowning, death, keys, walking, the state
/// step and what follows it) and the display tick.
#include <algorithm>
#include <cstdlib>

#include "sim/core/board.h"
#include "sim/core/camera.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/physics.h"
#include "sim/objects/services.h"
#include "sim/objects/worm.h"
#include "sim/objects/worm_internal.h"

namespace pvr::sim {

using namespace worm_rules;

namespace {

// Advances one worm by a frame. before_frame sets the gravity and drag of a flung worm, and frame
// runs a fixed sequence: label, records, sounds, cues, loss and death checks, keys, state step,
// then slope, map sides and camera. Most decisions turn on e.state, which enter_state may change
// midway, so later steps see the new state. Logic-version tests choose between rule variants. A
// false return from frame means the worm has ended its run and nothing after that point may touch
// it. fidget eases the display cues whose targets frame and fidget set.
constexpr std::array<std::int32_t, 15> kWalkOffsets{0x8000,  0x10000, 0x18000, 0x20000, 0x38000,
                                                    0x54000, 0x6C000, 0x80000, 0x84000, 0x88000,
                                                    0x8C000, 0x90000, 0x90000, 0x90000, 0x90000};

// Moves by a share (16.16) of the remaining distance but by at least `least`, and lands exactly on
// the target once the step covers the gap. Turning from 65536 to -65536 with share 0x1999 and
// least 655 gives a first step of 13106, so the result is 52430.
std::int32_t ease_toward(std::int32_t value, std::int32_t target, std::int32_t share, std::int32_t least) {
  const std::int32_t d = target - value;
  const std::int32_t step = std::max(static_cast<std::int32_t>((std::int64_t{std::abs(d)} * share) >> 16), least);
  if (std::abs(d) <= step) return target;
  return d > 0 ? value + step : value - step;
}

// Narrows the team's word to its low eight bits; move_keys tests bit 2 of it to let walking speed
// build up.
std::uint8_t team_utilities(const MatchState& q, std::uint32_t team) {
  return static_cast<std::uint8_t>(q.team(static_cast<std::int32_t>(team)).cleared_a);
}

}  // namespace

// Runs two independent jobs: remembering a standing place for the water rescue, and replacing
// gravity with the radial wind for a worm on a line.
void Worm::before_frame(ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  if (q.settings.rescue_from_water() != 0) {
    if (e.state == 101 || e.state == 139) {
      // Without the extended rules, a positive place_restored skips the save for one pass, because
      // it is cleared just below. The next standing pass records the place again.
      if (static_cast<std::int8_t>(place_restored) <= 0 || q.settings.extended_rules() != 0) {
        remembered_x = static_cast<std::uint32_t>(e.x);
        remembered_y = static_cast<std::uint32_t>(e.y);
      }
      place_restored = 0;
    } else if (e.on_line != 0) {
      place_restored = 0;
    }
  }
  const bool air_rules =
      q.settings.wind_field_mode() != 0 || q.settings.air_drag_cut() != 0 || q.settings.wind_default() != 0;
  if (!air_rules || e.state == 124) return;
  // Reset on each pass under the air rules, so the zero set further down lasts only while the
  // radial wind keeps acting. An invalid push therefore leaves normal gravity and an unchanged
  // velocity.
  e.gravity_factor = kOne;
  if (e.on_line == 0) return;
  set_drag_defaults(q, self.id(), e);
  const RadialPush push = radial_wind(q, e, false);
  if (push.valid == 0) {
    note_fidelity(q.fidelity_notes, "a flung worm at the radial wind field's centre");
    return;
  }
  e.vx += push.force_x;
  e.vy += push.force_y;
  e.gravity_factor = 0;
  const std::int64_t px = std::int64_t{e.vx} * e.air_drag;
  const std::int64_t py = std::int64_t{e.vy} * e.air_drag;
  // The two roundings differ for negative products: -1 >> 16 is -1, while -1 / 65536 is 0. Merging
  // the branches would change where leftward or upward flights end.
  if (q.settings.extended_rules() != 0) {
    e.vx = static_cast<std::int32_t>(px >> 16);
    e.vy = static_cast<std::int32_t>(py >> 16);
  } else {
    e.vx = static_cast<std::int32_t>(px / 65536);
    e.vy = static_cast<std::int32_t>(py / 65536);
  }
}

// Returns false once the worm is lost, dead or ended by its action step. The starting position and
// vertical speed are captured first, because later steps such as crate pickup, keys and the state
// step may change the live values.
bool Worm::frame(ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  const std::int32_t lv = logic(q);
  const std::int32_t x0 = e.x;
  const std::int32_t y0 = e.y;
  const std::int32_t vy0 = e.vy;
  WormRecord& rec = record(q);
  // 1-3. The label and the facing.
  if (health_ticking != 0) {
    hold_timers(q);
    // From zero the flash takes 72 frames to reach 0x10000. Until then the timers are held and the
    // target health is not raised from the record.
    health_flash += 917;
    if (health_flash >= 0x10000) {
      health_flash = 0;
      health_ticking = 0;
    }
  } else if (rec.health() > static_cast<std::int16_t>(shown_health >> 16)) {
    target_health = rec.health() << 16;
  }
  // Blends nine tenths of the shown value with one tenth of the target, and snaps when less than
  // one point remains. From 100 towards 50 the first result is just under 95, so the text reads
  // 94.
  if (shown_health != target_health) {
    std::int32_t s = static_cast<std::int32_t>((std::int64_t{shown_health} * 0xE666) >> 16) +
                     static_cast<std::int32_t>((std::int64_t{target_health} * 0x1999) >> 16);
    if (std::abs(target_health - s) < 0x10000) s = target_health;
    shown_health = s;
    int_to_text(std::clamp<std::int32_t>(static_cast<std::int16_t>(s >> 16), -9999, 9999), health_text);
  }
  facing_eased = ease_toward(facing_eased, facing << 16, 0x1999, 655);
  // 4-6. Records.
  if (is_moving(e)) {
    std::int32_t& beyond = rec.words[WormRecord::kBeyondSides];
    // The shift rounds down, so half a pixel past the left edge already counts as 1, while half a
    // pixel past the right edge counts as 0. Each record keeps the largest distance reached.
    if (e.x < 0) {
      beyond = std::max(beyond, -(e.x >> 16));
    } else if (e.x > q.land.width << 16) {
      beyond = std::max(beyond, (e.x >> 16) - q.land.width);
    }
    if (e.y < 0) {
      std::int32_t& above = rec.words[WormRecord::kAboveTop];
      above = std::max(above, -(e.y >> 16));
    }
  }
  if (weapon != 0 && rec.health() <= 0) drop_weapon_if_idle(self);
  // The time stops being updated once health is zero or the team is out, which leaves the last
  // living second in the record.
  if (rec.health() != 0 && q.team(static_cast<std::int32_t>(team)).out == 0) {
    rec.words[WormRecord::kPlaySeconds] = q.frame_block.play_clock / 1000;
  }
  // 7-16. Sounds, bubbles, aim and markers.
  if (e.contact == 0 && e.in_water == 0) {
    skid_sounds(self);
  } else {
    // Only the accumulators are cleared here; the skid and roll levels stay and fade only in
    // skid_sounds, while the worm is out of contact and water.
    skid_accum = roll_accum = 0;
  }
  pushed_this_frame = 0;
  tell_cue_sounds(self);
  if (e.state == 131 || e.state == 133) {
    // A quarter is added per frame, so one splash is emitted every fourth frame. The event is
    // built before the draw, so that order decides which random value it carries.
    bubble_phase += 0x4000;
    while (bubble_phase >= 0x10000) {
      bubble_phase -= 0x10000;
      self.context().emit(events::Splash{e.x + facing * 3 * kOne, e.y - 5 * kOne, 0, 0,
                                         q.frame_block.water_level, q.second_random});
      q.draw_second_random();
    }
  }
  tell_loop_channels(self);
  ease_aim(self);
  rope_flight(self);
  repeat_tick(self);
  // State 1 stops fading in at about 0.7, 36 steps from zero. State 2 carries on to 1.0 and then
  // clears the marker state one frame later.
  if (marker_state == 1) {
    if (marker_fade < 0xB333) marker_fade += 1310;
  } else if (marker_state == 2) {
    if (marker_fade < 0x10000) {
      marker_fade += 1310;
    } else {
      marker_state = 0;
    }
  }
  self.context().emit(events::LoopFrameStop{ChannelRef{.object = self.tree().root_id(), .channel = 5}});
  // 17. The home run.
  if (batted != 0 && (e.x < -128 * kOne || e.x > (q.land.width + 128) << 16)) {
    batted = 0;
    ObjectSoundRecord record;
    record.sound = SoundRef::effect(98);
    record.word = 3;
    record.volume = kOne;
    self.context().emit(events::ObjectSound{record});
    self.post_board_random(23, 1740);
    post_to_root(self, kinds::kHomeRun, {}, 0, false);
  }
  take_touched_crates(self);
  // 19. Announcement keeping.
  bool keep = false;
  if (in_play != 0) {
    keep = damage_shown == 0;
  } else if (e.state == 101 || e.state == 139) {
    keep = false;
  } else if (e.state == 134 && lv >= 315 && !is_moving(e)) {
    keep = false;
  } else if (damage_shown != 0 && q.land.camera_byte == 0) {
    keep = false;
  } else if (q.land.object_collision_level < 10) {
    keep = true;
  } else if (e.state == 120) {
    keep = is_moving(e);
  } else {
    keep = e.state != 123 && e.state != 124;
  }
  if (!keep) announced = 0;
  // 20. The hand cue.
  std::int32_t hand = 0;
  if (weapon != 0) {
    const WeaponEntry* entry = weapon_entry(q, weapon);
    switch (e.state) {
      case 103:
        if (entry != nullptr && entry->words[12] == 4) {
          const std::int32_t v = entry->words[13];
          hand = v == 5 || v == 19 || v == 21 || v == 22 || v == 23 || v == 24 ? 1 : 0;
        }
        break;
      case 120: case 125: hand = 2; break;
      case 123: case 124: hand = 1; break;
      default: break;
    }
  }
  if (hand == 0) {
    hand_cue.set_value(0);
    hand_cue.set_target(0);
    cue_weapon = 0;
  } else {
    if (cue_weapon != weapon) {
      cue_weapon = weapon;
      hand_cue.set_value(0);
    }
    hand_cue.set_target(hand << 16);
  }
  // 21. Idle.
  if (in_play != 0 && turn_over == 0 && rec.busy() == 0 && !is_moving(e)) {
    ++idle_frames;
    if (idle_frames >= 25 && weapon != 0 && has_control != 0 && (e.state == 101 || e.state == 139)) {
      const WeaponEntry* entry = weapon_entry(q, weapon);
      if (!weapon_is(entry, 4, 7) && !weapon_is(entry, 4, 12)) enter_state(103, self);
    }
  }
  // A one-shot request, which fidget raises when the worm has no weapon or one that does not aim.
  if (refocus != 0) {
    refocus = 0;
    follow_with_camera(q);
  }
  if (const std::optional<std::uint32_t> cough = idle_fidget(q)) {
    // The low byte modulo 6 picks one of the effects 14 to 19; a byte of 255 gives 17.
    play_sound_at(self, SoundRef::effect(static_cast<std::uint16_t>(14 + (*cough & 0xFF) % 6)), kOne, 3);
  }
  // Advanced before the animation is read below, so the death checks compare against this frame's
  // phase.
  animation.advance(1310, q);
  if (bump_sound_wait != 0) --bump_sound_wait;
  // 26. Lost below the deep limit.
  if ((y0 >> 16) >= q.frame_block.deep_limit) {
    std::int32_t label_y = y0;
    if (lv >= 224) {
      if (record(q).health() != 0) lose_health(record(q).health(), 1, 1, self);
      int_to_text(damage_shown, damage_text);
      label_y = q.frame_block.deep_limit << 16;
    }
    if (damage_shown != 0) self.context().emit(events::DamageLabel{label_cue(q, x0, label_y)});
    if (q.settings.team_slot_flag(team - 1) == 0) {
      // The name ends at its first zero byte, or fills the whole array if there is none.
      std::string_view name(reinterpret_cast<const char*>(worm_name.data()),
                            static_cast<std::size_t>(std::find(worm_name.begin(), worm_name.end(), 0) -
                                                     worm_name.begin()));
      self.post_board_text(-5, team_colour + 17, name, 1698, 0);
    }
    self.context().emit(events::WormLost{});
    post_to_class(self, kClassManager, kinds::kWormGone, {}, 0);
    enter_state(135, self);
    // Comes after the label and messages, which still need the worm's own data; the return must
    // follow at once.
    remove(self);
    return false;
  }
  // 27-28. Dead worms on lines, and doom.
  if (in_play == 0 && record(q).health() <= 0) {
    const std::int32_t s = e.state;
    if (lv >= 487) {
      if (q.land.object_collision_level != 0 && (s == 120 || (s >= 123 && s <= 125))) {
        enter_state(is_moving(e) ? 126 : 101, self);
      }
    } else if (lv >= 484 && e.on_line != 0) {
      enter_state(115, self);
    }
  }
  // Doom waits until the worm is at rest in one of three states. The state is entered before the
  // animation is read, so state 130 is already handled by the branch below in this same frame.
  if (doom != 0 && !is_moving(e) && (e.state == 101 || e.state == 134 || e.state == 139)) {
    enter_state(doom == 2 ? 132 : 130, self);
    handles_bring_forward(q, entity_handle);
    aim_camera_at(q, x0, y0);
  }
  // One 64-bit value holds the picture in the low half and the phase in the high half:
  // 0x0000435E000001FA is picture 506 at phase 0x435E.
  const std::uint64_t a = animation.current();
  const auto a_picture = static_cast<std::int32_t>(a & 0xFFFFFFFFu);
  const auto a_phase = static_cast<std::int32_t>(a >> 32);
  // 30-32. The death animations.
  if (e.state == 130) {
    hold_timers(q);
    if (a_picture == 506) {
      // The counter limits this to one speech and one draw from the main random source, even
      // though the phase stays past the threshold for many frames.
      if (a_phase >= 0x435E && death_sound_played == 0) {
        const std::uint32_t r = q.draw_main_random();
        play_sound_placed(self, e, speech(team, (r & 0x10000) != 0 ? 6 : 33), 3, kOne, kOne);
        ++death_sound_played;
      }
      if (a_phase >= 0x10000) {
        die(-3, self);
        return false;
      }
    }
    return true;
  }
  if (e.state == 131) {
    hold_timers(q);
    // Sinks the body by about 0.8 pixels per frame through place_entity. The worm dies when it
    // loses contact or the lower place is refused.
    if (a_picture == 640 && (e.contact == 0 || !place_entity(q, self.id(), x0, y0 + 0xCCCC))) {
      die(-5, self);
      return false;
    }
    return true;
  }
  if (e.state == 132) hold_timers(q);
  // Placed after the two death branches, which return early, so water does not interrupt a death
  // already playing.
  if (e.in_water != 0 && e.state != 133) enter_state(133, self);
  // Any state other than walking drops the built-up speed and the leftover fraction, so each new
  // walk starts at one step per frame.
  if (e.state != 102) {
    walk_speed = kOne;
    walk_accum = 0;
  }
  if (e.state == 108 || e.state == 121 || e.state == 126 || e.state == 127) {
    fall_factor = q.settings.fall_damage();
    // The threshold is 8 pixels per frame, tested on the speed from the start of the frame.
    // parachute_check may enter state 125, and only otherwise does the fast fall become state 128.
    if (vy0 >= 0x80000) {
      parachute_check(self);
      if (e.state != 125) enter_state(128, self);
    }
  }
  move_keys(self);
  // Read after the keys, so the slope and map-side tests below use the place walking led to. For
  // state 111 from version 95 they are read again after the state step.
  std::int32_t x1 = e.x;
  std::int32_t y1 = e.y;
  const std::int32_t vx1 = e.vx;
  const std::int32_t vy1 = e.vy;
  const std::int32_t s = e.state;
  if ((s == 109 || s == 117) && !action_step(s, self)) return false;
  state_frame(self, vx1, vy1, a);
  if (s == 111 && lv >= 95) {
    x1 = e.x;
    y1 = e.y;
  }
  // 41. After the state step.
  switch (e.state) {
    case 115: case 121: case 125: case 126: case 127: case 128: case 129: case 133: case 137:
      if (!is_moving(e)) {
        enter_state(101, self);
        if (lv >= 44 && (lv < 494 || rope_flying == 0)) rope_used = 0;
      }
      break;
    case 108: case 109: case 110: case 111: case 116: case 117: case 120: case 123: case 124: case 134:
      break;
    default:
      if (is_moving(e)) enter_state(126, self);
      break;
  }
  // 42-43. The slope.
  if (slope_dirty != 0 && !is_moving(e)) {
    if (const std::optional<std::int32_t> g = ground_slope(q, self.id(), x1, y1, 8)) {
      slope = *g;
      slope_dirty = 0;
    } else {
      // The dirty flag stays set when no ground is found, so the slope is measured again on the
      // next frame at rest.
      slope = 0;
    }
  }
  const std::int32_t l = facing * slope;
  // Hysteresis keeps the side from flickering: it is entered beyond 21626 (about 0.33) and left
  // only when the slope reaches zero or changes sign. After turning round on a steep slope the
  // side passes through 0 for one frame before flipping.
  if (slope_side == -1) {
    if (l >= 0) slope_side = 0;
  } else if (slope_side == 0) {
    if (l > 21626) {
      slope_side = 1;
    } else if (l < -21626) {
      slope_side = -1;
    }
  } else if (slope_side == 1) {
    if (l <= 0) slope_side = 0;
  }
  // 44. The map's sides.
  if (x1 < q.land.left_limit - 8 * kOne || x1 > q.land.right_limit + 8 * kOne) {
    if (off_map == 0) play_sound_at(self, speech(team, 32), kOne, 3);
    if (e.state == 120 || (e.state >= 123 && e.state <= 125)) enter_state(101, self);
    off_map = 1;
  } else {
    off_map = 0;
  }
  // 45. The camera.
  const std::int32_t m = e.state;
  const std::uint8_t n = q.land.object_collision_level;
  const bool moving = is_moving(e);
  if (m == 123 || m == 124) {
    if ((n == 0 || (n >= 7 && in_play != 0)) && moving) {
      hold_timers(q);
      follow_with_camera(q);
    }
  } else if (m == 134) {
    if (moving) {
      hold_timers(q);
      follow_with_camera(q);
    }
  } else if (m == 120) {
    // At rest, levels 1 to 5 still follow the worm, and out of play they also raise
    // lose_control_twin to 12 unless it is below -12. From level 6 on, a worm at rest does not
    // draw the camera.
    if (n == 0 || moving) {
      follow_unless_acting(self);
    } else if (n < 6) {
      if (in_play != 0) {
        follow_unless_acting(self);
      } else {
        follow_with_camera(q);
        if (q.frame_block.lose_control_twin >= -12) q.frame_block.lose_control_twin = 12;
      }
    }
  } else if (!((m >= 100 && m <= 103) || m == 116 || m == 136 || m == 139)) {
    follow_unless_acting(self);
  }
  if (is_action_state(e.state) && e.state != 116) hold_timers(q);
  if (is_moving(e)) handles_bring_forward(q, entity_handle);
  if (in_play != 0 && e.state == 134) post_to_root(self, kinds::kFrozenInPlay, {team}, 4, false);
  return true;
}

// Timers are held in either case; only the camera move is skipped during an action state.
void Worm::follow_unless_acting(ObjectRef self) {
  if (!is_action_state(entity.state)) follow_with_camera(self.state());
  hold_timers(self.state());
}

// Uses up one frame of key input: opposite keys cancel out, the state picks rope, action or walk
// and aim handling, and all keys are cleared at the end. Sideways keys take precedence over up and
// down.
void Worm::move_keys(ObjectRef self) {
  MatchState& q = self.state();
  if (key_left != 0 && key_right != 0) key_left = key_right = 0;
  if (key_up != 0 && key_down != 0) key_up = key_down = 0;
  const std::int32_t s = entity.state;
  if (s == 123) {
    rope_keys(self);
  } else if (s == 125 || s == 124 || s == 120) {
    action_keys(s, self);
  } else {
    // Positive counters run down each frame, while a negative one stays put until its key is
    // released.
    if (aim_repeat_a > 0) --aim_repeat_a;
    if (aim_repeat_b > 0) --aim_repeat_b;
    if (key_up == 0 && aim_repeat_a < 0) aim_repeat_a = 0;
    if (key_down == 0 && aim_repeat_b < 0) aim_repeat_b = 0;
    const bool standing = s == 101 || s == 102 || s == 103 || s == 136 || s == 139;
    if (key_left != 0 || key_right != 0) {
      if (!(logic(q) >= 152 && rope_flying != 0) && standing) {
        // The accumulator turns fractional speed into whole steps: at 1.5 it gives one step, then
        // two. Leaving state 102 ends the loop with the remainder unspent, and frame clears it
        // later if the worm is still not walking.
        walk_accum += static_cast<std::uint32_t>(walk_speed);
        while ((walk_accum >> 16) != 0) {
          walk_step(self);
          if (entity.state != 102) break;
          walk_accum -= 0x10000;
        }
        // With the utility bit, speed grows by 0.03 per frame and reaches double after 34 frames.
        if ((team_utilities(q, team) & 2) != 0) walk_speed = std::clamp(walk_speed + 1966, kOne, 2 * kOne);
      }
    } else if (key_up != 0 || key_down != 0) {
      const bool busy = record(q).busy() != 0;
      if (s == 101 || s == 103 || s == 136 || s == 139) {
        if (!busy) aim_keys(self);
      } else if (s == 102) {
        enter_state(101, self);
        if (!busy) aim_keys(self);
      } else {
        const WeaponEntry* entry = weapon_entry(q, weapon);
        if (busy && entry != nullptr && (entry->words[12] == 1 || weapon_is(entry, 4, 11))) aim_keys(self);
      }
    } else if (s == 102) {
      enter_state(101, self);
    }
  }
  key_up = key_down = key_left = key_right = 0;
  keep_facing = 0;
}

// Takes one step along the ground: decides whether a new walk begins, looks up the distance for
// the current phase, tries the ground, settles the state, then moves the worm and its animation.
void Worm::walk_step(ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  const std::int32_t a = key_right - key_left;
  const std::int32_t x0 = e.x;
  const std::int32_t y0 = e.y;
  const auto w_picture = static_cast<std::int32_t>(animation.current() & 0xFFFFFFFFu);
  const auto sign = [](std::int32_t v) { return (v > 0) - (v < 0); };
  bool changed = true;
  if (e.state == 102) {
    // What counts as a change of direction depends on the version. Before 48 facing is compared,
    // except when it is being kept, since it then does not follow the keys and the sign of the
    // distance walked is used.
    if (logic(q) >= 48) {
      changed = a != walk_dir;
    } else if (keep_facing != 0) {
      changed = sign(a) != sign(walk_push);
    } else {
      changed = facing != a;
    }
  }
  walk_dir = a;
  if (e.state != 102 || changed) {
    const std::uint32_t frame = q.frame_block.frame;
    // Limits restarting a walk in the same direction to 27 pixels per 50 frames, rounded up. After
    // 10 pixels, a restart must wait until 19 frames have passed since that walk began. The
    // unsigned subtraction survives a wrap of the frame counter.
    if ((q.settings.walk_mode() & 0x80) != 0 && sign(a) == sign(walk_push) &&
        static_cast<std::int32_t>(frame - static_cast<std::uint32_t>(walk_start_frame)) <
            (std::abs(walk_push) * 50 + 0x1AFFFF) / 0x1B0000) {
      return;
    }
    walk_start_frame = static_cast<std::int32_t>(frame);
    walk_push = 0;
    walk_anchor = x0;
    step_sound_index = -1;
    walk_phase = 0;
  }
  if (keep_facing == 0) {
    facing = a;
    aim_reversed = 0;
  }
  // Maps the low 16 bits of the phase to 0 to 14; phase 0x8000 gives 7, an offset of 8 pixels.
  // Offsets are measured from walk_anchor, so the current x is subtracted to get the distance
  // still to go.
  const std::size_t i = (static_cast<std::uint16_t>(walk_phase) * 15u) >> 16;
  std::int32_t nx = x0;
  std::int32_t ny = y0;
  GroundStep g = walk_ground(q, self.id(), a * kWalkOffsets[i] + walk_anchor - x0, nx, ny, 8);
  bool edge = g == GroundStep::NoGround;
  bool stops = g == GroundStep::TooSteep;
  // Retries from the starting point with one whole pixel, so a long stride does not fall into a
  // gap a short one would avoid. The positions are restored first because walk_ground receives
  // them by name and may have changed them.
  if (g == GroundStep::NoGround) {
    nx = x0;
    ny = y0;
    g = walk_ground(q, self.id(), a << 16, nx, ny, 8);
    if (g == GroundStep::NoGround) {
      enter_state(126, self);
      stops = true;
    } else {
      edge = false;
      stops = false;
    }
  }
  const std::int32_t lv = logic(q);
  // After version 31, a drop ends in state 136 and a slope too steep in 101; earlier versions use
  // one state for both.
  if (stops && e.state != 101 && e.state != 139) {
    if (lv < 31) {
      enter_state(101, self);
    } else if (lv == 31) {
      enter_state(136, self);
    } else {
      enter_state(edge ? 136 : 101, self);
    }
  } else if (!stops && e.state != 102) {
    enter_state(102, self);
  }
  place_entity(q, self.id(), nx, ny);
  // Adds the distance really moved, so a refused placement does not lengthen the wait before a
  // restart.
  walk_push += e.x - x0;
  slope_dirty = 1;
  if (edge) bungee_check(self);
  // The picture was read before any state change, so the phase starts only once the walking
  // picture was already showing. At 3932 per step, effect 47 first plays on the ninth step, when
  // the phase passes one half.
  if (e.state == 102 && w_picture == 137) {
    const std::uint32_t p = walk_phase + 3932;
    if (static_cast<std::uint16_t>(walk_phase) <= 0x8000 && static_cast<std::uint16_t>(p) > 0x8000) {
      play_sound_at(self, SoundRef::effect(47), kOne, 3);
    }
    walk_phase = p;
    animation.set_position(static_cast<std::int32_t>(p));
    // The index starts at -1, so the first advance also triggers this. Moving the anchor each
    // cycle is needed because the offset table starts over.
    if (static_cast<std::int32_t>(p >> 16) != step_sound_index) {
      play_sound_at(self, SoundRef::effect(48), kOne, 3);
      walk_anchor = e.x;
      step_sound_index = static_cast<std::int32_t>(p >> 16);
    }
  }
}

// Turns the levels into a rate of events while both fade. With a skid level of 1.0 and an empty
// accumulator, the first skid sound comes on the fifth frame.
void Worm::skid_sounds(ObjectRef self) {
  skid_accum += skid_level / 4;
  while (skid_accum >= 0x10000) {
    skid_accum -= 0x10000;
    self.context().emit(events::SkidSound{0, entity.x, entity.y, skid_level});
  }
  skid_level -= 6553;
  if (skid_level <= 0) skid_level = 0;
  roll_accum += roll_level / 2;
  while (roll_accum >= 0x10000) {
    roll_accum -= 0x10000;
    self.context().emit(events::SkidSound{1, entity.x, entity.y, roll_level});
  }
  roll_level -= 3276;
  if (roll_level < 0) roll_level = 0;
}

// Copies the text up to its zero and finds the drawing depth: a negative handle uses the
// registry's capacity or live count, one past the table gives 0 with a note, and a valid one reads
// its own depth.
DamageLabelRecord Worm::label_cue(MatchState& state, std::int32_t x, std::int32_t y) const {
  DamageLabelRecord label;
  label.x = x;
  label.y = y;
  const auto end = std::find(damage_text.begin(), damage_text.end(), 0);
  std::copy(damage_text.begin(), end, label.text.begin());
  label.team_colour = team_colour;
  const HandleRegistry& r = state.handles;
  if (entity_handle < 0) {
    label.depth = static_cast<std::int32_t>(r.capacity > 256 ? r.capacity : r.live_count);
  } else if (entity_handle >= static_cast<std::int32_t>(HandleRegistry::kMaxHandles)) {
    note_fidelity(state.fidelity_notes, "an entity-handle index out of range");
    label.depth = 0;
  } else {
    label.depth = r.depth[static_cast<std::size_t>(entity_handle)];
  }
  return label;
}

bool Worm::has_control_now(const MatchState& state) const {
  return in_play != 0 && turn_over == 0 && record(state).busy() == 0 && !is_moving(entity);
}

// Eases the cues, then decides whether a long-idle worm should start a fidget; targets raised here
// take effect on the next call.
void Worm::fidget(ObjectRef self) {
  MatchState& q = self.state();
  for (WormCue& cue : cues) {
    const std::int32_t gap = cue.target - cue.value;
    if (std::abs(gap) <= 524) {
      cue.set_value(cue.target);
    } else {
      std::int32_t step = static_cast<std::int32_t>((std::int64_t{gap} * 3276) >> 16);
      // At least 524 is moved in either direction, because five percent of a small gap would make
      // the approach very slow.
      if (std::abs(step) < 524) step = gap > 0 ? 524 : -524;
      cue.set_value(cue.value + step);
    }
  }
  hand_cue.set_value(ease_toward(hand_cue.value, hand_cue.target, 6553, 6553));
  if (hand_cue.value != 0 && in_play != 0) {
    cues[2].set_target(0);
    cues[3].set_target(0);
  }
  // Needs 500 idle frames, and cues 0 and 2 not both raised, so a running fidget is not started
  // again. The idle count restarts only when the speech is allowed.
  if (has_control_now(q) && idle_frames >= 500 && !(cues[0].value != 0 && cues[2].value != 0)) {
    if (fidget_off == 0) {
      play_sound_placed(self, entity, speech(team, ((q.frame_block.frame / 31) & 1) != 0 ? 8 : 20), 8, kOne, kOne);
      idle_frames = 0;
    }
    for (WormCue& cue : cues) cue.set_target(kOne);
    if (weapon == 0 || !weapon_aims(q, weapon)) refocus = 1;
  }
}

}  // namespace pvr::sim
