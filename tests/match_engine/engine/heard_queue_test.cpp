/// @file heard_queue_test.cpp Cutting a recording into steps with both
/// readers, putting back what a step leaves, and the bounds on what a
/// crafted recording can ask of the queue.
#include "match_engine/engine/heard_queue.h"

#include <gtest/gtest.h>

#include <memory>

#include "scripted_simulation.h"
#include "sim/core/message_kinds.h"

namespace pvr::match_engine {
namespace {

using pvr::protocol::wagame::RecordedMessage;
using test::message;
using test::messages_of_kinds;
using Kinds = std::vector<std::vector<std::int32_t>>;

struct Queue {
  explicit Queue(const std::vector<RecordedMessage>& messages, bool tick_reader)
      : body(test::body_of(messages)), queue(body, tick_reader) {}
  pvr::protocol::wagame::RecordedBody body;
  test::ScriptedSimulation simulation;
  std::unique_ptr<pvr::sim::MatchState> state = std::make_unique<pvr::sim::MatchState>();
  HeardQueue queue;

  /// Takes steps as the engine does (the simulation consumes them and the
  /// frame counter moves) until the queue gives nothing or after a bound.
  Kinds steps(std::size_t bound = 100) {
    Kinds out;
    for (std::size_t i = 0; i < bound; ++i) {
      const auto step = queue.take_step_items(simulation, *state);
      if (!step) break;
      auto& kinds = out.emplace_back();
      for (const auto& m : *step) kinds.push_back(m.kind);
      queue.put_back(simulation.step_frame(*state, *step, {}, nullptr));
    }
    return out;
  }
};

TEST(HeardQueue, EachReaderEndsAStepWhereItShould) {
  struct Case {
    bool tick_reader;
    Kinds steps;
  };
  const std::vector<Case> cases = {
      {false, {{6, 2}, {108, 6, 2}, {15}}},
      {true, {{6, 2}, {108}, {6, 2}, {15}}},
  };
  for (const Case& c : cases) {
    Queue q(messages_of_kinds({6, 2, 108, 6, 2, 15}), c.tick_reader);
    // With a team of a player in play, the tick reader takes the recorded
    // ticks as they come.
    q.state->status.active_with_player = 1;
    EXPECT_EQ(q.steps(), c.steps) << "tick reader " << c.tick_reader;
    EXPECT_TRUE(q.queue.exhausted());
  }
}

TEST(HeardQueue, PutsBackWhatAStepLeavesInItsOrderAndMarked) {
  Queue q(messages_of_kinds({6, 9, 13, 15, 2, 6, 2}), false);
  q.simulation.consume = [calls = 0](std::span<const pvr::sim::InputMessage> messages) mutable -> std::uint64_t {
    return ++calls == 1 ? 2 : messages.size();
  };
  const auto first = q.queue.take_step_items(q.simulation, *q.state);
  ASSERT_TRUE(first);
  q.queue.put_back(q.simulation.step_frame(*q.state, *first, {}, nullptr));
  const auto second = q.queue.take_step_items(q.simulation, *q.state);
  ASSERT_TRUE(second);
  const auto items = q.queue.step_items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].message.body_offset, q.body.view(2).body_offset);
  EXPECT_EQ(items[1].message.body_offset, q.body.view(3).body_offset);
  EXPECT_EQ(items[2].message.body_offset, q.body.view(4).body_offset);
  for (const HeardItem& item : items) EXPECT_TRUE(item.put_back);
  q.queue.put_back(q.simulation.step_frame(*q.state, *second, {}, nullptr));
  EXPECT_EQ(q.steps(), (Kinds{{6, 2}}));
}

TEST(HeardQueue, RewritesTheMessage12sThatNameAPlayer) {
  Queue q({message(12, {0x05ABCDEF, 32}), message(12, {0x05ABCDEF, 31}), message(2)}, false);
  q.simulation.message_12_player = 4;
  const auto step = q.queue.take_step_items(q.simulation, *q.state);
  ASSERT_TRUE(step);
  ASSERT_EQ(step->size(), 3u);
  EXPECT_EQ((*step)[0], (pvr::sim::InputMessage{119, 0, {4, 0xABCDEF}, 8}));
  EXPECT_EQ((*step)[1], (pvr::sim::InputMessage{12, 0, {0x05ABCDEF, 31}, 8}));
}

