/// @file frame_step_test.cpp The frame step: the input filter, the frame's
/// opening and closing messages, the step's own tick, stops, the replay log,
/// the extra tick, aim levelling, and a state independent of its observer.
#include "sim/core/frame_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/core/board.h"
#include "sim/core/camera.h"
#include "sim/core/listeners.h"
#include "sim/core/observer_log.h"

namespace pvr::sim {
namespace {

using Types = std::vector<std::uint32_t>;

// Builds a message whose length is counted in bytes, four per word: input(30, {7}) has length 4
// and input(2) has length 0. Tests that need a length that is not a multiple of four, such as 5,
// build the InputMessage themselves.
InputMessage input(std::int32_t kind, std::vector<std::uint32_t> words = {}) {
  // Taken before the vector is moved from. Written inside the braces below, the word count would
  // be read after the move.
  const auto length = static_cast<std::int32_t>(4 * words.size());
  return InputMessage{kind, 0, std::move(words), length};
}

/// root 1 (Manager) -> listener 2 -> worms 3 and 4, both in the entity list;
/// root -> team 5. Logic version 500.
struct StepRound {
  // Ids are handed out from 1 in order of creation, so the order of these calls fixes root 1,
  // listener 2, worms 3 and 4 and team 5. A node added in between would shift the ids after it,
  // and CloseFramePrunesTheListsAndErasesTheDead expects 6 as the next one.
  StepRound() {
    state.settings.set_i32(0, 500);
    root = state.objects.add_root(Manager{});
    // This mask decides what gets through to the worms: of the types up to 97 they see 1, 2 and 5.
    // An input of kind 30 therefore shows up in the root's list but not in a worm's.
    listener = create_listener(state, root, 25, {1, 2, 5});
    first = state.objects.add_child(listener, Worm{BodyTag{0x11, kClassWorm}});
    second = state.objects.add_child(listener, Worm{BodyTag{0x12, kClassWorm}});
    team = state.objects.add_child(root, Team{BodyTag{1, kClassTeam}});
    state.entities.push(first);
    state.entities.push(second);
  }
  // Steps of one round report to the same observer, whose lists keep growing from step to step. A
  // test that wants one step's messages alone assigns a fresh ObserverLog first. The result is the
  // number of inputs consumed from the batch.
  std::uint64_t step(const std::vector<InputMessage>& inputs, const StepOptions& options = {}) {
    return step_frame(state, inputs, options, &observer);
  }
  // std::get throws std::bad_variant_access if the id belongs to a node that is not a worm. The
  // reference points into the tree, and closing a frame erases dead nodes, so tests fetch it anew
  // after a step.
  Worm& worm(ObjectId id) { return std::get<Worm>(state.objects.at(id).body); }

