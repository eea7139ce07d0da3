/// @file online_tool_test.cpp pvr-online list against the IRC daemon, the
/// stand-in directory and a stand-in local host, all on loopback.
#include <gtest/gtest.h>

#include <string>

#include "support/irc_daemon.h"
#include "support/lan_host.h"
#include "support/wormnet_directory.h"
#include "tool_run.h"

namespace pvr::test {
namespace {

std::string online_program() { return built_path("PVR_ONLINE_PROGRAM"); }

TEST(OnlineTool, ListsRoomsGamesAndLocalGames) {
  // Only this test needs the daemon, which supplies the room list; the refusal test below runs
  // without it.
  if (!IrcDaemon::find(IrcDaemon::Kind::ngircd)) GTEST_SKIP() << IrcDaemon::missing_text(IrcDaemon::Kind::ngircd);
  IrcDaemon daemon;
  ASSERT_TRUE(daemon.started()) << daemon.log();
  WormnetDirectory directory;
  // The directory sends the tool on to the daemon for its rooms, so the daemon must be up and its
  // port known by now.
  directory.set_irc("127.0.0.1", daemon.port(), IrcDaemon::kPassword);
  // The literal is split because a hex escape takes every hex digit after it: "\x131" would be one
  // escape. The listing shows the two control bytes as angle brackets, giving "First<1>".
  directory.add_game("Beginners", DirectoryGame{"First\x13" "1\x14", "Anna", "10.0.0.7:9000", 0, 1, 1, 12, 1686590293});
  // 17011 is the game's port, which the listing prints; the search goes to host.port() instead.
  LanHost host(protocol::lan::Game{"Lan game", "Host", false, true, 17011});
  ASSERT_NE(host.port(), 0);

  const auto run = run_tool(online_program(), "list --wormnet 127.0.0.1:" + std::to_string(directory.port()) +
                                                  " --broadcast 127.255.255.255:" + std::to_string(host.port()));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The whole output is compared, so the order counts too: each game under its room, then local
  // games, then the status.
  EXPECT_EQ(run.output,
            "room #AnythingGoes (0 users): Open games\n"
            "room #Beginners (0 users): Intermediate\n"
            "  game 12 \"First<1>\" by Anna at 10.0.0.7:9000 [password] [US]\n"
            "local game \"Lan game\" by Host at 127.0.0.1:17011\n"
            "status: read\n");
}

TEST(OnlineTool, RefusingDirectoryGivesItsStatus) {
  WormnetDirectory directory;
  directory.set_fault(WormnetDirectory::Fault::error_line, "Login", "Closed for today");
  const auto run = run_tool(online_program(), "list --wormnet 127.0.0.1:" + std::to_string(directory.port()));
  EXPECT_EQ(run.exit_code, 1);
  // The refusal is logged with what the server said, and the status follows.
  EXPECT_TRUE(run.output.ends_with("\nstatus: refused: Closed for today\n")) << run.output;
  // The HTTP status is 200 OK even here, so the refusal has to be read from the reply's text.
  EXPECT_NE(run.output.find("[warning] WormNET at 127.0.0.1:" + std::to_string(directory.port()) +
                            " didn't accept /wormageddonweb/Login.asp?UserName=&Password=&IPAddress=: \"HTTP/1.0 200 OK\", "
                            "\"Closed for today\""),
            std::string::npos)
      << run.output;
  // Unusable arguments exit with 2, apart from the 1 of a refusal.
  EXPECT_EQ(run_tool(online_program(), "list --wormnet 127.0.0.1:0").exit_code, 2);
  EXPECT_EQ(run_tool(online_program(), "show").exit_code, 2);
}

}  // namespace
}  // namespace pvr::test
