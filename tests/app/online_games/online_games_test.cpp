/// @file online_games_test.cpp The application's hosted and joined games
/// over loopback, ticked at one "now" the test advances: names, options and
/// the log of an opening, refusals and their toasts, a password the game's
/// text can't carry, the stages and the end of a stay, no password in the
/// log at any level, the focus after the open team went, and the start by
/// the Host's phase with the pending round seed.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/lobby_games.h"
#include "app/page_texts/page_texts.h"
#include "app/schemes/game_schemes.h"
#include "assets/maps/files/map_file.h"
#include "assets/teams/team_file.h"
#include "network/name_lookup.h"
#include "pages/support/page_kit.h"
#include "support/lan_host.h"
#include "support/log_capture.h"
#include "support/loopback_guest.h"
#include "support/nat_proxy.h"
#include "support/progress_wait.h"
#include "support/wormnet_directory.h"

namespace pvr::test {
namespace {

using app::HostGame;
using app::JoinedGame;
using protocol::lobby::RefusalKind;

startup::NetworkConfig loopback_network() {
  startup::NetworkConfig network;
  network.wormnet_host = "127.0.0.1";
  network.wormnat_host = "127.0.0.1";
  network.wormnat_port = 9;
  network.lan_endpoint = {kLoopbackBroadcast, 0};
  network.lan_broadcast = {kLoopbackBroadcast, 0};
  network.game_endpoint = {0x7F000001, 0};
  return network;
}

wormnet::GameRow row_of(const HostGame& host, std::string name) {
  wormnet::GameRow row;
  row.name = std::move(name);
  row.host = "Hoster";
  row.local = true;
  row.address = "127.0.0.1";
  row.port = host.lobby()->sockets().port();
  return row;
}

bool count_lines(const LogCapture& log, std::string_view part, std::size_t count) {
  const auto lines = log.lines();
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
           return line.find(part) != std::string::npos;
         })) == count;
}

class OnlineGames : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kit.error().empty()) << kit.error(); }
  rmlui::UI& ui() { return kit.ui(); }

  /// Ticks both games, 1 ms of "now" a turn, until done; the toasts they
  /// give are kept.
  template <typename Done>
  bool run_until(Done done) {
    return run_simulated(
        [&] {
          now += 1;
          if (auto told = host.update(ui(), true, now)) host_toasts.push_back(*told);
          if (auto told = joined.update(ui(), true, now)) joined_toasts.push_back(*told);
        },
        done, [&] { return now; });
  }
  void open(std::string_view player = "Hoster") {
    host.open(player, {}, assets::BuiltinSchemes{}, 7, ui());
    ASSERT_TRUE(run_until([&] { return host.lobby()->sockets().state() == wormnet::OpeningState::open; }));
  }

  PageKit kit;
  HostGame host{loopback_network(), false};
  JoinedGame joined;
  std::uint64_t now = 1000;
  std::vector<app::ToastText> host_toasts;
  std::vector<app::ToastText> joined_toasts;
};

