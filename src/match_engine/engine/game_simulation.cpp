/// @file game_simulation.cpp The match's simulation: the round's status,
/// the settings facts and the placement probe.
#include "match_engine/engine/game_simulation.h"

#include "sim/objects/placement.h"
#include "sim/objects/round_status.h"

namespace pvr::match_engine {

RoundStatus GameSimulation::round_status(const pvr::sim::MatchState& state) {
  const pvr::sim::RoundStatus status = pvr::sim::round_status(state);
  return {status.end_told, status.match_decided, status.sudden_death};
}

SettingsFacts GameSimulation::settings_facts(const pvr::sim::MatchState& state) {
  const pvr::sim::MatchSettings& settings = state.settings;
  SettingsFacts facts;
  facts.file_version = static_cast<std::uint32_t>(settings.session_version());
  facts.header_flag = settings.host_announces();
  facts.player_count = settings.player_count();
  facts.frame_zero_rule = settings.stop_on_last_player();
  facts.local_player = settings.own_player();
  facts.stall_timeout = kSessionTimeout;
  facts.backlog_timeout = kSessionTimeout;
  return facts;
}

void GameSimulation::probe_placement(pvr::sim::MatchState& state, const Placement& placement) {
  static_cast<void>(pvr::sim::nearest_spot_live(
      state, {.worm = static_cast<pvr::sim::ObjectId>(placement.object_id), .x = placement.x, .y = placement.y}));
}

}  // namespace pvr::match_engine
