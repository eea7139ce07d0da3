/// @file weapon_seams.cpp The seams of weapon_seams.h: fire's are filled; the
/// others do nothing yet.
#include "sim/objects/weapon_seams.h"

#include <optional>

#include "sim/objects/entities.h"
#include "sim/objects/fire.h"

namespace pvr::sim {

// The shots' steering.
void start_flight(ObjectRef) {}  // the walking shots' rules fill it
void end_flight(ObjectRef) {}    // the walking shots' rules fill it
void home(ObjectRef) {}          // the homing shots' rules fill it
void walk_frame(ObjectRef) {}    // the walking shots' rules fill it
void dig(ObjectRef) {}           // the digging shots' rules fill it
void take_crates(ObjectRef) {}   // the crates' rules fill it

// Fire.
void spray_fire(ObjectRef self, std::int32_t x, std::int32_t y, const ShotSpec& spec, std::int32_t team) {
  fire_spray(self.state(), x, y, spec, team);
}

void spread_fires(ObjectRef self, std::int32_t x, std::int32_t y, std::int32_t) {
  // The only spread is the bouncing fire shot's twelve, of the shot's team.
  twelve_fires(self.state(), x, y, owner_team(self.state(), self.id()));
}

void weapon_fire(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  const FireSpec spec{.x = launch.x,
                      .y = launch.y,
                      .vx = launch.vx,
                      .vy = launch.vy,
                      .side = 0,
                      .reserved_5 = 4,
                      .push_word = 1,
                      .lifetime = entry.words[18],
                      .spread_delay = entry.words[17],
                      .spreads = entry.words[16],
                      .steady = entry.words[19],
                      .team = launch.team};
  create_fire(self.state(), spec, std::nullopt);
}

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