TEST_F(OnlineGames, NamesOptionsAndTheLogOfOpenings) {
  LogCapture log;
  EXPECT_EQ(app::default_game_name("   "), "Worm's game");
  EXPECT_EQ(app::default_game_name("  Bob "), "Bob's game");
  open("   ");
  EXPECT_EQ(host.game_name(), "Worm's game");
  const wormnet::HostingOptions& local = host.lobby()->options();
  ASSERT_TRUE(local.lan);
  EXPECT_EQ(local.lan->broadcast.address, kLoopbackBroadcast);
  EXPECT_FALSE(local.listing);
  EXPECT_TRUE(log.has("info|the game Worm's game opens on the local network"));
  ASSERT_TRUE(run_until([&] { return now > 1100; }));
  EXPECT_TRUE(count_lines(log, "info|the game Worm's game is open on the local network", 1)) << log.text();
  EXPECT_TRUE(log.has("info|the game Worm's game is open on the local network"));

  // A typed name of spaces is no name; opening again closes the first game.
  host.set_name("   ");
  host.open(" Bob ", {}, assets::BuiltinSchemes{}, 7, ui());
  EXPECT_EQ(host.game_name(), "Bob's game");
  EXPECT_EQ(host.closing_count(), 1u);
  const auto lines = log.lines();
  const auto closes = std::find(lines.begin(), lines.end(), "info|the game Worm's game closes");
  const auto opens = std::find(lines.begin(), lines.end(), "info|the game Bob's game opens on the local network");
  EXPECT_LT(closes, opens);
  ASSERT_TRUE(run_until([&] { return host.closing_count() == 0; }));

  // A room through WormNAT2: the proxy, no address, no ", hosted directly".
  host.set_wormnat2(true, ui());
  host.choose_room(std::string("#AnythingGoes"), "Bob", ui());
  host.open("Bob", {}, assets::BuiltinSchemes{}, 7, ui());
  const wormnet::HostingOptions& listed = host.lobby()->options();
  ASSERT_TRUE(listed.listing);
  EXPECT_FALSE(listed.lan);
  ASSERT_TRUE(listed.listing->proxy);
  EXPECT_EQ(listed.listing->proxy->host, "127.0.0.1");
  EXPECT_EQ(listed.listing->own_address, "");
  EXPECT_EQ(listed.listing->room, "#AnythingGoes");
  EXPECT_TRUE(log.has("info|the game Bob's game opens in #AnythingGoes"));

  // A room named in the game's 8-bit text is shown in UTF-8 and listed by
  // its own bytes.
  host.choose_room(std::string("#Z\xFCrich"), "Bob", ui());
  EXPECT_EQ(host.room(), std::optional<std::string>("#Zürich"));
  host.open("Bob", {}, assets::BuiltinSchemes{}, 7, ui());
  ASSERT_TRUE(host.lobby()->options().listing);
  EXPECT_EQ(host.lobby()->options().listing->room, "#Z\xFCrich");
  EXPECT_TRUE(log.has("info|the game Bob's game opens in #Zürich"));

  // No longer kept open, it closes.
  EXPECT_FALSE(host.update(ui(), false, ++now));
  EXPECT_FALSE(host.is_open());
  EXPECT_TRUE(log.has("info|the game Bob's game closes"));
}

// A room game listed directly is open "at" its address, one through
// WormNAT2 is open without one; the first game, closed by the second
// opening, still takes its leave of the directory.
TEST_F(OnlineGames, ARoomGameIsOpenAtItsListedAddressAndTheClosedOneLeavesTheDirectory) {
  WormnetDirectory directory;
  NatProxy proxy;
  startup::NetworkConfig config = loopback_network();
  config.wormnet_port = directory.port();
  config.wormnat_port = proxy.port();
  // The own-name look-up gives a documentation address (192.0.2.7), which
  // only the stand-in directory ever sees as text.
  auto answer = std::make_shared<network::NameLookup::Answer>();
  answer->addresses = {0x7F000001, 0xC0000207};
  answer->done.store(true, std::memory_order_release);
  config.host_lookup = std::make_shared<network::NameLookup>(answer);
  HostGame room(std::move(config), false);
  const auto run = [&](auto done) {
    return eventually([&] {
      room.update(ui(), true, ++now);
      return done();
    });
  };
  LogCapture log;
  room.choose_room(std::string("#AnythingGoes"), "Bob", ui());
  room.open("Bob", {}, assets::BuiltinSchemes{}, 7, ui());
  EXPECT_TRUE(log.has("info|the game Bob's game opens in #AnythingGoes, hosted directly")) << log.text();
  ASSERT_TRUE(run([&] { return room.lobby()->sockets().state() == wormnet::OpeningState::open; }));
  EXPECT_TRUE(count_lines(log, "info|the game Bob's game is open", 1)) << log.text();
  EXPECT_TRUE(log.has("info|the game Bob's game is open in #AnythingGoes at 192.0.2.7")) << log.text();

  room.set_wormnat2(true, ui());
  room.open("Bob", {}, assets::BuiltinSchemes{}, 7, ui());
  EXPECT_EQ(room.closing_count(), 1u);
  EXPECT_TRUE(log.has("info|the game Bob's game opens in #AnythingGoes")) << log.text();
  ASSERT_TRUE(run([&] {
    return room.closing_count() == 0 && room.lobby()->sockets().state() == wormnet::OpeningState::open;
  }));
  // A game that never played a round leaves the list by "Failed".
  EXPECT_EQ(directory.count("Game.asp?Cmd=Failed") + directory.count("Game.asp?Cmd=Close"), 1)
      << "the closed game's leave reached the directory";
  EXPECT_TRUE(count_lines(log, "info|the game Bob's game is open", 2)) << log.text();
  EXPECT_TRUE(log.has("info|the game Bob's game is open in #AnythingGoes")) << log.text();
}

