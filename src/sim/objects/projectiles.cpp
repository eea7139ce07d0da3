/// @file projectiles.cpp Making projectiles, their messages and their end.
#include "sim/core/fixed_math.h"
#include "sim/objects/projectiles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <variant>

#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/services.h"
#include "sim/objects/weapon_seams.h"
#include "sim/objects/worm_internal.h"

namespace pvr::sim {

namespace {

// Creates shots, answers their messages and takes them away again. Launching and spawning both
// test the weapon load, then create_projectile adds the object and start_projectile fills it in
// and places it; a shot that does not fit detonates and finishes at once. From then on
// projectile_message passes ticks to the flight code and handles explosions, commands, steering
// and turn time here. Starting and finishing mirror each other in load, handle, root messages and
// loops, so a change to one side needs its counterpart on the other.
constexpr std::uint32_t kShotLayer = 15;

using worm_rules::word;

Projectile& shot_of(ObjectRef self) { return std::get<Projectile>(self.node().body); }

// Multiplies as unsigned, so that an overflow keeps the low 32 bits and is not undefined.
std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

/// A percent as 16.16: shifted left by 16 in 32 bits, divided by 100.
std::int32_t percent_fixed(std::int32_t percent) {
  // 150 gives 98304, which is 1.5.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(percent) << 16) / 100;
}

/// A message to the root with the shot's team as its one word.
void tell_root(ObjectRef self, std::uint32_t type, std::int32_t team) {
  worm_rules::post_to_root(self, type, {static_cast<std::uint32_t>(team)}, 4, false);
}

/// The weapon load has room for one more projectile; else below logic
/// version 60 the outcome becomes 6.
bool load_has_room(MatchState& state) {
  // Tests without reserving: start_projectile adds the weight, so the test has to be repeated for
  // each new shot.
  if (state.status.weapon_load + kProjectileWeight > kWeaponLoadLimit) {
    if (state.settings.logic_version() < 60) state.outcome = 6;
    return false;
  }
  return true;
}

// Fills in a new shot's stage, timers and entity, then places it. The entity's mask and factors
// are set before placement because place_entity tests the spot with the shot as it then is.
void start_projectile(ObjectRef self, const ShotSpec& spec, const ShotLaunch& launch) {
  MatchState& state = self.state();
  const std::int32_t lv = state.settings.logic_version();
  // Added before anything can fail, because the failure path below ends in finish_projectile,
  // which takes the same weight off.
  state.status.weapon_load += kProjectileWeight;
  if (launch.team != 0) tell_root(self, kinds::kShotMade, launch.team);
  Projectile& p = shot_of(self);
  p.entity_handle = handles_take(state);
  p.launch = launch;
  p.spec = spec;
  p.first_frame = 1;
  ShotStage& stage = p.stage;
  if (launch.fragment_index != 0) {
    stage = spec.fragments;
    // A cycle of zero cannot divide the index, so it is noted and the picture stays. A cycle of 3
    // gives fragments 1 to 4 the offsets 0, 1, 2 and 0, while -1 leaves the picture alone.
    if (stage.picture_cycle == 0) {
      note_fidelity(state.fidelity_notes, kCycleNote);
    } else if (stage.picture_cycle != -1) {
      stage.picture += (launch.fragment_index - 1) % stage.picture_cycle;
    }
  } else {
    stage = spec.main;
    if (spec.launch_sound != 0) play_sound_at_point(self, launch.x, launch.y, shot_sound(spec.launch_sound), 5);
  }
  if (stage.command != 0 && launch.team != 0) {
    tell_root(self, kinds::kCommandShotMade, launch.team);
    // Remembered because stage.command may be cleared during flight; finish_projectile uses this
    // flag to send the matching message.
    p.command_told = 1;
  }
  // Zero in the stage means that the launch decides, here for the fuse and below for the bounce.
  if (stage.fuse == 0) stage.fuse = launch.fuse;
  if ((stage.motion == 2 || stage.motion == 5) && stage.param_1 == 0) stage.param_1 = launch.bounce;
  p.direction = 1;
  if (lv < 210) {
    p.double_times = 0x8000;
    p.legacy_word = 8;
  }
  p.fuse_left = stage.fuse;
  p.timer_left = stage.timer;
  const std::int32_t sum =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(launch.x) + static_cast<std::uint32_t>(launch.y));
  // Varies the base with the launch point and without a random draw, from 1.0 to just under 1.05.
  // For x = 100 and y = 28 pixels, the sum / 256 is 32768, a twentieth of it is 1638, and the base
  // is 67174.
  p.whistle_base = kOne + static_cast<std::int32_t>(static_cast<std::uint16_t>(sum / 256)) / 20;
  Entity& e = p.entity;
  if (stage.flight_sound != 0) start_loop(self, e, shot_sound(stage.flight_sound));
  // Bit 2 is added for the placement; the second switch below sets the lasting mask for motions 1
  // to 5.
  e.collision_mask = static_cast<std::uint32_t>(stage.collide_mask) | 2u;
  e.mass = kOne;
  e.vx = launch.vx;
  e.vy = launch.vy;
  e.bounce_x = 0x9999;
  switch (stage.motion) {
    case 2:
    case 5:
      // param_1 is a percentage: 50 gives 32768, half the speed kept.
      e.bounce_y = wrap_mul(stage.param_1, 65536) / 100;
      // With the override, a friction percent of 80 and a param_2 of 90 give 72 and then 47185;
      // otherwise param_2 scales the match's own friction.
      e.friction = state.friction_override != 0
                       ? wrap_mul(wrap_mul(state.friction_percent, stage.param_2) / 100, 65536) / 100
                       : wrap_mul(stage.param_2, state.settings.friction()) / 100;
      break;
    case 3:
      if (launch.vx < 0) p.direction = -1;
      e.bounce_y = 0;
      e.friction = 0;
      break;
    case 4:
      if (launch.vx < 0) p.direction = -1;
      e.bounce_x = 0;
      e.bounce_y = 0;
      e.friction = 0;
      if (launch.fragment_index != 0) {
        // A digging fragment starts 8 pixels higher. These lines change the stored launch and not
        // the entity's speeds set above, and the cut and the placement below read the new y.
        p.launch.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.launch.y) - 0x80000u);
        p.launch.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.direction) << 17);
        p.launch.vy = -8 * kOne;
      }
      // The land is cut before place_entity tests the launch point.
      cut_land(self, 1, p.launch.x >> 16, p.launch.y >> 16);
      if (entity_hits(state, self.id(), e.x, e.y, 4, e.collision_mask) == 0) e.shape = 4;
      break;
    default:
      break;
  }
  e.solid = 1;
  e.climbs = 0;
  e.air_drag = percent_fixed(stage.air_drag);
  e.wind_factor = percent_fixed(stage.wind);
  e.gravity_factor = percent_fixed(stage.gravity);
  // Read from the stored launch and not from the parameter, since the digging case may have moved
  // it.
  const std::int32_t x = p.launch.x;
  const std::int32_t y = p.launch.y;
  // A shot that does not fit goes off where it was to start and is finished during its own
  // creation, so the callers of create_projectile get an id whose shot may already be over.
  if (!place_entity(state, self.id(), x, y)) {
    detonate_projectile(self, x, y);
    if (state.holds_control()) state.set_lose_control_timer(12);
    finish_projectile(self);
    return;
  }
  switch (stage.motion) {
    case 1:
      e.collision_mask = static_cast<std::uint32_t>(stage.collide_mask);
      break;
    case 2:
    case 3:
    case 5:
      // The late bits join after placement, so what they stand for cannot block the start.
      // Assigning the whole mask also drops the extra bit 2 unless one of the stage's masks has
      // it.
      e.collision_mask = static_cast<std::uint32_t>(stage.late_mask | stage.collide_mask);
      break;
    case 4:
      e.collision_mask = static_cast<std::uint32_t>(stage.collide_mask) | 0x400002u;
      break;
    default:
      break;
  }
  state.set_lose_control_timer(12);
  if (state.shots_may_rest == 0) e.resting = -1;
}