  MatchState state;
  test::ObserverLog observer;
  ObjectId root = 0, listener = 0, first = 0, second = 0, team = 0;
};

// The batch holds no tick, so the step adds one to finish the frame. The result stays 1 because
// that tick was not in the batch, although the observer gets two commands.
TEST(FrameStep, ABatchWithoutATickEndsWithTheStepsOwnTick) {
  StepRound round;
  EXPECT_EQ(round.step({input(30, {7})}), 1u);
  // Display tick, frame start, before-frame, the input, the tick.
  EXPECT_EQ(round.observer.types_to(round.root), (Types{5, 127, 1, 30, 2}));
  // Listeners pass every type above 97 to their children.
  EXPECT_EQ(round.observer.types_to(round.first), (Types{5, 127, 1, 2}));
  ASSERT_EQ(round.observer.commands.size(), 2u);
  EXPECT_EQ(round.observer.commands[0], input(30, {7}));
  EXPECT_EQ(round.observer.commands[1], input(108));  // the tick, recorded as 108
  // Closing the frame moves the counter from 0 to 1 and clears the in-frame mark. The two together
  // tell a finished frame from one left open by a stop.
  EXPECT_EQ(round.state.frame_block.frame, 1u);
  EXPECT_EQ(round.state.frame_block.in_frame, 0);
}

// A tick in the batch closes the frame on the spot: the result is 1, and the inputs 30 and 2
// behind it are neither delivered nor recorded. A caller has to offer them again in a later step.
TEST(FrameStep, ATickFirstOpensWithoutMessage127AndEndsTheBatch) {
  StepRound round;
  StepOptions options;
  // The tick option sets how many messages of type 5 go out before the frame opens, here two. It
  // does not add frames: the counter still rises by one.
  options.ticks = 2;
  EXPECT_EQ(round.step({input(2), input(30), input(2)}, options), 1u);
  EXPECT_EQ(round.observer.types_to(round.root), (Types{5, 5, 1, 2}));
  ASSERT_EQ(round.observer.commands.size(), 1u);
  // A tick from the batch is recorded under its own kind 2, whereas the tick a step adds by itself
  // is recorded as 108.
  EXPECT_EQ(round.observer.commands[0].kind, 2);
  EXPECT_EQ(round.state.frame_block.frame, 1u);
}

// The step looks ahead through the batch up to the tick. Inputs 51 and 50 found there raise
// messages 128 and 129 before message 1, and are still delivered in their batch order afterwards.
// The second 51 lies behind the tick, so it raises nothing and is not consumed.
TEST(FrameStep, KeyInputsAheadOfTheTickReachTheRootEarly) {
  StepRound round;
  EXPECT_EQ(round.step({input(40), input(51, {1, 2}), input(50, {3}), input(2), input(51, {9})}), 4u);
  EXPECT_EQ(round.observer.types_to(round.root), (Types{5, 127, 128, 129, 1, 40, 51, 50, 2}));
}

TEST(FrameStep, NoTickEndsTheFrameWithoutMessage2) {
  StepRound round;
  StepOptions options;
  // With this option the step adds no tick, so message 2 is not sent and no second command is
  // recorded. The frame is closed all the same, which the counter shows.
  options.no_tick = 1;
  options.ticks = 0;
  EXPECT_EQ(round.step({input(30)}, options), 1u);
  EXPECT_EQ(round.observer.types_to(round.root), (Types{127, 1, 30}));
  EXPECT_EQ(round.observer.commands.size(), 1u);
  EXPECT_EQ(round.state.frame_block.frame, 1u);
  // An empty batch still makes a frame: opened with kind 0, and ticked.
  round.observer = test::ObserverLog{};
  EXPECT_EQ(round.step({}), 0u);
  EXPECT_EQ(round.observer.types_to(round.root), (Types{5, 127, 1, 2}));
}

// What the filter does with each kind, seen from outside: delivered inputs
// reach the root and are recorded; the others are consumed unseen.
TEST(FrameStep, TheFilterDeliversDropsStopsOrEndsTheBatch) {
  struct Case {
    const char* what;
    InputMessage in;
    bool takes_part;
    bool delivered;
    std::uint64_t consumed;  // of the batch {in, 30}
    bool frame_counted;
  };
  const Case cases[] = {
      {"0", input(0), false, false, 2, true},
      {"8 (sync)", input(8, {1, 2}), false, false, 2, true},
      {"116", input(116), false, false, 2, true},
      {"6 (a player left)", input(6, {1}), true, false, 2, true},
      {"13 (a player quit)", input(13, {1, 0}), true, false, 2, true},
      {"22 dropped", input(22, {3, 1}), false, false, 2, true},
      {"22 delivered", input(22, {2, 1}), false, true, 2, true},
      {"22 with word 1 = 0", input(22, {3, 0}), false, true, 2, true},
      {"43 without a session", input(43, {1}), false, true, 2, true},
      {"109", input(109, {1, 3}), true, false, 2, true},
      {"112 short", input(112, {0, 18}), true, false, 2, true},
      {"112 stops", input(112, {0, 18, 0x0002}), true, false, 1, false},
      {"112 below its need", input(112, {0, 17, 0x0002}), true, false, 2, true},
      {"112 of another code", input(112, {0, 18, 0x0005}), true, false, 2, true},
      {"112 without the session", input(112, {0, 18, 0x0002}), false, false, 2, true},
      {"119 delivered", input(119, {1}), false, true, 2, true},
      {"another kind", input(61, {4}), false, true, 2, true},
  };
  // A new round per case keeps anything an input latches from reaching the next one. Input 30
  // follows the tested input to show whether the batch goes on: 2 consumed means it did, 1 means
  // the step stopped before it.
  for (const Case& c : cases) {
    StepRound round;
    round.state.settings.set_byte(277, c.takes_part ? 1 : 0);
    round.state.settings.set_byte(288, 2);  // two players
    // With two players in byte 288 and 16 in this field, input 112 stops the step when its word 1
    // is 18 but not when it is 17. Changing either setting may move that limit, so the cases
    // depend on both.
    round.state.settings.set_i32(280, 16);
    const std::uint64_t consumed = round.step({c.in, input(30)});
    EXPECT_EQ(consumed, c.consumed) << c.what;
    const Types to_root = round.observer.types_to(round.root);
    const bool delivered = std::count(to_root.begin(), to_root.end(), static_cast<std::uint32_t>(c.in.kind)) != 0;
    EXPECT_EQ(delivered, c.delivered) << c.what;
    // Comparing with the first command is enough because commands are recorded in batch order:
    // when the tested input is not delivered, input 30 or nothing stands at the front, and no case
    // uses input(30) itself.
    const bool recorded = !round.observer.commands.empty() && round.observer.commands[0] == c.in;
    EXPECT_EQ(recorded, c.delivered) << c.what;
    // A stop returns before the frame is closed, so the counter stays at 0 there. Inputs that are
    // merely dropped still leave a full frame behind.
    EXPECT_EQ(round.state.frame_block.frame, c.frame_counted ? 1u : 0u) << c.what;
  }
}

// Input 22 is sent twice to show what happens once only. Message 117 appears a single time and
// ahead of 127, so it is posted before the frame opens. It depends on the logic version, while
// leaving out the step's own tick depends on settings byte 277.
TEST(FrameStep, Input22LatchesSuppressesTheTickAndPostsMessage117) {
  struct Case {
    std::int32_t logic;
    std::uint8_t takes_part;
    Types to_root;
  };
  const Case cases[] = {
      {77, 1, {5, 117, 127, 1, 22}},     // no tick of the step's own
      {76, 1, {5, 127, 1, 22}},          // no 117 below logic 77
      {77, 0, {5, 117, 127, 1, 22, 2}},  // latched but ticked
  };
  for (const Case& c : cases) {
    StepRound round;
    round.state.settings.set_i32(0, c.logic);
    round.state.settings.set_byte(277, c.takes_part);
    round.step({input(22, {2, 1}), input(22, {2, 1})});
    Types expected = c.to_root;
    // The repeated 22 belongs after the first one but before a closing 2. With byte 277 at 0, {5,
    // 117, 127, 1, 22, 2} becomes {5, 117, 127, 1, 22, 22, 2}; with 1 there is no closing 2 and it
    // goes to the very end.
    expected.insert(expected.end() - (c.takes_part ? 0 : 1), 22);  // the second 22 latches nothing
    EXPECT_EQ(round.observer.types_to(round.root), expected) << c.logic << " " << int{c.takes_part};
  }
}

TEST(FrameStep, AStopLeavesTheFrameOpenForTheNextStep) {
  StepRound round;
  StepOptions options;
  options.stop_at_index = 1;
  options.stop_index = 0;
  options.ticks = 0;
  // The dead worm serves as a probe: closing a frame erases it, so as long as it can be found, no
  // frame has been closed.
  round.state.objects.at(round.first).dead = 1;
  EXPECT_EQ(round.step({input(30), input(2)}, options), 1u);  // consumed, not delivered
  EXPECT_TRUE(round.observer.seen.empty());
  EXPECT_EQ(round.state.frame_block.frame, 0u);
  EXPECT_NE(round.state.objects.find(round.first), nullptr);  // not erased
  // The options go back to their defaults on a stop too, although the frame has not been closed.
  EXPECT_EQ(round.state.step_options, StepOptions{});

  // A stop after a delivery: the frame is open and the next step goes on in
  // it, opening it again only as it delivers an input.
  options.stop_index = 1;
  EXPECT_EQ(round.step({input(30), input(31)}, options), 2u);
  EXPECT_EQ(round.observer.types_to(round.root), (Types{127, 1, 30}));
  EXPECT_EQ(round.state.frame_block.in_frame, 1);
  EXPECT_EQ(round.state.frame_block.frame, 0u);
  round.observer = test::ObserverLog{};
  // This step ends the frame the previous one left open. Message 1 is sent again, but 127 is not
  // because the first input delivered is a tick. Message 5 is back because the default options ask
  // for one.
  EXPECT_EQ(round.step({input(2)}), 1u);
  EXPECT_EQ(round.observer.types_to(round.root), (Types{5, 1, 2}));
  EXPECT_EQ(round.state.frame_block.frame, 1u);
  // The worm marked dead before the first step is erased only now, three steps later, by the first
  // closing.
  EXPECT_EQ(round.state.objects.find(round.first), nullptr);
}

// Input 0 is filtered out, yet it makes the step run a tick after the batch. The result is 1, for
// input 0 alone. The mark left at -1 afterwards stays in the state and tells later steps that this
// has been done.
TEST(FrameStep, TheExtraTickRunsAfterTheBatchUncounted) {
  StepRound round;
  EXPECT_EQ(round.step({input(0)}), 1u);
  EXPECT_EQ(round.observer.types_to(round.root), (Types{5, 1, 2}));  // opened by the tick
  ASSERT_EQ(round.observer.commands.size(), 1u);
  EXPECT_EQ(round.observer.commands[0], input(2));  // the made-up tick, not 108
  EXPECT_EQ(round.state.status.extra_tick_mark, -1);
  EXPECT_EQ(round.state.status.extra_ticks, 0);
  // Only the first input 0 does it.
  round.observer = test::ObserverLog{};
  round.step({input(0)});
  EXPECT_EQ(round.observer.commands, (std::vector<InputMessage>{input(108)}));
  // A team played by a player takes it away.
  StepRound played;
  // One active team with a player is enough. The step then ends with its ordinary tick, recorded
  // as 108, and the mark stays at 0 instead of going to -1.
  played.state.status.active_with_player = 1;
  played.step({input(0)});
  EXPECT_EQ(played.observer.commands, (std::vector<InputMessage>{input(108)}));
  EXPECT_EQ(played.state.status.extra_tick_mark, 0);
}

// Opening a frame does several unrelated jobs, so the state is prepared for all of them and
// checked after one step. Both timers move by one towards zero, from 3 to 2 and from -3 to -2,
// whichever sign they have.
TEST(FrameStep, BeginFrameDecaysTimersClearsCameraAndRewritesSheepEntries) {
  StepRound round;
  round.state.frame_block.lose_control_twin = 3;
  round.state.status.lose_control_timer = -3;
  camera_reason(round.state, 1, 1, 6);
  aim_camera_at(round.state, 1, 1);
  round.state.tracking = 1;
  // Tracked pairs are cleared while the frame counter is 0, which is still the case here. The
  // later round starts at frame 5 and keeps its pair.
  round.state.tracked[7] = TrackedPair{0x11, 0x12, 9};
  round.state.crate_sheep_option = 1;
  // The value 2 has just bit 1 set, and this bit together with the sheep option turns on the
  // rewriting of the weapon entries. Weapons 24 and 25 change in word 35, weapon 5 in word 84
  // instead.
  round.state.settings.set_byte(74, 2);
  round.state.status.announce_pending = 1;
  round.step({input(30)});
  EXPECT_EQ(round.state.frame_block.lose_control_twin, 2);
  EXPECT_EQ(round.state.status.lose_control_timer, -2);
  EXPECT_EQ(round.state.status.camera_reason_boxes[6].used, 0u);
  EXPECT_EQ(round.state.status.camera_set_box.used, 0u);
  EXPECT_EQ(round.state.tracked[7], TrackedPair{});
  EXPECT_EQ(round.state.weapons[24].words[35], 100'000'000);
  EXPECT_EQ(round.state.weapons[25].words[35], 100'000'000);
  EXPECT_EQ(round.state.weapons[5].words[84], 100'000'000);
  EXPECT_EQ(round.state.weapons[5].words[35], 0);
  // The announce follows message 1 and is recorded.
  EXPECT_EQ(round.observer.types_to(round.root), (Types{5, 127, 1, 23, 30, 2}));
  EXPECT_EQ(round.observer.commands.front(), input(23));
  EXPECT_EQ(round.state.status.announce_pending, 0);

  // Past frame 0 the tracked entries stay; without bit 1 no entry changes.
  StepRound later;
  later.state.frame_block.frame = 5;
  later.state.tracking = 1;
  later.state.tracked[0] = TrackedPair{1, 2, 3};
  later.state.crate_sheep_option = 1;
  // 5 is binary 101: bits 0 and 2 are set and bit 1 is clear. The entries must stay as they are
  // even though the byte is not zero and the sheep option is on.
  later.state.settings.set_byte(74, 5);
  later.step({});
  EXPECT_EQ(later.state.tracked[0], (TrackedPair{1, 2, 3}));
  EXPECT_EQ(later.state.weapons[24].words[35], 0);
}

TEST(FrameStep, CloseFramePrunesTheListsAndErasesTheDead) {
  StepRound round;
  round.state.layers[2].push(round.second);
  // The hook changes the lists while message 1 is still travelling through them, as rules may do
  // during a frame. Worm 3 leaves the tree's child list and the entity list; worm 4 leaves layer 2
  // but stays alive.
  round.observer.hook = [&](ObjectId receiver, const Message& message) {
    if (receiver == round.first && message.type == 1) {
      round.state.objects.at(round.first).dead = 1;
      round.state.objects.at(round.listener).children.remove(round.first);
      round.state.entities.remove(round.first);
      round.state.layers[2].remove(round.second);
    }
  };
  round.step({});
  // Dead from message 1 on: message 2 does not reach it.
  EXPECT_EQ(round.observer.types_to(round.first), (Types{5, 127, 1}));
  EXPECT_EQ(round.state.objects.find(round.first), nullptr);
  EXPECT_EQ(round.state.objects.at(round.listener).children.ids, (std::vector<ObjectId>{round.second}));
  EXPECT_EQ(round.state.entities.ids, (std::vector<ObjectId>{round.second}));
  EXPECT_TRUE(round.state.layers[2].ids.empty());
  // Erasing a node does not give its id back. Five nodes were made, so the next id is 6 even
  // though four are left, and an old id cannot come to mean a new object.
  EXPECT_EQ(round.state.objects.next_id(), 6u);
}

TEST(FrameStep, OptionsAreTakenForTheStepAndResetAfterIt) {
  StepRound round;
  StepOptions options;
  options.cursor_x = 0x50000;
  options.cursor_y = -0x60000;
  options.cursor_given = 1;
  options.ticks = 3;
  options.may_end_replay = 0;
  StepOptions seen;
  // The options are copied during message 1 because after the step they are back at their defaults
  // and could no longer be compared.
  round.observer.hook = [&](ObjectId, const Message& message) {
    if (message.type == 1) {
      seen = round.state.step_options;
    }
  };
  round.step({}, options);
  EXPECT_EQ(seen, options);
  EXPECT_EQ(round.state.step_options, StepOptions{});
  EXPECT_EQ(round.state.status.cursor_x, 0x50000);
  EXPECT_EQ(round.state.status.cursor_y, -0x60000);
  EXPECT_EQ(std::count(round.observer.seen.begin(), round.observer.seen.end(), test::Seen{round.root, 5}), 3);
  // Without the given mark the cursor fields are ignored: the 1 set below does not replace the
  // stored 0x50000.
  options.cursor_given = 0;
  options.cursor_x = 1;
  round.step({}, options);
  EXPECT_EQ(round.state.status.cursor_x, 0x50000);
}

TEST(FrameStep, TheAimIsLevelledOnceUntilLevellingIsTurnedOff) {
  StepRound round;
  round.state.settings.set_byte(89, 1);
  round.worm(round.first).aim_angle = 0x1000;
  round.worm(round.second).aim_angle_eased = 0x2000;
  const ObjectId stray = round.state.objects.add_child(round.root, Worm{BodyTag{0x13, kClassWorm}});
  round.worm(stray).aim_angle = 0x3000;  // not in the entity list
  // The entity list may hold nodes that are not worms. Levelling has to pass over this team, since
  // treating it as a worm would fail.
  round.state.entities.push(round.team);  // not a worm
  round.step({input(30)});
  EXPECT_EQ(round.worm(round.first).aim_angle, 0x8000);
  EXPECT_EQ(round.worm(round.first).aim_angle_eased, 0x8000);
  EXPECT_EQ(round.worm(round.second).aim_angle, 0x8000);
  EXPECT_EQ(round.worm(stray).aim_angle, 0x3000);
  EXPECT_EQ(round.state.status.aim_levelled, 1);

  round.worm(round.first).aim_angle = 0x1000;
  round.step({input(30)});
  EXPECT_EQ(round.worm(round.first).aim_angle, 0x1000);  // once
  // Any later frame would leave the angle alone while aim_levelled is 1. A levelling_off other
  // than 0 clears that mark, and once it is 0 again the next fitting step levels anew.
  round.state.frame_block.levelling_off = 2;
  round.step({input(30)});
  EXPECT_EQ(round.state.status.aim_levelled, 0);
  round.state.frame_block.levelling_off = 0;
  round.step({input(108)});  // a recorded tick levels nothing
  EXPECT_EQ(round.worm(round.first).aim_angle, 0x1000);
  round.step({input(30)});
  EXPECT_EQ(round.worm(round.first).aim_angle, 0x8000);
}

// Taking the snapshot starts the replay log afresh: the old entry and the write mark of 12 are
// there to show that both are cleared. The snapshot frame is 1, the counter after closing, not the
// 0 the step began with.
TEST(FrameStep, EndFrameTakesTheSyncSnapshotAndAsksForAnInstantReplayOnce) {
  StepRound round;
  round.state.status.sync_ready = 1;
  round.state.status.replay_log.push_back(ReplayLogEntry{0, 30, {}, 0});
  round.state.status.replay_log_write = 12;
  round.step({});
  EXPECT_EQ(round.state.status.sync_snapshot_taken, 1);
  EXPECT_EQ(round.state.status.sync_snapshot_frame, 1);
  EXPECT_TRUE(round.state.status.replay_log.empty());
  EXPECT_EQ(round.state.status.replay_log_write, 0);
  EXPECT_EQ(round.state.status.sync_ready, 0);

  // The request is told only without a snapshot, and once.
  StepRound asking;
  asking.state.status.sync_replay_requested = 1;
  asking.step({});
  asking.step({});
  EXPECT_EQ(asking.observer.events_of<events::InstantReplayWanted>().size(), 1u);
  EXPECT_EQ(asking.state.status.sync_replay_requested, 0);
  // This round already has a snapshot from the step above, so the same request raises no event
  // here.
  round.state.status.sync_replay_requested = 1;
  round.step({});
  EXPECT_TRUE(round.observer.events_of<events::InstantReplayWanted>().empty());

  // A sync replay ends where it may, with message 122 once its slowdown is
  // over.
  StepRound replaying;
  replaying.state.status.sync_replaying = 1;
  StepOptions options;
  options.may_end_replay = 0;
  options.slowdown_over = 1;
  replaying.step({}, options);
  EXPECT_EQ(replaying.state.status.sync_replaying, 1);
  EXPECT_EQ(replaying.state.status.sync_replay_slowdown_over, 1);
  // The default options allow the replay to end. They do not say that the slowdown is over;
  // message 122 is sent because the step before stored that in the state.
  replaying.step({});
  EXPECT_EQ(replaying.observer.types_to(replaying.root).back(), 122u);
  EXPECT_EQ(replaying.state.status.sync_replaying, 0);
  EXPECT_EQ(replaying.state.status.sync_replay_slowdown_over, 0);
}

// The ring has 65536 bytes, and the fill is a whole percentage rounded down: 62914 * 100 / 65536
// gives 95, 62915 gives 96. If the write mark is behind the read mark, the used part is the ring
// less the gap between them.
TEST(ReplayLog, EntriesTakeTheirRoundedSizeAndTheLogStopsAt96Percent) {
  struct Case {
    std::int32_t write;
    std::int32_t read;
    std::int32_t length;
    bool logged;
    std::int32_t offset;
  };
  const Case cases[] = {
      {62914, 0, 5, true, 62914},   // 95 %: still logged
      {62915, 0, 5, false, 0},      // 96 %: the log stops
      {100, 100 + 2622, 5, true, 100},  // wrapped: 65536 - 2622 used, 95 %
      {100, 100 + 2621, 5, false, 0},
      {65520, 65000, 4, true, 0},   // the entry would reach the ring's end
      {65500, 65000, 0, true, 65500},
  };
  for (const Case& c : cases) {
    StepRound round;
    round.state.status.sync_snapshot_taken = 1;
    round.state.status.replay_log_write = c.write;
    round.state.status.replay_log_read = c.read;
    const InputMessage in{30, 0, {1, 2}, c.length};
    StepOptions options;
    // Keeps the step from adding its own tick, which would be logged as a second entry and move
    // the write mark further.
    options.no_tick = 1;
    round.step({in}, options);
    const auto& log = round.state.status.replay_log;
    EXPECT_EQ(round.observer.commands.size(), 1u);  // the observer sees it either way
    if (!c.logged) {
      EXPECT_TRUE(log.empty()) << c.write;
      // Stopping the log also drops the snapshot, since a replay from it would lack the inputs
      // that follow.
      EXPECT_EQ(round.state.status.sync_snapshot_taken, 0) << c.write;
      continue;
    }
    ASSERT_EQ(log.size(), 1u) << c.write;
    EXPECT_EQ(log[0], (ReplayLogEntry{c.offset, 30, {1, 2}, c.length})) << c.write;
    // An entry takes 12 bytes plus its length rounded up to a multiple of four: length 0 gives 12,
    // 4 gives 16 and 5 gives 20. The size follows the length, not the two words. At 65520 an entry
    // of 16 would end exactly at 65536, so it goes to offset 0.
    const std::int32_t size = 12 + ((c.length + 3) / 4) * 4;
    EXPECT_EQ(round.state.status.replay_log_write, c.offset + size) << c.write;
  }
  // An entry of length 5 takes 20 bytes; the step's tick is logged as 2.
  StepRound round;
  round.state.status.sync_snapshot_taken = 1;
  round.step({InputMessage{30, 0, {1, 2}, 5}});
  const auto& log = round.state.status.replay_log;
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], (ReplayLogEntry{20, 2, {}, 0}));
  EXPECT_EQ(round.state.status.replay_log_write, 32);
}

