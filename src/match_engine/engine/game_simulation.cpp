/// @file game_simulation.cpp The match's simulation: the round's status,
/// the settings facts and the placement probe.
#include "match_engine/engine/game_simulation.h"

namespace pvr::match_engine {

RoundStatus GameSimulation::round_status(const pvr::sim::MatchState&) { return {}; }

SettingsFacts GameSimulation::settings_facts(const pvr::sim::MatchState&) { return {}; }

void GameSimulation::probe_placement(pvr::sim::MatchState&, const Placement&) {}

}  // namespace pvr::match_engine
