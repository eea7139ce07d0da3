/// @file menu_place_test.cpp The menu's place machine: one table of moves
/// from given places, with the page, the remembered pages and the command
/// each gives, and the action table's exact names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu_places/menu_place.h"

namespace pvr::app {
namespace {

using enum MenuPage;

// A place standing on a page, with the game tab's remembered page.
MenuPlace at(MenuPage page, MenuPage game_tab = game) {
  // Everything not set here keeps its initial value, the remembered pages of the other tabs
  // included. That is why "<" from at(game) lands on settings_general: no settings page has been
  // left yet.
  MenuPlace place = initial_menu_place();
  place.current = page;
  // Slot 0 is the game tab's, whichever page the place stands on. So at(settings_match, teams)
  // stands in the settings while the game tab remembers teams, and "back" from there gives teams.
  place.remembered[0] = game_tab;
  return place;
}

// One row of the table: a starting place, the actions applied in order, and what must hold after
// the last. A row that leaves out the command still checks that the last action gives none; a row
// that leaves out the whole place checks only page and command.
struct Move {
  std::string what;
  MenuPlace from;
  std::vector<std::string> actions;  // names of the table, or "<", ">" and "back" for the keys' kinds
  MenuPage page;
  MenuCommand command = MenuCommand::none;
  std::optional<MenuPlace> place = std::nullopt;  // the whole place, when the case checks it
};

// The three short forms are built by hand and skip the name look-up. Any other text must be a name
// of the action table.
MenuAction key(const std::string& name) {
  if (name == "<") return {0, MenuActionKind::previous_tab};
  if (name == ">") return {0, MenuActionKind::next_tab};
  if (name == "back") return {0, MenuActionKind::back};
  const auto found = find_menu_action(name);
  // An ASSERT can't stand in a function that returns a value, so an unknown name is noted as a
  // failure and a default action lets the case run on.
  EXPECT_TRUE(found.has_value()) << name;
  return found.value_or(MenuAction{});
}

// Works on its own copy, so the place passed in stays as it was. The tab's enum value is the index
// of its remembered page.
MenuPlace remembering(MenuPlace place, MenuTab tab, MenuPage page) {
  place.remembered[static_cast<std::size_t>(tab)] = page;
  return place;
}

// Rows with several actions show what the place carries from one step to the next. From
// match_setup, rules, weapons and rules again need a single "back" to return, so moving between
// those two pages doesn't pile up steps. Hosting from game goes three pages deep and takes three.
// The same add_team page behaves by its origin: reached from the lobby it refuses editor:open,
// reached from match_setup it opens the editor.
const Move moves[] = {
    {"a game tab page stays on tab:game", at(teams), {"tab:game"}, teams, MenuCommand::none, at(teams)},
    {"tab:game from the display settings", at(settings_display, match_setup), {"tab:game"}, match_setup,
     MenuCommand::none, remembering(at(match_setup, match_setup), MenuTab::settings, settings_display)},
    {"and tab:settings returns to them", at(settings_display, match_setup), {"tab:game", "tab:settings"},
     settings_display},
    {"next tab from settings", at(settings_sound), {">"}, game},
    {"previous tab from game", at(game), {"<"}, settings_general},
    {"next tab walks the ring", at(game), {">", ">", ">"}, game},
    {"section:next wraps", at(settings_controls), {"section:next"}, settings_general},
    {"section:previous wraps", at(settings_general), {"section:previous"}, settings_controls},
    {"section keys stay on the game tab", at(game), {"section:next"}, game},
    {"section keys stay on replays", at(replays), {"section:previous"}, replays},
    {"section:sound names its page", at(settings_general), {"section:sound"}, settings_sound},
    {"back from teams", at(teams), {"back"}, game},
    {"back from join_game", at(join_game), {"back"}, game},
    {"back from match_setup", at(match_setup), {"back"}, game},
    {"back from replays", at(replays, match_setup), {"back"}, match_setup},
    {"back from a settings page", at(settings_match, teams), {"back"}, teams},
    {"back on welcome", at(welcome), {"back"}, welcome, MenuCommand::none, at(welcome)},
    {"tabs on welcome", at(welcome), {"tab:settings", ">", "<", "section:next", "section:general"}, welcome},
    {"the lobby's add a team opens no editor", at(lobby), {"match:add-team", "editor:open"}, add_team,
     MenuCommand::none},
    {"add a team from the lobby lists teams", at(lobby), {"match:add-team"}, add_team,
     MenuCommand::list_saved_teams},
    {"and goes back to the lobby", at(lobby), {"match:add-team", "back"}, lobby},
    {"Match setup's add a team opens the editor", at(match_setup), {"match:add-team", "editor:open"}, team_editor},
    {"whose back goes to add a team", at(match_setup), {"match:add-team", "editor:open", "back"}, add_team},
    {"the editor from your teams", at(game), {"game:teams", "editor:open", "back", "back"}, game},
    {"game:teams lists teams", at(game), {"game:teams"}, teams, MenuCommand::list_saved_teams},
    {"welcome:use-folder off welcome", at(game), {"welcome:use-folder"}, game, MenuCommand::none},
    {"welcome:use-folder on welcome", at(welcome), {"welcome:use-folder"}, welcome, MenuCommand::use_welcome_folder},
    {"game:play on welcome", at(welcome), {"game:play"}, welcome, MenuCommand::none},
    {"game:play on game", at(game), {"game:play"}, match_setup},
    {"rules and weapons between them", at(match_setup), {"match:rules", "match:weapons", "match:rules", "back"},
     match_setup},
    {"rules only from Match setup or weapons", at(game), {"match:rules", "match:weapons"}, game},
    {"map pages go back where they came from", at(lobby), {"match:map-library", "back"}, lobby},
    {"map editor from Match setup", at(match_setup), {"match:map-editor", "back"}, match_setup},
    {"host, lobby and back", at(game), {"game:join", "join:host", "host:lobby", "back", "back", "back"}, game},
    {"the lobby from join_game goes back there", at(join_game), {"host:lobby", "back"}, join_game},
    {"section keys do nothing on Match setup", at(match_setup), {"section:next"}, match_setup, MenuCommand::none,
     at(match_setup)},
    {"quit", at(replays), {"quit"}, replays, MenuCommand::quit},
    {"game folder", at(settings_general), {"settings:game-folder"}, settings_general,
     MenuCommand::choose_game_folder},
    {"fullscreen", at(settings_display), {"settings:window:fullscreen"}, settings_display, MenuCommand::fullscreen_on},
    {"windowed", at(settings_display), {"settings:window:windowed"}, settings_display, MenuCommand::fullscreen_off},
};

class Moves : public ::testing::TestWithParam<Move> {};

TEST_P(Moves, LandWhereTheyShould) {
  const Move& m = GetParam();
  MenuPlace place = m.from;
  MenuCommand command = MenuCommand::none;
  // Each action overwrites the command, so only the last one's is compared. From the lobby,
  // match:add-team gives list_saved_teams, but with editor:open after it the row expects none.
  for (const auto& name : m.actions) command = apply_menu_action(place, key(name));
  EXPECT_EQ(place.current, m.page) << m.what;
  EXPECT_EQ(command, m.command) << m.what;
  // Comparing the whole place also catches a changed remembered page, which the current page alone
  // wouldn't show.
  if (m.place) {
    EXPECT_EQ(place, *m.place) << m.what;
  }
}

// Test names may hold only letters, digits and underscores, so the rows' texts can't serve and the
// index does. A row put in the middle renumbers those after it; the text in the failure message
// tells which row it was.
INSTANTIATE_TEST_SUITE_P(Table, Moves, ::testing::ValuesIn(moves), [](const auto& info) {
  return "move_" + std::to_string(info.index);
});

TEST(SectionKeys, DoNothingOnEveryPageFromMatchSetupOn) {
  // Walks the pages by number, so it covers whatever the enum holds from match_setup up to lobby.
  // A page moved out of that range drops out of the test.
  for (int p = static_cast<int>(match_setup); p <= static_cast<int>(lobby); ++p) {
    for (const char* name : {"section:next", "section:previous"}) {
      // A fresh place for each key: with a shared one, a step forward and the step back could
      // cancel out and go unseen.
      MenuPlace place = at(static_cast<MenuPage>(p));
      const MenuPlace before = place;
      EXPECT_EQ(apply_menu_action(place, key(name)), MenuCommand::none);
      EXPECT_EQ(place, before) << name << " on page " << p;
    }
  }
}

TEST(ActionTable, NamesMatchWholeAndExactly) {
  EXPECT_EQ(menu_action_table().size(), 26u);
  EXPECT_EQ(menu_action_table().front().name, "quit");
  EXPECT_EQ(menu_action_table().back().name, "host:lobby");
  // Near misses of real names: wrong case, a cut-off name, a character too many at either end, and
  // the empty text. A look-up by prefix or without regard to case would fail here.
  for (const char* name : {"Tab:game", "tab:Game", "tab:", "tab:game:", " tab:game", "tab", "", "QUIT",
                           "section:next:", "host:lobby2"}) {
    EXPECT_FALSE(find_menu_action(name).has_value()) << name;
  }
  // The number means something only together with its kind, so both are compared.
  EXPECT_EQ(find_menu_action("tab:settings"), (MenuAction{2, MenuActionKind::tab}));
  EXPECT_EQ(find_menu_action("section:controls"), (MenuAction{6, MenuActionKind::section}));
  EXPECT_EQ(find_menu_action("settings:window:fullscreen"), (MenuAction{1, MenuActionKind::window_mode}));
}

TEST(Tabs, GiveTheirPagesAndTheLobbyIsToldApart) {
  EXPECT_EQ(tab_of(welcome), MenuTab::game);
  EXPECT_EQ(tab_of(lobby), MenuTab::game);
  EXPECT_EQ(tab_of(settings_controls), MenuTab::settings);
  // Page numbers cast in by hand must still give an answer: 40 counts to the game tab, and 19
  // below gets the game page's document.
  EXPECT_EQ(tab_of(static_cast<MenuPage>(40)), MenuTab::game);
  EXPECT_EQ(sections_of(MenuTab::settings).size(), 5u);
  EXPECT_EQ(menu_page_document(static_cast<MenuPage>(19)), "pages/game.rml");
  EXPECT_EQ(menu_page_document(map_library), "pages/map-library.rml");

  // Whether the lobby is open depends on more than the current page: it stays open under a page
  // reached from it, and while the settings are shown.
  MenuPlace place = at(lobby);
  EXPECT_TRUE(lobby_is_open(place));
  apply_menu_action(place, key("match:map-editor"));
  EXPECT_TRUE(lobby_is_open(place));
  apply_menu_action(place, key("tab:settings"));  // the game tab still shows the map editor
  EXPECT_TRUE(lobby_is_open(place));
  // The counterpart: add_team reached from match_setup has no lobby beneath it.
  place = at(match_setup);
  apply_menu_action(place, key("match:add-team"));
  EXPECT_FALSE(lobby_is_open(place));
  // Forgetting a tab's page puts the game tab back on its game page.
  forget_tab_page(place, MenuTab::game);
  EXPECT_EQ(place.remembered[0], game);
  // Two neighbouring numbers: 24 starts the match, and 25 already gives no command.
  EXPECT_EQ(menu_command_of(25), MenuCommand::none);
  EXPECT_EQ(menu_command_of(24), MenuCommand::start_match);
}

}  // namespace
}  // namespace pvr::app