// Passes a blast on to the shot's entity. A shot with a wind of 0 ignores it unless the match lets
// blasts move all shots, and that setting also selects the copied message in every logic version.
void on_explosion(Projectile& p, const Message& message, ObjectRef self) {
  const MatchState& state = self.state();
  const bool all = state.blasts_move_all_shots != 0;
  if (p.stage.wind == 0 && !all) return;
  if (state.settings.logic_version() < 78 && !all) {
    entity_message(self, p.entity, message);
    return;
  }
  // A copy, so that no hit report of the shot reaches the sender's words.
  std::array<std::uint32_t, kRootPayloadWords> words{};
  // Copies at most as many words as the array holds; words that the sender did not supply stay
  // zero.
  std::copy_n(message.payload.begin(), std::min(message.payload.size(), words.size()), words.begin());
  Message copy;
  copy.type = message.type;
  copy.sender = message.sender;
  copy.length = message.length;
  copy.spare = message.spare;
  copy.payload = words;
  entity_message(self, p.entity, copy);
}

// Obeys the shot's own team and not under water. A walking shot that can fly takes a first command
// as take-off and a second as landing, while other shots go by stage.command.
void on_detonate_command(Projectile& p, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  if (static_cast<std::int32_t>(word(message, 0)) != p.launch.team || p.entity.in_water != 0) return;
  if (p.stage.motion == 3 && p.stage.param_14 != 0) {
    if (p.flight == 0) {
      start_flight(self);
      return;
    }
    // At or below the water level the command falls through to the ordinary detonation tests.
    if (p.flight == 1 && (p.entity.y >> 16) < state.frame_block.water_level) {
      end_flight(self);
      return;
    }
  }
  if (p.stage.command == 1) {
    if (p.spec.after_effect == 3) {
      // The state is set and not acted on here: the shot's next frame sees it and detonates. The
      // value 2 marks a burst for scatter_fragments.
      p.entity.state = 2;
    } else {
      p.entity.state = 1;
      if (p.spec.after_effect == 1 && state.settings.logic_version() < 496 && p.spec.main.picture == 65) {
        p.fragments_told = 1;
      }
    }
  } else if (p.stage.command == 2) {
    // Command 2 hides the shot's display, ignores further commands and sets a fuse of 0 to 499, at
    // most 25 frames; a draw of 310 runs out on the 16th.
    p.stage.shown = 0;
    p.stage.command = 0;
    p.fuse_left = static_cast<std::int32_t>(static_cast<std::uint16_t>(state.draw_main_random()) % 500);
  }
}

