/// @file lobby_routes_test.cpp The "join:", "host:" and "lobby:" page actions
/// reaching scripted lobby games with the texts the pages send, the join of
/// a listed game, joining and hosting without built-in schemes, the lobby's
/// new random map on the festive date, and action texts with bad numbers.
#include <gtest/gtest.h>

#include "app/lobby_routes.h"
#include "assets/maps/files/map_file.h"
#include "scripted_lobby.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

using app::MenuCommand;
using app::MenuPage;

// Action texts go through route(), which builds new needs and hands them to
// app::route_online_action with the three scripted games. What an action did is then read from the
// calls those games recorded, from the commands, toasts and saves kept here, from the log and from
// the menu's page. State such as schemes_error or joined.lobby has to be set before the action
// that should meet it. The festive map test at the end uses no fixture and calls
// app::new_lobby_map directly.
class LobbyRoutes : public MenuOnKit {
 protected:
  app::OnlineGames games() { return {host, joined, list}; }
  // The callbacks hold `this`, so they act on the fixture's state at the time they are called. The
  // menu must exist by then, as it is dereferenced here.
  app::OnlineRouteNeeds needs() {
    return {
        .ui = ui(),
        .menu = &*menu,
        .settings = settings,
        .game_folder = {},
        .random_bits = [] { return 0x1234u; },
        .builtin_schemes = [this]() -> std::expected<assets::BuiltinSchemes, std::string> {
          // A set schemes_error makes the read fail with that text; otherwise it succeeds with an
          // empty set of schemes.
          if (schemes_error) return std::unexpected(*schemes_error);
          return assets::BuiltinSchemes{};
        },
        .run_command = [this](MenuCommand command) { commands.push_back(command); },
        .toast = [this](const app::ToastText& text) { toasts.push_back(text); },
        .save_now = [this] { ++saves; },
    };
  }
  // True means the action text was taken, even when it changed nothing or failed with a toast;
  // false means it wasn't taken as an online action.
  bool route(std::string_view action) {
    auto made = needs();
    return app::route_online_action(action, games(), made);
  }

  ScriptedHost host;
  ScriptedJoined joined;
  ScriptedJoinList list;
  startup::Settings settings;
  std::optional<std::string> schemes_error;
  std::vector<MenuCommand> commands;
  std::vector<app::ToastText> toasts;
  int saves = 0;
};

TEST_F(LobbyRoutes, ChatAndPasswordTextsReachTheActiveGame) {
  // "say" passes on the line as it is typed, and "send" is what says it, hence "type hi" before
  // "say hi".
  EXPECT_TRUE(route("lobby:say:hi"));
  EXPECT_TRUE(route("lobby:send:hi"));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"type hi", "say hi"}));
  // With a joined game alive, it is the active one.
  joined.lobby = true;
  EXPECT_TRUE(route("lobby:say:"));
  EXPECT_TRUE(route("lobby:password:x"));
  // Without a text the password already given is sent; with one, as below, the new password is set
  // first and then sent.
  EXPECT_TRUE(route("lobby:join"));
  EXPECT_TRUE(route("lobby:join:y"));
  EXPECT_EQ(joined.calls, (std::vector<std::string>{"type ", "password x", "send password", "password y", "send password"}));
  EXPECT_EQ(host.calls.size(), 2u);
  // Ten thousand characters go to the game as text.
  EXPECT_TRUE(route("lobby:say:" + std::string(10000, 'z')));
  // "type " is 5 characters, and 5 + 10000 = 10005, so nothing was cut off.
  EXPECT_EQ(joined.calls.back().size(), 10005u);
}

TEST_F(LobbyRoutes, WormNat2IsLoggedSavedAtOnceAndToldToTheHost) {
  LogCapture log;
  settings.wormnat2 = false;
  EXPECT_TRUE(route("host:wormnat2:on"));
  EXPECT_TRUE(log.has("info|games in WormNET rooms hosted through WormNAT2"));
  EXPECT_TRUE(settings.wormnat2);
  // Counted before the second action, so the save belongs to switching it on.
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(route("host:wormnat2:off"));
  EXPECT_TRUE(log.has("info|games in WormNET rooms hosted directly"));
  EXPECT_FALSE(settings.wormnat2);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"wormnat2 on", "wormnat2 off"}));
  EXPECT_FALSE(route("host:wormnat2:maybe"));
}

TEST_F(LobbyRoutes, AListedGameIsJoinedFromTheJoinPageAndARoomRowJoinsNothing) {
  EXPECT_TRUE(route("join:game:0"));
  EXPECT_TRUE(joined.calls.empty()) << "not on the join page";
  menu->run_action("game:join", ui());
  ASSERT_EQ(menu->page(), MenuPage::join_game);
  // Row 1 is a room: the action is taken, but no game is joined and no command runs.
  EXPECT_TRUE(route("join:game:1"));
  EXPECT_TRUE(joined.calls.empty());
  EXPECT_TRUE(commands.empty());
  // Leading zeros are accepted: "00" is row 0, the game Friday fun.
  EXPECT_TRUE(route("join:game:00"));
  EXPECT_EQ(joined.calls, (std::vector<std::string>{"join Friday fun"}));
  EXPECT_EQ(menu->page(), MenuPage::lobby);
  ASSERT_EQ(commands.size(), 1u);

  // Numbers past 64 bits, signs and empty rows are no row at all.
  for (const char* text : {"join:game:18446744073709551616", "join:game:", "join:game:-1", "join:game:1x",
                           "join:host:99999999999999999999"}) {
    // A well-formed row number is taken even off the join page, as the first action showed, so
    // false here comes from the number itself.
    EXPECT_FALSE(route(text)) << text;
  }
}

