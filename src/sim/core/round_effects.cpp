/// @file round_effects.cpp The round-wide step, in its order.
#include "sim/core/round_effects.h"

#include "sim/core/board.h"
#include "sim/core/match_state.h"

namespace pvr::sim {

namespace {

// The earthquake's and the flash's levels: the round-wide effects fill them.
void step_earthquake(Manager&, ObjectRef) {}
void step_flash(Manager&, ObjectRef) {}

}  // namespace

void Manager::step_effects(Manager& body, ObjectRef self) {
  step_standings(body, self);
  step_water_rise(body, self.state());
  step_weapon_rain(body, self);
  step_earthquake(body, self);
  step_board(body, self.state());
  step_flash(body, self);
}

// The round-wide effects' rules fill these.
void Manager::step_water_rise(Manager&, MatchState&) {}
void Manager::step_weapon_rain(Manager&, ObjectRef) {}
void apply_scales_of_justice(ObjectRef) {}

}  // namespace pvr::sim
