/// @file online_host_test.cpp pvr-online host on loopback: a game of the
/// local network that takes a scripted guest, and a game listed in a room of
/// the stand-in directory; both close on SIGTERM.
#include <gtest/gtest.h>

#include <string>

#include "network/connection.h"
#include "network/socket.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/lobby/host_fixture.h"
#include "protocol/session/frame.h"
#include "support/built_paths.h"
#include "support/child_process.h"
#include "support/nat_proxy.h"
#include "support/progress_wait.h"
#include "support/wormnet_directory.h"

namespace pvr::test {
namespace {

// Runs pvr-online's host command as a child process and plays the guest from the test itself, with
// framed lobby messages sent over a connection. Port 0 lets the system choose a free port, so each
// test waits for the host's "open" line before it goes on, and takes the real port from that line
// or from the proxy. A guest counts as joined once the host prints "players: 1". At the end stop()
// must give exit code 0, and a room's directory must have had one Cmd=Failed request.
TEST(OnlineHost, LocalGameTakesAGuestAndClosesOnSigterm) {
  auto observer = network::open_datagram({0x7FFFFFFF, 0});
  ASSERT_TRUE(observer);
  ChildProcess host(built_path("PVR_ONLINE_PROGRAM"),
                    {"host", "--name", "Hoster", "--bind", "127.0.0.1", "--game-port", "0", "--lan-port", "0",
                     "--broadcast", "127.255.255.255:" + std::to_string(observer->local_endpoint()->port)});
  const auto open = host.wait_for_line("open: game port (\\d+) lan port (\\d+)");
  ASSERT_TRUE(open) << host.output();
  const auto game_port = static_cast<std::uint16_t>(std::stoi((*open)[1]));
  EXPECT_NE(game_port, 0);
  EXPECT_NE(std::stoi((*open)[2]), 0);
  // Its first announcement went to the broadcast endpoint.
  EXPECT_TRUE(eventually([&] { return observer->receive_from().has_value(); }));

  network::Connection guest("127.0.0.1", game_port);
  guest.send(protocol::session::make_frame(1, protocol::lobby::make_join_request("Anna", "extern", protocol::lobby::test::version_block(500))));
  guest.send(protocol::session::make_frame(1, protocol::lobby::make_join_details("Anna", {}, 1, "", 0)));
  ASSERT_TRUE(eventually([&] {
    // The guest has no process of its own, so the wait itself keeps its connection polled between
    // looks at the host's output.
    guest.poll();
    return host.output().find("players: 1") != std::string::npos;
  })) << host.output();
  EXPECT_EQ(host.stop(), 0) << host.output();
  EXPECT_NE(host.output().find("closed"), std::string::npos);
}

// No guest joins here: the host is stopped while its game is still open. The directory's count is
// read straight after stop() with no wait, so the request has to be sent before the process exits.
TEST(OnlineHost, RoomGameTellsTheDirectoryBeforeItExits) {
  WormnetDirectory directory;
  ChildProcess host(built_path("PVR_ONLINE_PROGRAM"),
                    {"host", "--name", "Hoster", "--bind", "127.0.0.1", "--game-port", "0", "--room", "AnythingGoes",
                     "--wormnet", "127.0.0.1:" + std::to_string(directory.port()), "--address", "127.0.0.2"});
  ASSERT_TRUE(host.wait_for_line("open: game port")) << host.output();
  EXPECT_NE(host.output().find(" id "), std::string::npos);
  EXPECT_EQ(host.stop(), 0) << host.output();
  EXPECT_EQ(directory.count("Game.asp?Cmd=Failed"), 1);
}

TEST(OnlineHost, ProxiedRoomGameIsListedAtThePublicPortAndTakesRelayedGuests) {
  WormnetDirectory directory;
  NatProxy proxy;
  ChildProcess host(built_path("PVR_ONLINE_PROGRAM"),
                    {"host", "--name", "Hoster", "--bind", "127.0.0.1", "--game-port", "0", "--room", "AnythingGoes",
                     "--wormnet", "127.0.0.1:" + std::to_string(directory.port()), "--wormnat",
                     "127.0.0.1:" + std::to_string(proxy.port())});
  ASSERT_TRUE(host.wait_for_line("open: game port")) << host.output();
  ASSERT_EQ(directory.games("AnythingGoes").size(), 1u);
  EXPECT_EQ(directory.games("AnythingGoes")[0].address, "127.0.0.1:" + std::to_string(proxy.public_port()));

  // The game's id in the directory is the key of the join request here, where the local network's
  // guest sends "extern".
  const std::string key = std::to_string(directory.games("AnythingGoes")[0].id);
  // The guest connects to the proxy's public port and not to the host's own; the relayed count of
  // 1 below shows that it came that way.
  network::Connection guest("127.0.0.1", proxy.public_port());
  guest.send(protocol::session::make_frame(1, protocol::lobby::make_join_request("Anna", key, protocol::lobby::test::version_block(500))));
  guest.send(protocol::session::make_frame(1, protocol::lobby::make_join_details("Anna", {}, 1, "", 0)));
  ASSERT_TRUE(eventually([&] {
    guest.poll();
    return host.output().find("players: 1") != std::string::npos;
  })) << host.output();
  EXPECT_EQ(proxy.relayed(), 1);
  EXPECT_EQ(host.stop(), 0) << host.output();
  EXPECT_EQ(directory.count("Game.asp?Cmd=Failed"), 1);
}

}  // namespace
}  // namespace pvr::test
