/// @file online_processes_test.cpp Processes of the application playing
/// online with each other on loopback, each on an X server of its own with
/// the GPU on Mesa's software Vulkan and SDL's dummy audio, driven only by
/// X key events as a player's keyboard would: a game hosted from the menus
/// (on the local network, or in a WormNET room of the stand-in directory and
/// IRC daemon through the stand-in WormNAT2 proxy), found and joined from
/// the other's join page, teams added, both ready, the round started, loaded
/// and played on both; the WormNET game's Close reaches the directory; the
/// guest quits the round from the match's menu, the host is back on the
/// lobby page with the round counted, the guest out of the game, and their
/// "[Online]" recordings play through pvr-replay with no parting.
/// The machines and their steps are in online_machines.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/online/online_machines.h"

namespace pvr::test {
namespace {

using online::Machine;
using OnlineProcesses = online::OnlineProcesses;

TEST_F(OnlineProcesses, ALocalNetworkGameIsHostedAndJoinedFromTheMenusAndItsRoundPlaysOnBoth) {
  Machine host("alba");
  Machine guest("brix");
  ASSERT_NO_FATAL_FAILURE(play_a_round(host, guest));
  EXPECT_TRUE(logged(host, "] the first round of an online match starts, for player 0 of 2\n")) << host.output();
  EXPECT_TRUE(logged(guest, "] the first round of an online match starts, for player 1 of 2\n")) << guest.output();
  for (Machine* machine : machines_) EXPECT_EQ(machine->output().find("[warning]"), std::string::npos) << machine->output();
}

TEST_F(OnlineProcesses, AGameHostedInAWormnetRoomThroughWormnat2IsJoinedPlayedAndClosed) {
  if (!IrcDaemon::find(IrcDaemon::Kind::ngircd)) GTEST_SKIP() << IrcDaemon::missing_text(IrcDaemon::Kind::ngircd);
  online::StandinServers standins;
  ASSERT_TRUE(standins.daemon.started()) << standins.daemon.log();
  const WormnetDirectory& directory = standins.directory;
  const NatProxy& proxy = standins.proxy;
  const std::vector<std::string> servers = standins.options();
  Machine host("alba");
  Machine guest("brix");
  ASSERT_NO_FATAL_FAILURE(play_a_round(host, guest, "#AnythingGoes", servers));
  const auto requests = [&] {
    std::string all;
    for (const std::string& request : directory.requests()) all += request.substr(0, request.find('\r')) + "\n";
    return all;
  };
  // Listed through the proxy: the listing names the proxy's public port,
  // and the guest joins there.
  const std::string proxied = "127.0.0.1:" + std::to_string(proxy.public_port());
  EXPECT_EQ(directory.count("Game.asp?Cmd=Create&Name=duel&HostIP=" + proxied + "&Nick=alba&Chan=AnythingGoes"), 1)
      << requests();
  EXPECT_NE(guest.output().find("] joining the game duel of alba at " + proxied), std::string::npos) << guest.output();
  EXPECT_TRUE(logged(host, "] the game duel opens in #AnythingGoes")) << host.output();
  // The game's Close reaches the directory once its round started.
  EXPECT_TRUE(wait_in_match([&] { return directory.count("Game.asp?Cmd=Close") >= 1; })) << requests();
  EXPECT_TRUE(wait_in_match([&] { return directory.games("AnythingGoes").empty(); })) << requests();
  for (Machine* machine : machines_) EXPECT_EQ(machine->process().stop(), 0) << machine->output();
}

// The guest's Quit ends the round for both. The host's round is counted
// and its lobby shows the round's banner; the guest's own count of a round
// it quit is a round that didn't end, which ends its stay in the game.
TEST_F(OnlineProcesses, TheGuestQuitsTheRoundFromTheMatchMenuTheHostIsBackInTheLobbyAndTheRecordingsPlay) {
  Machine host("alba");
  Machine guest("brix");
  ASSERT_NO_FATAL_FAILURE(play_a_round(host, guest));
  ASSERT_NO_FATAL_FAILURE(quit_round(guest));
  // The round's end plays out on both screens, which log little meanwhile.
  ASSERT_TRUE(wait_in_match([&] { return host.count("] a round of the game ") > 0; }))
      << host.output() << guest.output();
  ASSERT_TRUE(logged(host, "] a round of the game duel is played\n")) << host.output() << guest.output();
  ASSERT_TRUE(wait([&] { return host.model("lobby.title") == "\"Round 1 over\""; })) << host.output();
  ASSERT_TRUE(logged(guest, "] a round of the game duel didn't end\n")) << guest.output();
  EXPECT_TRUE(logged(guest, "] out of the game duel: The match ended.\n")) << guest.output();
  // The stay's end shows as a toast.
  EXPECT_TRUE(wait([&] { return guest.model("toast.heading").size() > 2; })) << guest.output();
  for (Machine* machine : machines_) {
    machine->process().stop();
    ASSERT_NO_FATAL_FAILURE(expect_replayed(*machine));
  }
}

}  // namespace
}  // namespace pvr::test
