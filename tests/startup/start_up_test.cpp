#include "startup/start_up.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "support/pe_writer.h"
#include "support/scheme_writer.h"
#include "support/temp_dir.h"

namespace pvr::startup {
namespace {

// The log lines written while it lives.
class LogCapture {
 public:
  LogCapture() : previous_(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text_);
    sink->set_pattern("%l %v");
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("", sink));
  }
  ~LogCapture() { spdlog::set_default_logger(previous_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::shared_ptr<spdlog::logger> previous_;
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
  dir.write("WA.exe", pvr::test::write_pe(pvr::test::builtin_scheme_resources()).bytes);
  {
    LogCapture log;
    EXPECT_EQ(load_command_line_replay(recording, dir.path(), bindings), std::nullopt);
    EXPECT_NE(log.text().find(" isn't played: "), std::string::npos);
  }
}

}  // namespace
}  // namespace pvr::startup
