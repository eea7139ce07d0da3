/// @file game_simulation.h The simulation a match plays on: the core's
/// answers, with the round's status from the root manager, the settings
/// facts from the state's settings summary and the worm placement probe.
#pragma once

#include <cstdint>

#include "match_engine/engine/core_simulation.h"

namespace pvr::match_engine {

/// The online session's time-outs, in seconds, as the outside game's
/// sessions give them: the settings summary carries no field for them.
inline constexpr std::uint16_t kSessionTimeout = 150;

class GameSimulation final : public CoreSimulation {
 public:
  GameSimulation() = default;

  /// The root must be the manager (the tree's errors otherwise).
  RoundStatus round_status(const pvr::sim::MatchState& state) override;
  /// The file version is the summary's first session version, the header
  /// flag its session flag and the frame-0 rule its session byte; the
  /// summary withholds no menu entry.
  SettingsFacts settings_facts(const pvr::sim::MatchState& state) override;
  /// The live placement search; its result is dropped, its effect on the
  /// collision cache stays.
  void probe_placement(pvr::sim::MatchState& state, const Placement& placement) override;
};

}  // namespace pvr::match_engine