// Turns a shot in flight 1. Below version 29 each message turns it at once, so two messages in one
// tick turn it twice. From 29 the turns gather and projectile_frame applies them: two to the left
// still make one, and a left and a right cancel out.
void on_steering(Projectile& p, const Message& message, const MatchState& state) {
  if (static_cast<std::int32_t>(word(message, 0)) != p.launch.team || p.flight != 1) return;
  constexpr std::int32_t kTurn = 1456;
  const std::int32_t d = message.type == kinds::kSteerLeft ? -kTurn : kTurn;
  if (state.settings.logic_version() < 29) {
    p.heading += d;
  } else {
    p.steer_pending = std::clamp(p.steer_pending + d, -kTurn, kTurn);
  }
}

// Lengthens a walking shot's fuse by the fraction that the message gives: with 1 over 2, a fuse of
// 6000 becomes 9000.
void on_turn_time_extended(Projectile& p, const Message& message, MatchState& state) {
  if (static_cast<std::int32_t>(word(message, 0)) != p.launch.team || p.stage.motion != 3) return;
  const auto numerator = static_cast<std::int32_t>(word(message, 1));
  const auto denominator = static_cast<std::int32_t>(word(message, 2));
  // A negative numerator stands for unlimited time, so the fuse takes the largest value it can
  // hold.
  if (numerator < 0) {
    p.fuse_left = std::numeric_limits<std::int32_t>::max();
    return;
  }
  if (denominator == 0) {
    note_fidelity(state.fidelity_notes, kTurnTimeNote);
    return;
  }
  // The product wraps in 32 bits first and is widened only for the division, because the lowest
  // value divided by -1 does not fit 32 bits. The range test below catches that quotient.
  const std::int64_t q = static_cast<std::int64_t>(wrap_mul(numerator, p.fuse_left)) / denominator;
  if (q < std::numeric_limits<std::int32_t>::min() || q > std::numeric_limits<std::int32_t>::max()) {
    note_fidelity(state.fidelity_notes, kTurnTimeNote);
    return;
  }
  p.fuse_left = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.fuse_left) + static_cast<std::uint32_t>(q));
}

}  // namespace

// Defined with the flight.
void projectile_frame(Projectile& p, ObjectRef self);

SoundRef shot_sound(std::int32_t key) { return SoundRef::from_key(static_cast<std::uint32_t>(key)); }

// Reads a ShotSpec out of the entry's words from index at. Words beyond the entry's end stay zero,
// and bit_cast ties the spec's layout to this word order.
ShotSpec shot_spec_at(const WeaponEntry& entry, std::size_t at) {
  std::array<std::int32_t, sizeof(ShotSpec) / 4> words{};
  for (std::size_t k = 0; k < words.size() && at + k < entry.words.size(); ++k) words[k] = entry.words[at + k];
  return std::bit_cast<ShotSpec>(words);
}

void launch_projectile(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  MatchState& state = self.state();
  // Comes before the launcher lookup, so a full load can change the outcome even when there is no
  // launcher.
  if (!load_has_room(state)) return;
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  if (launcher == 0) {
    note_fidelity(state.fidelity_notes, kNoLauncherNote);
    return;
  }
  create_projectile(self, launcher, shot_spec_at(entry, kShotSpecWord), launch, false);
}

// As launch_projectile, but the caller names the parent and supplies the spec.
void spawn_projectile(ObjectRef self, ObjectId parent, const ShotSpec& spec, const ShotLaunch& launch) {
  if (!load_has_room(self.state())) return;
  create_projectile(self, parent, spec, launch, false);
}