TEST(HeardQueue, RunsOutPastTheLastTickOrSyncWithTheTickReader) {
  for (const bool tick_reader : {false, true}) {
    Queue q(messages_of_kinds({6, 8, 2, 6, 15}), tick_reader);
    q.state->status.active_with_player = 1;
    std::vector<bool> ran_out;
    while (q.queue.take_step_items(q.simulation, *q.state)) {
      q.queue.put_back(q.queue.step_items().size());
      ran_out.push_back(q.queue.ran_out());
    }
    // Steps {6, 8, 2} and {6, 15}: the tick reader has run out once the last
    // tick is passed, the plain reader only at the end.
    EXPECT_EQ(ran_out, (std::vector<bool>{tick_reader, true})) << tick_reader;
  }
}

TEST(HeardQueue, GivesTheLastPartialStepOfARecordingCutShort) {
  Queue q(messages_of_kinds({6, 2, 6, 15}), false);
  EXPECT_EQ(q.steps(), (Kinds{{6, 2}, {6, 15}}));
  EXPECT_TRUE(q.queue.exhausted());
  EXPECT_TRUE(q.queue.ran_out());
}

TEST(HeardQueue, MakesUpTicksUntilASyncPointsFrameWithoutPlayers) {
  // No team of a player is in play: the recording's sync point for frame 3
  // waits while ticks are made up, each after the round's pending inputs.
  Queue q({message(6), message(8, {3, 0xAA}), message(15, {1, 2, 3})}, true);
  q.simulation.pending = {{43, 0, {2}, 4}};
  const auto first = q.queue.take_step_items(q.simulation, *q.state);
  ASSERT_TRUE(first);
  // A made-up item carries its kind only.
  const auto items = q.queue.step_items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FALSE(items[0].made_up);
  EXPECT_TRUE(items[1].made_up);
  EXPECT_EQ((*first)[1], (pvr::sim::InputMessage{43, 0, {}, 0}));
  EXPECT_EQ(items[1].message.body_offset, q.body.view(1).body_offset);
  q.queue.put_back(q.simulation.step_frame(*q.state, *first, {}, nullptr));
  EXPECT_EQ(q.steps(), (Kinds{{43, 2}, {43, 2}, {8, 15, 43, 2}}));
}

TEST(HeardQueue, EndsWithoutPlayersOnceTheRoundIsOverAndNothingIsTaken) {
  Queue q(messages_of_kinds({17, 2}), true);
  q.simulation.status.round_over = true;
  EXPECT_EQ(q.steps(), Kinds{});
  EXPECT_TRUE(q.queue.exhausted());
}

TEST(HeardQueue, TicksToTheFrameAfterAFrameStartWithPlayers) {
  struct Case {
    std::vector<RecordedMessage> body;
    Kinds first_steps;
  };
  // Frame 0; the message after the frame start (class 0) stamps its frame.
  const std::vector<Case> cases = {
      // Two frames ahead: a tick, then the frame start's own 0.
      {{message(0), message(17, {2, 0}), message(2)}, {{2}, {0, 17, 2}}},
      // A sync point for the next frame is taken with the tick before it.
      {{message(0), message(8, {1, 0}), message(2)}, {{2}, {8, 0, 2}}},
      // A sync point for this frame is taken before the tick.
      {{message(0), message(8, {0, 0}), message(2)}, {{8, 2}, {0, 2}}},
  };
  for (const Case& c : cases) {
    Queue q(c.body, true);
    q.state->status.active_with_player = 1;
    EXPECT_EQ(q.steps(2), c.first_steps);
  }
}

