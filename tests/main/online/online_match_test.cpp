/// @file online_match_test.cpp An online match of several rounds between
/// processes of the application, played from the menus to its end: a host
/// and two guests, a scheme of two wins needed, the host winning round 1, a
/// guest round 2 and the host round 3 and the match. Each round is played
/// by the machines' own turns. An online round opens with the chat line
/// shown idle, taking no key: a machine's first key, an arrow, goes to the
/// worm as every later one does; then the
/// round's winner skips its goes (F12 once, fire) and every other machine
/// gives the round up (F12 twice, Surrender, fire), which keeps the player
/// in the match (a Quit from the match's menu would take it out of the
/// game). Between rounds every lobby shows the banner of the round just
/// played, every player gets ready again and the host starts the next
/// round; after the last one the host takes everyone back to the lobby.
/// Every machine then holds its three recordings, the first renamed to its
/// round-one name, each playing through pvr-replay with no parting, and its
/// team file counts the match once for the team it brought.
///
/// The same match is played in a WormNET room through the stand-in WormNAT2
/// proxy when an IRC daemon is installed. In a match of four machines a
/// guest leaves between rounds 2 and 3 and another is killed by its pid:
/// round 3 plays with the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "assets/teams/team_file.h"
#include "main/online/online_machines.h"

namespace pvr::test {
namespace {

namespace fs = std::filesystem;
using online::kSkipGo;
using online::Draws;
using online::Machine;

/// The weapon of the F12 key's group that gives the round up.
constexpr int kSurrender = 58;
/// The saved teams of the stand-in folder the machines bring, by their order.
const std::vector<std::string> kTeams = {"Copper Kettles", "Night Owls", "Moss Rollers", "Sun Chasers"};

/// The machine's team file's teams, by name.
std::map<std::string, assets::WgtTeam> saved_teams(const Machine& machine) {
  std::map<std::string, assets::WgtTeam> teams;
  const utils::Bytes bytes = read_file(machine.game_folder() / "User" / "Teams" / "WG.WGT");
  const auto parsed = assets::parse_team_file(bytes);
  if (!parsed) return teams;
  for (const auto& team : parsed->data.teams) teams.emplace(assets::text_of_fixed16(team.name), team);
  return teams;
}

class OnlineMatch : public online::OnlineProcesses {
 protected:
  // The machines print their matches' turns.
  OnlineMatch() { player_options_ = {"--turns"}; }

  /// Counts of a round's end in the machines' logs.
  std::vector<std::size_t> rounds_counted() {
    std::vector<std::size_t> counts;
    for (Machine* machine : machines_) counts.push_back(machine->count("] a round of the game duel "));
    return counts;
  }

  /// Plays the round on screen by the machines' turns until every machine
  /// counted it: on its turn the winner skips its go, every other machine
  /// surrenders. A turn's weapon is chosen by F12 until the turn shows it
  /// (a key pressed before the worm may act is lost), then fired.
  void play_round_won_by(const Machine& winner) {
    SCOPED_TRACE(winner.name() + " wins the round");
    const std::vector<std::size_t> before = rounds_counted();
    const auto counted = [&] {
      const std::vector<std::size_t> now = rounds_counted();
      for (std::size_t m = 0; m < now.size(); ++m) {
        if (now[m] <= before[m]) return false;
      }
      return true;
    };
    const auto turns = [&] {
      std::string all;
      for (Machine* machine : machines_) all += machine->turn().value_or("-") + ";";
      return all;
    };
    // A turn that takes no key is a fault: the presses of one turn are
    // bounded, and so are the round's steps.
    int presses = 0;
    std::string pressed_in;
    std::set<const Machine*> worm_taken;
    for (int steps = 0; !counted(); ++steps) {
      ASSERT_LT(steps, 500) << turns() << "\n" << report();
      bool acted = false;
      for (Machine* machine : machines_) {
        const auto turn = machine->turn();
        const auto player = machine->player();
        int in_turn = -1;
        int weapon = 0;
        if (!turn || !player || std::sscanf(turn->c_str(), "%d %d", &in_turn, &weapon) != 2 || in_turn != *player) {
          continue;
        }
        // A machine's first key of the round is an arrow, which the worm
        // takes: the chat line that opened by itself takes none.
        if (!worm_taken.contains(machine)) {
          ASSERT_NO_FATAL_FAILURE(hold(*machine, "Up"));
          worm_taken.insert(machine);
          acted = true;
          continue;
        }
        const int wanted = machine == &winner ? kSkipGo : kSurrender;
        const std::string key = machine->name() + " " + std::to_string(weapon);
        if (key != pressed_in) presses = 0;
        pressed_in = key;
        ASSERT_LT(++presses, 40) << *turn << "\n" << report();
        ASSERT_NO_FATAL_FAILURE(hold(*machine, weapon == wanted ? "space" : "F12"));
        acted = true;
      }
      if (!acted) {
        pressed_in.clear();
        const std::string shown = turns();
        ASSERT_TRUE(wait([&] { return turns() != shown || counted(); })) << shown;
      }
    }
  }

