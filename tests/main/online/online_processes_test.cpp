/// @file online_processes_test.cpp Processes of the application playing
/// online with each other on loopback, each on an X server of its own with
/// SDL's dummy audio (the host drawing on the GPU, Mesa's software Vulkan,
/// and the guest on the CPU), driven only by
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

#include <array>
#include <cstdio>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "main/online/online_machines.h"

namespace pvr::test {
namespace {

using online::kSkipGo;
using online::Draws;
using online::Machine;
using OnlineProcesses = online::OnlineProcesses;

// The lobby taken by keys with the pointer away from its lists: each
// machine adds its team by arrows and Return, and the host's Escape with
// the guest in asks before it closes the game, whose Stay keeps it. In the
// round, the chat line that opened by itself types none of the turn's keys:
// an arrow, F12 and Space reach the worm, and PageDown opens the line for
// typing.
TEST_F(OnlineProcesses, ALocalNetworkGameIsHostedAndJoinedFromTheMenusAndItsRoundPlaysOnBoth) {
  Machine host("alba");
  Machine guest("brix", Draws::cpu);
  machines_ = {&host, &guest};
  player_options_ = {"--turns"};
  for (Machine* machine : machines_) ASSERT_TRUE(machine->has_display()) << "Xvfb didn't start";
  std::vector<std::string> guest_options;
  ASSERT_NO_FATAL_FAILURE(open_game(host, "Local network", {}, guest_options));
  ASSERT_NO_FATAL_FAILURE(add_team_by_keys(host, 0));
  ASSERT_NO_FATAL_FAILURE(join_game(host, guest, guest_options));
  // The guest's lobby shows the host's team before the guest looks for the
  // place that adds one.
  ASSERT_TRUE(wait([&] { return placed_teams(guest) == 1 || !guest.running(); })) << report();
  ASSERT_NO_FATAL_FAILURE(add_team_by_keys(guest, 1));
  ASSERT_NO_FATAL_FAILURE(escape_asks_and_stay_keeps(host, guest));
  ASSERT_NO_FATAL_FAILURE(new_random_map(host));
  ASSERT_NO_FATAL_FAILURE(ready(guest));
  ASSERT_NO_FATAL_FAILURE(ready(host));
  ASSERT_NO_FATAL_FAILURE(start_round(host));
  EXPECT_TRUE(logged(host, "] the first round of an online match starts, for player 0 of 2\n")) << report();
  EXPECT_TRUE(logged(guest, "] the first round of an online match starts, for player 1 of 2\n")) << report();

  // Each machine's chat line opened by itself and idles.
  const std::string idle = "open 1, idle 1, 0 characters";
  for (Machine* machine : machines_) {
    EXPECT_TRUE(wait([&] { return machine->chat() == idle; })) << report();
  }
  // The weapon of the machine whose turn is on, none when it's no machine's.
  const auto own_weapon = [](Machine& machine) -> std::optional<int> {
    const auto turn = machine.turn();
    const auto player = machine.player();
    int in_turn = -1;
    int weapon = 0;
    if (!turn || !player || std::sscanf(turn->c_str(), "%d %d", &in_turn, &weapon) != 2 || in_turn != *player) {
      return std::nullopt;
    }
    return weapon;
  };
  // Its worm may act: the turn's ready time is over.
  const auto may_act = [&](Machine& machine) {
    return own_weapon(machine) && machine.turn()->find(", ready 0, over 0, may 1,") != std::string::npos;
  };
  // On its turns, once its worm may act (a key pressed before is lost), a
  // machine picks by F12 the weapon that skips the go, as its turn shows,
  // and Space fires it: the turn goes.
  Machine* mover = nullptr;
  std::set<const Machine*> aimed;
  for (int presses = 0; mover == nullptr; ++presses) {
    ASSERT_LT(presses, 80) << report();
    Machine* in_turn = nullptr;
    ASSERT_TRUE(wait([&] {
      for (Machine* machine : machines_) {
        if (may_act(*machine)) in_turn = machine;
      }
      return in_turn != nullptr;
    })) << report();
    // Its first key is an arrow, which the worm takes: the chat line that
    // opened by itself gives up its place with nothing typed.
    if (!aimed.contains(in_turn)) {
      ASSERT_NO_FATAL_FAILURE(hold(*in_turn, "Up"));
      aimed.insert(in_turn);
      continue;
    }
    if (own_weapon(*in_turn) != kSkipGo) {
      ASSERT_NO_FATAL_FAILURE(hold(*in_turn, "F12"));
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(hold(*in_turn, "space"));
    ASSERT_TRUE(wait([&] { return own_weapon(*in_turn) != kSkipGo; })) << report();
    mover = in_turn;
  }
  // No key of the turns went into a chat line.
  static const std::regex typed(R"((^|\n)chat [^\n]*, [1-9]\d* characters)");
  for (Machine* machine : machines_) {
    std::smatch line;
    EXPECT_FALSE(std::regex_search(machine->output(), line, typed)) << machine->name() << ": " << line.str();
  }
  // PageDown opens the line for typing, and a letter goes into it.
  ASSERT_NO_FATAL_FAILURE(hold(*mover, "Next"));
  EXPECT_TRUE(wait([&] { return mover->chat() == "open 1, idle 0, 0 characters"; })) << report();
  ASSERT_TRUE(mover->press("a"));
  EXPECT_TRUE(wait([&] { return mover->chat() == "open 1, idle 0, 1 characters"; })) << report();
  for (Machine* machine : machines_) EXPECT_FALSE(machine->printed("[warning]")) << machine->line_with("[warning]");
}

TEST_F(OnlineProcesses, AGameHostedInAWormnetRoomThroughWormnat2IsJoinedPlayedAndClosed) {
  if (!IrcDaemon::find(IrcDaemon::Kind::ngircd)) GTEST_SKIP() << IrcDaemon::missing_text(IrcDaemon::Kind::ngircd);
  online::StandinServers standins;
  ASSERT_TRUE(standins.daemon.started()) << standins.daemon.log();
  const WormnetDirectory& directory = standins.directory;
  const NatProxy& proxy = standins.proxy;
  const std::vector<std::string> servers = standins.options();
  Machine host("alba");
  Machine guest("brix", Draws::cpu);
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
  EXPECT_NE(guest.output().find("] joining the game duel of alba at " + proxied), std::string::npos) << report();
  EXPECT_TRUE(logged(host, "] the game duel opens in #AnythingGoes")) << report();
  // The game's Close reaches the directory once its round started.
  EXPECT_TRUE(wait([&] { return directory.count("Game.asp?Cmd=Close") >= 1; })) << requests();
  EXPECT_TRUE(wait([&] { return directory.games("AnythingGoes").empty(); })) << requests();
  for (Machine* machine : machines_) EXPECT_EQ(machine->process().stop(), 0) << report();
}

// Hosting in a WormNET room, a click on the label of Through the WormNAT2
// proxy turns the switch either way. In the lobby the guest's focus follows
// its own place: the place that adds a team moves down as the host's team
// arrives, and holds the guest's team once added. The guest leaves and
// joins again: its focus is on the place that adds a team in the game it
// joined, not where the last game's teams ended.
TEST_F(OnlineProcesses, TheProxySwitchTakesAClickOnItsLabelAndTheGuestsFocusFollowsItsOwnPlace) {
  if (!IrcDaemon::find(IrcDaemon::Kind::ngircd)) GTEST_SKIP() << IrcDaemon::missing_text(IrcDaemon::Kind::ngircd);
  online::StandinServers standins;
  ASSERT_TRUE(standins.daemon.started()) << standins.daemon.log();
  const std::vector<std::string> servers = standins.options();
  Machine host("alba");
  Machine guest("brix", Draws::cpu);
  machines_ = {&host, &guest};
  for (Machine* machine : machines_) ASSERT_TRUE(machine->has_display()) << "Xvfb didn't start";
  host.start(servers);
  ASSERT_NO_FATAL_FAILURE(open_join_page(host));
  std::optional<std::size_t> room;
  ASSERT_TRUE(wait([&] { return (room = row_with(host.model("join.rows"), "title=\"#AnythingGoes\"")).has_value(); }))
      << report();
  ASSERT_TRUE(tab_to(host, "join-row-" + std::to_string(*room))) << report();
  ASSERT_TRUE(key(host, "Return"));
  ASSERT_TRUE(wait([&] { return host.focus() == "host-name" || !host.running(); })) << report();

  // The switch focused by the keys shows where it lies; the pointer clicks
  // a little in from its left end, on its label, twice.
  ASSERT_TRUE(tab_to(host, "host-wormnat2")) << report();
  std::optional<std::array<int, 4>> box;
  ASSERT_TRUE(wait([&] { return (box = host.focused_box()).has_value(); })) << report();
  ASSERT_TRUE(host.put_pointer((*box)[0] + 10, (*box)[1] + (*box)[3] / 2));
  for (const char* wanted : {"false", "true"}) {
    SCOPED_TRACE(std::string("a click on the label turns the switch ") + wanted);
    ASSERT_TRUE(host.button(true));
    ASSERT_TRUE(host.button(false));
    EXPECT_TRUE(wait([&] { return host.model("host.wormnat2") == wanted || !host.running(); }))
        << report();
  }
  ASSERT_TRUE(tab_to(host, "host-name")) << report();
  ASSERT_TRUE(type(host, "duel")) << report();
  ASSERT_TRUE(tab_to(host, "host-open")) << report();
  ASSERT_TRUE(key(host, "Return"));
  ASSERT_TRUE(logged(host, "] the game duel is open ")) << report();
  // The host's pointer goes off the lists.
  ASSERT_TRUE(host.put_pointer(-1, -1));

  // The guest joins the game in the room with its pointer off the window.
  const auto join = [&] {
    std::optional<std::size_t> game;
    ASSERT_TRUE(wait([&] { return (game = row_with(guest.model("join.rows"), "name=\"duel\"")).has_value(); }))
        << report();
    ASSERT_TRUE(tab_to(guest, "join-row-" + std::to_string(*game))) << report();
    ASSERT_TRUE(key(guest, "Return"));
    ASSERT_TRUE(wait([&] { return guest.focus().starts_with("team-") || !guest.running(); }))
        << report();
  };
  // The guest's focus is on the place that adds a team once the lobby shows
  // that many teams placed.
  const auto focus_on_own_place = [&](std::size_t teams) {
    return wait([&] {
      return (placed_teams(guest) == teams && add_place(guest) == guest.focus()) || !guest.running();
    }) && guest.focus() == "team-" + std::to_string(teams);
  };
  std::vector<std::string> options = servers;
  guest.start(options);
  ASSERT_NO_FATAL_FAILURE(open_join_page(guest));
  ASSERT_TRUE(guest.put_pointer(-1, -1));
  ASSERT_NO_FATAL_FAILURE(join());
  EXPECT_TRUE(focus_on_own_place(0)) << report();
  ASSERT_NO_FATAL_FAILURE(add_team_by_keys(host, 0));
  EXPECT_TRUE(focus_on_own_place(1)) << report();
  // The guest's Return adds its team where its focus is; the focus is on
  // that team once the lobby shows it.
  ASSERT_NO_FATAL_FAILURE(add_team_by_keys(guest, 1));
  EXPECT_TRUE(wait([&] { return placed_teams(guest) == 2 || !guest.running(); })) << report();
  EXPECT_EQ(guest.focus(), "team-1") << report();

  // Escape leaves the lobby and the game; the game keeps the host's team.
  ASSERT_TRUE(key(guest, "Escape"));
  ASSERT_TRUE(logged(guest, "] leaving the game duel\n")) << report();
  ASSERT_TRUE(wait([&] { return placed_teams(host) == 1 || !host.running(); })) << report();
  ASSERT_NO_FATAL_FAILURE(join());
  EXPECT_TRUE(focus_on_own_place(1)) << report();
  for (Machine* machine : machines_) EXPECT_EQ(machine->process().stop(), 0) << report();
}

// The guest's Quit ends the round for both. The host's round is counted
// and its lobby shows the round's banner; the guest's own count of a round
// it quit is a round that didn't end, which ends its stay in the game.
TEST_F(OnlineProcesses, TheGuestQuitsTheRoundFromTheMatchMenuTheHostIsBackInTheLobbyAndTheRecordingsPlay) {
  Machine host("alba");
  Machine guest("brix", Draws::cpu);
  ASSERT_NO_FATAL_FAILURE(play_a_round(host, guest));
  ASSERT_NO_FATAL_FAILURE(quit_round(guest));
  // The round's end plays out on both screens, which log little meanwhile.
  ASSERT_TRUE(wait([&] { return host.count("] a round of the game ") > 0; }))
      << report();
  ASSERT_TRUE(logged(host, "] a round of the game duel is played\n")) << report();
  ASSERT_TRUE(wait([&] { return host.model("lobby.title") == "\"Round 1 over\""; })) << report();
  ASSERT_TRUE(logged(guest, "] a round of the game duel didn't end: this player quit it\n")) << report();
  EXPECT_TRUE(logged(guest, "] out of the game duel: You quit the match.\n")) << report();
  // The stay's end shows as a toast.
  EXPECT_TRUE(wait([&] { return guest.model("toast.heading").size() > 2; })) << report();
  for (Machine* machine : machines_) {
    machine->process().stop();
    ASSERT_NO_FATAL_FAILURE(expect_replayed(*machine));
  }
}

}  // namespace
}  // namespace pvr::test
