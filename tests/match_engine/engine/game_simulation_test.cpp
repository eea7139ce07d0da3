/// @file game_simulation_test.cpp The match's simulation: a recording played
/// through the heard engine and checked, the round's status from the root
/// manager, the settings facts and the placement probe.
#include "match_engine/engine/game_simulation.h"

#include <gtest/gtest.h>

#include <optional>

#include "match_engine/engine/engine.h"
#include "match_engine/engine/recording_check.h"
#include "scripted_simulation.h"
#include "sim/objects/placement.h"
#include "support/timed_round.h"

namespace pvr::match_engine {
namespace {

using test::message;

/// A two-team round of the set-up fixture, as a recording of file version
/// 20 sets it up: input-free, it times out to its end within a few seconds.
pvr::sim::MatchState recorded_round() {
  pvr::test::TimedRoundSpec spec;
  spec.round_seconds = 4;
  pvr::sim::MatchState state = pvr::test::timed_round(spec);
  state.settings.set_i32(280, 20);
  return state;
}

/// Counts the deliveries of message 117, which the round's end sends the
/// root and the root passes on.
class EndWatch final : public pvr::sim::MatchObserver {
 public:
  int ends = 0;
  void on_message(pvr::sim::ObjectId, const pvr::sim::Message& message) override {
    if (message.type == 117) ++ends;
  }
  void on_event(const pvr::sim::Event&) override {}
  void on_command(const pvr::sim::InputMessage&) override {}
};

struct Played {
  std::uint32_t frame = 0;
  std::uint32_t frame_at_end = 0;
  RoundStatus status;
  int ends = 0;
  bool start_agreed = false;
  bool parted = false;
  bool engine_ended = false;
};

/// Plays the recording (its start checksum, then frame ticks) through the
/// heard engine on GameSimulation with the recording check, until the
/// engine ends the round or the ticks run out.
Played play(std::uint32_t start_bias, std::size_t ticks) {
  GameSimulation simulation;
  pvr::sim::MatchState state = recorded_round();
  const std::uint32_t start = simulation.state_checksum(state);
  std::vector<pvr::protocol::wagame::RecordedMessage> recorded{message(9, {start + start_bias})};
  recorded.insert(recorded.end(), ticks, message(2));
  // The heard queue reads the body in place.
  const auto body = test::body_of(recorded);
  RecordingCheck check(simulation, {}, static_cast<std::int32_t>(start));
  EndWatch watch;
  Played played;
  EngineOptions options;
  options.observer = &watch;
  options.step_ahead = [&](const pvr::sim::MatchState& s, const StepAhead& ahead) {
    if (!check.parted()) check.check_step(s, ahead.items);
  };
  options.taken_step = [&](const pvr::sim::MatchState& s, const TakenStep& taken) {
    if (!check.parted()) check.after_step(s, taken);
    if (played.frame_at_end == 0 && simulation.round_status(s).round_over) played.frame_at_end = s.frame_block.frame;
  };
  Engine engine(simulation, std::move(state), start, std::move(options), HeardQueue(body, false));
  for (std::size_t i = 0; i < ticks + 200 && !played.engine_ended; ++i) {
    played.engine_ended = engine.advance_frame().state == 2;
  }
  played.frame = engine.state().frame_block.frame;
  played.status = simulation.round_status(engine.state());
  played.ends = watch.ends;
  played.start_agreed = check.start_agreed();
  played.parted = check.parted();
  return played;
}

TEST(GameSimulation, PlaysARecordingThroughTheEngineToTheRoundsEnd) {
  const Played played = play(0, 3000);
  EXPECT_TRUE(played.start_agreed);
  EXPECT_FALSE(played.parted);
  EXPECT_TRUE(played.status.round_over);
  EXPECT_TRUE(played.status.match_over);
  EXPECT_GT(played.frame_at_end, 200u);
  EXPECT_GT(played.ends, 0);
  EXPECT_TRUE(played.engine_ended);

  // A recording that set up otherwise parts at its start.
  const Played other = play(1, 10);
  EXPECT_FALSE(other.start_agreed);
  EXPECT_TRUE(other.parted);
  EXPECT_FALSE(other.status.round_over);
}

TEST(GameSimulation, TheRoundsStatusComesFromTheRootManager) {
  GameSimulation simulation;
  pvr::sim::MatchState state = recorded_round();
  EXPECT_EQ(simulation.round_status(state), RoundStatus{});
  pvr::sim::Manager& manager = pvr::test::manager_of(state);
  manager.sudden_death_started = 1;
  EXPECT_EQ(simulation.round_status(state), (RoundStatus{false, false, true}));
  manager.round_end_told = 1;
  state.outcome = 2;
  EXPECT_EQ(simulation.round_status(state), (RoundStatus{true, true, true}));

  // Input-free, the round times out to its end.
  pvr::sim::MatchState timed = recorded_round();
  int frames = 0;
  while (!simulation.round_status(timed).round_over && frames < 20000) {
    pvr::test::step_quietly(timed);
    ++frames;
  }
  EXPECT_TRUE(simulation.round_status(timed).round_over);
  EXPECT_TRUE(simulation.round_status(timed).match_over);

  pvr::sim::MatchState empty;
  EXPECT_THROW(simulation.round_status(empty), std::out_of_range);
}

TEST(GameSimulation, ReadsTheSettingsFactsFromTheSummary) {
  GameSimulation simulation;
  pvr::sim::MatchState state;
  state.settings.set_i32(280, 13);
  state.settings.set_byte(278, 1);
  state.settings.set_byte(279, 1);
  state.settings.set_byte(288, 4);
  state.settings.set_byte(289, 0xFE);
  const SettingsFacts facts = simulation.settings_facts(state);
  EXPECT_EQ(facts.file_version, 13u);
  EXPECT_EQ(facts.header_flag, 1);
  EXPECT_EQ(facts.frame_zero_rule, 1);
  EXPECT_EQ(facts.player_count, 4);
  EXPECT_EQ(facts.local_player, -2);
  EXPECT_EQ(facts.menu_flags, (std::array<std::uint8_t, 3>{}));
  EXPECT_EQ(facts.stall_timeout, kSessionTimeout);
  EXPECT_EQ(facts.backlog_timeout, kSessionTimeout);
}

TEST(GameSimulation, ProbesAPlacementAsTheLiveSearchDoes) {
  GameSimulation simulation;
  pvr::sim::MatchState state = recorded_round();
  const pvr::sim::ObjectId worm = state.worm_object(1, 1);
  ASSERT_NE(worm, 0u);
  pvr::sim::MatchState searched = state;
  const auto spot = pvr::sim::nearest_spot_live(searched, {.worm = worm, .x = 100 << 16, .y = 100 << 16});
  ASSERT_TRUE(spot);
  simulation.probe_placement(state, {worm, 100 << 16, 100 << 16});
  EXPECT_EQ(pvr::sim::build_state_image(state), pvr::sim::build_state_image(searched));
  EXPECT_EQ(state.status.collision_cache, searched.status.collision_cache);

  // Not a worm: nothing happens.
  pvr::sim::MatchState before = state;
  simulation.probe_placement(state, {9999, 0, 0});
  EXPECT_EQ(pvr::sim::build_state_image(state), pvr::sim::build_state_image(before));
}

}  // namespace
}  // namespace pvr::match_engine