TEST(ReplayLog, ASyncReplayConsumesIt) {
  StepRound round;
  round.state.status.sync_replaying = 1;
  round.state.status.replay_log_write = 40;
  StepOptions keep;
  // Keeps the replay running across both steps. With the default the first frame's closing would
  // end it, and the second step would no longer move the read mark.
  keep.may_end_replay = 0;
  round.step({InputMessage{30, 0, {1}, 5}}, keep);  // 20 bytes, then the step's tick is not read
  EXPECT_EQ(round.state.status.replay_log_read, 20);
  round.step({InputMessage{30, 0, {1}, 5}, InputMessage{2, 0, {}, 0}}, keep);
  EXPECT_EQ(round.state.status.replay_log_read, 0);  // reaching the write mark resets both
  EXPECT_EQ(round.state.status.replay_log_write, 0);
}

/// Counts what it is told and nothing else.
class CountingObserver : public MatchObserver {
 public:
  // The counters prove that the observer was called at all; without them, the comparison of the
  // two runs could pass with nothing reported.
  void on_message(ObjectId, const Message&) override { ++messages; }
  void on_event(const Event&) override { ++events; }
  void on_command(const InputMessage&) override { ++commands; }
  int messages = 0, events = 0, commands = 0;
};

TEST(FrameStep, TheStateDoesNotDependOnWhoListens) {
  // Plays one fixed script with the given observer, or with none, and returns the final state.
  // Besides the steps it posts texts, speech, effect levels and camera moves, so the direct
  // reporting paths are covered as well as the frame step.
  const auto play = [](MatchObserver* observer) {
    StepRound round;
    round.state.settings.set_byte(89, 1);
    round.state.status.sync_ready = 1;
    round.state.status.sync_replay_requested = 1;
    // A start value other than 0 for the generator. If reporting drew a random number in one of
    // the runs, the two would drift apart from there on.
    round.state.main_random = 12345;
    const std::vector<std::vector<InputMessage>> steps = {
        {input(0)}, {input(51, {1, 2}), input(2)}, {input(22, {2, 1}), input(30, {5})}, {}, {input(43, {1})}};
    for (const auto& inputs : steps) {
      step_frame(round.state, inputs, StepOptions{}, observer);
      StepContext context(round.state, observer);
      const ObjectRef poster{context, round.team};
      poster.post_board_text(-3, 18, "!Team", 1700, 2);
      poster.speak(1, 9);
      poster.tell_effect_level(0x100, 1, 2);
      poster.focus_camera(14);
      step_board(std::get<Manager>(round.state.objects.at(round.root).body), round.state);
    }
    return round.state;
  };
  CountingObserver counting;
  const MatchState heard = play(&counting);
  const MatchState unheard = play(nullptr);
  EXPECT_GT(counting.messages, 0);
  EXPECT_GT(counting.events, 0);
  EXPECT_GT(counting.commands, 0);
  EXPECT_TRUE(heard == unheard);
  // The whole-state check above only says true or false. These two repeat parts of it so that a
  // failure shows whether the generator or the board differs.
  EXPECT_EQ(heard.main_random, unheard.main_random);
  EXPECT_EQ(heard.status.board, unheard.status.board);
}

}  // namespace
}  // namespace pvr::sim
