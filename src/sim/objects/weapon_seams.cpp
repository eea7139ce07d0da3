/// @file weapon_seams.cpp The seams of weapon_seams.h: each does nothing yet.
#include "sim/objects/weapon_seams.h"

namespace pvr::sim {

// The shots' steering.
void start_flight(ObjectRef) {}  // the walking shots' rules fill it
void end_flight(ObjectRef) {}    // the walking shots' rules fill it
void home(ObjectRef) {}          // the homing shots' rules fill it
void walk_frame(ObjectRef) {}    // the walking shots' rules fill it
void dig(ObjectRef) {}           // the digging shots' rules fill it
void take_crates(ObjectRef) {}   // the crates' rules fill it

// Fire.
void spray_fire(ObjectRef, std::int32_t, std::int32_t, const ShotSpec&, std::int32_t) {}  // the fire's rules
void spread_fires(ObjectRef, std::int32_t, std::int32_t, std::int32_t) {}                // the fire's rules
void weapon_fire(ObjectRef, const WeaponEntry&, const ShotLaunch&) {}                     // the fire's rules

// Launchers of other kinds.
void fire_gun(ObjectRef, const WeaponEntry&, const ShotLaunch&) {}  // the guns' rules fill it

// The worm's weapon actions.
void swing_bat(ObjectRef) {}    // the weapon actions fill it
void prod(ObjectRef) {}         // the weapon actions fill it
void action_13(ObjectRef) {}    // the weapon actions fill it
void action_14(ObjectRef) {}    // the weapon actions fill it
void use_utility(ObjectRef) {}  // the weapon actions fill it

// Crates.
bool dropped_takes_crate(ObjectRef, const Entity&, std::int32_t, std::int32_t) { return false; }  // crate taking

}  // namespace pvr::sim