  /// Every machine's lobby shows the banner of round `round`, won by the
  /// team of the winner, with the score and what comes next.
  void expect_banner(int round, const std::string& winner_team, const std::string& score, bool match_over) {
    for (Machine* machine : machines_) {
      SCOPED_TRACE(machine->name() + "'s banner of round " + std::to_string(round));
      const std::string title = match_over ? "\"Match over\"" : "\"Round " + std::to_string(round) + " over\"";
      ASSERT_TRUE(wait([&] { return machine->model("lobby.title") == title; })) << report();
      ASSERT_TRUE(wait([&] { return machine->model("lobby.banner_score") == "\"" + score + "\""; }))
          << report();
      // The banner's values come one after another in the output.
      const std::string won = match_over ? " won the match\"" : " won round " + std::to_string(round) + "\"";
      EXPECT_TRUE(wait([&] { return machine->model("lobby.banner_title").ends_with(won); }))
          << machine->model("lobby.banner_title");
      EXPECT_TRUE(wait([&] { return machine->model("lobby.banner_line").find(winner_team) != std::string::npos; }))
          << machine->model("lobby.banner_line");
      const std::string note = match_over ? "\"wins\"" : "\"wins to take the match\"";
      EXPECT_TRUE(wait([&] { return machine->model("lobby.banner_score_note") == note; }))
          << machine->model("lobby.banner_score_note");
      const std::string next = match_over ? "\"" + std::to_string(round) + " rounds played\""
                                          : "\"Round " + std::to_string(round + 1) + " next\"";
      EXPECT_TRUE(wait([&] { return machine->model("lobby.match_note") == next; }))
          << machine->model("lobby.match_note");
    }
  }

  /// Every guest gets ready for the next round and the host starts it.
  void next_round(Machine& host) {
    for (Machine* machine : machines_) {
      if (machine != &host && machine->model("lobby.ready_on") != "true") {
        ASSERT_NO_FATAL_FAILURE(ready(*machine));
      }
    }
    if (host.model("lobby.ready_on") != "true") {
      ASSERT_NO_FATAL_FAILURE(ready(host));
    }
    ASSERT_NO_FATAL_FAILURE(start_round(host));
  }

  /// The recordings of a machine: the round-one name of the first, the
  /// others' own, and each plays.
  void expect_recordings(Machine& machine, std::size_t rounds) {
    SCOPED_TRACE(machine.name() + "'s recordings");
    const auto recordings = machine.recordings();
    ASSERT_EQ(recordings.size(), rounds) << report();
    std::vector<std::string> names;
    for (const fs::path& recording : recordings) names.push_back(recording.filename().string());
    std::sort(names.begin(), names.end());
    for (std::size_t round = 1; round <= rounds; ++round) {
      const std::string mark = "Round " + std::to_string(round) + "]";
      EXPECT_EQ(std::count_if(names.begin(), names.end(),
                              [&](const std::string& name) { return name.find(mark) != std::string::npos; }),
                1)
          << ::testing::PrintToString(names);
    }
    for (const fs::path& recording : recordings) expect_replays(machine, recording);
  }

  /// Machine m's team file counts the match once for the team it brought,
  /// and no other team changed.
  void expect_counted(Machine& machine, const std::map<std::string, assets::WgtTeam>& before,
                      const std::string& own_team, bool won) {
    SCOPED_TRACE(machine.name() + "'s team file");
    auto after = saved_teams(machine);
    ASSERT_EQ(after.size(), before.size());
    for (auto& [name, team] : after) {
      auto expected = before.at(name);
      if (name == own_team) ++expected.statistics[won ? assets::kWon : assets::kLost].first;
      EXPECT_EQ(team.statistics, expected.statistics) << name;
    }
  }

