/*
 * Checks how old logs are shifted aside, how the log file is opened and what is on disk after a
 * program is killed. The shifting is tried on folders prepared with known texts. open_log_files
 * replaces spdlog's default logger, which the whole process shares, so the test that opens a log
 * puts the former logger back. For the kill, start_log_writer runs a separate program and returns
 * once it has logged its line, and kill_now ends it and collects its status.
 */
#include "startup/log_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "startup/version.h"
#include "support/built_paths.h"
#include "support/progress_wait.h"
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
  // An empty log stays where it is and takes no numbered place, so it can't push an older log with
  // text in it out of the folder.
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
  // A file left under this name must not stop the shift. It is gone afterwards, and its text turns
  // up in neither of the numbered logs.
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
  // This makes pellivar.2.log a folder with something in it, which a file can't replace by a
  // rename. The step from 1 to 2 therefore fails, and both logs must end up under the names they
  // had.
  dir.write_text("pellivar.2.log/blocker", "a folder in the way");
  auto moved = move_log_aside(dir.path());
  ASSERT_FALSE(moved);
  // Searching backwards from position 0 can only match at the start, so this checks that the error
  // begins with the path of the log that couldn't move.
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
  // An info line may still be in the buffer, so it is flushed before the file is read.
  spdlog::default_logger()->flush();
  spdlog::set_default_logger(previous);
  EXPECT_NE(read_text(*path).find("log file "), std::string::npos);
  EXPECT_EQ(read_text(dir.path() / "pellivar.1.log"), "previous run\n");
}

TEST(OpenLogFiles, FailsWithoutTouchingTheLoggerWhereNoFileCanBeMade) {
  TempDir dir;
  // A path that leads through a plain file can't be created by any user, so the case also holds
  // when the tests run as root.
  dir.write_text("file", "a file where the folder should be");
  auto previous = spdlog::default_logger();
  EXPECT_FALSE(open_log_files(dir.path() / "file" / "folder"));
  EXPECT_EQ(spdlog::default_logger(), previous);
}

/// Starts the log writer on the folder with the level of its one line,
/// waits for its "ready", and gives its process id.
pid_t start_log_writer(const fs::path& folder, const char* level) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const char* program = pvr::test::built_path("PVR_LOG_WRITER_PROGRAM");
  const pid_t pid = fork();
  // The child makes the pipe its standard output and then becomes the log writer. If that fails,
  // _exit ends it without running exit handlers or writing out the buffers it copied from the test
  // program.
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(program, program, folder.c_str(), level, static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent has to close its own copy of the writing end. Otherwise a child that died early
  // would never bring the end of the file, and the loop below would wait for ever.
  close(out[1]);
  // The console sink writes the line to the pipe too; "ready" comes after it.
  std::string said;
  char buffer[256];
  // Text may arrive in pieces, so the search runs over all that has come so far. The loop also
  // ends when the child closes the pipe; kill_now then reports a child that had already exited.
  for (ssize_t got; said.find("ready\n") == std::string::npos && (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  return pid;
}

// SIGKILL can't be caught, so no destructor or exit handler gets to flush the log. Waiting for the
// child leaves no zombie and shows that it was the signal that ended it.
void kill_now(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(OpenLogFiles, WhatIsLoggedReachesTheFileWithoutAnOrderlyEnd) {
  // A warning is on disk the moment it is logged.
  {
    TempDir dir;
    const pid_t pid = start_log_writer(dir.path(), "warning");
    ASSERT_GT(pid, 0);
    kill_now(pid);
    EXPECT_NE(read_text(dir.path() / "pellivar.log").find("a warning before the kill"), std::string::npos);
  }
  // A line below warning level follows within the flush interval: the file
  // fills while the program runs on without logging anything else.
  {
    TempDir dir;
    const pid_t pid = start_log_writer(dir.path(), "info");
    ASSERT_GT(pid, 0);
    const auto log = dir.path() / "pellivar.log";
    // A broken flush fails only after the long stall limit, never a slow one.
    pvr::test::eventually([&] { return read_text(log).find("an info line before the kill") != std::string::npos; });
    kill_now(pid);
    EXPECT_NE(read_text(log).find("an info line before the kill"), std::string::npos);
  }
}

TEST(VersionText, AddsTheCommitWhenThereIsOne) {
  EXPECT_EQ(version_text({"0.1.1", ""}), "0.1.1");
  EXPECT_EQ(version_text({"0.1.1", "abc123"}), "0.1.1 (abc123)");
  // This pins the program's own version number, so it has to change along with it.
  EXPECT_EQ(version_info().version, "0.1.1");
}

}  // namespace
}  // namespace pvr::startup