TEST(HeardQueue, GivesUpOnARecordingThatNoLongerFeedsItsRound) {
  // A sync point two billion frames ahead, with no team of a player.
  {
    Queue q({message(8, {0x7FFFFFF0, 0})}, true);
    const Kinds steps = q.steps(HeardQueue::kMaxStepsWithoutRecording + 10);
    EXPECT_EQ(steps.size(), HeardQueue::kMaxStepsWithoutRecording);
    EXPECT_TRUE(q.queue.ran_out());
  }
  // A command the simulation never takes.
  {
    Queue q(messages_of_kinds({17, 2}), false);
    q.simulation.consume = [](std::span<const pvr::sim::InputMessage>) -> std::uint64_t { return 0; };
    const Kinds steps = q.steps(HeardQueue::kMaxStepsWithoutRecording + 10);
    EXPECT_EQ(steps.size(), HeardQueue::kMaxStepsWithoutRecording);
    EXPECT_EQ(steps.back(), (std::vector<std::int32_t>{17, 2}));
    EXPECT_TRUE(q.queue.ran_out());
  }
}

/// Plays a recording that implies its frames, with no team of a player, on a
/// simulation that only counts frames and consumes whole steps; gives the
/// number of steps taken before the queue gave nothing.
std::uint64_t steps_to_the_end(const std::vector<RecordedMessage>& messages) {
  struct FrameCounter final : test::ScriptedSimulation {
    std::uint64_t step_frame(pvr::sim::MatchState& state, std::span<const pvr::sim::InputMessage> step,
                             const pvr::sim::StepOptions&, pvr::sim::MatchObserver*) override {
      ++state.frame_block.frame;
      return step.size();
    }
  };
  const auto body = test::body_of(messages);
  HeardQueue queue(body, true);
  FrameCounter simulation;
  auto state = std::make_unique<pvr::sim::MatchState>();
  std::uint64_t steps = 0;
  while (const auto step = queue.take_step_items(simulation, *state)) {
    queue.put_back(simulation.step_frame(*state, *step, {}, nullptr));
    ++steps;
  }
  return steps;
}

TEST(HeardQueue, AFewShortStepsCannotSpreadOverEndlessFrames) {
  // Sync points 89,000 frames apart: each gap stays below the bound on steps
  // in a row without a recorded message, yet ten of them would ask for
  // 890,000 steps of a body of 90 bytes.
  std::vector<RecordedMessage> crafted;
  for (std::uint32_t i = 1; i <= 10; ++i) {
    crafted.push_back(message(pvr::sim::kinds::kSyncPoint, {i * 89'000, 0}));
  }
  const std::uint64_t steps = steps_to_the_end(crafted);
  EXPECT_LE(steps, HeardQueue::kMaxStepsWithoutRecording +
                       (HeardQueue::kMadeUpStepsPerRecordedStep + 1) * crafted.size());
  // The first gap plays; the second runs the allowance out.
  EXPECT_GT(steps, 89'000u);
  EXPECT_LT(steps, 2 * 89'000u);

  // Ten hours at 50 frames a second, with no more than a sync point every
  // 20 seconds, plays to its last frame.
  constexpr std::uint32_t kTenHours = 10 * 3600 * 50;
  std::vector<RecordedMessage> honest;
  for (std::uint32_t frame = 1'000; frame <= kTenHours; frame += 1'000) {
    honest.push_back(message(pvr::sim::kinds::kSyncPoint, {frame, 0}));
  }
  honest.push_back(message(pvr::sim::kinds::kChat));
  EXPECT_EQ(steps_to_the_end(honest), kTenHours + 1);
}

TEST(HeardQueue, CutsALongRunOfCommandsWithoutATickIntoBoundedSteps) {
  const std::size_t count = 3 * HeardQueue::kMaxStepMessages + 5;
  for (const bool tick_reader : {false, true}) {
    Queue q(std::vector<RecordedMessage>(count, message(6)), tick_reader);
    const Kinds steps = q.steps();
    ASSERT_EQ(steps.size(), 4u) << tick_reader;
    std::size_t taken = 0;
    for (const auto& step : steps) {
      EXPECT_LE(step.size(), HeardQueue::kMaxStepMessages + 1);
      taken += static_cast<std::size_t>(std::count(step.begin(), step.end(), 6));
    }
    EXPECT_EQ(taken, count);
  }
}

}  // namespace
}  // namespace pvr::match_engine
