/// @file crates.cpp Making crates, their frame and messages, opening and
/// removing them, and deciding what they hold.
#include "sim/objects/crates.h"

#include <algorithm>
#include <array>
#include <variant>

#include "sim/core/camera.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/fire.h"
#include "sim/objects/physics.h"
#include "sim/objects/projectiles.h"
#include "sim/objects/services.h"
#include "sim/objects/turn_rules.h"
#include "sim/setup/weapon_table.h"

namespace pvr::sim {

namespace {

constexpr std::uint32_t kCrateLayer = 11;
constexpr std::uint32_t kSeveralWeaponsLayer = 12;
// 1.0 in 16.16 fixed point, used for pixels as well as for drag and mass.
constexpr std::int32_t kCrateOne = 0x10000;

// The crate's states (its Entity's `state`).
constexpr std::int32_t kParachuteOpening = 100;
constexpr std::int32_t kUnderParachute = 101;
constexpr std::int32_t kInWater = 102;
// Set by a blast, a push or an open message; the crate does not go off at once but when
// crate_frame next acts on this state.
constexpr std::int32_t kOpen = 103;
constexpr std::int32_t kFalling = 104;

/// The weapon whose shot a crate's sheep is.
constexpr std::int32_t kCrateSheepWeapon = 23;
/// The most 16-pixel steps a new crate rises out of land: the whole 32-bit
/// range of positions, so that the rise ends whatever the land.
constexpr std::int32_t kMaxRiseSteps = 4096;
/// The most draws of a crate's weapon from the crate weapon bag: every
/// value the pair can hold, twice over.
constexpr std::int32_t kMaxBagDraws = 400;

// Adds through unsigned so that positions and counters wrap on overflow instead of being
// undefined.
std::int32_t crate_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

Crate& crate_at(MatchState& state, ObjectId id) { return std::get<Crate>(state.objects.at(id).body); }

// The base mask has bits 1, 2, 3, 11 and 22. Adding 0x20 and 0x10 works like an OR because neither
// bit is in the base; level 8 or more gets both.
std::uint32_t placed_crate_mask(const MatchState& state) {
  std::uint32_t mask = 0x40080E;
  if (state.land.object_collision_level >= 2) mask += 0x20;
  if (state.land.object_collision_level >= 8) mask += 0x10;
  return mask;
}

std::int32_t parachute_drag(const Crate& crate) {
  if (crate.spec.kind == kTimedCrate) {
    // A timed crate starts from about 0.8 and adds drag/500: a drag of 50 adds 6553, giving 58981,
    // about 0.9. Other kinds use a fixed 0.91.
    return 0xCCCC + static_cast<std::int32_t>(static_cast<std::uint32_t>(crate.spec.drag) << 16) / 500;
  }
  return 0xE8F5;
}

// Keeps air_drag in step with the state, so the two should change together. Only the opening state
// resets the parachute's progress.
void set_crate_state(Crate& crate, std::int32_t s) {
  Entity& e = crate.entity;
  if (s == kParachuteOpening) {
    e.air_drag = 0;
    crate.parachute_progress = 0;
  } else if (s == kUnderParachute) {
    e.air_drag = parachute_drag(crate);
  } else {
    e.air_drag = kCrateOne;
  }
  e.state = s;
}

/// A sheep leaves the crate, or the weapon's sound plays at it.
void release_weapon(ObjectRef self, const Crate& crate, std::int32_t weapon, ObjectId launcher) {
  MatchState& state = self.state();
  const std::int32_t lv = state.settings.logic_version();
  const Entity& e = crate.entity;
  // The crate sheep option, when set along with the low bit of the settings flag, turns whatever
  // weapon was inside into a sheep.
  const bool sheep =
      is_sheep_weapon(weapon, lv) || (state.crate_sheep_option != 0 && (state.settings.crate_sheep_flag() & 1) != 0);
  if (sheep) {
    // Checked before any random draw, so a full weapon load leaves the random sequence untouched;
    // before logic version 60 it also sets outcome 6.
    if (state.status.weapon_load + kProjectileWeight > kWeaponLoadLimit) {
      if (lv < 60) state.outcome = 6;
      return;
    }
    // Both draws come before the launcher test, so they are used up even if no sheep can be made.
    const std::uint32_t r = state.draw_main_random();
    const std::int32_t side = state.bag_draw(1, r >> 8).value_or(0);
    if (launcher == 0) {
      note_fidelity(state.fidelity_notes, kCrateSheepNoLauncherNote);
      return;
    }
    ShotLaunch launch;
    launch.x = e.x;
    launch.y = e.y;
    // The sheep leaves at 1.5 sideways, the bag deciding the side, and 8.0 upwards, since y grows
    // downwards.
    launch.vx = side != 0 ? -0x18000 : 0x18000;
    launch.vy = -8 * kCrateOne;
    // The target is the middle of the land: a width of 1920 gives x = 960.0.
    launch.target_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.land.width) << 16) / 2;
    launch.target_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.land.height) << 16) / 2;
    spawn_projectile(self, launcher, shot_spec_at(state.weapons[kCrateSheepWeapon], kShotSpecWord), launch);
    play_sound_placed(self, e, SoundRef::effect(50), 2, kCrateOne, kCrateOne);
    return;
  }
  std::uint16_t sound = 0;
  switch (weapon) {
    case 4: sound = 51; break;
    case 43: sound = 104; break;
    case 45: sound = 61; break;
    case 52: sound = 49; break;
    case 53: sound = 65; break;
    case 54: sound = 102; break;
    default: return;
  }
  play_sound_placed(self, e, SoundRef::effect(sound), 2, kCrateOne, kCrateOne);
}

