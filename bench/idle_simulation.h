/// @file idle_simulation.h A simulation that takes every message and moves
/// the frame counter, nothing else: what the engine's benchmarks measure
/// the engine's own cost against.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "match_engine/engine/simulation.h"

namespace pvr::bench {

/// Counts frames and takes every message; its round never ends. Its
/// settings facts are the ones it is made with.
class IdleSimulation final : public pvr::match_engine::Simulation {
 public:
  using RoundStatus = pvr::match_engine::RoundStatus;
  using SettingsFacts = pvr::match_engine::SettingsFacts;
  using Placement = pvr::match_engine::Placement;

  explicit IdleSimulation(SettingsFacts facts = {}) : facts_(facts) {}

  std::uint64_t step_frame(pvr::sim::MatchState& state, std::span<const pvr::sim::InputMessage> messages,
                           const pvr::sim::StepOptions&, pvr::sim::MatchObserver*) override {
    ++state.frame_block.frame;
    return messages.size();
  }
  std::uint32_t state_checksum(const pvr::sim::MatchState&) override { return 0; }
  RoundStatus round_status(const pvr::sim::MatchState&) override { return {}; }
  bool sync_snapshot_due(const pvr::sim::MatchState&) override { return false; }
  std::vector<pvr::sim::InputMessage> pending_inputs(pvr::sim::MatchState&, const pvr::sim::SessionPresence&) override {
    return {};
  }
  void post_message_117(pvr::sim::MatchState&, pvr::sim::MatchObserver*) override {}
  std::optional<std::uint8_t> player_of_message(pvr::sim::MatchState&, std::uint32_t, std::uint32_t) override {
    return std::nullopt;
  }
  // Online play only.
  std::optional<std::uint8_t> player_of_value(pvr::sim::MatchState&, std::uint32_t, std::uint32_t) override {
    return std::nullopt;
  }
  void note_player_quit(pvr::sim::MatchState&, std::int32_t, std::int32_t) override {}
  void note_player_state(pvr::sim::MatchState&, std::int32_t, std::int32_t) override {}
  void mark_player_left(pvr::sim::MatchState&, std::int32_t) override {}
  SettingsFacts settings_facts(const pvr::sim::MatchState&) override { return facts_; }
  pvr::sim::StateImage build_state_image(const pvr::sim::MatchState&) override { return {}; }
  bool restore_for_instant_replay(pvr::sim::MatchState&, const pvr::sim::StateImage&) override { return false; }
  void reannounce_objects(pvr::sim::MatchState&, pvr::sim::MatchObserver*) override {}
  void probe_placement(pvr::sim::MatchState&, const Placement&) override {}

 private:
  SettingsFacts facts_;
};

}  // namespace pvr::bench
