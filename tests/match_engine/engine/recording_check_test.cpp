/// @file recording_check_test.cpp The recording check on hand-made steps:
/// every parting kind with its text, the start check's versions and rules,
/// and the parting taken back by a message 107.
#include "match_engine/engine/recording_check.h"

#include <gtest/gtest.h>

#include <memory>

#include "scripted_simulation.h"

namespace pvr::match_engine {
namespace {

using test::message;

// Handed to the check as the start checksum the match sets up with. A message 9 carrying the same
// word agrees, and the parting text prints it in hex as 11223344.
constexpr std::int32_t kCheckStart = 0x11223344;

// Both flags start out false, so the check reads the item; a test that needs a put back item sets
// that flag itself. The offset matters only where a test asserts where a parting was found.
HeardItem item(std::uint8_t kind, std::vector<std::uint32_t> words = {}, std::uint64_t offset = 0) {
  return {message(kind, std::move(words), offset), false, false};
}

// The simulation is declared before the check because members are built in declaration order and
// the check's constructor takes it. The empty second argument means no bias, so both checksums are
// compared as they stand.
struct CheckRig {
  test::ScriptedSimulation simulation;
  std::unique_ptr<pvr::sim::MatchState> state = std::make_unique<pvr::sim::MatchState>();
  RecordingCheck check{simulation, {}, kCheckStart};