/// State 103 acted on: the crate goes off (or a timed crate just goes).
void go_off(Crate& crate, ObjectRef self) {
  MatchState& state = self.state();
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  // A timed crate never sets the outcome here, even if its ends_turn is set.
  if (crate.spec.kind != kTimedCrate && crate.spec.ends_turn != 0) state.outcome = 4;
  crate.opened = 1;
  if (crate.spec.kind == kTimedCrate) {
    note_fidelity(state.fidelity_notes, kTimedCrateOffNote);
    finish_crate(self, self.id());
    return;
  }
  const std::int32_t x = crate.entity.x;
  const std::int32_t y = crate.entity.y;
  // The blast is centred 16 pixels below the crate, while the fires start at the crate's own
  // position.
  explode(self, x, crate_add(y, 16 * kCrateOne), 100, 50, 0, crate.opener_team);
  four_fires(state, x, y, 3000, 5, crate.opener_team);
  play_sound_placed(self, crate.entity, SoundRef::effect(59), 2, kCrateOne, kCrateOne);
  // A crate blown up before anyone touched it may still have an undecided weapon, so the content
  // must be fixed before the branches below read it.
  decide_crate_content(crate, state);
  if (crate.spec.kind == kWeaponCrate) {
    release_weapon(self, crate, crate.spec.weapon, launcher);
  } else if (crate.spec.kind == kSeveralWeaponsCrate) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(kWeaponCount); ++i) {
      // The amount is tested for nonzero only: three sheep in the crate still release one.
      if (crate.spec.amounts[static_cast<std::size_t>(i)] != 0) release_weapon(self, crate, i, launcher);
    }
  }
  // Must stay last, as the crate passed in is the object being removed.
  finish_crate(self, self.id());
}

