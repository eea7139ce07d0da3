/// @file core_simulation_test.cpp The heard engine and the recording check on
/// the simulation core's own frame step.
#include "match_engine/engine/core_simulation.h"

#include <gtest/gtest.h>

#include "match_engine/engine/engine.h"
#include "match_engine/engine/recording_check.h"
#include "scripted_simulation.h"
#include "sim/core/listeners.h"
#include "sim/core/state_image.h"

namespace pvr::match_engine {
namespace {

using test::message;

/// The core's frame step, with the answers that come with the state image
/// and the Manager's turn flow scripted: a fixed checksum and a sync
/// snapshot at frame 2.
class FrameStepSimulation final : public CoreSimulation {
 public:
  std::uint32_t state_checksum(const pvr::sim::MatchState&) override { return 0x5151; }
  RoundStatus round_status(const pvr::sim::MatchState&) override { return {}; }
  bool sync_snapshot_due(const pvr::sim::MatchState& state) override { return state.frame_block.frame == 2; }
  SettingsFacts settings_facts(const pvr::sim::MatchState&) override { return {20, 0, 1, 0, {}}; }
  pvr::sim::StateImage build_state_image(const pvr::sim::MatchState&) override { return {}; }
  bool restore_for_instant_replay(pvr::sim::MatchState&, const pvr::sim::StateImage&) override { return false; }
  void reannounce_objects(pvr::sim::MatchState&, pvr::sim::MatchObserver*) override {}
  void probe_placement(pvr::sim::MatchState&, const Placement&) override {}
};

/// The core's own answers for the image, with the turn flow's scripted.
class ImageSimulation final : public CoreSimulation {
 public:
  RoundStatus round_status(const pvr::sim::MatchState&) override { return {}; }
  SettingsFacts settings_facts(const pvr::sim::MatchState&) override { return {}; }
  void probe_placement(pvr::sim::MatchState&, const Placement&) override {}
};

/// Counts what the match's observer is told.
class Commands final : public pvr::sim::MatchObserver {
 public:
  std::vector<std::int32_t> kinds;
  void on_message(pvr::sim::ObjectId, const pvr::sim::Message&) override {}
  void on_event(const pvr::sim::Event&) override {}
  void on_command(const pvr::sim::InputMessage& input) override { kinds.push_back(input.kind); }
};

TEST(CoreSimulation, PlaysARecordingOnTheFrameStepAndChecksIt) {
  pvr::sim::MatchState state;
  state.settings.set_i32(0, 500);
  const auto root = state.objects.add_root(pvr::sim::Manager{});
  pvr::sim::create_listener(state, root, 25, {1, 2, 5});

  const auto body = test::body_of({message(9, {0x5151}), message(30, {7}), message(2), message(2),
                                   message(8, {2, 0x5151}), message(2), message(30, {1})});
  FrameStepSimulation simulation;
  RecordingCheck check(simulation, {}, 0x5151);
  Commands commands;
  std::vector<std::uint64_t> consumed;
  EngineOptions options;
  options.observer = &commands;
  options.step_ahead = [&](const pvr::sim::MatchState& s, const StepAhead& ahead) {
    if (!check.parted()) check.check_step(s, ahead.items);
  };
  options.taken_step = [&](const pvr::sim::MatchState& s, const TakenStep& taken) {
    consumed.push_back(taken.consumed);
    if (!check.parted()) check.after_step(s, taken);
  };
  Engine engine(simulation, std::move(state), 0x5151, std::move(options), HeardQueue(body, false));
  for (int i = 0; i < 4; ++i) engine.advance_frame();

  // Three recorded frames and the last, cut-short step, which the frame step
  // ends with its own tick.
  EXPECT_EQ(engine.state().frame_block.frame, 4u);
  EXPECT_EQ(consumed, (std::vector<std::uint64_t>{3, 1, 2, 1}));
  EXPECT_TRUE(engine.heard_queue()->ran_out());
  EXPECT_TRUE(check.start_agreed());
  EXPECT_EQ(check.agreed(), 1u);
  EXPECT_FALSE(check.parted());
  EXPECT_EQ(std::count(commands.kinds.begin(), commands.kinds.end(), 30), 2);
}

TEST(CoreSimulation, AnswersTheImageCallsWithTheStateImage) {
  pvr::sim::MatchState state;
  state.settings.set_i32(0, 500);
  const auto root = state.objects.add_root(pvr::sim::Manager{});
  pvr::sim::create_listener(state, root, 25, {1, 2});
  state.status.sync_snapshot_taken = 1;
  ImageSimulation simulation;
  EXPECT_EQ(simulation.state_checksum(state), pvr::sim::state_checksum(state));
  EXPECT_TRUE(simulation.sync_snapshot_due(state));

  const pvr::sim::StateImage snapshot = simulation.build_state_image(state);
  EXPECT_EQ(snapshot, pvr::sim::build_state_image(state));
  state.frame_block.frame = 30;
  ASSERT_TRUE(simulation.restore_for_instant_replay(state, snapshot));
  EXPECT_EQ(state.frame_block.frame, 0u);
  simulation.reannounce_objects(state, nullptr);

  // A snapshot that does not read back leaves the state as it was.
  pvr::sim::StateImage broken = snapshot;
  broken.hashed.pop_back();
  state.frame_block.frame = 30;
  EXPECT_FALSE(simulation.restore_for_instant_replay(state, broken));
  EXPECT_EQ(state.frame_block.frame, 30u);
}

}  // namespace
}  // namespace pvr::match_engine
