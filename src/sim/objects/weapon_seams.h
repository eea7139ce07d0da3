/// @file weapon_seams.h Where the shots and the firing meet rules that come
/// with the rules of each weapon's kind: the shots' steering by motion kind,
/// fire, guns, arrows, timed charges, strikes, the Dragon Ball and the
/// worm's weapon actions. Each is defined by its kind's rules file.
#pragma once

#include <cstdint>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

// The shots' steering by motion kind; the ref is the projectile's.
/// A walking shot's flight begins or ends (the detonate command, the water).
void start_flight(ObjectRef self);
void end_flight(ObjectRef self);
/// The frame routines of motions 1 (homing), 3 (walking), 4 (digging arc)
/// and 5 (taking crates).
void home(ObjectRef self);
void walk_frame(ObjectRef self);
void dig(ObjectRef self);
void take_crates(ObjectRef self);

// Fire.
/// The fire spray of a shot's after-effect at (x, y): words 47 to 50 of the
/// shot's launch settings and the shot's team.
void spray_fire(ObjectRef self, std::int32_t x, std::int32_t y, const ShotSpec& spec, std::int32_t team);
/// count fires spread at (x, y).
void spread_fires(ObjectRef self, std::int32_t x, std::int32_t y, std::int32_t count);
/// The Flame Thrower's fire from the worm (class 1, launcher 1).
void weapon_fire(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch);

// Launchers of other kinds; the ref is the firing worm's.
void fire_gun(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch);
// These four have their rules (weapon_kinds.h).
void launch_arrow(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch);
void launch_timed_charge(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch);
void launch_strike(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch);
void launch_dragon_ball(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch);

// The worm's weapon actions; the ref is the worm's.
void swing_bat(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch);
void prod(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch);
void action_13(ObjectRef self);
void action_14(ObjectRef self);
void use_utility(ObjectRef self, const WeaponEntry& entry);

}  // namespace pvr::sim
