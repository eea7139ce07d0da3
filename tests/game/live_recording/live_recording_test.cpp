/// @file live_recording_test.cpp A live round and its recording: what the
/// evidence round's live match computed that its recording doesn't hold (a
/// worm's fidget a frame late), and a round driven through the keys as that
/// one was, on a display whose turns don't line up with the steps, whose
/// recording replays agreeing on every sync check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "controls/actions.h"
#include "game/match.h"
#include "sim/core/bodies/worm.h"
#include "sim/core/state_image.h"
#include "support/keyed_round.h"
#include "support/standin_game.h"

namespace pvr::game {
namespace {

const test::StandinGame& standin() {
  static const test::StandinGame game;
  return game;
}

std::filesystem::path evidence_file() {
  const char* source = std::getenv("PVR_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : ".") /
         "tests/game/live_recording/data/offline-round-parts-at-7516.WAgame";
}

constexpr std::uint8_t kF3 = test::keyed::f1 + 2;
constexpr std::int32_t kAirStrike = 27;

// A round played in the window parts from its recording at its second sync
// point by one bit. Its recording holds only a few commands: the second
// worm of the first team chose the Shotgun with F3 and never fired, and
// idled through its turn. The recording's checksum is the replay's state
// with that worm's idle count one lower: the live round's fidget, which
// the display's ticks drive, came a frame later than its replay's.
TEST(LiveRecording, TheEvidenceRoundPartsWhereAnIdleWormsFidgetCameAFrameLate) {
  ASSERT_TRUE(std::filesystem::exists(evidence_file())) << evidence_file();
  auto replay = Match::from_recording(evidence_file(), standin().path(), standin().schemes(),
                                      controls::default_bindings(), {});
  ASSERT_TRUE(replay.has_value()) << replay.error();
  const auto& p = replay->playing();
  constexpr std::uint32_t kSyncFrame = 7515;
  while (!replay->end().ended && p.engine.state().frame_block.frame < kSyncFrame) replay->play_recording_frame();
  ASSERT_EQ(p.engine.state().frame_block.frame, kSyncFrame);
  EXPECT_FALSE(p.check->parted());
  EXPECT_EQ(p.check->agreed(), 1u) << "the first sync check agrees";

  sim::MatchState live = p.engine.state();
  EXPECT_EQ(sim::state_checksum(live), 0xF862B63Eu);
  sim::Worm& idle = live.worm_body(1, 2);
  EXPECT_EQ(idle.idle_frames, 250u);
  idle.idle_frames -= 1;
  EXPECT_EQ(sim::state_checksum(live), 0xF860B63Eu) << "the recording's checksum at its second sync point";

  EXPECT_FALSE(replay->take_parting().has_value()) << "nothing to tell before it parts";
  replay->play_recording_frame();
  ASSERT_TRUE(p.check->parted());
  EXPECT_EQ(p.check->describe_parting(), "its checksum is F862B63E, the recording's is F860B63E");
  // The screen is told once, as the log is.
  EXPECT_EQ(replay->take_parting(),
            (RecordingParting{7516, "its checksum is F862B63E, the recording's is F860B63E"}));
  replay->play_recording_frame();
  EXPECT_FALSE(replay->take_parting().has_value());
}

// The same inputs in a round of our own: a weapon chosen with F3 and never
// fired, the worm idling past its fidget; a turn that fires; the Air Strike
// picked by a click on the open weapon panel and launched by a click. The
// display draws every 60 ms, so a turn runs three steps and the display
// ticks counted before them fall to the first: a fidget due in the second
// or third waits for the next turn, which its replay doesn't.
TEST(LiveRecording, ARoundOfTheEvidencesInputsOnASlowDisplayReplaysAgreeing) {
  test::KeyedRound round(*Match::offline(test::keyed_choices(standin().schemes(), 7), nullptr, 0, standin().path(),
                                         standin().schemes(), controls::default_bindings(), {}));
  constexpr std::uint64_t kTurn = 60;
  bool idled = false;
  bool struck = false;
  for (int turn = 0; turn < 12 && !round.ended() && !(idled && struck); ++turn) {
    round.until_a_turn(kTurn);
    round.turns(10, kTurn);
    if (!idled) {
      round.tap(kF3);
      round.turn(kTurn);
      idled = true;
    } else if (round.open_panel(kTurn) && !round.panel().blocked(round.state(), kAirStrike) &&
               round.point_at(kAirStrike, kTurn)) {
      round.click(test::keyed::left_button);
      round.turns(5, kTurn);
      round.move(40, -30);
      round.turns(3, kTurn);
      round.click(test::keyed::left_button);
      round.turn(kTurn);
      struck = true;
    } else {
      if (round.panel().opened) round.click(test::keyed::right_button);
      round.turn(kTurn);
      round.tap(test::keyed::space);
      round.turn(kTurn);
    }
    round.until_the_turn_ends(kTurn);
  }
  ASSERT_TRUE(idled && struck) << "the round reached an Air Strike";
  round.until_a_turn(kTurn);
  round.tap(test::keyed::space);
  round.turns(300, kTurn);
  const auto replay = round.replay(standin().path(), standin().schemes());
  ASSERT_TRUE(replay.has_value()) << replay.error();
  EXPECT_FALSE(replay->parted) << replay->parting;
  EXPECT_GE(replay->agreed, 2u);
  EXPECT_FALSE(round.match().take_parting().has_value()) << "a live match has no recording to part from";
}

}  // namespace
}  // namespace pvr::game
