/// @file live_play_test.cpp The engine's live play on a scripted simulation:
/// the messages of a live step, the clock message, the first recorded step,
/// the sync snapshot and the instant replay with its fade and catch-up, the
/// display-frame count and the chat of a live match.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "match_engine/engine/engine.h"
#include "scripted_simulation.h"

namespace pvr::match_engine {
namespace {

using pvr::sim::InputMessage;
using pvr::sim::StepOptions;

constexpr std::int32_t kStart = 7;
constexpr InputMessage kTick{2, 0, {}, 0};

/// The local players: the same keys every step, placements once.
class ScriptedInput final : public LiveInput {
 public:
  std::vector<InputMessage> keys;
  std::vector<Placement> placements;
  StepOptions options;
  std::vector<InputMessage> take_messages(const pvr::sim::MatchState&) override { return keys; }
  StepOptions step_options(const pvr::sim::MatchState&) override { return options; }
  std::vector<Placement> take_placements() override { return std::exchange(placements, {}); }
};

struct LiveRig {
  test::ScriptedSimulation simulation;
  test::CountingObserver observer;
  ScriptedInput input;
  std::uint64_t now = 0;
  std::vector<TakenStep> taken;
  int restored = 0;
  int replayed = 0;
  std::unique_ptr<Engine> engine;

