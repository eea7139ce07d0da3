/// @file menu_lobby_test.cpp The menu's lobby glue on the real lobby page,
/// fed as the application feeds it from a scripted lobby game: the password
/// countdown's ticks and focus, the question to leave between rounds, the
/// question to send a player away, the map window, the chat line's focus,
/// and the lobby's page actions with bad texts.
#include <gtest/gtest.h>

#include "app/menu_lobby.h"
#include "scripted_lobby.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

using app::MenuActionKind;
using app::MenuCommand;
using app::MenuPage;
using app::PasswordState;
using sound::UiSound;

TEST(PasswordSeconds, RoundUpAndNeedAnAskedPasswordWithATime) {
  const std::vector<std::pair<PasswordState, std::optional<std::int64_t>>> cases = {
      {{true, 3000}, 3},  {{true, 2500}, 3},   {{true, 1900}, 2},     {{true, 900}, 1},
      {{true, 1}, 1},     {{true, 0}, 0},      {{false, 3000}, std::nullopt},
      {{true, std::nullopt}, std::nullopt},   {{true, UINT64_MAX}, static_cast<std::int64_t>(UINT64_MAX / 1000 + 1)},
  };
  for (const auto& [state, seconds] : cases) {
    EXPECT_EQ(app::password_seconds(state), seconds) << state.ms_left.value_or(0);
  }
}

// The focus on a team place follows the player's own place as teams come
// and go: the place that adds a team, the team it is on, or the player's
// team just added once it shows.
TEST(OwnPlaceFocus, FollowsThePlaceThatAddsATeamAndTheTeamItIsOn) {
  using Rows = std::vector<app::LobbyTeamRow>;
  const auto team = [](const char* name, std::uint64_t number) {
    app::LobbyTeamRow row;
    row.team_name = name;
    row.team_number = number;
    return row;
  };
  const Rows none;
  const Rows one = {team("Owls", 1)};
  const Rows two = {team("Owls", 1), team("Kettles", 2)};
  const Rows kettles = {team("Kettles", 2)};
  const Rows six = {team("a", 1), team("b", 2), team("c", 3), team("d", 4), team("e", 5), team("f", 6)};
  struct Case {
    const char* focused;
    const Rows* before;
    const Rows* after;
    const char* own;
    std::optional<std::string> to;
  };
  const Case cases[] = {
      {"team-0", &none, &one, "", "team-1"},          // another's team takes the place that adds one
      {"team-2", &two, &one, "", "team-1"},           // a game left: its teams are another game's
      {"team-1", &one, &two, "Kettles", std::nullopt},  // the player's own team took the place
      {"team-0", &none, &two, "Kettles", "team-1"},   // the own team, once shown behind another's
      {"team-1", &two, &kettles, "", "team-0"},       // the team the focus is on moved up
      {"team-0", &one, &kettles, "", "team-1"},       // that team went: the place that adds one
      {"team-4", &two, &one, "", std::nullopt},       // an empty place isn't the player's
      {"lobby-ready", &none, &one, "", std::nullopt},  // off the places
      {"team-5", &six, &six, "", std::nullopt},       // the last place holds it once all six fill
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::own_place_focus(c.focused, *c.before, *c.after, c.own), c.to)
        << c.focused << " with " << c.before->size() << " then " << c.after->size();
  }
}

class MenuLobby : public MenuOnKit {};

TEST_F(MenuLobby, ThePasswordCountdownTicksEachSecondLessAndTheFocusFollowsThePassword) {
  to_lobby();
  menu->take_sounds();
  for (std::uint64_t ms : {3000u, 2500u, 1900u, 900u}) menu->set_lobby_status({true, ms}, ui());
  EXPECT_EQ(menu->lobby().countdown, 1);
  EXPECT_EQ(sounds(UiSound::soft_click), 2u);
  menu->set_lobby_status({true, 0}, ui());
  EXPECT_EQ(menu->lobby().countdown, 0);
  EXPECT_EQ(sounds(UiSound::soft_click), 0u);
  // The password no longer asked gives the focus back to the game tab.
  menu->set_lobby_status({}, ui());
  EXPECT_FALSE(menu->lobby().countdown.has_value());
  EXPECT_EQ(focused(), "tab-game");
}

