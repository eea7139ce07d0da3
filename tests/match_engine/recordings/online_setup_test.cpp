/// @file online_setup_test.cpp The online round's request from the lobby's
/// round description: the named or sent map, the refusals, the names by
/// logic version and the bytes a team record carries.
#include "match_engine/recordings/online_setup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "assets/maps/files/level_info.h"
#include "assets/maps/files/map_file.h"

namespace pvr::match_engine {
namespace {

using pvr::utils::Bytes;

const pvr::assets::BuiltinSchemes kNoLobbySchemes{};

Bytes text(std::string_view t) {
  const auto view = pvr::utils::bytes_of(t);
  return {view.begin(), view.end()};
}

// Copies the text without a terminating NUL. In a zeroed record the byte after it ends the text,
// and the caller must keep at plus the length inside the record.
void put(LobbyTeam& team, std::size_t at, std::string_view t) { std::memcpy(team.data() + at, t.data(), t.size()); }

// Byte 0 holds the player counted from 1, and the team name starts at byte 3. All other bytes stay
// zero, so unset names are empty.
LobbyTeam lobby_team(std::string_view name) {
  LobbyTeam team{};
  team[0] = 1;  // player 1
  put(team, 3, name);
  team[292] = 1;
  return team;
}

// A round that is accepted as it stands: one human team, one player and a valid map file. Each
// test changes only what it is about, so a refusal can be put down to that change.
LobbyRound lobby_round() {
  LobbyRound round;
  round.logic_version = 500;
  round.map_file = pvr::assets::write_seeded_map({});
  round.map_seed = 77;
  round.teams[0] = lobby_team("Red");
  round.players[0][116] = 1;
  std::memcpy(round.players[0].data(), "Host", 4);
  return round;
}

TEST(OnlineRoundSetup, ANamedMapMustBeMarkedAsItsName) {
  struct Case {
    std::string name;
    std::uint8_t mark;
    bool accepted;
  };
  // Tech and Horny need mark 1, the other names mark 0. Techno begins with Tech yet needs 0, so
  // the whole name has to be compared and not just its start.
  const Case cases[] = {{"Tech", 0, false}, {"Tech", 1, true}, {"Techno", 0, true}, {"Techno", 1, false},
                        {"Horny", 1, true}, {"Plain", 0, true}};
  for (const Case& c : cases) {
    LobbyRound round = lobby_round();
    round.map_name = c.name;
    round.cavern_mark = c.mark;
    const auto plan = round_setup_from_lobby(round, kNoLobbySchemes);
    EXPECT_EQ(plan.has_value(), c.accepted) << c.name << " " << int(c.mark);
    if (!plan) {
      EXPECT_EQ(plan.error().text, std::string_view("a named map the host marks otherwise than its name"));
    } else {
      EXPECT_EQ(plan->plan.request.map.kind, -2);
      EXPECT_EQ(plan->plan.request.map.name, text(c.name));
    }
  }
}

// The lobby's seed 77 goes into the named map itself, while the request's map_seed is the one that
// follows it. With a map file, map_seed is 77 unchanged.
TEST(OnlineRoundSetup, ANamedMapStoresTheNextSeedAndAMapFileItsOwn) {
  LobbyRound named = lobby_round();
  // The name is 40 characters long and must be cut to 32, both in the request's map and in the
  // library map.
  named.map_name = std::string(40, 'M');
  const auto plan = round_setup_from_lobby(named, kNoLobbySchemes);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->plan.request.map.seed, 77);
  EXPECT_EQ(plan->plan.request.map_seed, pvr::assets::next_seed(77));
  EXPECT_EQ(plan->plan.request.map.name.size(), 32u);
  EXPECT_EQ(std::get<pvr::game::LibraryMap>(plan->plan.map).name, std::string(32, 'M'));

  const auto file = round_setup_from_lobby(lobby_round(), kNoLobbySchemes);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->plan.request.map.kind, 0);
  EXPECT_EQ(file->plan.request.map_seed, 77u);
  EXPECT_TRUE(std::holds_alternative<pvr::assets::MapFile>(file->plan.map));

  LobbyRound broken = lobby_round();
  // A single byte is no map file. The round has no map name to use instead, so it is refused.
  broken.map_file = {std::byte{9}};
  EXPECT_EQ(round_setup_from_lobby(broken, kNoLobbySchemes).error().text,
            std::string_view("WA.exe refuses the map's theme file"));
}

TEST(OnlineRoundSetup, RefusesAComputerTeamAndARoundWithoutTeams) {
  LobbyRound empty = lobby_round();
  empty.teams = {};
  EXPECT_EQ(round_setup_from_lobby(empty, kNoLobbySchemes).error().text, std::string_view("a round without a team"));

  LobbyRound computer = lobby_round();
  computer.teams[4] = lobby_team("Bots");
  // The record holds the player as an unsigned byte, so -40 is stored as 216. Slot 0 still has its
  // human team, which shows that one computer team is enough for a refusal.
  computer.teams[4][0] = static_cast<std::uint8_t>(-40);
  const auto refused = round_setup_from_lobby(computer, kNoLobbySchemes);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, 1);
  EXPECT_EQ(refused.error().text, std::string_view("a computer team"));
}

