/// @file timed_simulation.h A simulation with the thread's processor time
/// of its work added up, for the benchmarks that tell the online step's
/// own cost from the simulation's.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "match_engine/engine/engine.h"
#include "ratio.h"

namespace pvr::bench {

/// Its steps, checksums and state images are timed.
class TimedSimulation final : public pvr::match_engine::Simulation {
  // Above its users: they deduce its type.
  template <typename Work>
  auto timed(Work&& work) {
    // Reads the clock on both sides of the call and keeps the result in a local, so the difference
    // is added before the caller gets the value. A work returning nothing could not be held in
    // that local, so the void methods below forward without it. If the work throws, its time is
    // not added.
    const double start = detail::thread_seconds();
    auto result = work();
    seconds_ += detail::thread_seconds() - start;
    return result;
  }
  // Owned here and set once by the constructor. The overrides call through it without a null
  // check, so it must be given a real simulation.
  std::unique_ptr<pvr::match_engine::Simulation> inner_;
  // A running total that is never reset: a step of 2 ms and a checksum of 0.5 ms leave 0.0025
  // here. play_online_frames takes it off the whole thread time to get the online share.
  double seconds_ = 0;

 public:
  explicit TimedSimulation(std::unique_ptr<pvr::match_engine::Simulation> inner) : inner_(std::move(inner)) {}
  double seconds() const { return seconds_; }

  std::uint64_t step_frame(pvr::sim::MatchState& state, std::span<const pvr::sim::InputMessage> messages,
                           const pvr::sim::StepOptions& options, pvr::sim::MatchObserver* observer) override {
    // The lambda captures by reference, which holds because timed runs it before returning. The
    // inner step's count comes back unchanged.
    return timed([&] { return inner_->step_frame(state, messages, options, observer); });
  }
  std::uint32_t state_checksum(const pvr::sim::MatchState& state) override {
    return timed([&] { return inner_->state_checksum(state); });
  }
  // Not timed, so whatever this costs stays in the online share when play_online_frames subtracts
  // the timed seconds from the whole.
  pvr::match_engine::RoundStatus round_status(const pvr::sim::MatchState& state) override { return inner_->round_status(state); }
  bool sync_snapshot_due(const pvr::sim::MatchState& state) override { return inner_->sync_snapshot_due(state); }
  std::vector<pvr::sim::InputMessage> pending_inputs(pvr::sim::MatchState& state,
                                                     const pvr::sim::SessionPresence& presence) override {
    return inner_->pending_inputs(state, presence);
  }
  void post_message_117(pvr::sim::MatchState& state, pvr::sim::MatchObserver* observer) override {
    inner_->post_message_117(state, observer);
  }
  std::optional<std::uint8_t> player_of_message(pvr::sim::MatchState& state, std::uint32_t first,
                                                std::uint32_t second) override {
    return inner_->player_of_message(state, first, second);
  }
  std::optional<std::uint8_t> player_of_value(pvr::sim::MatchState& state, std::uint32_t first,
                                              std::uint32_t second) override {
    return inner_->player_of_value(state, first, second);
  }
  void note_player_quit(pvr::sim::MatchState& state, std::int32_t player, std::int32_t value) override {
    inner_->note_player_quit(state, player, value);
  }
  void note_player_state(pvr::sim::MatchState& state, std::int32_t player, std::int32_t player_state) override {
    inner_->note_player_state(state, player, player_state);
  }
  void mark_player_left(pvr::sim::MatchState& state, std::int32_t player) override {
    inner_->mark_player_left(state, player);
  }
  pvr::match_engine::SettingsFacts settings_facts(const pvr::sim::MatchState& state) override { return inner_->settings_facts(state); }
  pvr::sim::StateImage build_state_image(const pvr::sim::MatchState& state) override {
    // The image is built inside the timed span, so its allocation and filling count as simulation
    // time.
    return timed([&] { return inner_->build_state_image(state); });
  }
  bool restore_for_instant_replay(pvr::sim::MatchState& state, const pvr::sim::StateImage& image) override {
    // The time is added whether the restore reports true or false.
    return timed([&] { return inner_->restore_for_instant_replay(state, image); });
  }
  void reannounce_objects(pvr::sim::MatchState& state, pvr::sim::MatchObserver* observer) override {
    inner_->reannounce_objects(state, observer);
  }
  void probe_placement(pvr::sim::MatchState& state, const pvr::match_engine::Placement& placement) override {
    inner_->probe_placement(state, placement);
  }
};

}  // namespace pvr::bench
