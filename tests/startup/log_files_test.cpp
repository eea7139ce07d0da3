#include "startup/log_files.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "startup/version.h"
#include "support/temp_dir.h"

namespace pvr::startup {
namespace {

namespace fs = std::filesystem;
using pvr::test::read_text;
using pvr::test::TempDir;

TEST(MoveLogAside, NothingToMoveOnTheFirstRunOrForAnEmptyLog) {
  TempDir dir;
  EXPECT_TRUE(move_log_aside(dir.path()));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  dir.write_text("pellivar.log", "");
  EXPECT_TRUE(move_log_aside(dir.path()));
  EXPECT_TRUE(fs::exists(dir.path() / "pellivar.log"));
  EXPECT_FALSE(fs::exists(dir.path() / "pellivar.1.log"));
}

TEST(MoveLogAside, ShiftsTheOldLogsAndDropsTheOldest) {
  TempDir dir;
  dir.write_text("pellivar.log", "previous");
  dir.write_text("pellivar.1.log", "older");
  dir.write_text("pellivar.2.log", "oldest");
  dir.write_text("pellivar.log.moving", "left by an interrupted run");
  ASSERT_TRUE(move_log_aside(dir.path()));
  EXPECT_FALSE(fs::exists(dir.path() / "pellivar.log"));
  EXPECT_FALSE(fs::exists(dir.path() / "pellivar.log.moving"));
  EXPECT_EQ(read_text(dir.path() / "pellivar.1.log"), "previous");
  EXPECT_EQ(read_text(dir.path() / "pellivar.2.log"), "older");
}

TEST(MoveLogAside, PutsTheLogBackWhenTheOlderOneCannotMove) {
  TempDir dir;
  dir.write_text("pellivar.log", "previous");
  dir.write_text("pellivar.1.log", "older");
  dir.write_text("pellivar.2.log/blocker", "a folder in the way");
  auto moved = move_log_aside(dir.path());
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().rfind((dir.path() / "pellivar.1.log").string() + ": ", 0), 0u) << moved.error();
  EXPECT_EQ(read_text(dir.path() / "pellivar.log"), "previous");
  EXPECT_EQ(read_text(dir.path() / "pellivar.1.log"), "older");
}

TEST(OpenLogFiles, LogsToTheFileAndMovesTheOldLogAside) {
  TempDir dir;
  dir.write_text("pellivar.log", "previous run\n");
  auto previous = spdlog::default_logger();
  auto path = open_log_files(dir.path());
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, dir.path() / "pellivar.log");
  spdlog::info("log file {}", path->string());
  spdlog::default_logger()->flush();
  spdlog::set_default_logger(previous);
  EXPECT_NE(read_text(*path).find("log file "), std::string::npos);
  EXPECT_EQ(read_text(dir.path() / "pellivar.1.log"), "previous run\n");
}

TEST(OpenLogFiles, FailsWithoutTouchingTheLoggerWhereNoFileCanBeMade) {
  TempDir dir;
  dir.write_text("file", "a file where the folder should be");
  auto previous = spdlog::default_logger();
  EXPECT_FALSE(open_log_files(dir.path() / "file" / "folder"));
  EXPECT_EQ(spdlog::default_logger(), previous);
}

TEST(VersionText, AddsTheCommitWhenThereIsOne) {
  EXPECT_EQ(version_text({"0.1.1", ""}), "0.1.1");
  EXPECT_EQ(version_text({"0.1.1", "abc123"}), "0.1.1 (abc123)");
  EXPECT_EQ(version_info().version, "0.1.1");
}

}  // namespace
}  // namespace pvr::startup