TEST_F(LobbyRoutes, JoiningWithUnreadBuiltInSchemesIsLoggedAndToasted) {
  menu->run_action("game:join", ui());
  schemes_error = "the game folder has no WA.exe";
  LogCapture log;
  EXPECT_TRUE(route("join:game:0"));
  EXPECT_TRUE(log.has("info|couldn't join the game Friday fun: the game folder has no WA.exe")) << log.text();
  ASSERT_EQ(toasts.size(), 1u);
  // The toast starts the reason with a capital, while the log keeps it as it was given.
  EXPECT_EQ(toasts[0], (app::ToastText{"You couldn't join", "Friday fun", "The game folder has no WA.exe"}));
  EXPECT_TRUE(joined.calls.empty());
  EXPECT_EQ(menu->page(), MenuPage::join_game);
}

TEST_F(LobbyRoutes, AWormNetRoomIsHostedFromTheJoinPage) {
  menu->run_action("game:join", ui());
  EXPECT_TRUE(route("join:host:0"));
  EXPECT_EQ(menu->page(), MenuPage::join_game) << "row 0 is a game, not a room";
  EXPECT_TRUE(route("join:host:1"));
  EXPECT_EQ(menu->page(), MenuPage::host_game);
  EXPECT_TRUE(route("host:open"));
  // "open" is the sole call, so choosing the room's row asked nothing of the hosted game.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"open " + settings.player_name}));
  EXPECT_EQ(menu->page(), MenuPage::lobby);
}

TEST_F(LobbyRoutes, HostingWithUnreadBuiltInSchemesWarnsAndToasts) {
  menu->run_action("game:join", ui());
  menu->run_action("join:host", ui());
  ASSERT_EQ(menu->page(), MenuPage::host_game);
  schemes_error = "the game folder has no WA.exe";
  LogCapture log;
  EXPECT_TRUE(route("host:open"));
  EXPECT_TRUE(log.has("warning|the game isn't hosted: the game folder has no WA.exe"));
  ASSERT_EQ(toasts.size(), 1u);
  // The middle text, which holds the game's name when a join fails, is empty here.
  EXPECT_EQ(toasts[0], (app::ToastText{"This game isn't hosted", "", "The game folder has no WA.exe"}));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(menu->page(), MenuPage::host_game);
  // Off the host page the action isn't the hosted game's.
  menu->run_action("lobby:cancel", ui());
  menu->navigate({0, app::MenuActionKind::back}, ui());
  // On the host page the same text was taken even though hosting failed, so the page alone makes
  // the difference.
  EXPECT_FALSE(route("host:open"));
}

TEST_F(LobbyRoutes, TeamRowsGoToTheHostedGameAndTheirFocusToTheMenu) {
  to_lobby();
  EXPECT_TRUE(route("lobby:team:1:open"));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"open team 1"}));
  EXPECT_EQ(focused(), "lobby-ready");
  // Both parts are checked: "sideways" is no direction, and "x" below is no team number.
  EXPECT_FALSE(route("lobby:team:colour:sideways"));
  EXPECT_FALSE(route("lobby:team:x:open"));
}

TEST(LobbyNewMap, TheFestiveFlagFollowsTheInjectedDate) {
  ScriptedHost host;
  PageKit kit;
  ASSERT_TRUE(kit.error().empty()) << kit.error();
  const std::vector<std::pair<std::optional<sdl::MonthDay>, bool>> days = {
      {sdl::MonthDay{12, 25}, true}, {sdl::MonthDay{12, 24}, false}, {sdl::MonthDay{6, 15}, false}, {std::nullopt, false}};
  for (const auto& [day, festive] : days) {
    // The seed is 77 for every date, so the festive flag alone can change the map.
    app::new_lobby_map(host, day, 77, kit.ui());
    const auto rolled = assets::roll_level(77, festive);
    ASSERT_FALSE(host.maps.empty());
    EXPECT_EQ(host.maps.back(), assets::write_seeded_map(rolled.level)) << day.value_or(sdl::MonthDay{}).day;
    EXPECT_EQ(host.maps.back().size(), 44u);
    EXPECT_EQ(host.extras.back(), rolled.next);
  }
  // maps[0] is from 25 December and maps[1] from 24 December. Without this check the loop would
  // also pass if the flag made no difference to the roll.
  EXPECT_NE(host.maps[0], host.maps[1]) << "the festive roll differs";
}

}  // namespace
}  // namespace pvr::test
