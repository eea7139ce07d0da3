/// @file replay_test.cpp pvr-replay plays a round recorded by our own
/// simulation on the stand-in folder to its end without parting, prints its
/// checks and, when asked, every frame's checksum; it names why a recording
/// doesn't play.
#include <gtest/gtest.h>

#include <string>

#include "support/recorded_round.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace {

std::size_t replay_count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Replay, PlaysOwnRecordingToItsEnd) {
  const pvr::test::TempDir dir;
  pvr::test::write_standin_folder(dir.path() / "game");
  const auto recorded = pvr::test::record_round(dir.path() / "game", pvr::test::two_team_header(),
                                                pvr::test::seeded_map_block(7), 400);
  ASSERT_TRUE(recorded.has_value()) << recorded.error();
  const auto file = dir.write("round.WAgame", recorded->file);
  const std::string arguments = file.string() + " --game-dir " + (dir.path() / "game").string();

  const auto run = pvr::test::run_tool(REPLAY_PROGRAM, arguments);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("parts from its recording"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("start checksum "), std::string::npos) << run.output;
  if (recorded->ended) {
    EXPECT_NE(run.output.find("the round ended at step " + std::to_string(recorded->steps) + "\n"), std::string::npos)
        << run.output;
  }
  EXPECT_EQ(replay_count_of(run.output, ": checksum "), 0u) << "per-frame checksums only when asked";

  const auto with_sums = pvr::test::run_tool(REPLAY_PROGRAM, arguments + " --checksums");
  EXPECT_EQ(with_sums.exit_code, 0);
  EXPECT_GE(replay_count_of(with_sums.output, ": checksum "), recorded->steps);
}

TEST(Replay, SaysWhyARecordingDoesntPlay) {
  const pvr::test::TempDir dir;
  pvr::test::write_standin_folder(dir.path());
  const auto file = dir.write_text("text.WAgame", "not a recording");
  const auto run = pvr::test::run_tool(REPLAY_PROGRAM, file.string() + " --game-dir " + dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("isn't played: not a .WAgame file (WA's error -2)"), std::string::npos) << run.output;
  EXPECT_EQ(pvr::test::run_tool(REPLAY_PROGRAM, file.string()).exit_code, 2) << "no game folder";
}

}  // namespace