void crate_frame(Crate& crate, ObjectRef self) {
  MatchState& state = self.state();
  Entity& e = crate.entity;
  if (is_moving(e)) {
    handles_bring_forward(state, crate.entity_handle);
    camera_reason(state, e.x, e.y, 12);
    state.set_lose_control_timer(12);
  }
  // Water is tested ahead of kOpen, so a crate opened while in water changes to kInWater and does
  // not go off.
  if (e.in_water != 0 && e.state != kInWater) {
    e.air_drag = kCrateOne;
    e.state = kInWater;
  }
  if (!is_moving(e) && crate.spec.kind == kTimedCrate && crate.fuse_ms != 0) {
    note_fidelity(state.fidelity_notes, kTimedCrateFuseNote);
    return;
  }
  if (e.state == kOpen) {
    go_off(crate, self);
    return;
  }
  // Compared in whole pixels. A crate that sinks this far is removed without a blast, and the
  // return keeps the code below from using it.
  if ((e.y >> 16) >= state.frame_block.deep_limit) {
    if (crate.spec.ends_turn != 0) state.outcome = 4;
    finish_crate(self, self.id());
    return;
  }
  switch (e.state) {
    case kParachuteOpening:
      // Progress passes 1.0 on the 51st frame: 50 steps make 65500, just short of 65536.
      crate.parachute_progress += 1310;
      if (crate.parachute_progress >= kCrateOne) {
        // Under 180 means something was met. On a clear path free_below gives 192, the first
        // multiple of 16 past the limit, so the parachute stays in use; with land close below the
        // crate drops freely.
        set_crate_state(crate, free_below(state, self.id(), e, 180) < 180 ? kFalling : kUnderParachute);
      }
      break;
    case kUnderParachute:
      if (free_below(state, self.id(), e, 100) < 100) set_crate_state(crate, kFalling);
      break;
    case kInWater:
      // A quarter per frame, so one splash every fourth frame.
      crate.bubble_progress = crate_add(crate.bubble_progress, 0x4000);
      while (static_cast<std::uint32_t>(crate.bubble_progress) >= 0x10000u) {
        crate.bubble_progress = crate_add(crate.bubble_progress, -0x10000);
        // The event carries the current second random value and the generator steps afterwards;
        // swapping the two would change what the event shows.
        self.context().emit(events::Splash{e.x, e.y, 0, 0, state.frame_block.water_level, state.second_random});
        state.draw_second_random();
      }
      break;
    default:
      break;
  }
  const auto teams = std::clamp(state.teams.team_count, 0, 6);
  for (std::int32_t t = 1; t <= teams; ++t) {
    // A team with this utility bit makes the content known early. Repeating it each frame costs
    // nothing further, because decide_crate_content does nothing once the draw mode is 0.
    if ((turn_rules::utility_bits(state.team(t)) & 0x20) != 0) decide_crate_content(crate, state);
  }
}

void blast_hit(Crate& crate, const Message& message, ObjectRef self) {
  const std::array<std::int32_t, 7> w = seven_words(message);
  silence_hit_report(message, self.state());
  std::array<std::uint32_t, kRootPayloadWords> words{};
  for (std::size_t k = 0; k < w.size(); ++k) words[k] = static_cast<std::uint32_t>(w[k]);
  // The entity handles a copy of the blast with this word cleared; the opener's team is read from
  // w, which keeps all the received words.
  words[5] = 0;
  Message copy;
  copy.type = message.type;
  copy.sender = message.sender;
  copy.length = message.length;
  copy.payload = words;
  entity_message(self, crate.entity, copy);
  // Damage left on the entity is the sign that the blast reached the crate. It is cleared at once
  // and the crate is only marked open; the explosion follows in crate_frame.
  if (crate.entity.damage != 0) {
    crate.entity.damage = 0;
    crate.entity.air_drag = kCrateOne;
    crate.entity.state = kOpen;
    crate.opener_team = w[6];
  }
}

}  // namespace

std::int32_t crate_kind_of(std::int32_t weapon) {
  return weapon >= 62 && weapon <= 70 ? kUtilityCrate : kWeaponCrate;
}

bool is_sheep_weapon(std::int32_t weapon, std::int32_t logic_version) {
  return (weapon == 5 && logic_version >= 490) || weapon == 23 || weapon == 24 || weapon == 25 || weapon == 50;
}