TEST_F(OnlineGames, AJoinWithPasswordsLogsNeither) {
  LogCapture log;
  host.set_password("Hunter2Secret");
  open();
  EXPECT_TRUE(host.lobby()->options().settings.password);

  // A wrong password: refused on both sides.
  auto row = row_of(host, "Fort");
  ASSERT_FALSE(joined.join(row, "Bob", assets::BuiltinSchemes{}, 3, ui()));
  EXPECT_EQ(joined.lobby()->request().game_key, "extern");
  ASSERT_TRUE(run_until([&] { return joined.password_countdown().asked; }));
  EXPECT_TRUE(log.has("info|the game Fort asks for its password"));
  const auto countdown = joined.password_countdown();
  ASSERT_TRUE(countdown.ms_left);
  EXPECT_LE(*countdown.ms_left, 30'000u);
  joined.set_password("GuessWrongly");
  EXPECT_FALSE(joined.send_password(ui()));
  EXPECT_EQ(joined.password_box(), "");
  ASSERT_TRUE(run_until([&] { return !joined_toasts.empty() && !host_toasts.empty(); }));
  EXPECT_EQ(joined_toasts[0], (app::ToastText{"You couldn't join", "Fort", "The password was wrong."}));
  EXPECT_TRUE(log.has("info|couldn't join the game Fort: The password was wrong.")) << log.text();
  EXPECT_EQ(host_toasts[0], (app::ToastText{"A player couldn't join", "Bob", "It gave the wrong password."}));
  EXPECT_TRUE(log.has("info|Bob at 127.0.0.1 couldn't join the game Hoster's game: It gave the wrong password."));

  // Joining again leaves the closed game first; the right password joins.
  joined.leave();
  ASSERT_FALSE(joined.join(row, "Bob", assets::BuiltinSchemes{}, 3, ui()));
  ASSERT_TRUE(run_until([&] { return joined.password_countdown().asked; }));
  // A password the game's text can't carry is not sent, and the box keeps it.
  joined.set_password("\xD0\x96\xD1\x83\xD0\xBA");
  EXPECT_EQ(joined.send_password(ui()),
            (app::ToastText{"You couldn't send the password", "Fort", "The password has a character the game can't send."}));
  EXPECT_EQ(joined.password_box(), "\xD0\x96\xD1\x83\xD0\xBA");
  joined.set_password("Hunter2Secret");
  EXPECT_FALSE(joined.send_password(ui()));
  ASSERT_TRUE(run_until([&] { return joined.lobby()->guest().state() == protocol::lobby::GuestState::lobby; }));
  EXPECT_TRUE(log.has("info|in the game Fort of Hoster"));
  EXPECT_TRUE(log.has("info|the password goes to the game Fort"));
  EXPECT_EQ(host.guest_names(), (std::vector<std::string>{"Bob"}));

  // Away: the same text typed again keeps it, another text ends it.
  joined.say("/away", ui());
  EXPECT_TRUE(joined.lobby()->guest().is_away());
  joined.type(joined.chat_box());
  EXPECT_TRUE(joined.lobby()->guest().is_away());
  joined.type("hello");
  EXPECT_FALSE(joined.lobby()->guest().is_away());
  EXPECT_TRUE(log.has("info|back in the game Fort"));

  // Sent away after the lobby.
  host.send_away("Bob", ui());
  ASSERT_TRUE(run_until([&] { return joined_toasts.size() == 2; }));
  EXPECT_EQ(joined_toasts[1], (app::ToastText{"You're out of the game", "Fort", "The host removed you from the game."}));

  const std::string text = log.text();
  EXPECT_EQ(text.find("Hunter2Secret"), std::string::npos);
  EXPECT_EQ(text.find("GuessWrongly"), std::string::npos);
  EXPECT_EQ(text.find("\xD0\x96\xD1\x83\xD0\xBA"), std::string::npos);
}

TEST_F(OnlineGames, ThePasswordCountdownStopsAtZero) {
  host.set_password("Hunter2Secret");
  open();
  ASSERT_FALSE(joined.join(row_of(host, "Fort"), "Bob", assets::BuiltinSchemes{}, 3, ui()));
  ASSERT_TRUE(run_until([&] { return joined.password_countdown().asked; }));
  const std::uint64_t asked_at = now;
  // The joiner alone is ticked: its deadline passes with the host silent.
  for (const std::uint64_t late : {29'000u, 30'000u, 30'001u, 45'000u}) {
    joined.update(ui(), true, asked_at + late);
    const auto countdown = joined.password_countdown();
    if (!countdown.ms_left) continue;
    EXPECT_LE(*countdown.ms_left, 1'000u) << late;
    if (late > 30'000u) {
      EXPECT_EQ(*countdown.ms_left, 0u) << late;
    }
  }
}

TEST_F(OnlineGames, AHostPasswordTheGameCantSendFailsTheOpeningOnce) {
  host.set_password("\xD0\x96\xD1\x83\xD0\xBA");
  host.open("Hoster", {}, assets::BuiltinSchemes{}, 7, ui());
  ASSERT_TRUE(run_until([&] { return !host_toasts.empty(); }));
  EXPECT_EQ(host_toasts[0],
            (app::ToastText{"Your game didn't open", "Hoster's game", "The password has a character the game can't send."}));
  ASSERT_TRUE(run_until([&] { return now > 1100; }));
  EXPECT_EQ(host_toasts.size(), 1u);
}

TEST_F(OnlineGames, JoiningAgainLeavesTheFirstGameBeforeTheNewLine) {
  open();
  LogCapture log;
  ASSERT_FALSE(joined.join(row_of(host, "First"), "Bob", assets::BuiltinSchemes{}, 3, ui()));
  ASSERT_TRUE(run_until([&] { return joined.lobby()->guest().state() == protocol::lobby::GuestState::lobby; }));
  auto second = row_of(host, "Second");
  second.local = false;
  second.game_id = -5;
  ASSERT_FALSE(joined.join(second, "Bob", assets::BuiltinSchemes{}, 3, ui()));
  EXPECT_EQ(joined.lobby()->request().game_key, "-5");
  const auto lines = log.lines();
  const auto left = std::find(lines.begin(), lines.end(), "info|leaving the game First");
  const auto joins = std::find(lines.begin(), lines.end(), "info|joining the game Second of Hoster at 127.0.0.1:" +
                                                                std::to_string(second.port) + " as Bob");
  ASSERT_NE(joins, lines.end());
  EXPECT_LT(left, joins);
  EXPECT_EQ(joined.left_count(), 1u);
  ASSERT_TRUE(run_until([&] { return joined.left_count() == 0; }));

  // A row without an address isn't joined.
  auto far = second;
  far.address.clear();
  EXPECT_EQ(joined.join(far, "Bob", assets::BuiltinSchemes{}, 3, ui()),
            (app::ToastText{"You couldn't join", "Second", "Its host's address is too long."}));
  EXPECT_EQ(joined.game().name, "Second");
}

assets::WgtTeam team_named(std::string_view name, std::uint8_t computer_level = 0) {
  assets::WgtTeam team;
  std::copy(name.begin(), name.end(), team.name.begin());
  team.computer_level = computer_level;
  return team;
}

TEST_F(OnlineGames, TeamsAStartAndARoundThatDidntEnd) {
  LogCapture log;
  open();
  EXPECT_EQ(host.pending_seed(), 0x25D60FE5u - 7u * 0x11FA73Bu)
      << "a library map without a hole table starts its land at the first place, its number's low bits the random bits";
  EXPECT_EQ(host.add_team(0, team_named("Reds"), ui()), 0u);
  EXPECT_EQ(host.add_team(3, team_named("Blues"), ui()), 1u);
  EXPECT_TRUE(log.has("info|the team Reds goes into the game Hoster's game"));
  const auto rows = host.teams();
  ASSERT_EQ(rows.size(), 2u);

  // Opening the open team closes it; removing it gives its row's id.
  EXPECT_EQ(host.open_team(rows[1].team_number, ui()), "lobby-team-colour");
  EXPECT_EQ(host.open_team_name(), "Blues");
  EXPECT_FALSE(host.open_team(rows[1].team_number, ui()));
  EXPECT_FALSE(host.open_team_name());
  EXPECT_FALSE(host.remove_team(ui()));
  EXPECT_EQ(host.open_team(rows[0].team_number, ui()), "lobby-team-colour");
  EXPECT_EQ(host.remove_team(ui()), app::team_row_id(0));
  EXPECT_TRUE(log.has("info|the team Reds leaves the game Hoster's game"));
  EXPECT_EQ(host.add_team(0, team_named("Reds"), ui()), 0u) << "back in its place, first of the rows";

  // The lobby's start takes the pending seed and clears it.
  host.ready(ui());
  ASSERT_TRUE(run_until([&] { return host.lobby()->start_check().can_start; }));
  host.start({}, 99, ui());
  EXPECT_FALSE(host.pending_seed());
  ASSERT_TRUE(run_until([&] { return host.round() != nullptr; }));
  EXPECT_TRUE(log.has("info|the game Hoster's game starts"));
  EXPECT_FALSE(host.between_rounds());

  // A round that couldn't be played closes the game, its error the reason.
  EXPECT_EQ(host.round_failed("the round's session doesn't set up (error 3)", ui()),
            (app::ToastText{"Your game closed", "Hoster's game", "the round's session doesn't set up (error 3)"}));
  EXPECT_FALSE(host.is_open());
  EXPECT_TRUE(log.has("info|a round of the game Hoster's game didn't end"));
  EXPECT_TRUE(log.has(
      "info|the game Hoster's game closed as its round couldn't be played: the round's session doesn't set up (error 3)"));
}

TEST_F(OnlineGames, AHostWhoQuitsTheRoundIsToldSo) {
  LogCapture log;
  open();
  ASSERT_TRUE(host.add_team(0, team_named("Reds"), ui()));
  ASSERT_TRUE(host.add_team(1, team_named("Blues"), ui()));
  host.ready(ui());
  ASSERT_TRUE(run_until([&] { return host.lobby()->start_check().can_start; }));
  host.start({}, 99, ui());
  ASSERT_TRUE(run_until([&] { return host.round() != nullptr; }));
  EXPECT_EQ(host.round_quit(ui()), (app::ToastText{"Your game closed", "Hoster's game", "You quit the match."}));
  EXPECT_FALSE(host.is_open());
  EXPECT_TRUE(log.has("info|a round of the game Hoster's game didn't end"));
}

TEST_F(OnlineGames, AJoinerSendsNoComputerTeam) {
  open();
  ASSERT_FALSE(joined.join(row_of(host, "Fort"), "Bob", assets::BuiltinSchemes{}, 3, ui()));
  ASSERT_TRUE(run_until([&] { return joined.lobby()->guest().state() == protocol::lobby::GuestState::lobby; }));
  EXPECT_FALSE(joined.add_team(0, team_named("Bots", 3), ui()));
  EXPECT_EQ(joined.add_team(1, team_named("Blues"), ui()), 0u);
  ASSERT_TRUE(run_until([&] { return host.teams().size() == 1; }));
  EXPECT_EQ(host.teams()[0].team_name, "Blues");
}

// The round's start ends the joiner's lobby connection: that is no end of
// the stay, told or logged.
TEST_F(OnlineGames, AJoinersRoundStartIsNeitherToldNorLogged) {
  open();
  ASSERT_FALSE(joined.join(row_of(host, "Fort"), "Bob", assets::BuiltinSchemes{}, 3, ui()));
  ASSERT_TRUE(run_until([&] { return joined.lobby()->guest().state() == protocol::lobby::GuestState::lobby; }));
  ASSERT_TRUE(host.add_team(0, team_named("Reds"), ui()));
  ASSERT_TRUE(joined.add_team(1, team_named("Blues"), ui()));
  ASSERT_TRUE(run_until([&] { return host.teams().size() == 2; }));
  joined.ready(ui());
  host.ready(ui());
  ASSERT_TRUE(run_until([&] { return host.lobby()->start_check().can_start; }));
  LogCapture log;
  host.start({}, 99, ui());
  ASSERT_TRUE(run_until([&] { return host.round() != nullptr && joined.round() != nullptr; }));
  ASSERT_TRUE(run_until([&] { return joined.lobby()->guest().state() == protocol::lobby::GuestState::closed; }));
  const std::uint64_t closed_at = now;
  ASSERT_TRUE(run_until([&] { return now > closed_at + 100; }));
  EXPECT_TRUE(joined_toasts.empty());
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("Fort"), std::string::npos) << line;
}

TEST_F(OnlineGames, TwoRefusalsInOneTurnGiveTwoLinesAndTheSecondsToast) {
  open();
  LogCapture log;
  app::GameSchemes schemes;
  const std::uint16_t port = host.lobby()->sockets().port();
  // Two addresses: the log keeps one line per refused address at a time.
  LoopbackGuest same(guest_join("Hoster"), schemes, port, static_cast<std::int64_t>(now), 0, 0x7F000002);
  LoopbackGuest nameless(guest_join(""), schemes, port, static_cast<std::int64_t>(now), 0, 0x7F000003);
  // The two guests and the host turn alike: both asks come in one turn.
  std::optional<app::ToastText> told;
  ASSERT_TRUE(eventually([&] {
    ++now;
    same.pump(static_cast<std::int64_t>(now));
    nameless.pump(static_cast<std::int64_t>(now));
    told = host.update(ui(), true, now);
    return told.has_value();
  }));
  EXPECT_EQ(told, (app::ToastText{"A player couldn't join", "127.0.0.3",
                                  "Its name is empty, or has a letter the game doesn't take."}));
  EXPECT_TRUE(count_lines(log, "couldn't join the game", 2)) << log.text();
  EXPECT_TRUE(log.has("info|Hoster at 127.0.0.2 couldn't join the game Hoster's game: It has the same name as you."))
      << log.text();
  EXPECT_TRUE(log.has("info|a player at 127.0.0.3 couldn't join the game Hoster's game: "
                      "Its name is empty, or has a letter the game doesn't take."))
      << log.text();
  EXPECT_FALSE(host.update(ui(), true, ++now));
}

TEST_F(OnlineGames, ARefreshThatFindsTheOpenTeamGoneFocusesItsRowOrTheLast) {
  const auto lobby_page = std::find_if(page_documents().begin(), page_documents().end(),
                                       [](const PageDocument& d) { return d.page == app::MenuPage::lobby; });
  ASSERT_NE(lobby_page, page_documents().end());
  ASSERT_TRUE(kit.load(*lobby_page));
  open();
  for (const char* name : {"Reds", "Blues", "Greens", "Yellows"}) {
    ASSERT_TRUE(host.add_team(static_cast<std::uint8_t>(host.teams().size()), team_named(name), ui()));
  }
  // The team gone from under the open team's controls, as when its guest
  // leaves.
  const auto team_number = [&](std::string_view name) {
    const auto rows = host.teams();
    return std::find_if(rows.begin(), rows.end(), [&](const app::LobbyTeamRow& row) { return row.team_name == name; })
        ->team_number;
  };
  struct Case {
    const char* open;
    std::vector<const char*> gone;
    std::string focus;
  };
  const std::vector<Case> cases = {
      {"Blues", {"Blues"}, app::team_row_id(1)},
      // Open at row 2, one row is left with the add row: the last row.
      {"Yellows", {"Reds", "Greens", "Yellows"}, app::team_row_id(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    ASSERT_EQ(host.open_team(team_number(c.open), ui()), "lobby-team-colour");
    ui().update();
    ASSERT_TRUE(ui().focus("menu", "lobby-team-colour"));
    for (const char* gone : c.gone) ASSERT_TRUE(host.lobby()->remove_team(team_number(gone)));
    host.refresh_lobby(ui());
    EXPECT_FALSE(host.open_team_name());
    EXPECT_EQ(ui().focused_id("menu"), c.focus);
  }
}

TEST_F(OnlineGames, StartByPhaseAndThePendingSeed) {
  LogCapture log;
  open();
  ASSERT_EQ(host.pending_seed(), 0x25D60FE5u - 7u * 0x11FA73Bu);
  ASSERT_TRUE(host.add_team(0, team_named("Reds"), ui()));
  ASSERT_TRUE(host.add_team(1, team_named("Blues"), ui()));
  // An own map's seed becomes the pending one; an own map without a seed
  // leaves it.
  const auto map = assets::write_seeded_map(assets::roll_level(5, false).level);
  host.choose_own_map(map, 4321, ui());
  EXPECT_EQ(host.pending_seed(), 4321u);
  host.choose_own_map(map, std::nullopt, ui());
  EXPECT_EQ(host.pending_seed(), 4321u);
  EXPECT_EQ(host.own_map(), map);

  // The lobby phase's start uses the pending seed and clears it.
  host.ready(ui());
  ASSERT_TRUE(run_until([&] { return host.lobby()->start_check().can_start; }));
  host.start({}, 99, ui());
  EXPECT_FALSE(host.pending_seed());
  ASSERT_TRUE(run_until([&] { return host.round() != nullptr; }));
  EXPECT_EQ(host.round()->description.map_seed, 4321);

  // Between rounds the next round starts from the counted round's start
  // value, not from the random bits.
  game::CountedOnlineRound counted;
  counted.outcome = game::RoundOutcome::goes_on;
  counted.winner_colour = 0;
  counted.next_map_seed = 555;
  EXPECT_FALSE(host.round_over(counted, ui()));
  ASSERT_TRUE(host.between_rounds());
  EXPECT_EQ(host.lobby()->host()->phase(), protocol::lobby::HostPhase::between_rounds);
  ASSERT_TRUE(run_until([&] { return host.lobby()->host()->can_start_next(); }));
  host.start({}, 99, ui());
  ASSERT_TRUE(run_until([&] { return host.round() != nullptr; }));
  EXPECT_TRUE(log.has("info|the game Hoster's game starts round 2")) << log.text();
  EXPECT_EQ(host.round()->description.map_seed, 555);

  // Once the match is over, start goes back to the lobby.
  counted.outcome = game::RoundOutcome::over;
  EXPECT_FALSE(host.round_over(counted, ui()));
  ASSERT_EQ(host.lobby()->host()->phase(), protocol::lobby::HostPhase::match_over);
  host.start({}, 99, ui());
  EXPECT_EQ(host.lobby()->host()->phase(), protocol::lobby::HostPhase::lobby);
  EXPECT_TRUE(log.has("info|the game Hoster's game goes back to the lobby")) << log.text();
  EXPECT_FALSE(host.pending_seed()) << "the host's own map has no seed of its own";
  EXPECT_FALSE(host.round());

  // Without a pending seed the random bits start the round; a round that
  // didn't end closes the game.
  ASSERT_TRUE(run_until([&] { return host.lobby()->start_check().can_start; }));
  host.start({}, 99, ui());
  ASSERT_TRUE(run_until([&] { return host.round() != nullptr; }));
  EXPECT_EQ(host.round()->description.map_seed, 99);
  EXPECT_EQ(host.round_over(game::CountedOnlineRound{}, ui()),
            (app::ToastText{"Your game closed", "Hoster's game", "The match ended."}));
  EXPECT_FALSE(host.is_open());
}

TEST(RefusalTexts, ByKindAndName) {
  EXPECT_EQ(app::refusal_text(RefusalKind::name_taken, "Hoster", "Hoster", false), "It has the same name as you.");
  EXPECT_EQ(app::refusal_text(RefusalKind::name_taken, "hoster", "Hoster", false),
            "Another player in the game has that name.");
  EXPECT_EQ(app::refusal_text(RefusalKind::not_from_list, "", "", true),
            "It didn't come from WormNET's list, where a game in a room takes its players from.");
  EXPECT_EQ(app::refusal_text(RefusalKind::not_from_list, "", "", false), "It asked for another game than this one.");
  EXPECT_EQ(app::refusal_text(static_cast<RefusalKind>(42), "", "", false), "");
}

TEST(RefusalTexts, AFloodFromOneAddressIsLoggedOnceInTenSeconds) {
  app::RefusalLog log;
  EXPECT_EQ(log.admit("1.2.3.4", 0), 0u);
  for (int i = 1; i <= 50; ++i) EXPECT_FALSE(log.admit("1.2.3.4", i));
  EXPECT_EQ(log.admit("5.6.7.8", 100), 0u) << "another address is logged";
  EXPECT_FALSE(log.admit("1.2.3.4", 9'999));
  EXPECT_EQ(log.admit("1.2.3.4", 10'000), 51u);
  EXPECT_FALSE(log.admit("1.2.3.4", 10'001));
  // The addresses remembered are bounded: the oldest is forgotten.
  for (std::size_t i = 0; i < app::RefusalLog::kMaxAddresses; ++i) log.admit("10.0.0." + std::to_string(i), 20'000);
  EXPECT_EQ(log.admit("1.2.3.4", 20'001), 0u);
}

}  // namespace
}  // namespace pvr::test
