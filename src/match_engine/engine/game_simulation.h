/// @file game_simulation.h The simulation a match plays on: the core's
/// answers, with the round's status from the Manager, the settings facts
/// from the settings summary and the worm placement probe.
#pragma once

#include "match_engine/engine/core_simulation.h"

namespace pvr::match_engine {

class GameSimulation final : public CoreSimulation {
 public:
  GameSimulation() = default;

  RoundStatus round_status(const pvr::sim::MatchState& state) override;
  SettingsFacts settings_facts(const pvr::sim::MatchState& state) override;
  void probe_placement(pvr::sim::MatchState& state, const Placement& placement) override;
};

}  // namespace pvr::match_engine