// The marked round breaks two rules, a Tech map with mark 0 and a computer team, and must answer
// with the map's refusal. Its counterpart breaks only the second rule.
TEST(OnlineRoundSetup, TheFirstRefusalIsTheAnswerForFirstAndLaterRounds) {
  LobbyRound marked = lobby_round();
  marked.map_name = "Tech";
  marked.teams[4] = lobby_team("Bots");
  marked.teams[4][0] = static_cast<std::uint8_t>(-40);
  LobbyRound only_computer = lobby_round();
  // This is the round's only team. The answer must still be the computer team and not a round
  // without a team.
  only_computer.teams[0][0] = static_cast<std::uint8_t>(-40);
  struct Case {
    const LobbyRound* round;
    std::string_view text;
  };
  for (const Case& c : {Case{&marked, "a named map the host marks otherwise than its name"},
                        Case{&only_computer, "a computer team"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(round_setup_from_lobby(*c.round, kNoLobbySchemes).error().text, c.text);
    // The same round is given as one that follows a finished round, and must be refused with the
    // same text.
    EXPECT_EQ(online_round_setup(*c.round, kNoLobbySchemes, FinishedRound{}).error().text, c.text);
  }
}

TEST(OnlineRoundSetup, NamesKeepTheirRawBytesAtLogicNineOnly) {
  LobbyRound round = lobby_round();
  LobbyTeam& team = round.teams[0];
  // The length 17 is given because a view made from the literal alone would end at the NUL after
  // Ab. The letters behind that NUL are what tell the two name forms apart.
  put(team, 3, std::string_view("Ab\0CDEFGHIJKLMNOP", 17));
  put(team, 155, "Worm1");
  for (std::int32_t logic : {9, 10}) {
    round.logic_version = logic;
    const auto plan = round_setup_from_lobby(round, kNoLobbySchemes);
    ASSERT_TRUE(plan.has_value());
    const auto& slot = plan->plan.request.teams[0];
    // At logic 9 all 17 bytes are kept, the NUL and what follows it included. At 10 the name ends
    // at the NUL and is just Ab.
    if (logic == 9) {
      const auto& raw = std::get<pvr::sim::setup::RawName>(slot.team_name);
      EXPECT_EQ(std::memcmp(raw.data(), "Ab\0CDEFGHIJKLMNOP", 17), 0);
    } else {
      EXPECT_EQ(std::get<Bytes>(slot.team_name), text("Ab"));
      EXPECT_EQ(std::get<Bytes>(slot.worm_names[0]), text("Worm1"));
    }
  }
}

// Bytes are set at single offsets in otherwise zeroed records, so a field read from the wrong
// place would come out as 0 or as another field's marker.
TEST(OnlineRoundSetup, TheRequestCarriesTheLobbysPlayersTeamsAndOptions) {
  LobbyRound round = lobby_round();
  round.option_a = 4;
  // Only the second option byte may reach the request, where it follows option_a as 4, 5. The 9s
  // stand in the places that must not show up there.
  round.option_bytes = {9, 5, 9, 9};
  // One byte string of 50 is cut to the 40 that the request keeps.
  round.scheme_text = Bytes(50, std::byte{'s'});
  round.local_player = 1;
  LobbyTeam& team = round.teams[2];
  team = lobby_team("Blue");
  // The grave is a signed byte, so 255 in the record is read as -1. Team 3 has grave 2, and its
  // palette must be carried just the same.
  team[294] = static_cast<std::uint8_t>(-1);
  team[1659] = 0xAB;
  // The picture starts at byte 2683, and 767 is the index of the last of its 768 bytes.
  team[2683 + 767] = 0xCD;
  round.teams[3] = lobby_team("Green");
  round.teams[3][294] = 2;
  round.teams[3][1659] = 0x11;
  // The player's number is stored low byte first: 0x34 and then 0x12 make 0x1234.
  round.players[0][108] = 0x34;
  round.players[0][109] = 0x12;
  round.players[0][119] = 7;
  const auto plan = round_setup_from_lobby(round, kNoLobbySchemes);
  ASSERT_TRUE(plan.has_value());
  const auto& request = plan->plan.request;
  EXPECT_EQ(plan->flags, (std::array<std::uint8_t, 3>{1, 1, 0}));
  EXPECT_EQ(request.setup_options, (std::array<std::uint8_t, 3>{4, 5, 1}));
  EXPECT_EQ(request.scheme_text.size(), 40u);
  EXPECT_EQ(request.local_player, 1);
  EXPECT_EQ(request.from_recording, 0);
  EXPECT_TRUE(request.players[0].present);
  EXPECT_EQ(request.players[0].name, text("Host"));
  EXPECT_EQ(request.players[0].number, 0x1234);
  EXPECT_EQ(request.players[0].extra, 7);
  EXPECT_FALSE(request.players[1].present);
  EXPECT_EQ(request.teams[2].grave, -1);
  EXPECT_EQ(request.teams[2].grave_palette[0], std::byte{0xAB});
  EXPECT_EQ(request.teams[2].grave_picture[767], std::byte{0xCD});
  EXPECT_EQ(request.teams[3].grave_palette[0], std::byte{0x11});
  EXPECT_TRUE(request.teams[3].present);
  EXPECT_FALSE(request.teams[1].present);
}

}  // namespace
}  // namespace pvr::match_engine
