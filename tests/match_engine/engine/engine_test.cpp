/// @file engine_test.cpp The engine on a scripted simulation: heard steps and
/// their callbacks, the end of a round, the common step and the in-match
/// menu.
#include "match_engine/engine/engine.h"

#include <gtest/gtest.h>

#include <memory>

#include "scripted_simulation.h"

namespace pvr::match_engine {
namespace {

using pvr::protocol::wagame::RecordedMessage;
using pvr::sim::InputMessage;
using test::CountingObserver;
using test::messages_of_kinds;

// One engine with everything it talks to. The callbacks write into the vectors here, so a test
// steps the engine and then reads what was announced. They capture this Rig's address, so a Rig
// must stay where it was built once options() has been called.
struct Rig {
  pvr::protocol::wagame::RecordedBody body;
  test::ScriptedSimulation simulation;
  CountingObserver observer;
  std::vector<std::string> zones;
  std::vector<StepAhead> ahead;
  std::vector<TakenStep> taken;
  // Declared last so that it is destroyed first, while the observer and the vectors its callbacks
  // reach are still alive.
  std::unique_ptr<Engine> engine;

  EngineOptions options() {
    EngineOptions o;
    // A clock fixed at 0 keeps real time out of the tests.
    o.clock = [] { return std::uint64_t{0}; };
    o.observer = &observer;
    // The zone comes as a view, so it is copied into a string of the Rig's own to be compared
    // after the step.
    o.trace = [this](std::string_view zone) { zones.emplace_back(zone); };
    o.step_ahead = [this](const pvr::sim::MatchState&, const StepAhead& a) { ahead.push_back(a); };
    o.taken_step = [this](const pvr::sim::MatchState&, const TakenStep& t) { taken.push_back(t); };
    return o;
  }
  void heard(const std::vector<RecordedMessage>& messages, bool tick_reader = false) {
    // The body is kept as a member, filled before the queue is made from it, so that tests can
    // compare the engine's items with it afterwards.
    body = test::body_of(messages);
    engine = std::make_unique<Engine>(simulation, pvr::sim::MatchState{}, 7, options(), HeardQueue(body, tick_reader));
  }
  void live(EngineOptions o) {
    engine = std::make_unique<Engine>(simulation, pvr::sim::MatchState{}, 7, std::move(o), LiveMode{});
  }
  void live() { live(options()); }
};

// A message of kind 2 closes a step's share of the queue: of {6, 2, 15, 2} the first advance takes
// 6 and 2, so `consumed` is 2 and 15 waits for the next advance.
TEST(EngineHeard, StepsTheRecordingWithItsCallbacksAndTheMatchsObserver) {
  Rig rig;
  rig.heard(messages_of_kinds({6, 2, 15, 2}));
  EXPECT_EQ(rig.engine->advance_frame(), (StepsTaken{1, 0}));
  ASSERT_EQ(rig.simulation.steps.size(), 1u);
  const auto& step = rig.simulation.steps[0];
  EXPECT_EQ(step.observer, &rig.observer);
  EXPECT_EQ(step.options.ticks, 1);
  EXPECT_EQ(step.options.may_end_replay, 1);
  EXPECT_EQ(step.options.no_tick, 0);
  EXPECT_EQ(rig.zones, (std::vector<std::string>{"engine.heard", "sim.step", "engine.round_end"}));
  ASSERT_EQ(rig.ahead.size(), 1u);
  EXPECT_TRUE(rig.ahead[0].from_queue);
  ASSERT_EQ(rig.ahead[0].items.size(), 2u);
  // Matching body offsets show that the item is the recording's own second message and not just
  // another one of the same kind.
  EXPECT_EQ(rig.ahead[0].items[1].message.body_offset, rig.body.view(1).body_offset);
  ASSERT_EQ(rig.taken.size(), 1u);
  EXPECT_EQ(rig.taken[0].consumed, 2u);
  EXPECT_FALSE(rig.taken[0].checksummed);
  // Heard steps record nothing and take no sync snapshot.
  EXPECT_TRUE(rig.engine->recorded().empty());
  EXPECT_EQ(rig.simulation.kinds(), (std::vector<std::vector<std::int32_t>>{{6, 2}}));
}

// One recorded step is followed by kMaxEmptySteps steps that still return {1, 0} but carry no
// items and don't come from the queue. The advance after those takes no step and returns {0, 2},
// so the simulation sees 1 + kMaxEmptySteps steps in all.
TEST(EngineHeard, RunsEmptyStepsAfterTheRecordingThenStops) {
  Rig rig;
  rig.heard(messages_of_kinds({2}));
  EXPECT_EQ(rig.engine->advance_frame(), (StepsTaken{1, 0}));
  for (std::uint64_t i = 0; i < HeardQueue::kMaxEmptySteps; ++i) {
    ASSERT_EQ(rig.engine->advance_frame(), (StepsTaken{1, 0})) << i;
  }
  EXPECT_FALSE(rig.ahead.back().from_queue);
  EXPECT_TRUE(rig.ahead.back().items.empty());
  EXPECT_EQ(rig.engine->advance_frame(), (StepsTaken{0, 2}));
  EXPECT_EQ(rig.simulation.steps.size(), 1 + HeardQueue::kMaxEmptySteps);
}

TEST(EngineHeard, EndsTheRoundWhenTheSimulationDoesAndFadesOut) {
  Rig rig;
  rig.heard(messages_of_kinds({2, 2, 2}));
  // The simulation reports the round over from inside its second step, so the engine has to notice
  // it within that same advance: the zone, the one post of 117 and phase 4 are checked right after
  // it.
  rig.simulation.on_step = [&](pvr::sim::MatchState& state, pvr::sim::MatchObserver*) {
    if (state.frame_block.frame == 2) rig.simulation.status.round_over = true;
  };
  EXPECT_EQ(rig.engine->advance_frame(), (StepsTaken{1, 0}));
  EXPECT_EQ(rig.engine->advance_frame(), (StepsTaken{1, 0}));
  EXPECT_EQ(rig.zones.back(), "sim.begin_round_end");
  EXPECT_EQ(rig.simulation.posts_117, 1);
  EXPECT_EQ(rig.engine->round_end().reason(), 3);
  EXPECT_EQ(rig.engine->round_end().phase(), 4);
  // While the round ends the recording's last step goes with no tick, then
  // the empty steps do too.
  rig.engine->advance_frame();
  EXPECT_EQ(rig.simulation.steps.back().options.no_tick, 1);
  // The end began on frame 2; the 52nd advance of its fade, on frame 53,
  // ends the round.
  int frame = 4;
  while (rig.engine->advance_frame().state != 2) ++frame;
  EXPECT_EQ(frame, 53);
  EXPECT_EQ(rig.engine->round_end().phase(), 5);
  EXPECT_EQ(rig.simulation.posts_117, 1);
  EXPECT_EQ(rig.engine->advance_frame(), (StepsTaken{0, 2}));
}

// The first advance takes message 22 together with the kind 2 message that closes the step. The
// reason comes from the message's first word, 1, and not from the simulation, whose own end gives
// reason 3.
TEST(EngineHeard, TakesTheRoundsEndFromARecordedMessage22) {
  Rig rig;
  rig.heard({test::message(22, {1, 1}), test::message(2), test::message(2)});
  rig.engine->advance_frame();
  EXPECT_EQ(rig.engine->round_end().reason(), 1);
  EXPECT_EQ(rig.engine->round_end().phase(), 4);
  // A player quit: the recording's messages are still stepped, but no empty
  // steps follow them.
  rig.engine->advance_frame();
  EXPECT_EQ(rig.simulation.steps.size(), 2u);
  // State 1 and no step, where an end by the simulation goes on with empty steps until its fade is
  // done.
  EXPECT_EQ(rig.engine->advance_frame(), (StepsTaken{0, 1}));
  EXPECT_EQ(rig.simulation.steps.size(), 2u);
}

TEST(EngineHeard, IsNoLiveEngine) {
  Rig rig;
  rig.heard(messages_of_kinds({2}));
  // Setting live input reaches for a variant alternative that a heard engine doesn't hold, so the
  // call throws and changes no input.
  EXPECT_THROW(rig.engine->set_live_input(nullptr), std::bad_variant_access);
}

TEST(RoundEnd, TakesMessage22sAsThePartSays) {
  struct Case {
    std::vector<std::vector<std::uint32_t>> messages;
    std::int32_t reason;
    std::int32_t phase;
  };
  // The first word is the reason. A second word of 1 cancels the end for reason 5 ({5, 1} leaves
  // reason and phase at 0) but not for reason 2. Of two messages the first wins: {1, 0} then {2,
  // 0} keeps reason 1.
  const std::vector<Case> cases = {
      {{{1, 0}}, 1, 4},         {{{5, 0}}, 5, 4}, {{{5, 1}}, 0, 0}, {{{2, 1}}, 2, 4},
      {{{1, 0}, {2, 0}}, 1, 4},
      // Missing words read 0: the round ends with no reason.
      {{{}}, 0, 4},
  };
  for (const Case& c : cases) {
    RoundEnd end;
    std::vector<InputMessage> messages;
    for (const auto& words : c.messages)
      messages.push_back({22, 0, words, static_cast<std::int32_t>(4 * words.size())});
    // A message of another kind with words that would end the round in a message 22. The {5, 1}
    // case still expects reason 0, so this one must be passed over by its kind.
    messages.push_back({2, 0, {5, 0}, 8});
    end.note_messages(messages);
    EXPECT_EQ(end.reason(), c.reason) << c.messages.size();
    EXPECT_EQ(end.phase(), c.phase);
  }
}

TEST(RoundEnd, ReachesItsLastPhaseOnThe52ndAdvance) {
  RoundEnd end;
  // Advancing before any end has begun returns true; the 52 advances are counted from end_now().
  EXPECT_TRUE(end.advance());
  end.end_now();
  for (int i = 1; i <= 51; ++i) ASSERT_TRUE(end.advance()) << i;
  EXPECT_FALSE(end.advance());
  EXPECT_EQ(end.phase(), 5);
  // A finished end stays finished: neither another end_now() nor the simulation's report may take
  // it back from phase 5 and start the fade again.
  end.end_now();
  EXPECT_EQ(end.phase(), 5);
  EXPECT_FALSE(end.check_sim_end(true));

  RoundEnd quit;
  quit.quit();
  EXPECT_FALSE(quit.allows_steps());
  EXPECT_FALSE(quit.check_sim_end(true));
  // The online calls go through phases of their own, 2 on the simulation's end and then 3 on a
  // quit, instead of the 4 that the offline ends show.
  RoundEnd online;
  EXPECT_TRUE(online.check_sim_end_online(true));
  EXPECT_EQ(online.phase(), 2);
  online.quit_online();
  EXPECT_EQ(online.phase(), 3);
}

TEST(EngineStep, NotesAStepThatLeavesCommandsOnce) {
  Rig rig;
  rig.live();
  // The simulation claims to have taken one of the two messages. take_step hands that count back
  // to its caller, and three such steps leave a single note, not three.
  rig.simulation.consume = [](std::span<const InputMessage>) -> std::uint64_t { return 1; };
  const std::vector<InputMessage> messages = {{6, 0, {}, 0}, {2, 0, {}, 0}};
  for (int i = 0; i < 3; ++i) {
    pvr::sim::StepOptions options;
    EXPECT_EQ(rig.engine->take_step(messages, options, false), 1u);
  }
  EXPECT_EQ(rig.engine->fidelity_notes(), (std::vector<std::string_view>{"a step that leaves commands for the next"}));
}

TEST(EngineStep, CountsFramesOnlyWhenAskedAndClearsTheNoTickFlag) {
  Rig rig;
  rig.live();
  pvr::sim::StepOptions options;
  // Values the engine must overwrite: the 9 and the 1 both reach the simulation as 0. Heard steps
  // differ, arriving with ticks 1, and with no_tick 1 once the round is ending.
  options.ticks = 9;
  options.no_tick = 1;
  rig.engine->take_step({}, options, false);
  EXPECT_EQ(rig.simulation.steps[0].options.ticks, 0);
  EXPECT_EQ(rig.simulation.steps[0].options.no_tick, 0);
  EXPECT_EQ(rig.taken[0].options.ticks, 0);
}

TEST(EngineStep, TakesTheSyncChecksumOnTheSnapshotsStep) {
  Rig rig;
  rig.live();
  // Only the step that ends on frame 2 is due a snapshot, so of the three steps just the middle
  // one is checksummed. The result stays pending through the third step.
  rig.simulation.snapshot_frames = {2};
  rig.simulation.checksum = 0xC0FFEE;
  for (int i = 0; i < 3; ++i) {
    pvr::sim::StepOptions options;
    // The last argument marks a replay step and comes back as `replay_step`; here it is true for
    // the same middle step.
    rig.engine->take_step({}, options, i == 1);
  }
  ASSERT_EQ(rig.taken.size(), 3u);
  EXPECT_FALSE(rig.taken[0].checksummed);
  EXPECT_TRUE(rig.taken[1].checksummed);
  EXPECT_TRUE(rig.taken[1].replay_step);
  EXPECT_FALSE(rig.taken[2].checksummed);
  EXPECT_TRUE(rig.engine->sync_pending());
  EXPECT_EQ(rig.engine->sync_frame(), 2u);
  EXPECT_EQ(rig.engine->sync_checksum(), 0xC0FFEEu);
  EXPECT_EQ(rig.engine->state().land_change_armed, 1);
}

TEST(EngineStep, RecordsDeliveredCommandsAndNoticesAReplayRequest) {
  Rig rig;
  EngineOptions options = rig.options();
  options.record = true;
  rig.live(std::move(options));
  // The simulation announces a command and an event although the step is given no messages, so
  // what is recorded must come from what the observer is told. Both still reach the Rig's
  // observer, and the event of index 70 is what raises the replay request.
  rig.simulation.on_step = [](pvr::sim::MatchState&, pvr::sim::MatchObserver* observer) {
    observer->on_command({17, 0, {1, 2}, 8});
    observer->on_event(pvr::sim::Event{std::in_place_index<70>});
  };
  pvr::sim::StepOptions step;
  rig.engine->take_step({}, step, false);
  EXPECT_EQ(rig.engine->recorded(), (std::vector<InputMessage>{{17, 0, {1, 2}, 8}}));
  EXPECT_EQ(rig.observer.commands.size(), 1u);
  EXPECT_EQ(rig.observer.events, (std::vector<std::size_t>{70}));
  EXPECT_TRUE(rig.engine->replay_requested());
  // The replay now waits for its fade: the menu is barred meanwhile.
  EXPECT_FALSE(rig.engine->open_menu());

  // Nothing is recorded while an instant replay plays.
  Rig replaying;
  EngineOptions o = replaying.options();
  o.record = true;
  pvr::sim::MatchState state;
  // Set before the state is moved into the engine. Rig::live() starts from a default state, so
  // this engine is built by hand.
  state.status.sync_replaying = 1;
  replaying.engine = std::make_unique<Engine>(replaying.simulation, std::move(state), 0, std::move(o), LiveMode{});
  // The callback captures nothing, so it can be shared between the two Rigs.
  replaying.simulation.on_step = rig.simulation.on_step;
  pvr::sim::StepOptions again;
  replaying.engine->take_step({}, again, true);
  EXPECT_TRUE(replaying.engine->recorded().empty());
}

// Without a session the online engine leaves the simulation and the frame count untouched. Setting
// live input returns 0 here, where a heard engine throws.
TEST(EngineModes, OnlineFramesWithoutASessionTakeNoStep) {
  test::ScriptedSimulation simulation;
  EngineOptions options;
  Engine online(simulation, pvr::sim::MatchState{}, 0, std::move(options), OnlineMode{});
  EXPECT_EQ(online.advance_frame(), (StepsTaken{0, 2}));
  EXPECT_EQ(online.set_live_input(nullptr), 0u);
  EXPECT_TRUE(simulation.steps.empty());
  EXPECT_EQ(online.state().frame_block.frame, 0u);
  EXPECT_EQ(online.replay_fade_value(), 0x10000);
}

TEST(EngineMenu, OpensMovesAndClosesByLevel) {
  Rig rig;
  rig.live();
  Engine& engine = *rig.engine;
  EXPECT_TRUE(engine.open_menu());
  EXPECT_EQ(engine.menu_level(), 1);
  engine.menu_forward();
  EXPECT_EQ(engine.menu_level(), 2);
  // Opening an open menu succeeds but keeps its level: the step back that follows lands on 1, so
  // the level was still 2.
  EXPECT_TRUE(engine.open_menu());
  engine.menu_back();
  EXPECT_EQ(engine.menu_level(), 1);
  engine.close_menu_if_barred();
  EXPECT_EQ(engine.menu_level(), 1);
  rig.simulation.status.match_over = true;
  engine.close_menu_if_barred();
  EXPECT_EQ(engine.menu_level(), 0);
  EXPECT_FALSE(engine.open_menu());
}

TEST(EngineMenu, OffersItsEntriesByTheRoundsFlags) {
  struct Case {
    RoundStatus status;
    std::array<std::uint8_t, 3> flags;
    MenuEntries entries;
  };
  // The first or the third status field alone withdraws both entries. With a plain status, flag 0
  // or flag 2 withdraws the first entry and flag 1 the second.
  const std::vector<Case> cases = {
      {{}, {0, 0, 0}, {true, true}},
      {{true, false, false}, {0, 0, 0}, {false, false}},
      {{false, false, true}, {0, 0, 0}, {false, false}},
      {{}, {1, 0, 0}, {false, true}},
      {{}, {0, 0, 1}, {false, true}},
      {{}, {0, 1, 0}, {true, false}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.live();
    rig.simulation.status = c.status;
    rig.simulation.facts.menu_flags = c.flags;
    EXPECT_EQ(rig.engine->menu_entries(), c.entries);
  }
}

// The request closes the menu but stays wanted, and while it does, both drawing the round and
// asking a second time are refused.
TEST(EngineMenu, DrawIsNotOfferedWhileMessage58IsAskedFor) {
  Rig rig;
  rig.live();
  Engine& engine = *rig.engine;
  engine.open_menu();
  EXPECT_TRUE(engine.request_message_58());
  EXPECT_EQ(engine.menu_level(), 0);
  EXPECT_TRUE(engine.message_58_wanted());
  EXPECT_FALSE(engine.menu_entries().draw);
  EXPECT_FALSE(engine.draw_round());
  EXPECT_FALSE(engine.request_message_58());
}

TEST(EngineMenu, DrawsAndQuitsTheRoundAndRecordsItsEnd) {
  for (const bool draw : {true, false}) {
    Rig rig;
    EngineOptions options = rig.options();
    options.record = true;
    rig.live(std::move(options));
    Engine& engine = *rig.engine;
    engine.open_menu();
    EXPECT_TRUE(draw ? engine.draw_round() : engine.quit_round());
    EXPECT_EQ(engine.round_end().reason(), draw ? 2 : 1);
    EXPECT_EQ(engine.round_end().phase(), 4);
    EXPECT_EQ(engine.menu_level(), 0);
    EXPECT_EQ(rig.simulation.posts_117, 1);
    // Once the round ends the menu is barred.
    EXPECT_FALSE(engine.quit_round());
    EXPECT_FALSE(engine.open_menu());
    engine.record_round_end();
    // The end is written as a message 22 of two words, the reason and 0, hence 8 bytes: {2, 0} for
    // a draw and {1, 0} for a quit. RoundEnd takes that same form back from a recording.
    EXPECT_EQ(engine.recorded(), (std::vector<InputMessage>{{22, 0, {draw ? 2u : 1u, 0}, 8}}));
  }
}

}  // namespace
}  // namespace pvr::match_engine