  // True means the items didn't part the match. The frame counter stays put, so two calls without
  // took() between them are judged at the same frame.
  bool step(std::vector<HeardItem> items) { return check.check_step(*state, items); }
  /// The engine took a step of `count` messages, all consumed, and the frame
  /// moved on; a sync snapshot is due when the simulation says so.
  void took(std::size_t count = 1) {
    // The counter moves before after_step, which therefore sees the frame just reached: with
    // snapshot_frames {1}, the first took() goes from 0 to 1 and makes a sync point due.
    ++state->frame_block.frame;
    std::vector<pvr::sim::InputMessage> messages(count);
    TakenStep taken;
    taken.messages = messages;
    taken.consumed = count;
    check.after_step(*state, taken);
  }
};

TEST(RecordingCheck, AgreesWithTheRightStartChecksum) {
  CheckRig rig;
  EXPECT_TRUE(rig.step({item(9, {static_cast<std::uint32_t>(kCheckStart)}), item(2)}));
  EXPECT_TRUE(rig.check.start_agreed());
  EXPECT_FALSE(rig.check.take_parting_line());
}

TEST(RecordingCheck, PartsAtAWrongStartChecksumAndLogsItOnce) {
  CheckRig rig;
  EXPECT_FALSE(rig.step({item(9, {0xDEADBEEF}, 40), item(2)}));
  EXPECT_EQ(rig.check.parting().kind, PartingKind::start_checksum);
  EXPECT_EQ(rig.check.parting().offset, 40u);
  // The text counts steps from one, so a parting at frame 0 reads as step 1.
  EXPECT_EQ(rig.check.take_parting_line(),
            "the match parts from its recording at step 1: it sets up with checksum 11223344, the recording's is "
            "DEADBEEF; from here on it may not show what was played");
  EXPECT_FALSE(rig.check.take_parting_line());
  // A parting that survived its step is final.
  rig.took();
  // This 107 carries the right checksum and would have cleared the parting within the same step;
  // after took() it comes too late.
  EXPECT_FALSE(rig.step({item(107, {static_cast<std::uint32_t>(kCheckStart)})}));
}

TEST(RecordingCheck, TakesAStartPartingBackAtAMessage107OfTheSameStep) {
  CheckRig rig;
  // The 1 in message 9 parts the match, but the result is given for the step as a whole, so the
  // later 107 turns it back to true and no line is left to log.
  EXPECT_TRUE(rig.step({item(9, {1}), item(107, {static_cast<std::uint32_t>(kCheckStart)}), item(2)}));
  EXPECT_FALSE(rig.check.parted());
  EXPECT_TRUE(rig.check.cleared_by_107());
  EXPECT_FALSE(rig.check.take_parting_line());
}

TEST(RecordingCheck, ChecksTheStartFromFileVersion9UnlessTheHeaderFlagSaysOtherwise) {
  struct Case {
    std::uint32_t file_version;
    std::uint8_t header_flag;
    bool parts;
  };
  // Without the flag, version 8 goes unchecked while 9 and 20 are checked. With the flag, 12 is
  // still checked and 13 no longer is.
  for (const Case& c :
       {Case{8, 0, false}, Case{9, 0, true}, Case{12, 1, true}, Case{13, 1, false}, Case{20, 0, true}}) {
    CheckRig rig;
    rig.simulation.facts.file_version = c.file_version;
    // The checksum in message 9 is right in every case, so only the command 17 ahead of it can
    // part the match.
    rig.simulation.facts.header_flag = c.header_flag;
    // A command before message 9 at frame 0.
    EXPECT_EQ(rig.step({item(17), item(9, {static_cast<std::uint32_t>(kCheckStart)})}), !c.parts) << c.file_version;
    if (c.parts) {
      EXPECT_EQ(rig.check.describe_parting(), "the recording plays command 17 before its start is checked");
    }
  }
}

TEST(RecordingCheck, LetsTheFrameZeroCommandsOfItsRulePass) {
  struct Case {
    std::uint8_t rule;
    std::uint8_t players;
    HeardItem first;
    bool passes;
  };
  HeardItem report = item(112, {0, 0, 1});
  HeardItem other_report = item(112, {0, 0, 2});
  // Rule 0 judges a 13 by its second word: 1, 5 and 0xFFFFFFFF pass, 3 doesn't. Under rule 1 the
  // player count decides: 15 passes with one player but not with two, and a 112 passes with two
  // players only when its third word is 1.
  const std::vector<Case> cases = {
      {0, 1, item(15), true},           {0, 1, item(6), true},           {0, 1, item(10), true},
      {0, 1, item(13, {0, 1}), true},   {0, 1, item(13, {0, 0xFFFFFFFF}), true},
      {0, 1, item(13, {0, 5}), true},   {0, 1, item(13, {0, 3}), false}, {0, 1, item(112), false},
      {1, 1, item(15), true},           {1, 2, item(15), false},         {1, 2, report, true},
      {1, 2, other_report, false},      {1, 1, report, false},           {1, 1, item(6), false},
  };
  for (const Case& c : cases) {
    CheckRig rig;
    rig.simulation.facts.frame_zero_rule = c.rule;
    rig.simulation.facts.player_count = c.players;
    EXPECT_EQ(rig.step({c.first, item(9, {static_cast<std::uint32_t>(kCheckStart)})}), c.passes)
        << "rule " << int(c.rule) << ", command " << int(c.first.message.kind);
  }
}

TEST(RecordingCheck, ComparesEachSyncPointWithTheRecordingsMessage8) {
  CheckRig rig;
  rig.simulation.snapshot_frames = {1};
  rig.simulation.checksum = 0xABCD;
  ASSERT_TRUE(rig.step({item(9, {static_cast<std::uint32_t>(kCheckStart)}), item(2)}));
  rig.took();
  EXPECT_TRUE(rig.check.expect_sync());
  // Message 8 carries the frame and then the checksum. The 15 ahead of it doesn't end the wait for
  // the sync point.
  EXPECT_TRUE(rig.step({item(15), item(8, {1, 0xABCD}), item(2)}));
  EXPECT_EQ(rig.check.agreed(), 1u);
  rig.took();

  // The next sync point has another checksum.
  rig.simulation.snapshot_frames = {3};
  // Set before took(), which moves the frame from 2 to 3 and makes the next point due.
  rig.simulation.checksum = 0x1111;
  rig.took();
  EXPECT_FALSE(rig.step({item(8, {3, 0x2222}, 90)}));
  EXPECT_EQ(rig.check.parting().kind, PartingKind::sync_checksum);
  // The stored step is the frame count, 3 here, while the logged text shows one more.
  EXPECT_EQ(rig.check.parting().step, 3u);
  EXPECT_EQ(rig.check.describe_parting(), "its checksum is 00001111, the recording's is 00002222");
}

TEST(RecordingCheck, CountsAMessage8ForAnotherFrameWithoutParting) {
  CheckRig rig;
  rig.simulation.snapshot_frames = {1};
  rig.took();
  // Expected at frame 1, but it names frame 0: one frame late.
  EXPECT_TRUE(rig.step({item(8, {0, 0})}));
  EXPECT_EQ(rig.check.off_frame_expected(), 1u);
  // The first message used up the expectation, so the same one now counts as unexpected. It
  // doesn't part the match because it names frame 0 while the state is at frame 1.
  EXPECT_TRUE(rig.step({item(8, {0, 0})}));
  EXPECT_EQ(rig.check.unexpected(), 1u);
}

TEST(RecordingCheck, PartsWhereTheRecordingChecksAPointTheMatchDidntReach) {
  CheckRig rig;
  rig.took();
  // No snapshot was due, yet this message 8 names the current frame, which is what makes it a
  // parting and not just a count.
  EXPECT_FALSE(rig.step({item(8, {1, 5})}));
  EXPECT_EQ(rig.check.describe_parting(), "the recording checks a point the match didn't reach");
}

TEST(RecordingCheck, PartsWhereAnotherCommandComesBeforeTheSyncPointsMessage8) {
  CheckRig rig;
  rig.simulation.snapshot_frames = {1};
  rig.took();
  EXPECT_FALSE(rig.step({item(15), item(17), item(8, {1, 0})}));
  EXPECT_EQ(rig.check.describe_parting(),
            "the match took a sync point the recording doesn't check (command 17 came first)");

  // With the header flag and no team of a player in play, such a command
  // only ends the wait.
  CheckRig flagged;
  // The 17 now passes, and so does the message 8 after it, although its checksum 0 differs from
  // the scripted 0x1234ABCD.
  flagged.simulation.facts.header_flag = 1;
  flagged.simulation.snapshot_frames = {1};
  flagged.took();
  EXPECT_TRUE(flagged.step({item(17), item(8, {1, 0})}));
}

TEST(RecordingCheck, LooksNoFurtherAtPutBackItems) {
  CheckRig rig;
  HeardItem again = item(9, {0xDEADBEEF});
  again.put_back = true;
  // The put back item holds a wrong checksum and would part the match if it were read; the item
  // behind it is still checked and agrees.
  EXPECT_TRUE(rig.step({again, item(9, {static_cast<std::uint32_t>(kCheckStart)})}));
  EXPECT_TRUE(rig.check.start_agreed());
}

TEST(RecordingCheck, AddsItsBiasToBothChecksums) {
  test::ScriptedSimulation simulation;
  simulation.snapshot_frames = {1};
  simulation.checksum = 10;
  pvr::sim::MatchState state;
  // With a bias of 5, the start becomes 100 + 5 = 105 and the sync checksum 10 + 5 = 15, the
  // values the two messages carry.
  RecordingCheck check(simulation, [] { return 5u; }, 100);
  HeardItem start = item(9, {105});
  ASSERT_TRUE(check.check_step(state, std::span(&start, 1)));
  EXPECT_TRUE(check.start_agreed());
  state.frame_block.frame = 1;
  // An empty step is enough here: the sync point falls due by the state's frame, not by the
  // messages consumed.
  TakenStep taken;
  check.after_step(state, taken);
  HeardItem sync = item(8, {1, 15});
  EXPECT_TRUE(check.check_step(state, std::span(&sync, 1)));
  EXPECT_EQ(check.agreed(), 1u);
}

TEST(RecordingCheck, FollowsAHeardRecordingThroughTheEnginesCallbacks) {
  // Start, three frames, a sync message for frame 3 whose checksum differs
  // from the simulation's, then two more frames.
  pvr::utils::ByteWriter body;
  body.u8(9).u32(static_cast<std::uint32_t>(kCheckStart)).u8(2).u8(2).u8(2);
  // Taken before the sync message is written, so it is that message's own place: 5 bytes for
  // message 9 and its word plus three single-byte messages give 8.
  const std::size_t sync_offset = body.size();
  body.u8(8).u32(3).u32(0x5555).u8(2).u8(2);
  const auto messages = pvr::protocol::wagame::decode_recorded_messages(body.bytes(), {-1, 100, 20});
  ASSERT_TRUE(messages.has_value());

  test::ScriptedSimulation simulation;
  simulation.snapshot_frames = {3};
  simulation.checksum = 0x4444;
  RecordingCheck check(simulation, {}, kCheckStart);
  std::vector<std::string> lines;
  EngineOptions options;
  options.step_ahead = [&](const pvr::sim::MatchState& state, const StepAhead& ahead) {
    // Once parted, neither callback feeds the check again, so the parting stays as found and one
    // line at most is logged.
    if (!check.parted() && !check.check_step(state, ahead.items)) {
      if (auto line = check.take_parting_line()) lines.push_back(*line);
    }
  };
  options.taken_step = [&](const pvr::sim::MatchState& state, const TakenStep& step) {
    if (!check.parted()) check.after_step(state, step);
  };
  // The callbacks hold the check and the lines by reference, so both are declared before the
  // engine and outlive it.
  Engine engine(simulation, pvr::sim::MatchState{}, kCheckStart, std::move(options), HeardQueue(*messages, false));
  for (int i = 0; i < 6; ++i) engine.advance_frame();
  EXPECT_TRUE(check.start_agreed());
  // The sync message follows three frames, so it is heard ahead of the fourth step; the later
  // advances add no second line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "the match parts from its recording at step 4: its checksum is 00004444, the recording's is 00005555; "
            "from here on it may not show what was played");
  EXPECT_EQ(check.parting().offset, sync_offset);
}

}  // namespace
}  // namespace pvr::match_engine