  explicit LiveRig(bool record = true, pvr::sim::MatchState state = {}, pvr::utils::Bytes report = {}) {
    EngineOptions o;
    o.clock = [this] { return now; };
    o.observer = &observer;
    o.taken_step = [this](const pvr::sim::MatchState&, const TakenStep& t) { taken.push_back(t); };
    o.restored = [this](const pvr::sim::MatchState&) { ++restored; };
    o.replayed = [this](const pvr::sim::MatchState&) { ++replayed; };
    o.record = record;
    o.report_bytes = std::move(report);
    simulation.echo_commands = true;
    engine = std::make_unique<Engine>(simulation, std::move(state), kStart, std::move(o), LiveMode{});
  }
  /// One display frame as the match runs it: the due live frame, then the
  /// frame count.
  StepsTaken frame() {
    const StepsTaken steps = engine->step_live(input);
    engine->count_frame();
    return steps;
  }
};

pvr::sim::MatchState with_local_team() {
  pvr::sim::MatchState state;
  state.status.active_local = 1;
  return state;
}

TEST(LivePlay, FirstRecordedStepRecordsTheStartChecksumThenTheReportThenItsMessages) {
  LiveRig rig(true, {}, pvr::utils::make_bytes({1, 2, 3, 4, 5}));
  rig.simulation.facts.local_player = -3;
  rig.input.keys = {{17, 0, {4, 5}, 8}};
  EXPECT_EQ(rig.engine->step_live(rig.input), (StepsTaken{1, 0}));
  EXPECT_EQ(rig.engine->sync_checksum(), static_cast<std::uint32_t>(kStart));
  // The report: this machine's player widened with its sign, the length,
  // then the bytes packed into zero-padded words.
  const InputMessage report{112, 0, {0xFFFFFFFDu, 5, 0x04030201u, 5}, 13};
  const std::vector<InputMessage> first = {{9, 0, {kStart}, 4}, report, {17, 0, {4, 5}, 8}, kTick};
  EXPECT_EQ(rig.engine->recorded(), first);
  EXPECT_TRUE(rig.engine->outbound_reports().empty());
  // Later steps record only their own messages.
  rig.engine->step_live(rig.input);
  EXPECT_EQ(rig.engine->recorded().size(), first.size() + 2);
  EXPECT_TRUE(rig.engine->fidelity_notes().empty());
}

TEST(LivePlay, CutsAReportPastItsLimitAndRecordsNothingUnasked) {
  LiveRig rig(true);
  rig.engine->send_report(pvr::utils::Bytes(1030, std::byte{0xAB}));
  ASSERT_EQ(rig.engine->recorded().size(), 1u);
  const InputMessage& report = rig.engine->recorded()[0];
  EXPECT_EQ(report.words[1], 1024u);
  EXPECT_EQ(report.length, 8 + 1024);
  EXPECT_EQ(report.words.size(), 2u + 256u);
  EXPECT_EQ(report.words.back(), 0xABABABABu);
  EXPECT_EQ(rig.engine->fidelity_notes(), (std::vector<std::string_view>{"a report past a blob's 1024 bytes"}));

  LiveRig unrecorded(false, {}, pvr::utils::make_bytes({1}));
  unrecorded.engine->step_live(unrecorded.input);
  EXPECT_TRUE(unrecorded.engine->recorded().empty());
}

TEST(LivePlay, GathersOwedMessagesKeysPendingInputsAndTheTickInOrder) {
  LiveRig rig(true, with_local_team());
  rig.simulation.snapshot_frames = {1};
  rig.simulation.checksum = 0xC0FFEE;
  rig.simulation.pending = {{43, 0, {2}, 4}};
  rig.input.keys = {{17, 0, {1}, 4}};
  rig.input.placements = {{5, 10, 20}};
  // The first step arms the clock and ends on the sync snapshot.
  rig.engine->step_live(rig.input);
  EXPECT_EQ(rig.simulation.probed, (std::vector<Placement>{{5, 10, 20}}));
  EXPECT_TRUE(rig.engine->clock_armed());
  EXPECT_TRUE(rig.engine->sync_pending());
  ASSERT_TRUE(rig.engine->snapshot().has_value());
  EXPECT_EQ(rig.engine->snapshot()->hashed, pvr::utils::make_bytes({1, 0, 0, 0}));
  ASSERT_TRUE(rig.engine->open_menu());
  ASSERT_TRUE(rig.engine->request_message_58());
  rig.now = 32;
  const auto recorded_before = rig.engine->recorded().size();
  rig.engine->step_live(rig.input);
  EXPECT_EQ(rig.simulation.kinds().back(), (std::vector<std::int32_t>{8, 58, 12, 17, 43, 2}));
  const InputMessage sync{8, 0, {1, 0xC0FFEE}, 8};
  EXPECT_EQ(rig.simulation.steps.back().messages[0], sync);
  EXPECT_FALSE(rig.engine->sync_pending());
  EXPECT_FALSE(rig.engine->message_58_wanted());
  // The sync message is recorded before the step, and again as the step
  // delivers it.
  EXPECT_EQ(rig.engine->recorded()[recorded_before], sync);
  EXPECT_EQ(rig.engine->recorded()[recorded_before + 1], sync);
  // Placements were taken once.
  EXPECT_EQ(rig.simulation.probed.size(), 1u);
}

TEST(LivePlay, ClockMessagesFollowTheTimeSinceTheLast) {
  struct Ask {
    std::uint64_t time;
    std::int32_t extra_frames;
    /// The first word of the clock message, or none when none is due.
    std::optional<std::uint32_t> first;
  };
  constexpr std::uint32_t base = 0x02020202;
  const std::vector<std::vector<Ask>> cases = {
      // Armed at 0, asked at 1000: 968 64ths past the span, so whole
      // seconds (15) in the upper half and 254.
      {{0, 0, {}}, {1000, 0, base + 15 * 65536 + 254}},
      // Exactly one span: nothing past it; extra frames go in the second
      // byte.
      {{0, 0, {}}, {31, 0, {}}, {32, 0, base}},
      {{0, 0, {}}, {32, 2, base + 512}},
      // A clock that went back: 255, which carries into the second byte.
      {{100, 0, {}}, {50, 0, base + 255}},
      // 253 past the span is told as it is and carries 253 & 31 = 29 into
      // the next span, which is then 3 long; 254 past it takes the seconds'
      // form.
      {{0, 0, {}}, {285, 0, base + 253}, {287, 0, {}}, {288, 0, base}},
      {{0, 0, {}}, {286, 0, base + 4 * 65536 + 254}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    LiveRig rig(false, with_local_team());
    for (const Ask& ask : cases[i]) {
      rig.now = ask.time;
      rig.engine->add_extra_frames(ask.extra_frames);
      std::vector<InputMessage> messages;
      rig.engine->clock_message(messages);
      if (!ask.first) {
        EXPECT_TRUE(messages.empty()) << i << " at " << ask.time;
        continue;
      }
      ASSERT_EQ(messages.size(), 1u) << i << " at " << ask.time;
      EXPECT_EQ(messages[0], (InputMessage{12, 0, {*ask.first, 30}, 8})) << i << " at " << ask.time;
      EXPECT_EQ(rig.engine->extra_frames(), 0);
    }
  }
}

TEST(LivePlay, ClockIsDisarmedWithoutALocalTeamAndNeedsItsFunction) {
  LiveRig rig(false, with_local_team());
  std::vector<InputMessage> messages;
  rig.engine->clock_message(messages);
  EXPECT_TRUE(rig.engine->clock_armed());
  LiveRig remote(false);
  remote.engine->clock_message(messages);
  EXPECT_FALSE(remote.engine->clock_armed());
  EXPECT_TRUE(messages.empty());

  test::ScriptedSimulation simulation;
  Engine unclocked(simulation, with_local_team(), 0, EngineOptions{}, LiveMode{});
  EXPECT_THROW(unclocked.clock_message(messages), std::bad_function_call);
}

TEST(LivePlay, TakesNoStepWhileTheMenuIsOpenPausedOrHeldWhileRecording) {
  struct Case {
    bool menu;
    bool paused;
    bool hold;
    bool record;
    StepsTaken result;
  };
  const std::vector<Case> cases = {
      {false, false, false, true, {1, 0}}, {true, false, false, true, {0, 1}}, {false, true, false, false, {0, 1}},
      {false, false, true, true, {0, 1}},  {false, false, true, false, {1, 0}},
  };
  for (const Case& c : cases) {
    LiveRig rig(c.record);
    if (c.menu) {
      ASSERT_TRUE(rig.engine->open_menu());
    }
    rig.engine->set_paused(c.paused);
    rig.engine->set_input_hold(c.hold);
    EXPECT_EQ(rig.engine->step_live(rig.input), c.result) << c.menu << c.paused << c.hold << c.record;
  }
}

TEST(LivePlay, NullInputStepsWithNoKeys) {
  test::ScriptedSimulation simulation;
  simulation.pending = {{23, 0, {}, 0}};
  EngineOptions options;
  options.clock = [] { return std::uint64_t{0}; };
  options.count_frames = true;
  Engine engine(simulation, pvr::sim::MatchState{}, 0, std::move(options), LiveMode{});
  EXPECT_EQ(engine.set_live_input(nullptr), 1u);
  engine.count_frame();
  EXPECT_EQ(engine.advance_frame(), (StepsTaken{1, 0}));
  ASSERT_EQ(simulation.steps.size(), 2u);
  // No player messages: the state's own and the tick; the replay-end flag
  // set and nothing else but the display frames counted since the last
  // step.
  EXPECT_EQ(simulation.kinds()[1], (std::vector<std::int32_t>{23, 2}));
  StepOptions expected;
  expected.ticks = 1;
  EXPECT_EQ(simulation.steps[1].options, expected);
  EXPECT_EQ(simulation.steps[1].options.may_end_replay, 1);
}

TEST(LivePlay, CountsDisplayFramesIntoTheNextStepWhenAsked) {
  for (const bool count : {true, false}) {
    test::ScriptedSimulation simulation;
    EngineOptions options;
    options.clock = [] { return std::uint64_t{0}; };
    options.count_frames = count;
    Engine engine(simulation, pvr::sim::MatchState{}, 0, std::move(options), LiveMode{});
    std::vector<std::int32_t> ticks;
    for (const int frames : {0, 3, 1}) {
      for (int i = 0; i < frames; ++i) engine.count_frame();
      engine.advance_frame();
      ticks.push_back(simulation.steps.back().options.ticks);
    }
    EXPECT_EQ(ticks, count ? (std::vector<std::int32_t>{0, 3, 1}) : (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(engine.frames_since_step(), count ? 0 : 4);
  }
}

// The display ticks reach the state, and a recording's replay steps each
// with one: a recorded round's live step takes one whatever the display
// counted, while a round not recorded takes the count.
TEST(LivePlay, ARecordedRoundsStepTakesOneDisplayTickWhateverWasCounted) {
  for (const bool record : {true, false}) {
    test::ScriptedSimulation simulation;
    EngineOptions options;
    options.clock = [] { return std::uint64_t{0}; };
    options.count_frames = true;
    options.record = record;
    Engine engine(simulation, pvr::sim::MatchState{}, 0, std::move(options), LiveMode{});
    std::vector<std::int32_t> ticks;
    for (const int frames : {0, 3, 1, 2}) {
      for (int i = 0; i < frames; ++i) engine.count_frame();
      engine.advance_frame();
      ticks.push_back(simulation.steps.back().options.ticks);
    }
    EXPECT_EQ(ticks, record ? (std::vector<std::int32_t>{1, 1, 1, 1}) : (std::vector<std::int32_t>{0, 3, 1, 2}));
    EXPECT_EQ(engine.frames_since_step(), 0);
  }
}

TEST(LivePlay, StepsAFadeAndStopsItAtItsEnd) {
  struct Case {
    ReplayFade before;
    ReplayFade after;
    bool moving;
  };
  const std::vector<Case> cases = {
      {{0, -1}, {3932, -1}, true},    {{65000, -1}, {0x10000, 0}, false}, {{10000, 1}, {6068, 1}, true},
      {{3000, 1}, {0, 0}, false},     {{5000, 0}, {1068, 0}, false},      {{0, 0}, {0, 0}, false},
      {{0x10000, 0}, {61604, 0}, false},
  };
  for (const Case& c : cases) {
    ReplayFade fade = c.before;
    EXPECT_EQ(step_fade(fade), c.moving) << c.before.value << " " << c.before.direction;
    EXPECT_EQ(fade, c.after) << c.before.value << " " << c.before.direction;
  }
  ReplayFade full{0, -1};
  int frames = 1;
  while (step_fade(full)) ++frames;
  EXPECT_EQ(frames, 17);
}

/// A live match whose simulation keeps a replay log from its sync snapshot
/// on frame 1 and asks for an instant replay at the end of frame 20. The log
/// holds 59 steps: a key and a tick, then 58 bare ticks. The simulation's
/// catch-up begins with the third replayed step and the replay ends on the
/// step whose options carry the replay-end flag.
struct ReplayRig : LiveRig {
  int replay_steps = 0;
  /// The replayed step that begins the catch-up.
  int catch_up_from = 3;
  std::vector<std::uint8_t> replay_end_flags;

  explicit ReplayRig(bool snapshot = true) : LiveRig(true) {
    if (snapshot) simulation.snapshot_frames = {1};
    simulation.on_step = [this](pvr::sim::MatchState& state, pvr::sim::MatchObserver* listener) {
      auto& status = state.status;
      if (status.sync_replaying != 0) {
        ++replay_steps;
        const std::uint8_t end = simulation.steps.back().options.may_end_replay;
        replay_end_flags.push_back(end);
        if (replay_steps == catch_up_from) status.sync_replay_slowdown_over = 1;
        if (end != 0) {
          status.sync_replaying = 0;
          status.sync_replay_slowdown_over = 0;
        }
        return;
      }
      if (state.frame_block.frame == 1) {
        status.replay_log.clear();
        status.replay_log.push_back({0, 17, {5}, 4});
        for (int i = 0; i < 59; ++i) status.replay_log.push_back({0, 2, {}, 0});
        status.replay_log_read = 7;
      }
      if (state.frame_block.frame == 10) {
        state.land_bitmap.width = 99;
        status.board.head = 5;
        status.replay_log_read = 30;
      }
      if (state.frame_block.frame == 20) listener->on_event(pvr::sim::Event{std::in_place_index<70>});
    };
  }
};

TEST(InstantReplay, FadesOutRestoresReplaysCatchesUpAndPlaysOn) {
  ReplayRig rig;
  for (int i = 0; i < 20; ++i) ASSERT_EQ(rig.frame(), (StepsTaken{1, 0})) << i;
  EXPECT_TRUE(rig.engine->replay_pending());
  EXPECT_FALSE(rig.engine->open_menu());
  // The fade-out takes 17 display frames; no step is taken meanwhile.
  int fade_frames = 1;
  while (rig.engine->replay_fade().direction != 0) {
    ASSERT_EQ(rig.frame(), (StepsTaken{0, 1}));
    ++fade_frames;
  }
  EXPECT_EQ(fade_frames, 17);
  EXPECT_EQ(rig.engine->replay_fade_value(), 0x10000);
  const auto recorded = rig.engine->recorded().size();

  // The first frame at rest restores the snapshot and replays the first
  // step of the log.
  EXPECT_EQ(rig.engine->step_live(rig.input), (StepsTaken{1, 0}));
  const auto& state = rig.engine->state();
  EXPECT_EQ(rig.simulation.restores, 1);
  EXPECT_EQ(rig.restored, 1);
  EXPECT_EQ(rig.simulation.reannounced, (std::vector<pvr::sim::MatchObserver*>{&rig.observer}));
  EXPECT_EQ(rig.engine->replay_start_frame(), 20);
  EXPECT_EQ(state.frame_block.frame, 2u);
  EXPECT_EQ(state.land_bitmap.width, 0u);
  EXPECT_EQ(state.status.board.head, 0);
  EXPECT_EQ(state.land_change_armed, 1);
  EXPECT_EQ(rig.engine->replay_fade(), (ReplayFade{0x10000, 1}));
  EXPECT_EQ(rig.simulation.kinds().back(), (std::vector<std::int32_t>{17, 2}));
  ASSERT_TRUE(rig.taken.back().replay_step);
  EXPECT_TRUE(rig.taken.back().restored);
  rig.engine->count_frame();
  // The fade-in takes the next 16 frames, with no step.
  int fade_in = 0;
  while (rig.engine->replay_fade().direction != 0) {
    ASSERT_EQ(rig.frame(), (StepsTaken{0, 1}));
    ++fade_in;
  }
  EXPECT_EQ(fade_in, 16);
  EXPECT_EQ(rig.engine->fading_frames(), 32);

  // Then a step a frame until the catch-up begins: at most 51 a frame, and
  // the rest of the log in the next.
  EXPECT_EQ(rig.frame(), (StepsTaken{1, 0}));
  EXPECT_FALSE(rig.taken.back().restored);
  EXPECT_EQ(rig.frame(), (StepsTaken{51, 0}));
  EXPECT_EQ(rig.frame(), (StepsTaken{6, 0}));
  EXPECT_EQ(rig.replay_steps, 59);
  EXPECT_EQ(rig.replayed, 55);
  EXPECT_EQ(rig.engine->catch_up_frames(), 55);
  EXPECT_EQ(rig.engine->replay_cursor(), 60u);
  // Only the step that uses the log up carries the replay-end flag.
  EXPECT_EQ(rig.replay_end_flags.back(), 1);
  EXPECT_EQ(std::count(rig.replay_end_flags.begin(), rig.replay_end_flags.end(), 1), 1);
  // Nothing is recorded while the replay plays.
  EXPECT_EQ(rig.engine->recorded().size(), recorded);

  // Live play goes on.
  rig.input.keys = {{17, 0, {9}, 4}};
  EXPECT_EQ(rig.frame(), (StepsTaken{1, 0}));
  EXPECT_FALSE(rig.taken.back().replay_step);
  EXPECT_EQ(rig.simulation.kinds().back(), (std::vector<std::int32_t>{17, 2}));
  EXPECT_EQ(rig.engine->recorded().size(), recorded + 2);
  EXPECT_TRUE(rig.engine->fidelity_notes().empty());
}

TEST(InstantReplay, AskedAgainWhileReplayingStartsOverWithoutAFadeIn) {
  ReplayRig rig;
  rig.catch_up_from = 0;
  while (rig.replay_steps == 0) rig.frame();
  while (rig.engine->replay_fade().direction != 0) rig.frame();
  // The second replayed step asks again, with the log's read position
  // moved on.
  auto replaying = rig.simulation.on_step;
  rig.simulation.on_step = [&](pvr::sim::MatchState& state, pvr::sim::MatchObserver* listener) {
    replaying(state, listener);
    state.status.replay_log_read = 44;
    listener->on_event(pvr::sim::Event{std::in_place_index<70>});
  };
  rig.frame();
  ASSERT_EQ(rig.replay_steps, 2);
  rig.simulation.on_step = replaying;
  while (rig.engine->replay_fade().direction != 0) ASSERT_EQ(rig.frame(), (StepsTaken{0, 1}));
  EXPECT_EQ(rig.engine->step_live(rig.input), (StepsTaken{1, 0}));
  EXPECT_EQ(rig.simulation.restores, 2);
  EXPECT_EQ(rig.engine->replay_fade().direction, 0);
  EXPECT_EQ(rig.engine->replay_start_frame(), 20);
  // The log's read position goes back to where it was when the first
  // replay began, and the log plays from its start.
  EXPECT_EQ(rig.engine->state().status.replay_log_read, 30);
  EXPECT_EQ(rig.simulation.kinds().back(), (std::vector<std::int32_t>{17, 2}));
  EXPECT_EQ(rig.engine->replay_cursor(), 2u);
  // With no fade-in the next frame replays at once.
  rig.engine->count_frame();
  EXPECT_EQ(rig.frame(), (StepsTaken{1, 0}));
}

TEST(InstantReplay, WithoutAUsableSnapshotPlayOnWithANote) {
  struct Case {
    bool snapshot;
    bool restore_fails;
    std::string_view note;
  };
  const std::vector<Case> cases = {
      {false, false, "an instant replay with no snapshot"},
      {true, true, "a snapshot that does not read back"},
  };
  for (const Case& c : cases) {
    ReplayRig rig(c.snapshot);
    rig.simulation.restore_fails = c.restore_fails;
    for (int round = 0; round < 2; ++round) {
      rig.simulation.on_step = [](pvr::sim::MatchState&, pvr::sim::MatchObserver* listener) {
        listener->on_event(pvr::sim::Event{std::in_place_index<70>});
      };
      rig.frame();
      rig.simulation.on_step = {};
      while (rig.engine->replay_fade().direction != 0) rig.frame();
      // The replay is dropped and the frame steps live.
      EXPECT_EQ(rig.engine->step_live(rig.input), (StepsTaken{1, 0})) << c.note;
      EXPECT_EQ(rig.engine->state().status.sync_replaying, 0);
      EXPECT_FALSE(rig.taken.back().replay_step);
    }
    EXPECT_EQ(rig.engine->fidelity_notes(), (std::vector<std::string_view>{c.note}));
    EXPECT_EQ(rig.restored, 0);
  }
}

TEST(InstantReplay, IsNotAskedForOnceTheLandChangedTooMuch) {
  ReplayRig rig(false);
  rig.simulation.on_step = [](pvr::sim::MatchState& state, pvr::sim::MatchObserver* listener) {
    state.land_change_over = 1;
    listener->on_event(pvr::sim::Event{std::in_place_index<70>});
  };
  rig.frame();
  EXPECT_TRUE(rig.engine->replay_requested());
  EXPECT_FALSE(rig.engine->replay_pending());
  EXPECT_EQ(rig.engine->replay_fade().direction, 0);
}

TEST(LiveChat, ShowsChatAtTheFrontAndRecordsWhatConcernsThisPlayer) {
  struct Case {
    std::int8_t player;
    std::vector<std::uint32_t> words;
    bool recorded;
  };
  const std::vector<Case> cases = {
      {3, {3, 0, 9}, true},   {9, {3, 0, 9}, true},   {4, {3, 0, 9}, false},
      {4, {1, 1, 17}, true},  {4, {1, 1, 16}, true},  {4, {1, 1, 21}, true},
      {4, {1, 1, 22}, false}, {0, {}, true},
  };
  for (const Case& c : cases) {
    LiveRig rig(true);
    rig.simulation.facts.local_player = c.player;
    const InputMessage chat{15, 0, c.words, static_cast<std::int32_t>(4 * c.words.size())};
    rig.engine->take_chat(std::vector<InputMessage>{chat});
    EXPECT_EQ(rig.engine->chat_lines(), (std::vector<InputMessage>{chat}));
    EXPECT_EQ(rig.engine->recorded().size(), c.recorded ? 1u : 0u) << int(c.player) << " " << c.words.size();
  }

  LiveRig rig(true);
  rig.simulation.facts.local_player = 3;
  const InputMessage chat{15, 0, {3, 0, 9}, 12};
  rig.engine->take_chat(std::vector<InputMessage>{chat, chat, {6, 0, {}, 0}, chat});
  EXPECT_EQ(rig.engine->take_chat_lines().size(), 2u);
  EXPECT_TRUE(rig.engine->chat_lines().empty());
  EXPECT_EQ(rig.engine->recorded().size(), 2u);
  EXPECT_TRUE(rig.engine->outbound_chat().empty());

  // Unrecorded matches and instant replays keep no chat.
  LiveRig unrecorded(false);
  unrecorded.simulation.facts.local_player = 3;
  unrecorded.engine->record_chat(chat);
  EXPECT_TRUE(unrecorded.engine->recorded().empty());
  pvr::sim::MatchState replaying;
  replaying.status.sync_replaying = 1;
  LiveRig replay(true, std::move(replaying));
  replay.simulation.facts.local_player = 3;
  replay.engine->record_chat(chat);
  EXPECT_TRUE(replay.engine->recorded().empty());
}

TEST(LivePlay, EndsTheRoundLikeTheOtherModes) {
  LiveRig rig(false);
  rig.simulation.on_step = [&](pvr::sim::MatchState& state, pvr::sim::MatchObserver*) {
    if (state.frame_block.frame == 2) rig.simulation.status.round_over = true;
  };
  rig.engine->step_live(rig.input);
  rig.engine->step_live(rig.input);
  EXPECT_EQ(rig.engine->round_end().reason(), 3);
  EXPECT_EQ(rig.simulation.posts_117, 1);
  // The simulation's end still steps while the round fades out.
  EXPECT_EQ(rig.engine->step_live(rig.input), (StepsTaken{1, 0}));
  while (rig.engine->step_live(rig.input).state != 2) {
  }
  EXPECT_EQ(rig.engine->step_live(rig.input), (StepsTaken{0, 2}));
  const auto steps = rig.simulation.steps.size();
  EXPECT_EQ(rig.engine->advance_frame(), (StepsTaken{0, 2}));
  EXPECT_EQ(rig.simulation.steps.size(), steps);

  // A player's quit takes no further steps.
  LiveRig quit(false);
  ASSERT_TRUE(quit.engine->quit_round());
  EXPECT_EQ(quit.engine->step_live(quit.input), (StepsTaken{0, 1}));
  EXPECT_TRUE(quit.simulation.steps.empty());
}

}  // namespace
}  // namespace pvr::match_engine