TEST_F(MenuLobby, APasswordChangeOnAnotherLobbyPageWaitsAndOneOffTheLobbyIsForgotten) {
  to_lobby();
  menu->run_action("match:add-team", ui());
  ASSERT_EQ(menu->page(), MenuPage::add_team);
  menu->set_lobby_status({true, 5000}, ui());
  EXPECT_TRUE(menu->lobby().focus_pending);
  menu->navigate({0, MenuActionKind::back}, ui());
  ASSERT_EQ(menu->page(), MenuPage::lobby);
  // The stand-in lobby model shows no password field, so the move is seen
  // by its warning.
  LogCapture log;
  menu->set_lobby_status({true, 4000}, ui());
  EXPECT_FALSE(menu->lobby().focus_pending);
  EXPECT_TRUE(log.has("warning|the lobby's lobby-password takes no focus"));

  // Off the lobby pages the change is forgotten, and coming back moves
  // nothing.
  menu->run_action("lobby:cancel", ui());
  ASSERT_EQ(menu->page(), MenuPage::join_game);
  menu->set_lobby_status({}, ui());
  EXPECT_FALSE(menu->lobby().focus_pending);
  menu->run_action("host:lobby", ui());
  ASSERT_TRUE(menu->focus(ui(), "lobby-ready"));
  log.clear();
  menu->set_lobby_status({}, ui());
  EXPECT_EQ(focused(), "lobby-ready");
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(MenuLobby, EscapeBetweenRoundsAsksWhetherToLeaveAndTheNextRoundClosesTheQuestion) {
  to_lobby();
  ASSERT_TRUE(menu->focus(ui(), "lobby-ready"));
  menu->set_between_rounds(true, ui());
  menu->key_action({0, MenuActionKind::back}, ui());
  EXPECT_TRUE(menu->lobby().leave_question);
  EXPECT_EQ(menu->page(), MenuPage::lobby);
  // Other navigation keys are swallowed while it shows.
  menu->key_action({0, MenuActionKind::next_tab}, ui());
  EXPECT_EQ(menu->page(), MenuPage::lobby);
  menu->key_action({0, MenuActionKind::back}, ui());
  EXPECT_FALSE(menu->lobby().leave_question);
  EXPECT_EQ(focused(), "lobby-ready");
  EXPECT_EQ(sounds(UiSound::click), 2u);

  menu->key_action({0, MenuActionKind::back}, ui());
  ASSERT_TRUE(menu->lobby().leave_question);
  menu->set_between_rounds(false, ui());
  EXPECT_FALSE(menu->lobby().leave_question);
  EXPECT_EQ(focused(), "lobby-ready");

  // "lobby:leave" leaves the lobby from the question.
  menu->set_between_rounds(true, ui());
  menu->key_action({0, MenuActionKind::back}, ui());
  EXPECT_EQ(menu->run_action("lobby:leave", ui()), MenuCommand::none);
  EXPECT_EQ(menu->page(), MenuPage::join_game);
  EXPECT_FALSE(menu->lobby().leave_question);
}

TEST_F(MenuLobby, EscapeInAHostedLobbyWithGuestsAsksBeforeItSendsThemAway) {
  to_lobby();
  ASSERT_TRUE(menu->focus(ui(), "lobby-ready"));
  menu->set_guest_names({"Bob"}, ui());
  menu->key_action({0, MenuActionKind::back}, ui());
  EXPECT_TRUE(menu->lobby().leave_question);
  EXPECT_EQ(menu->page(), MenuPage::lobby);
  EXPECT_EQ(focused(), "lobby-leave-stay");
  EXPECT_EQ(menu->run_action("lobby:stay", ui()), MenuCommand::none);
  EXPECT_FALSE(menu->lobby().leave_question);
  EXPECT_EQ(focused(), "lobby-ready");

  // The last guest gone, the question closes and the way back leaves.
  menu->key_action({0, MenuActionKind::back}, ui());
  ASSERT_TRUE(menu->lobby().leave_question);
  menu->set_guest_names({}, ui());
  EXPECT_FALSE(menu->lobby().leave_question);
  menu->key_action({0, MenuActionKind::back}, ui());
  EXPECT_EQ(menu->page(), MenuPage::join_game);
}

TEST_F(MenuLobby, TheQuestionToSendAPlayerAwayClosesWhenThePlayerLeaves) {
  to_lobby();
  ASSERT_TRUE(menu->focus(ui(), "lobby-ready"));
  // Without a question "lobby:remove-player" does nothing.
  EXPECT_EQ(menu->run_action("lobby:remove-player", ui()), MenuCommand::none);
  menu->set_guest_names({"Bob", "Cy"}, ui());
  menu->run_action("lobby:ask-remove:Dee", ui());
  EXPECT_FALSE(menu->lobby().remove_question.has_value());
  menu->run_action("lobby:ask-remove:Bob", ui());
  EXPECT_EQ(menu->lobby().remove_question, "Bob");
  EXPECT_EQ(focused(), "lobby-remove-cancel");
  // Escape keeps the player; asked again, sending them away is a command.
  menu->key_action({0, MenuActionKind::back}, ui());
  EXPECT_FALSE(menu->lobby().remove_question.has_value());
  EXPECT_EQ(focused(), "lobby-ready");
  menu->run_action("lobby:ask-remove:Bob", ui());
  EXPECT_EQ(menu->run_action("lobby:remove-player", ui()), MenuCommand::send_player_away);
  EXPECT_EQ(menu->take_player_to_send_away(), "Bob");
  EXPECT_EQ(menu->take_player_to_send_away(), "");

  menu->run_action("lobby:ask-remove:Cy", ui());
  ASSERT_TRUE(menu->lobby().remove_question.has_value());
  menu->set_guest_names({"Bob"}, ui());
  EXPECT_FALSE(menu->lobby().remove_question.has_value());
  EXPECT_EQ(focused(), "lobby-ready");
}

TEST_F(MenuLobby, TheMapWindowOpensGivesANewMapAndClosesByEscape) {
  to_lobby();
  EXPECT_EQ(menu->run_action("map:new", ui()), MenuCommand::none);
  menu->run_action("lobby:map", ui());
  EXPECT_TRUE(menu->lobby().map_window);
  EXPECT_EQ(focused(), "lobby-new-map");
  EXPECT_EQ(menu->run_action("map:new", ui()), MenuCommand::new_random_map);
  EXPECT_FALSE(menu->lobby().map_window);
  EXPECT_EQ(focused(), "match-map");
  menu->run_action("lobby:map", ui());
  menu->key_action({0, MenuActionKind::back}, ui());
  EXPECT_FALSE(menu->lobby().map_window);
  EXPECT_EQ(menu->page(), MenuPage::lobby);
  // Leaving the lobby closes the window.
  menu->run_action("lobby:map", ui());
  menu->run_action("match:map-library", ui());
  EXPECT_FALSE(menu->lobby().map_window);
}

TEST_F(MenuLobby, TheChatLineKeepsTheFocusItTookAndLeavingWithNothingKeptFocusesTheGameTab) {
  to_lobby();
  menu->leave_chat(ui());
  EXPECT_EQ(focused(), "tab-game");
  EXPECT_EQ(sounds(UiSound::soft_click), 1u);
  ASSERT_TRUE(menu->focus(ui(), "lobby-ready"));
  menu->run_action("lobby:chat", ui());
  EXPECT_EQ(focused(), "lobby-say");
  // A second "lobby:chat" keeps what was saved.
  menu->run_action("lobby:chat", ui());
  menu->leave_chat(ui());
  EXPECT_EQ(focused(), "lobby-ready");

  // Escape on the chat line leaves it; its repeat is taken and does nothing.
  menu->run_action("lobby:chat", ui());
  ASSERT_EQ(focused(), "lobby-say");
  using controls::UiKey;
  EXPECT_TRUE(menu->input(controls::ui_input::Key{UiKey::escape, true, true}, ui()));
  EXPECT_EQ(focused(), "lobby-say");
  EXPECT_TRUE(menu->input(controls::ui_input::Key{UiKey::escape, true, false}, ui()));
  EXPECT_EQ(focused(), "lobby-ready");
  EXPECT_EQ(menu->page(), MenuPage::lobby);
}

// The focus saved before the chat line is forgotten in the first turn the
// focus is elsewhere: a later Escape on the chat line, come to by another
// way, doesn't bring back a focus saved long before.
TEST_F(MenuLobby, TheSavedChatFocusGoesOnceTheFocusLeftTheChatLine) {
  to_lobby();
  ASSERT_TRUE(menu->focus(ui(), "lobby-ready"));
  menu->run_action("lobby:chat", ui());
  menu->follow_focus(ui());
  EXPECT_EQ(menu->lobby().chat_focus, "lobby-ready");
  ASSERT_TRUE(menu->focus(ui(), "tab-game"));
  menu->follow_focus(ui());
  EXPECT_EQ(menu->lobby().chat_focus, "");
  ASSERT_TRUE(menu->focus(ui(), "lobby-say"));
  menu->follow_focus(ui());
  EXPECT_TRUE(menu->input(controls::ui_input::Key{controls::UiKey::escape, true, false}, ui()));
  EXPECT_EQ(focused(), "tab-game");
}

TEST_F(MenuLobby, AddingATeamFromTheLobbyGoesBackToItsRow) {
  to_lobby();
  app::LobbyTeamRow row;
  row.team_name = "Hedgehogs";
  menu->set_lobby_rows({row, row}, ui());
  menu->run_action("match:add-team", ui());
  menu->take_sounds();
  menu->lobby_team_added(std::nullopt, ui());
  EXPECT_EQ(sounds(UiSound::refused), 1u);
  EXPECT_EQ(menu->page(), MenuPage::add_team);
  LogCapture log;
  menu->lobby_team_added(1, ui());
  EXPECT_EQ(menu->page(), MenuPage::lobby);
  // The stand-in lobby model lists places 0 to 2; the row the lobby gave
  // takes the focus.
  EXPECT_EQ(focused(), "team-1");
}

// The lobby page opens with its place that adds a team focused, from the
// host page and after a round's match, so that its keys work with the
// pointer anywhere: an arrow moves on from it (the window test presses
// Return there with the pointer away).
TEST_F(MenuLobby, TheLobbyOpensWithItsAddATeamPlaceFocusedAndTakesKeysAtOnce) {
  const auto press = [&](controls::UiKey key) {
    for (const bool down : {true, false}) {
      const controls::ui_input::Key event{key, down, false};
      if (!menu->input(event, ui())) ui().input(event);
    }
    for (const std::string& action : ui().take_actions()) menu->run_action(action, ui());
    ui().update();
  };
  to_lobby();
  EXPECT_EQ(focused(), "team-0");
  press(controls::UiKey::down);
  EXPECT_EQ(focused(), "team-1");

  // The lobby shown again after a round's match, with a team in.
  app::LobbyTeamRow row;
  row.team_name = "Hedgehogs";
  menu->set_lobby_rows({row}, ui());
  menu->close(ui());
  ASSERT_TRUE(menu->open_current_page(ui()).has_value());
  EXPECT_EQ(focused(), "team-1");
}

TEST_F(MenuLobby, LobbyActionTextsWithBadPartsDoNothing) {
  to_lobby();
  menu->set_guest_names({"Bob"}, ui());
  for (const std::string& text : {std::string("lobby:ask-remove:"), "lobby:ask-remove:" + std::string(10000, 'x'),
                                 std::string("lobby:ask-remove:bob"), std::string("lobby:Chat"),
                                 std::string("lobby:stay"), std::string("lobby:keep-player")}) {
    EXPECT_EQ(menu->run_action(text, ui()), MenuCommand::none) << text.substr(0, 40);
    EXPECT_FALSE(menu->lobby().remove_question.has_value());
    EXPECT_EQ(menu->page(), MenuPage::lobby);
  }
  // Off the lobby page its actions change nothing.
  menu->run_action("lobby:cancel", ui());
  ASSERT_EQ(menu->page(), MenuPage::join_game);
  menu->run_action("lobby:map", ui());
  menu->run_action("lobby:ask-remove:Bob", ui());
  EXPECT_FALSE(menu->lobby().map_window);
  EXPECT_FALSE(menu->lobby().remove_question.has_value());
  EXPECT_EQ(menu->run_action("lobby:cancel", ui()), MenuCommand::none);
  EXPECT_EQ(menu->page(), MenuPage::join_game);
}

}  // namespace
}  // namespace pvr::test