std::int32_t free_below(MatchState& state, ObjectId id, const Entity& entity, std::int32_t limit) {
  std::int32_t d = 0;
  // Starts at distance 0, so an entity already touching something gives 0. A limit of 100 tests 0
  // to 96 and returns 112 when all is clear, which is why callers compare the result with the same
  // limit.
  for (; d < limit; d += 16) {
    const std::int32_t y = crate_add(entity.y, static_cast<std::int32_t>(static_cast<std::uint32_t>(d) << 16));
    if (entity_hits(state, id, entity.x, y, entity.shape, entity.collision_mask) != 0) return d;
  }
  return d;
}

ObjectId make_crate(ObjectRef self, const CrateSpec& spec, std::int32_t style) {
  MatchState& state = self.state();
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  if (launcher == 0) {
    note_fidelity(state.fidelity_notes, kCrateNoLauncherNote);
    return 0;
  }
  Crate body;
  body.entity = Entity(state, kCrateLayer, 6);
  body.spec = spec;
  // A crate with a fixed weapon from 62 to 70 is made a utility crate whichever of the two kinds
  // was asked for. With a draw still to come, spec.weapon is not yet decided, so the kind is left
  // alone.
  if ((spec.kind == kWeaponCrate || spec.kind == kUtilityCrate) && spec.draw_mode == 0 && spec.weapon >= 62 &&
      spec.weapon <= 70) {
    body.spec.kind = kUtilityCrate;
  }
  const ObjectId id = state.objects.add_child(launcher, body);
  list_entity(state, id, kCrateLayer);
  // From here on the stored crate is changed, not the local body it was made from.
  Crate& crate = crate_at(state, id);
  crate.entity_handle = handles_take(state);
  handles_bring_forward(state, crate.entity_handle);
  ++state.status.crate_count;
  const std::int32_t kind = crate.spec.kind;
  if (kind == kTimedCrate) crate.fuse_ms = static_cast<std::int32_t>(static_cast<std::uint32_t>(crate.spec.fuse_seconds) * 1000u);
  Entity& e = crate.entity;
  e.shape = kind == kSeveralWeaponsCrate ? 2 : 5;
  // The rise out of land tests with this narrow mask; the full one is set once the final position
  // is known.
  e.collision_mask = 2;
  std::int32_t y = crate.spec.y;
  for (std::int32_t step = 0;
       step < kMaxRiseSteps && entity_hits(state, id, crate.spec.x, y, e.shape, e.collision_mask) != 0; ++step) {
    y = crate_add(y, -16 * kCrateOne);
  }
  e.x = crate.spec.x;
  e.y = y;
  // Keeps a negative value and lowers a positive one to 0.
  e.resting = std::min(e.resting, 0);
  e.collision_mask = placed_crate_mask(state);
  e.bounce_x = 0;
  e.bounce_y = 0x8000;
  e.wind_factor = 0;
  e.mass = kCrateOne;
  e.solid = 1;
  // A crate of several weapons ignores style: it is tossed upwards at 4.0, falls without a
  // parachute and moves to its own layer.
  if (kind == kSeveralWeaponsCrate) {
    e.air_drag = kCrateOne;
    e.state = kFalling;
    e.vx = 0;
    e.vy = -4 * kCrateOne;
    set_layer(state, id, kSeveralWeaponsLayer);
    play_sound_for(self, id, e, SoundRef::effect(20), 8);
  } else if (style == kWithParachute) {
    play_sound_for(self, id, e, SoundRef::effect(67), 2);
    e.air_drag = 0;
    crate.parachute_progress = 0;
    e.state = kParachuteOpening;
  } else if (style == kWithoutParachute) {
    play_sound_for(self, id, e, SoundRef::effect(52), 2);
    e.air_drag = parachute_drag(crate);
    e.state = kUnderParachute;
  } else {
    note_fidelity(state.fidelity_notes, kCrateOnGroundNote);
  }
  camera_reason(state, e.x, e.y, 12);
  if (crate.spec.mission != 0) note_fidelity(state.fidelity_notes, kMissionCrateMadeNote);
  return id;
}