  /// A guest leaves from its lobby: Escape asks, and the question's second
  /// button leaves.
  void leave_game(Machine& guest) {
    SCOPED_TRACE(guest.name() + " leaves");
    ASSERT_TRUE(key(guest, "Escape"));
    ASSERT_TRUE(wait([&] { return guest.focus() == "lobby-leave-stay"; })) << report();
    ASSERT_TRUE(key(guest, "Tab"));
    ASSERT_TRUE(wait([&] { return guest.focus() != "lobby-leave-stay"; })) << report();
    ASSERT_TRUE(key(guest, "Return"));
    ASSERT_TRUE(logged(guest, "] leaving the game duel\n")) << report();
  }

  /// The fields of the first row of a list value that holds the text.
  static std::string row_of(const std::string& list, const std::string& text) {
    for (const std::string& fields : rows_of(list)) {
      if (fields.contains(text)) return fields;
    }
    return {};
  }

  /// The host takes everyone back to the lobby after the match: every
  /// lobby leaves the banner, and its teams show no wins.
  void back_to_lobby(Machine& host) {
    SCOPED_TRACE("back to the lobby");
    // Once the match is over the start button takes everyone back.
    ASSERT_TRUE(wait([&] { return host.model("lobby.start_on") == "true"; })) << report();
    ASSERT_TRUE(tab_to(host, "lobby-start")) << report();
    ASSERT_TRUE(key(host, "Return"));
    ASSERT_TRUE(logged(host, "] the game duel goes back to the lobby\n")) << report();
    // The teams stay in their places with no wins counted.
    static const std::regex counted(R"(wins="[^"]|pip_\d="won")");
    for (Machine* machine : machines_) {
      SCOPED_TRACE(machine->name() + "'s lobby");
      ASSERT_TRUE(wait([&] { return machine->model("lobby.title") != "\"Match over\""; })) << report();
      ASSERT_TRUE(wait([&] {
        const std::string places = machine->model("lobby.left_places");
        return !std::regex_search(places, counted) && places.find("name=\"" + kTeams[0] + "\"") != std::string::npos;
      })) << machine->model("lobby.left_places");
    }
  }

  /// Rounds 1 and 2 of the match: the host and the guests play round 1,
  /// which the host wins, and round 2, which the first guest wins.
  void play_two_rounds(Machine& host, const std::vector<Machine*>& guests, const std::string& room,
                       const std::vector<std::string>& servers) {
    ASSERT_NO_FATAL_FAILURE(play_first_round(host, guests, room, servers));
    ASSERT_NO_FATAL_FAILURE(play_round_won_by(host));
    ASSERT_NO_FATAL_FAILURE(expect_banner(1, kTeams[0], "1 of 2", false));
    ASSERT_NO_FATAL_FAILURE(next_round(host));
    ASSERT_NO_FATAL_FAILURE(play_round_won_by(*guests[0]));
    ASSERT_NO_FATAL_FAILURE(expect_banner(2, kTeams[1], "1 of 2", false));
  }

  /// Round 3, which the host wins and with it the match, and the way back to
  /// the lobby.
  void play_last_round(Machine& host) {
    ASSERT_NO_FATAL_FAILURE(next_round(host));
    ASSERT_NO_FATAL_FAILURE(play_round_won_by(host));
    ASSERT_NO_FATAL_FAILURE(expect_banner(3, kTeams[0], "2 of 2", true));
    ASSERT_NO_FATAL_FAILURE(back_to_lobby(host));
  }

  /// The whole match between the host and two guests, and what each machine
  /// keeps of it.
  void play_match(const std::string& room, const std::vector<std::string>& servers) {
    Machine host("alba", Draws::cpu);
    Machine brix("brix", Draws::cpu);
    Machine cole("cole", Draws::cpu);
    const std::vector<Machine*> all = {&host, &brix, &cole};
    std::vector<std::map<std::string, assets::WgtTeam>> before;
    for (Machine* machine : all) before.push_back(saved_teams(*machine));
    ASSERT_NO_FATAL_FAILURE(play_two_rounds(host, {&brix, &cole}, room, servers));
    ASSERT_NO_FATAL_FAILURE(play_last_round(host));
    for (std::size_t m = 0; m < all.size(); ++m) {
      all[m]->process().stop();
      ASSERT_NO_FATAL_FAILURE(expect_recordings(*all[m], 3));
      ASSERT_NO_FATAL_FAILURE(expect_counted(*all[m], before[m], kTeams[m], m == 0));
    }
  }
};

TEST_F(OnlineMatch, ThreeMachinesPlayAMatchOfThreeRoundsOnTheLocalNetwork) {
  play_match("Local network", {});
}

TEST_F(OnlineMatch, ThreeMachinesPlayTheMatchInAWormnetRoomThroughWormnat2) {
  if (!IrcDaemon::find(IrcDaemon::Kind::ngircd)) GTEST_SKIP() << IrcDaemon::missing_text(IrcDaemon::Kind::ngircd);
  online::StandinServers servers;
  ASSERT_TRUE(servers.daemon.started()) << servers.daemon.log();
  play_match("#AnythingGoes", servers.options());
}

// Between rounds 2 and 3 of a match of four machines, one guest leaves from
// its lobby and another is killed by its pid; round 3 plays between the host
// and the guest left, and every machine's records stay whole.
TEST_F(OnlineMatch, AGuestLeavesAndAnotherIsKilledBetweenRoundsAndTheLastRoundPlaysWithTheOthers) {
  Machine host("alba", Draws::cpu);
  Machine brix("brix", Draws::cpu);
  Machine cole("cole", Draws::cpu);
  Machine dale("dale", Draws::cpu);
  const std::vector<Machine*> all = {&host, &brix, &cole, &dale};
  std::vector<std::map<std::string, assets::WgtTeam>> before;
  for (Machine* machine : all) before.push_back(saved_teams(*machine));
  ASSERT_NO_FATAL_FAILURE(play_two_rounds(host, {&brix, &cole, &dale}, "Local network", {}));

  const std::size_t left_at = cole.output().size();
  const std::size_t host_from = host.output().size();
  ASSERT_NO_FATAL_FAILURE(leave_game(cole));
  EXPECT_EQ(dale.process().kill_now(), 128 + SIGKILL);
  machines_ = {&host, &brix};
  // The host's lobby shows the one who left with its notice as left, and
  // the killed one, gone with no notice, as lost, for as long as another
  // player is still coming back from the round; then both leave its rows.
  // Whether brix is back before the two are gone is the machines' timing,
  // so the test waits until each shows its word or is gone, and no rows the
  // host printed on the way show either with the other's word.
  const auto departed = [](const std::string& rows, const std::string& nick, const char* state) {
    const std::string row = row_of(rows, "nick=\"" + nick + "\"");
    return row.empty() || row.find(std::string("state=\"") + state + "\"") != std::string::npos;
  };
  ASSERT_TRUE(wait([&] {
    const std::string rows = host.model("lobby.rows");
    return departed(rows, "cole", "Left") && departed(rows, "dale", "Connection lost");
  })) << host.model("lobby.rows");
  const std::string printed = host.output().substr(host_from);
  static const std::regex rows_line("(^|\n)model lobby\\.rows = ([^\n]*)");
  for (std::sregex_iterator it(printed.begin(), printed.end(), rows_line), end; it != end; ++it) {
    const std::string rows = (*it)[2];
    EXPECT_EQ(row_of(rows, "nick=\"cole\"").find("state=\"Connection lost\""), std::string::npos) << rows;
    EXPECT_EQ(row_of(rows, "nick=\"dale\"").find("state=\"Left\""), std::string::npos) << rows;
  }
  ASSERT_NO_FATAL_FAILURE(play_last_round(host));

  // The one who left saw no toast of its own leaving, and keeps its two
  // recordings and its team file as they were; so does the killed one.
  EXPECT_FALSE(std::regex_search(cole.output().substr(left_at), std::regex(R"(model toast\.heading = "[^"])")))
      << cole.output().substr(left_at);
  for (std::size_t m = 0; m < all.size(); ++m) {
    if (all[m]->running()) all[m]->process().stop();
    const bool stayed = m < 2;
    ASSERT_NO_FATAL_FAILURE(expect_recordings(*all[m], stayed ? 3 : 2));
    if (stayed) {
      ASSERT_NO_FATAL_FAILURE(expect_counted(*all[m], before[m], kTeams[m], m == 0));
    } else {
      EXPECT_EQ(saved_teams(*all[m]).at(kTeams[m]).statistics, before[m].at(kTeams[m]).statistics);
    }
  }
}

}  // namespace
}  // namespace pvr::test
