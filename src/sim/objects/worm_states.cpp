/// @file worm_states.cpp The worm's states: the one way into a state, the
/// action keys and jumps, each state's own frame step, and the worm's sound
/// and camera helpers.
#include <algorithm>
#include <cstdlib>

#include "sim/core/camera.h"
#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/physics.h"
#include "sim/objects/services.h"
#include "sim/objects/worm.h"
#include "sim/objects/worm_internal.h"

namespace pvr::sim {

using namespace worm_rules;

namespace {

// Gives the layer that enter_state sets on each change of state. The default splits the states not
// listed: action states get 3, the others 2.
std::int32_t layer_for(std::int32_t s) {
  switch (s) {
    case 115: case 123: case 124: return 5;
    case 120: case 121: return 4;
    case 134: return 6;
    case 108: case 109: case 110: case 113: case 117: case 118: case 126: case 127: case 128:
    case 129: case 130: case 131: case 133: case 137: return 3;
    default: return is_action_state(s) ? 3 : 2;
  }
}

/// The picture of the current animation, and its phase.
std::int32_t picture_of(std::uint64_t animation) { return static_cast<std::int32_t>(animation & 0xFFFFFFFFu); }
// Phase 0x10000 means the picture has run through once; the frame steps compare against it.
std::int32_t phase_of(std::uint64_t animation) { return static_cast<std::int32_t>(animation >> 32); }

/// The rest pictures that a standing state keeps instead of leaving its pose.
bool special_rest_picture(const Worm& w, const MatchState& state, std::int32_t picture) {
  const TeamRecord& team = state.team(static_cast<std::int32_t>(w.team));
  // 242 has an entry in pose_links, so without this test leave_pose would play the worm out of the
  // very pose it should keep.
  if (team.out != 0 && (picture == 242 || picture == 448)) return true;
  const std::size_t t = w.team - 1;
  if (state.settings.team_slot_flag(t) != 0) {
    const std::int32_t c = state.settings.team_slot_alliance(t);
    // The same pair that choose_rest_pose builds from 245 and 451; the numbers must change
    // together.
    return picture == c + 245 || picture == c + 451;
  }
  return false;
}

}  // namespace

// Leaving this set is what lets enter_state put a used-up weapon away, and being in it marks the
// worm busy. 115 lies outside although its neighbours 114 and 116 are in.
bool is_action_state(std::int32_t s) {
  return (s >= 104 && s <= 114) || s == 116 || s == 117 || s == 138;
}

WormRecord& Worm::record(MatchState& state) const {
  return state.worm(static_cast<std::int32_t>(team), static_cast<std::int32_t>(worm));
}
const WormRecord& Worm::record(const MatchState& state) const {
  // The cast only reaches the non-const lookup; the result is const again, so callers cannot write
  // through it.
  return const_cast<MatchState&>(state).worm(static_cast<std::int32_t>(team), static_cast<std::int32_t>(worm));
}

SoundRef Worm::speech(std::uint32_t team, std::int32_t line) {
  return SoundRef::speech(static_cast<std::uint8_t>(team), static_cast<std::uint8_t>(line));
}

// First undoes what the old state had set on the entity and applies what the new one needs, then
// runs the new state's own entry, and writes the state last. Calls made on the way therefore still
// see the old state in entity.state. The rescue can replace the requested state, so callers must
// not assume they got the one they asked for.
WormRecord& Worm::enter_state(std::int32_t s, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  const std::int32_t o = e.state;
  const std::int32_t lv = logic(q);
  // 1. The rescue from water.
  if (q.settings.rescue_from_water() != 0 && s == 133 && place_restored == 0 &&
      (q.settings.extended_rules() == 0 || lv < 130 || e.vx != 0 || static_cast<std::int32_t>(remembered_x) != e.x)) {
    // Puts the worm back at its remembered place. With the extended rules from logic version 130,
    // a worm without sideways speed that is still at its remembered x is not rescued.
    e.x = static_cast<std::int32_t>(remembered_x);
    e.y = static_cast<std::int32_t>(remembered_y);
    e.on_line = 0;
    e.vx = e.vy = 0;
    // Allows the rescue once, until something clears this mark.
    place_restored = 1;
    // Everything below now treats this as an entry to 101, not 133.
    s = 101;
  }
  if (o == 120 && s != o && lv >= 78) slope_dirty = 1;
  // Read before any entry clears the animation, since several cases choose by the picture shown
  // until now.
  const std::uint64_t c = animation.current();
  if (o == 113) leave_blow_torch(self);
  if (o == 120) jet_thrust_x = jet_thrust_y = 0;
  // 5. Climbing.
  if (s == 134) {
    // Climbing is switched off for the stay in 134 and back on when leaving. From logic version
    // 152 a change to 133 skips that second part, sound included.
    e.climbs = 0;
    e.bounce_y = 39321;
    play_sound_at(self, SoundRef::effect(24), kOne, 3);
  } else if (o == 134 && (lv < 152 || s != 133)) {
    play_sound_at(self, SoundRef::effect(25), kOne, 3);
    e.climbs = 1;
  }
  if (s == 121) {
    e.climbs = 0;
  } else if (o == 121) {
    e.climbs = 1;
  }
  if (s == 108) {
    // Bit 4 is taken out of the mask for the time in 108 and put back on leaving.
    e.collision_mask &= ~4u;
  } else if (o == 108) {
    e.collision_mask |= 4u;
  }
  if (s == 125) {
    const std::int64_t w14 = entry_or_none(q, weapon).words[14];
    // Turns a percentage into a 16.16 fraction: 50 becomes 32768, one half.
    e.wind_factor = static_cast<std::int32_t>((w14 << 16) / 100);
  } else if (o == 125) {
    e.wind_factor = 0;
  }
  if (s == 109 || s == 117) {
    // A change between 109 and 117 comes through here again and not through the branch below, so
    // the worm stays pinned in between.
    e.pinned = 1;
    e.solid = 0;
    e.collision_mask = 0x400000;
  } else if (o == 109 || o == 117) {
    // Rebuilt from normal_mask because the mask was overwritten as a whole, not changed bit by
    // bit.
    e.collision_mask = normal_mask;
    e.pinned = 0;
    e.solid = 1;
  }
  // 9. Lines.
  if (s == 123) {
    rope_swing = 0;
    // Bits 16 to 23 of this word choose the tighter angle limit. Angles count 0x10000 to the full
    // turn, so 8519 is about 47 degrees and 15073 about 83.
    const std::uint32_t settings = static_cast<std::uint32_t>(q.weapons[37].words[14]);
    if (((settings >> 16) & 0xFF) != 0) {
      e.line_angle_limit = 8519;
      e.line_damping = 64552;
    } else {
      e.line_angle_limit = 15073;
      e.line_damping = 65208;
    }
  } else if (s == 124) {
    rope_swing = 0;
    e.line_angle_limit = 15073;
    e.line_damping = 65208;
  } else if (e.on_line != 0) {
    // Reached when the worm still hangs on a line but goes to neither 123 nor 124. The line is
    // dropped here, and falls count from now on by the match's setting.
    fall_factor = q.settings.fall_damage();
    e.planned_arc.clear();
    e.on_line = 0;
  } else if (e.state == 120) {
    // entity.state still holds the old state here, so this is the way out of 120.
    fall_factor = q.settings.fall_damage();
  }
  // 0xCCCC is 0.8 of 0x10000.
  e.air_drag = s == 125 ? 0xCCCC : kOne;
  if (s == 111) {
    e.solid = 0;
    e.vx = e.vy = 0;
    // Later checks must test pinned for non-zero, not for 1, as it is -1 from logic version 217.
    e.pinned = lv >= 217 ? -1 : 1;
  } else if (o == 111) {
    e.pinned = 0;
    e.solid = 1;
    awaiting_placement = 0;
  }
  set_layer(q, self.id(), static_cast<std::uint32_t>(layer_for(s)));
  // Kept for 118 alone, whose entry reads it to choose picture and sound.
  if (s != 118) fall_hurt = 0;
  if (s == 130 || s == 131 || s == 133) end_mark = 1;
  if (s != 111 && s != 119 && s != 121 && s != 122 && s != 126 && in_play == 0) announced = 0;
  // 16. The state's own entry.
  switch (s) {
    case 101: case 136: case 139:
      // Coming from 139 keeps the fall's figures and the current pose; from other states they
      // start afresh.
      if (o != 139) {
        fall_hurt = 0;
        fall_speed_peak = 0;
        landed_hard = 0;
        fall_height_peak = 0;
        fall_factor = 0;
        if (!special_rest_picture(*this, q, picture_of(c))) leave_pose(picture_of(c), q);
      }
      break;
    case 102:
      animation.clear();
      animation.queue(137, 0, q);
      break;
    case 103: take_aim(o, self); break;
    case 104: power_down = 0; break;
    case 105: case 138: ready_weapon(picture_of(c), self); break;
    case 106: ready_pose_106(phase_of(c), self); break;
    case 107: aim_pose_107(picture_of(c), phase_of(c), self); break;
    case 108: case 109: case 110: case 113: case 120: case 124: action_entry(s, self); break;
    case 111: {
      ++record(q).words[WormRecord::kTeleports];
      animation.clear();
      animation.queue(424, 0, q);
      teleport_progress = 0;
      follow_with_camera(q);
      break;
    }
    case 112: start_rope_shot(self); break;
    case 114:
      animation.clear();
      animation.queue(400, 0, q);
      break;
    case 115: case 128:
      animation.clear();
      animation.queue(148, 0, q);
      e.angle = 0;
      break;
    case 116: {
      post_to_class(self, kClassManager, kinds::kNuclearTest, {0}, 4);
      // The water level is in whole units and the camera wants 16.16, hence the shift.
      aim_camera_at(q, e.x, q.frame_block.water_level << 16);
      fall_back_effect(self, entry_or_none(q, weapon), team);
      break;
    }
    case 117:
      animation.clear();
      animation.queue(375, 0, q);
      break;
    case 118:
      animation.clear();
      if (fall_hurt != 0) {
        animation.queue(292, 0, q);
        // Drawn only for a hurtful landing. The remainder picks one of the effects 8 to 13.
        const std::uint32_t r = q.draw_main_random();
        play_sound_at(self, SoundRef::effect(static_cast<std::uint16_t>(8 + (r & 0xFF) % 6)), kOne, 3);
      } else if (o == 127) {
        // 0x80000 is a fall height of 8 in 16.16; up to and including that the smaller number,
        // 295, is used.
        animation.queue(fall_height_peak <= 0x80000 ? 295 : 298, 0, q);
      }
      slope_dirty = 1;
      break;
    case 119:
      // With both keys or neither held the difference is 0 and the worm keeps its facing.
      if (lv >= -1 && key_right - key_left != 0 && keep_facing == 0) facing = key_right - key_left;
      animation.clear();
      animation.queue(269, 0, q);
      break;
    case 121:
      animation.clear();
      animation.queue(backflip != 0 ? 279 : 508, 0, q);
      if (jump_kind > 0) {
        play_sound_at(self, speech(team, 25), kOne, 3);
      } else if (backflip != 0) {
        play_sound_at(self, SoundRef::effect(63), kOne, 3);
      } else {
        play_sound_at(self, speech(team, 26), kOne, 3);
      }
      break;
    case 122: {
      animation.clear();
      // The speed of the landing sets both picture and loudness: at 0x60000, a speed of 6, picture
      // 275 is used and the volume is 0xC000. Coming from 125 or from picture 384 overrides the
      // choice by speed.
      const std::int32_t g = std::abs(e.vy);
      std::int32_t picture = 272;
      if (o == 125) {
        picture = 289;
      } else if (picture_of(c) == 384) {
        picture = 385;
      } else if (g >= 0x60000) {
        picture = 275;
      }
      animation.queue(picture, 0, q);
      play_sound_at(self, SoundRef::effect(35), g / 8, 3);
      slope_dirty = 1;
      break;
    }
    case 123:
      animation.clear();
      animation.queue(147, 0, q);
      tell_ropes_left(self);
      break;
    case 125:
      animation.clear();
      animation.queue(287, 0, q);
      animation.queue(288, 0, q);
      break;
    case 126:
      animation.clear();
      animation.queue(510, 0, q);
      break;
    case 127:
      animation.clear();
      animation.queue(513, 0, q);
      break;
    case 129: case 137:
      animation.clear();
      animation.queue(149, 0, q);
      break;
    case 130:
      animation.clear();
      animation.queue(506, 0, q);
      death_sound_played = 0;
      e.vx = e.vy = 0;
      e.spin = 0;
      e.pinned = 1;
      break;
    case 131:
      animation.clear();
      animation.queue(640, 0, q);
      e.collision_mask = 2;
      e.vx = e.vy = 0;
      e.spin = 0;
      e.pinned = 1;
      break;
    case 133: {
      animation.clear();
      animation.queue(o == 134 ? 627 : 640, 0, q);
      e.collision_mask = 0x400000;
      self.focus_camera(9);
      const std::int32_t h = record(q).health();
      // Forced, so that god mode does not keep a drowning worm alive, and for all the health it
      // has left.
      if (h != 0) lose_health(h, 1, 1, self);
      // Must follow lose_health, which adds the last loss to damage_shown.
      int_to_text(damage_shown, damage_text);
      // From logic version 77 a worm is counted once; before that, each entry to 133 counts.
      if (lv < 77 || drowning_counted == 0) ++q.status.drowning_worms;
      drowning_counted = 1;
      break;
    }
    case 134:
      // 469 is let run on into 472; any other picture is cut off for 475. Both ways end in 481,
      // the picture state_frame waits for before it varies the pose.
      if (picture_of(c) == 469) {
        animation.queue(472, 0, q);
      } else {
        animation.clear();
        animation.queue(475, 0, q);
      }
      animation.queue(481, 0, q);
      break;
    default:
      break;
  }
  // Entity and record hold the same state and must be written together.
  e.state = s;
  WormRecord& rec = record(q);
  rec.state() = s;
  // The weapon goes only when all allowed shots are fired and no repeats are left. Leaving 112 is
  // excepted, since state_frame uses the weapon to choose between 103 and 101 there.
  if (is_action_state(o) && !is_action_state(s) && shots_allowed == shots_fired && o != 112 && repeat_total == 0) {
    put_weapon_away(self);
  }
  // A rope in flight or pending repeats keep the worm busy even outside the action states. 116
  // counts as busy too but does not hold the timers.
  const bool busy = is_action_state(s) || rope_flying != 0 || repeat_total != 0;
  if (busy && s != 116) hold_timers(q);
  rec.busy() = busy ? 1 : 0;
  return rec;
}

// What the key does depends on the state: it starts a jump when standing, changes one that is
// winding up, or lets go of whatever carries the worm.
void Worm::key_action(ObjectRef self) {
  MatchState& q = self.state();
  switch (entity.state) {
    case 101: case 102: case 103: case 136: case 139:
      jump_kind = 1;
      backflip = 0;
      enter_state(119, self);
      break;
    case 115: falling_action(self); break;
    // A second press during the wind-up turns the forward jump into the backward one, as jump_off
    // reads the sign.
    case 119: jump_kind = -1; break;
    case 120:
      fall_factor = q.settings.fall_damage();
      play_sound_at(self, SoundRef::effect(27), kOne, 3);
      // Cleared before is_moving is asked, so sideways speed alone does not lead to 126.
      entity.vx = 0;
      enter_state(q.settings.jetpack_stops() != 0 || !is_moving(entity) ? 101 : 126, self);
      break;
    case 123: {
      fall_factor = q.settings.fall_damage();
      // Taken before enter_state, whose entry to 115 sets the angle to 0. The half turn is then
      // held between 0.4 and 0.6 of a turn, so an angle of 0 becomes 0x8000 and stays so.
      const auto a = static_cast<std::uint16_t>(entity.angle + 0x8000);
      enter_state(115, self);
      rope_angle = std::clamp<std::uint32_t>(a, 0x6666, 0x9999);
      break;
    }
    case 124:
      fall_factor = q.settings.fall_damage();
      push(self, self.id(), 0, action_value_b, 0);
      enter_state(115, self);
      break;
    case 125:
      fall_factor = q.settings.fall_damage();
      enter_state(is_moving(entity) ? 126 : 101, self);
      break;
    default:
      break;
  }
}

// The state is read once at the top, so the press that starts the jump cannot also make it a
// backflip; that takes a second press during 119.
void Worm::high_jump_key(ObjectRef self) {
  const std::int32_t s = entity.state;
  if (s == 119 && jump_kind == 0) backflip = 1;
  if (s == 101 || s == 102 || s == 103 || s == 136 || s == 139) {
    enter_state(119, self);
    // Cleared after enter_state, leaving a plain upward jump unless another key press changes it.
    jump_kind = backflip = 0;
  }
}

// Waits until the wind-up has run through once, then pushes the worm and enters 121. Negative dy
// points up.
void Worm::jump_off(std::int32_t phase, ObjectRef self) {
  if (phase < 0x10000) return;
  const std::int32_t f = facing;
  // A quarter turn, straight up. The others are about 86 degrees for the backflip, 60 forward and
  // 80 backward.
  std::uint16_t angle = 0x4000;
  if (backflip != 0) {
    angle = 15728;
  } else if (jump_kind > 0) {
    angle = 10922;
  } else if (jump_kind < 0) {
    angle = 14563;
  }
  // Scales to a speed of 4.5. A forward jump gets 4.5 * cos 60 = 2.25 along the facing and about
  // 3.9 upward.
  const std::int32_t sine = static_cast<std::int32_t>((std::int64_t{fixed_sin(angle)} * 9) >> 1);
  const std::int32_t cosine = static_cast<std::int32_t>((std::int64_t{fixed_cos(angle)} * 9) >> 1);
  std::int32_t dx = 0;
  std::int32_t dy = -sine;
  if (backflip != 0) {
    // A third more height, about 6 upward, with a small drift of about 0.4 against the facing.
    dy = -sine * 4 / 3;
    dx = cosine * f * 3 / -2;
  } else if (jump_kind > 0) {
    dx = cosine * f;
  } else {
    dx = -(cosine * f);
  }
  push(self, self.id(), dx, dy, 0);
  enter_state(121, self);
}

// Runs the step for the state held at the start of the call. A step may enter another state, whose
// own step then waits for the next call.
void Worm::state_frame(ObjectRef self, std::int32_t vx, std::int32_t vy, std::uint64_t current) {
  MatchState& q = self.state();
  Entity& e = entity;
  const std::int32_t picture = picture_of(current);
  const std::int32_t phase = phase_of(current);
  switch (e.state) {
    case 101: case 136: case 139: keep_rest_pose(q); break;
    case 104: charge_power(self); break;
    case 105: case 138: state_105(self); break;
    case 106: state_106(self); break;
    case 107: state_107(self); break;
    case 108: case 110: case 113: case 114: case 120: case 124: action_frame(e.state, self); break;
    case 111: teleport_frame(self); break;
    case 112:
      // The rope's flight is over: a worm still holding a weapon goes back to aiming, one without
      // it just stands.
      if (rope_flying == 0) enter_state(weapon != 0 ? 103 : 101, self);
      break;
    case 115:
      if (picture == 148) {
        animation.set_position(static_cast<std::int32_t>(static_cast<std::uint16_t>(e.angle)) * facing);
      }
      break;
    case 116:
      if (q.frame_block.lose_control_twin == 0) {
        enter_state(101, self);
        follow_with_camera(q);
      }
      break;
    case 118:
      if (fall_hurt != 0 && phase > 44135) {
        play_sound_at(self, SoundRef::effect(54), kOne, 3);
        // Cleared so that the sound comes once, about two thirds into the picture.
        fall_hurt = 0;
      }
      if (phase >= 0x10000) enter_state(101, self);
      break;
    case 119:
      if (phase >= 0x10000) jump_off(phase, self);
      break;
    case 121:
      // Positive vy is downward, so the picture changes at the top of the jump.
      if (picture == 508 && vy > 0) {
        animation.queue(278, 0, q);
        animation.queue(509, 0, q);
      }
      break;
    case 122:
      if (phase >= 0x10000) enter_state(101, self);
      break;
    case 123:
      animation.set_position(static_cast<std::int32_t>(static_cast<std::uint16_t>(-(facing * e.angle))) - 48640);
      // Replaces the tighter limit that enter_state may have set, which holds only until this
      // first step.
      e.line_angle_limit = 15073;
      // While object_collision_level is not 0 the change is put off to a later frame.
      if (q.land.object_collision_level == 0 && (in_play == 0 || turn_over != 0)) enter_state(101, self);
      break;
    case 125:
      if (in_play == 0 || turn_over != 0) enter_state(101, self);
      break;
    case 127:
      if (!is_moving(e)) enter_state(118, self);
      break;
    case 128: case 129: case 137: {
      // Below 0.4 of a unit per frame the facing stays, so a slow drift does not make the worm
      // flip about.
      if (vx < -26214) {
        facing = -1;
      } else if (vx > 26214) {
        facing = 1;
      }
      if (picture == 149 && (vx != 0 || vy != 0)) {
        const auto a = static_cast<std::uint16_t>(fixed_atan2(vx, -vy));
        std::int32_t p = 2 * a;
        // Folds the turn so that left and right share one picture position: 0x4000 and 0xC000 both
        // give 0x8000, and facing tells them apart.
        if (p > 0x10000) p = 0x20000 - p;
        // Scaled by 0xFFFF so that the largest value stays just below a full run.
        animation.set_position(static_cast<std::int32_t>((std::int64_t{p} * 0xFFFF) >> 16));
      }
      break;
    }
    case 134: {
      const std::uint32_t layer = is_moving(e) ? 7 : 6;
      // Layer 7 while moving, 6 at rest, set only on a change.
      if (e.layer != layer) set_layer(q, self.id(), layer);
      if (picture == 481) {
        if (idle_speech_wait != 0) {
          --idle_speech_wait;
        } else {
          std::uint32_t r = q.draw_main_random();
          // Two draws in fixed order: the first sets a wait of 200 to 299 frames, the second picks
          // the picture from its upper bits.
          idle_speech_wait = static_cast<std::int32_t>(static_cast<std::uint16_t>(r) % 100 + 200);
          animation.clear();
          r = q.draw_main_random();
          static constexpr std::array<std::int32_t, 3> kPictures{478, 480, 479};
          animation.queue(kPictures[(r >> 16) % 3], 0, q);
          // Returns to 481, without which the countdown above would not run again.
          animation.queue(481, 0, q);
          handles_bring_forward(q, entity_handle);
        }
      }
      break;
    }
    default:
      break;
  }
}

void Worm::play_sound_at(ObjectRef self, SoundRef sound, std::int32_t volume, std::int32_t word,
                         std::uint64_t extra) const {
  ObjectSoundRecord record;
  record.sound = sound;
  record.word = word;
  record.volume = volume;
  // At a height of 10000 units or more above zero, effect 54 is heard at the target point and is
  // not tied to the worm.
  if (entity.y < -655359999 && sound == SoundRef::effect(54)) {
    record.place = EventPlace{.kind = EventPlace::kPoint, .x = target_x, .y = target_y};
  } else {
    record.place = object_place(self.id(), entity);
    record.object = self.id();
  }
  record.sound_kind = 4;
  record.spare = {static_cast<std::int32_t>(extra & 0xFFFFFFFFu), static_cast<std::int32_t>(extra >> 32)};
  self.context().emit(events::ObjectSound{record});
}

// Unlike play_sound_at this always ties the sound to the worm, with kind 3 and a fixed word of 3.
void Worm::play_sound_kind(ObjectRef self, SoundRef sound, std::uint8_t a, std::uint8_t b,
                           std::int32_t volume) const {
  ObjectSoundRecord record;
  record.sound = sound;
  record.flags = {a, 0, 0, 0};
  record.word = 3;
  record.volume = volume;
  record.place = object_place(self.id(), entity);
  record.object = self.id();
  record.sound_kind = 3;
  record.spare_byte = b;
  self.context().emit(events::ObjectSound{record});
}

// Both thrusts go out even when they are 0, which they are once enter_state has left 120.
void Worm::tell_cue_sounds(ObjectRef self) const {
  const EventPlace place = object_place(self.id(), entity);
  self.context().emit(events::CueSound{SoundRef::effect(37), 5, jet_thrust_x, kOne, place,
                                       ChannelRef{.object = self.id(), .channel = 1}});
  self.context().emit(events::CueSound{SoundRef::effect(36), 5, jet_thrust_y, kOne, place,
                                       ChannelRef{.object = self.id(), .channel = 2}});
}

// Outside the action states the worm's loops of kind 3 are stopped as a group; during them only
// channel 3 gets a frame stop. Channel 4 gets one either way.
void Worm::tell_loop_channels(ObjectRef self) const {
  if (!is_action_state(entity.state)) {
    self.context().emit(events::LoopStop{.object = self.id(), .loop_kind = 3});
  } else {
    self.context().emit(events::LoopFrameStop{ChannelRef{.object = self.id(), .channel = 3}});
  }
  self.context().emit(events::LoopFrameStop{ChannelRef{.object = self.id(), .channel = 4}});
}

void Worm::follow_with_camera(MatchState& state) const {
  follow_worm_with_camera(state, WormSighting{entity.x, entity.y, static_cast<std::int32_t>(team), entity.state,
                                              in_play != 0, is_moving(entity)});
}

}  // namespace pvr::sim
