/// @file online_servers_test.cpp pvr-online-servers on loopback: it prints
/// the two options a window takes, its WormNET directory answers (with the
/// IRC daemon's rooms when the daemon is installed), and it stops on
/// SIGTERM.
#include <gtest/gtest.h>

#include <string>

#include "support/built_paths.h"
#include "support/child_process.h"
#include "support/irc_daemon.h"
#include "tool_run.h"

namespace pvr::test {
namespace {

TEST(OnlineServers, PrintTheWindowsOptionsServeWormnetAndStopOnSigterm) {
  const bool with_irc = IrcDaemon::find(IrcDaemon::Kind::ngircd).has_value();
  ChildProcess servers(built_path("PVR_ONLINE_SERVERS_PROGRAM"), {});
  const auto options = servers.wait_for_line("^  --wormnet 127\\.0\\.0\\.1:(\\d+) --wormnat 127\\.0\\.0\\.1:(\\d+)$");
  ASSERT_TRUE(options) << servers.output();
  const std::string wormnet = "127.0.0.1:" + (*options)[1];
  EXPECT_NE(std::stoi((*options)[2]), 0);
  EXPECT_EQ(occurrences(servers.output(), "IRC daemon on 127.0.0.1:"), with_irc ? 1u : 0u) << servers.output();

  // The directory answers as WormNET does; its rooms are the daemon's.
  const ToolRun list = run_tool(built_path("PVR_ONLINE_PROGRAM"), "list --wormnet " + wormnet);
  if (with_irc) {
    EXPECT_EQ(list.exit_code, 0) << list.output;
    EXPECT_NE(list.output.find("AnythingGoes"), std::string::npos) << list.output;
  } else {
    std::printf("%s: the rooms aren't checked\n", IrcDaemon::missing_text(IrcDaemon::Kind::ngircd).c_str());
  }
  EXPECT_EQ(servers.stop(), 0) << servers.output();
  EXPECT_NE(servers.output().find("pvr-online-servers: stopped"), std::string::npos) << servers.output();
}

}  // namespace
}  // namespace pvr::test