// Does not test the load, so callers must do that first. The object is added and listed before it
// starts, since start_projectile reaches the shot through its id.
ObjectId create_projectile(ObjectRef self, ObjectId parent, const ShotSpec& spec, const ShotLaunch& launch,
                           bool burst) {
  MatchState& state = self.state();
  Projectile body;
  body.entity = Entity(state, kShotLayer, static_cast<std::uint32_t>(spec.shape));
  const ObjectId id = state.objects.add_child(parent, body);
  list_entity(state, id, kShotLayer);
  const ObjectRef own(self.context(), id);
  if (const ObjectTree::Node* node = state.objects.find(id); node != nullptr && node->dead == 0) {
    start_projectile(own, spec, launch);
    // Set after the start, so that a burst fragment goes off in its first frame.
    if (burst) std::get<Projectile>(state.objects.at(id).body).entity.state = 1;
  }
  return id;
}

void projectile_message(Projectile& body, const Message& message, ObjectRef self) {
  switch (message.type) {
    case kinds::kFrameTick:
      projectile_frame(body, self);
      return;
    case kinds::kExplosion:
      on_explosion(body, message, self);
      return;
    case kinds::kDetonate:
      on_detonate_command(body, message, self);
      return;
    case kinds::kSteerLeft:
    case kinds::kSteerRight:
      on_steering(body, message, self.state());
      return;
    case kinds::kTurnTimeExtended:
      on_turn_time_extended(body, message, self.state());
      return;
    default:
      return;
  }
}

// Undoes what start_projectile set up and removes the object last, because the steps before it
// still read the shot.
void finish_projectile(ObjectRef self) {
  MatchState& state = self.state();
  Projectile& p = shot_of(self);
  state.status.weapon_load -= kProjectileWeight;
  if (p.launch.team != 0) tell_root(self, kinds::kShotGone, p.launch.team);
  handles_release(state, p.entity_handle);
  stop_loop(self, 1);
  stop_loop(self, 2);
  // Sent if the start announced a command shot, even when the command has been switched off since.
  if (p.command_told != 0) tell_root(self, kinds::kCommandShotGone, p.launch.team);
  if (p.flight == 1) end_flight(self);
  // The flight is read afresh because end_flight just above may have changed it.
  if (shot_of(self).flight == 2) tell_root(self, kinds::kWalkingShotLanded, p.launch.team);
  remove_object(self, self.id());
}

namespace {

/// The record of a shot's looping sound, bound to the shot.
ObjectSoundRecord loop_record(ObjectId id, const Entity& entity, SoundRef sound) {
  ObjectSoundRecord record;
  record.sound = sound;
  record.flags = {0, 1, 0, 0};
  record.word = 4;
  record.volume = kOne;
  record.place = object_place(id, entity);
  record.object = id;
  record.sound_kind = 1;
  return record;
}

}  // namespace

// Sends the flight loop to one given observer and not through the context, building the same
// record as start_loop; a shot without a flight sound sends nothing.
void retell_flight_sound(ObjectId id, const Projectile& shot, MatchObserver& observer) {
  if (shot.stage.flight_sound == 0) return;
  observer.on_event(events::ObjectSound{loop_record(id, shot.entity, shot_sound(shot.stage.flight_sound))});
}

void start_loop(ObjectRef self, const Entity& entity, SoundRef sound) {
  self.context().emit(events::ObjectSound{loop_record(self.id(), entity, sound)});
}

// Called every frame by projectile_frame, so it sends either the sound or a stop each time. Kind 2
// keeps it apart from the flight loop, which is kind 1, so each can be stopped alone.
void arc_sound(ObjectRef self, const Entity& entity, bool on, SoundRef sound) {
  if (!on) {
    self.context().emit(events::LoopStop{.object = self.id(), .loop_kind = 2, .flag = 1});
    return;
  }
  ObjectSoundRecord record;
  record.sound = sound;
  record.flags = {0, 1, 0, 0};
  record.word = 4;
  record.volume = kOne;
  record.place = object_place(self.id(), entity);
  record.object = self.id();
  record.sound_kind = 2;
  record.spare_byte = 1;
  self.context().emit(events::ObjectSound{record});
}

// Sends a sound at the entity's place with the caller's volume; the bounce passes a fifth of its
// combined speeds, so faster hits give a higher value.
void play_sound_volume(ObjectRef self, const Entity& entity, SoundRef sound, std::int32_t volume) {
  ObjectSoundRecord record;
  record.sound = sound;
  record.volume = volume;
  record.place = object_place(self.id(), entity);
  record.object = self.id();
  self.context().emit(events::ObjectSound{record});
}

// The kind must match the sound_kind of the record that started the loop.
void stop_loop(ObjectRef self, std::uint8_t loop_kind) {
  self.context().emit(events::LoopStop{.object = self.id(), .loop_kind = loop_kind});
}

void show_flying(ObjectRef self) { self.context().emit(events::LoopFrameStop{ChannelRef{.object = self.id(), .channel = 1}}); }

}  // namespace pvr::sim