void crate_message(Crate& body, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  // Runs for any message, before its type is looked at. The mark stays in the spec, and take_crate
  // sends it on with the turn bonus message.
  if (state.crate_mark != 0 && state.settings.game_level() != 4) body.spec.mark = 1;
  Entity& e = body.entity;
  switch (message.type) {
    case kinds::kFrameTick:
      // The entity handles the tick first, so crate_frame sees its updated state. crate_frame may
      // remove the crate, so nothing may use it afterwards.
      entity_message(self, e, message);
      crate_frame(body, self);
      return;
    case kinds::kPassedOn:
    case kinds::kDisplayTick:
      return;
    case kinds::kAnnounce:
      // Only a crate still in one of its parachute states is cut loose; its bounce drops from 0.5
      // to about 0.2.
      if (e.state == kParachuteOpening || e.state == kUnderParachute) {
        e.bounce_y = 0x3333;
        e.air_drag = kCrateOne;
        e.state = kFalling;
      }
      return;
    case kinds::kExplosion:
      blast_hit(body, message, self);
      return;
    // Unlike an explosion, a push opens the crate without any damage test; word 6 names the team
    // its blast is credited to.
    case kinds::kPush:
      e.air_drag = kCrateOne;
      e.state = kOpen;
      body.opener_team = seven_words(message)[6];
      return;
    case kinds::kOpenCrate:
      e.air_drag = kCrateOne;
      e.state = kOpen;
      return;
    default:
      entity_message(self, e, message);
      return;
  }
}

void finish_crate(ObjectRef self, ObjectId id) {
  MatchState& state = self.state();
  Crate& crate = crate_at(state, id);
  if (crate.spec.mission != 0) note_fidelity(state.fidelity_notes, kMissionCrateGoneNote);
  // The handle is read from the crate, so it must be released before remove_object. Callers must
  // not use a reference to the crate after this returns.
  handles_release(state, crate.entity_handle);
  --state.status.crate_count;
  remove_object(self, id);
}

void decide_crate_content(Crate& body, MatchState& state) {
  CrateSpec& spec = body.spec;
  std::int32_t weapon = 0;
  if (spec.draw_mode == 1) {
    PlaceList list;
    const auto n = static_cast<std::size_t>(std::clamp(spec.list_count, 0, 71));
    for (std::size_t k = 0; k < n; ++k) list.entries.push_back({spec.list[k].weapon, spec.list[k].weight});
    const std::uint32_t r = state.draw_main_random();
    // The low byte of the random number is dropped before the pick; if the list gives nothing, the
    // weapon is 0.
    weapon = list.pick(r >> 8).value_or(0);
  } else if (spec.draw_mode == 2) {
    // The bag holds a weapon of the crate's kind whenever such a crate is
    // made; the bound only keeps a state that breaks this from looping on.
    std::int32_t draws = 0;
    // Weapons of the wrong kind are thrown back for another draw, so one crate can use several
    // random numbers. An empty draw ends the loop with weapon 0; reaching the limit keeps the last
    // weapon drawn.
    do {
      const std::uint32_t r = state.draw_main_random();
      const std::optional<std::int32_t> drawn = state.bag_draw(2, r >> 8);
      weapon = drawn.value_or(0);
      if (!drawn || ++draws >= kMaxBagDraws) {
        note_fidelity(state.fidelity_notes, "a crate whose weapon the crate weapon bag cannot give");
        break;
      }
    } while (crate_kind_of(weapon) != spec.kind);
  } else {
    return;
  }
  spec.weapon = weapon;
  spec.count = setup::weapon_or_none(state.weapons, weapon).words[setup::weapon_word::crate_count];
  // Marks the content as fixed, so later calls, from a touch, a frame or the crate going off,
  // return without drawing again.
  spec.draw_mode = 0;
}

}  // namespace pvr::sim
