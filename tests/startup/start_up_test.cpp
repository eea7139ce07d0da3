/*
 * Checks the start-up helpers through what they return and what they log: the server line with its
 * default ports, and the reason a recording named on the command line isn't played. The recording
 * test mends its temporary game folder step by step, so each block gets past the failure of the
 * one before.
 */
#include "startup/start_up.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/pe_writer.h"
#include "support/scheme_writer.h"
#include "support/temp_dir.h"

namespace pvr::startup {
namespace {

// The log lines written while it lives, as "level message".
class LogCapture : public pvr::test::LogCapture {
 public:
  // Leaves the time out of the pattern, so a test can compare the whole text exactly.
  LogCapture() : pvr::test::LogCapture("%l %v") {}
};

TEST(ServerText, UsesTheDefaultPortWhenNoneIsGiven) {
  EXPECT_EQ(server_text({"h", 6000}, 80), "h:6000");
  EXPECT_EQ(server_text({"h", std::nullopt}, 9301), "h:9301");
  LogCapture log;
  log_servers({"net", 6000}, {"nat", std::nullopt});
  EXPECT_EQ(log.text(), "info WormNET net:6000, WormNAT2 nat:9301\n");
}

TEST(LoadCommandLineReplay, SaysWhyARecordingIsNotPlayed) {
  const auto bindings = pvr::controls::default_bindings();
  EXPECT_EQ(load_command_line_replay(std::nullopt, "/games", bindings), std::nullopt);

  pvr::test::TempDir dir;
  // The recording holds two bytes, so it still can't be played once the game folder is in order.
  const auto recording = dir.write_text("a.WAgame", "WA");
  {
    LogCapture log;
    EXPECT_EQ(load_command_line_replay(recording, "", bindings), std::nullopt);
    EXPECT_EQ(log.text(), "warning " + recording.string() + " isn't played: there's no game folder\n");
  }
  {
    LogCapture log;
    EXPECT_EQ(load_command_line_replay(recording, dir.path(), bindings), std::nullopt);
    EXPECT_EQ(log.text(), "warning " + recording.string() +
                              " isn't played: The game folder has no WA.exe, which holds the game's built-in "
                              "schemes.\n");
  }
  // With the built-in schemes in place the earlier error is gone, and a later one must still be
  // logged.
  dir.write("WA.exe", pvr::test::write_pe(pvr::test::builtin_scheme_resources()).bytes);
  {
    LogCapture log;
    EXPECT_EQ(load_command_line_replay(recording, dir.path(), bindings), std::nullopt);
    EXPECT_NE(log.text().find(" isn't played: "), std::string::npos);
  }
}

}  // namespace
}  // namespace pvr::startup
