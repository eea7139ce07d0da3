/// @file weapon_seams.cpp The seams of weapon_seams.h still open: each does
/// nothing yet.
#include "sim/objects/weapon_seams.h"

namespace pvr::sim {

// Fire.
void spray_fire(ObjectRef, std::int32_t, std::int32_t, const ShotSpec&, std::int32_t) {}  // the fire's rules
void spread_fires(ObjectRef, std::int32_t, std::int32_t, std::int32_t) {}                // the fire's rules
void weapon_fire(ObjectRef, const WeaponEntry&, const ShotLaunch&) {}                     // the fire's rules

// Launchers of other kinds.
void launch_arrow(ObjectRef, const WeaponEntry&, const ShotLaunch&) {}         // the arrows' rules fill it
void launch_timed_charge(ObjectRef, const WeaponEntry&, const ShotLaunch&) {}  // the timed charges' rules
void launch_strike(ObjectRef, const WeaponEntry&, const ShotLaunch&) {}        // the strikes' rules fill it
void launch_dragon_ball(ObjectRef, const WeaponEntry&, const ShotLaunch&) {}   // the Dragon Ball's rules

// Gas clouds and crates.
ObjectId create_gas_cloud(ObjectRef, ObjectId, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  return 0;  // the gas clouds' rules fill it
}
std::int32_t take_touched_crate(ObjectRef, const Entity&, std::int32_t, std::int32_t, bool*) {
  return 0;  // taking crates fills it
}

}  // namespace pvr::sim
