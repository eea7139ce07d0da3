/// @file weapon_seams.cpp Fire's seams of weapon_seams.h, filled by the
/// fires' rules.
#include "sim/objects/weapon_seams.h"

#include <optional>

#include "sim/objects/entities.h"
#include "sim/objects/fire.h"

namespace pvr::sim {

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

}  // namespace pvr::sim
