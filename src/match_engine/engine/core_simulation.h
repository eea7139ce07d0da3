/// @file core_simulation.h The engine's calls answered by the simulation
/// core: the frame step, the pending inputs, message 117, the player a
/// message 12 names, the session's player notes, and the state image with
/// its checksum, the sync snapshot's time, the instant replay's restore and
/// the reannounce after it. GameSimulation completes it with the round's
/// status, the settings facts and the placement probe.
#pragma once

#include "match_engine/engine/simulation.h"

namespace pvr::match_engine {

class CoreSimulation : public Simulation {
 public:
  std::uint64_t step_frame(pvr::sim::MatchState& state, std::span<const pvr::sim::InputMessage> messages,
                           const pvr::sim::StepOptions& options, pvr::sim::MatchObserver* observer) override;
  std::vector<pvr::sim::InputMessage> pending_inputs(pvr::sim::MatchState& state,
                                                     const pvr::sim::SessionPresence& presence) override;
  void post_message_117(pvr::sim::MatchState& state, pvr::sim::MatchObserver* observer) override;
  std::optional<std::uint8_t> player_of_message(pvr::sim::MatchState& state, std::uint32_t first_word,
                                                std::uint32_t second_word) override;
  std::optional<std::uint8_t> player_of_value(pvr::sim::MatchState& state, std::uint32_t first_word,
                                              std::uint32_t second_word) override;
  void note_player_quit(pvr::sim::MatchState& state, std::int32_t player, std::int32_t value) override;
  void note_player_state(pvr::sim::MatchState& state, std::int32_t player, std::int32_t player_state) override;
  void mark_player_left(pvr::sim::MatchState& state, std::int32_t player) override;
  std::uint32_t state_checksum(const pvr::sim::MatchState& state) override;
  bool sync_snapshot_due(const pvr::sim::MatchState& state) override;
  pvr::sim::StateImage build_state_image(const pvr::sim::MatchState& state) override;
  bool restore_for_instant_replay(pvr::sim::MatchState& state, const pvr::sim::StateImage& image) override;
  void reannounce_objects(pvr::sim::MatchState& state, pvr::sim::MatchObserver* observer) override;
};

}  // namespace pvr::match_engine
