/// @file menu_place.cpp The menu's place machine and its action table.
#include "app/menu_places/menu_place.h"

#include <algorithm>

namespace pvr::app {

namespace {

// Runs the menu's navigation as a state machine over a MenuPlace the caller owns; only constant
// tables live here. A page action's name is looked up with find_menu_action, and its move goes to
// apply_menu_action, which drops moves the current page doesn't allow, lets move_menu_place change
// the page and then stores the page left if the tab changed. The returned command is work left to
// the caller. Tables and range checks rely on the byte order of MenuPage and MenuTab.
constexpr std::uint8_t byte(MenuTab tab) { return static_cast<std::uint8_t>(tab); }
constexpr std::uint8_t byte(MenuPage page) { return static_cast<std::uint8_t>(page); }
// Takes the kind first for readable rows, while MenuAction stores the argument first.
constexpr MenuAction move(MenuActionKind kind, std::uint8_t argument = 0) { return {argument, kind}; }

using enum MenuActionKind;

// Moves to the previous or next tab and back have no row, so no action name reaches them; they
// must be built as a MenuAction directly.
constexpr MenuActionRow action_table[] = {
    {"quit", move(quit)},
    {"tab:game", move(tab, byte(MenuTab::game))},
    {"tab:replays", move(tab, byte(MenuTab::replays))},
    {"tab:settings", move(tab, byte(MenuTab::settings))},
    {"section:previous", move(previous_section)},
    {"section:next", move(next_section)},
    {"section:general", move(section, byte(MenuPage::settings_general))},
    {"section:display", move(section, byte(MenuPage::settings_display))},
    {"section:match", move(section, byte(MenuPage::settings_match))},
    {"section:sound", move(section, byte(MenuPage::settings_sound))},
    {"section:controls", move(section, byte(MenuPage::settings_controls))},
    {"settings:game-folder", move(game_folder)},
    {"settings:window:windowed", move(window_mode, 0)},
    {"settings:window:fullscreen", move(window_mode, 1)},
    {"welcome:use-folder", move(use_folder)},
    {"game:play", move(play)},
    {"game:teams", move(teams)},
    {"game:join", move(join)},
    {"match:add-team", move(add_team)},
    {"editor:open", move(open_editor)},
    {"match:rules", move(rules)},
    {"match:map-editor", move(map_editor)},
    {"match:map-library", move(map_library)},
    {"match:weapons", move(weapons)},
    {"join:host", move(host)},
    {"host:lobby", move(lobby)},
};
// Adding or removing a row stops the build until this count is changed too.
static_assert(std::size(action_table) == 26);

// Indexed by the page's byte, so the order must match MenuPage. One name too many fails to
// compile, but one too few leaves an empty last entry without an error.
constexpr std::string_view documents[menu_page_count] = {
    "pages/game.rml",          "pages/replays.rml",       "pages/settings-general.rml", "pages/settings-display.rml",
    "pages/settings-match.rml", "pages/settings-sound.rml", "pages/settings-controls.rml", "pages/welcome.rml",
    "pages/match-setup.rml",   "pages/add-team.rml",      "pages/team-editor.rml",      "pages/teams.rml",
    "pages/scheme-rules.rml",  "pages/map-editor.rml",    "pages/map-library.rml",      "pages/scheme-weapons.rml",
    "pages/join-game.rml",     "pages/host-game.rml",     "pages/lobby.rml",
};

constexpr MenuPage game_sections[] = {MenuPage::game};
constexpr MenuPage replays_sections[] = {MenuPage::replays};
// This order is the one the section moves walk, wrapping at both ends.
constexpr MenuPage settings_sections[] = {MenuPage::settings_general, MenuPage::settings_display,
                                          MenuPage::settings_match, MenuPage::settings_sound,
                                          MenuPage::settings_controls};

// The remainder keeps a byte past the last tab inside the array: 3 lands on slot 0, the game
// tab's.
MenuPage& remembered(MenuPlace& place, MenuTab tab) { return place.remembered[byte(tab) % menu_tab_count]; }

// Wider than the lobby itself: it holds for every page from match_setup (8) to lobby (18), so a
// page added to the enum between them is included.
bool is_lobby_page(MenuPage page) { return byte(page) >= byte(MenuPage::match_setup) && byte(page) <= byte(MenuPage::lobby); }

}  // namespace

std::string_view menu_page_document(MenuPage page) {
  return byte(page) < menu_page_count ? documents[byte(page)] : documents[0];
}

MenuPlace initial_menu_place(bool on_welcome) {
  MenuPlace place;
  if (on_welcome) place.current = MenuPage::welcome;
  return place;
}

std::span<const MenuActionRow> menu_action_table() { return action_table; }

std::optional<MenuAction> find_menu_action(std::string_view name) {
  for (const auto& row : action_table) {
    if (row.name == name) return row.action;
  }
  return std::nullopt;
}

MenuTab tab_of(MenuPage page) {
  if (page == MenuPage::replays) return MenuTab::replays;
  // Compares bytes, so the five settings pages must stay next to each other in MenuPage.
  if (byte(page) >= byte(MenuPage::settings_general) && byte(page) <= byte(MenuPage::settings_controls)) {
    return MenuTab::settings;
  }
  return MenuTab::game;
}

MenuPage first_page_of(MenuTab tab) {
  switch (tab) {
    case MenuTab::replays: return MenuPage::replays;
    case MenuTab::settings: return MenuPage::settings_general;
    // Game shares its result with any value that names no tab, which also leaves the switch here.
    case MenuTab::game: break;
  }
  return MenuPage::game;
}

std::span<const MenuPage> sections_of(MenuTab tab) {
  switch (tab) {
    case MenuTab::replays: return replays_sections;
    case MenuTab::settings: return settings_sections;
    case MenuTab::game: break;
  }
  return game_sections;
}

MenuPage shown_page(const MenuPlace& place, MenuTab tab) {
  // The current tab's remembered page may be out of date, since it is written only when the tab is
  // left; that's why the current page is asked first.
  return tab_of(place.current) == tab ? place.current : place.remembered[byte(tab) % menu_tab_count];
}

// Changes the memory alone. If the menu stands on this tab, its page stays, and leaving the tab
// writes that page over the one set here.
void forget_tab_page(MenuPlace& place, MenuTab tab) { remembered(place, tab) = first_page_of(tab); }

bool lobby_is_open(const MenuPlace& place) {
  // Asks for the game tab's page, not the current one, so a lobby stays open while the player
  // looks at the settings. The back fields keep old values, so each counts only on the page it
  // belongs to.
  switch (shown_page(place, MenuTab::game)) {
    case MenuPage::lobby: return true;
    case MenuPage::add_team: return place.add_team_back == MenuPage::lobby;
    case MenuPage::map_editor:
    case MenuPage::map_library: return place.map_back == MenuPage::lobby;
    default: return false;
  }
}

MenuCommand move_menu_place(MenuPlace& place, MenuAction action) {
  // A reference: assigning to c moves the menu, so each way back must be stored before c changes.
  MenuPage& c = place.current;
  switch (action.kind) {
    case tab: {
      const auto t = static_cast<MenuTab>(action.argument);
      if (action.argument < menu_tab_count && tab_of(c) != t) c = remembered(place, t);
      return MenuCommand::none;
    }
    case previous_tab:
    case next_tab: {
      // Going back adds 2 instead of subtracting 1, so the sum never turns negative: from game, (0
      // + 2) % 3 = 2, settings.
      const int step = action.kind == next_tab ? 1 : static_cast<int>(menu_tab_count) - 1;
      const auto t = static_cast<MenuTab>((byte(tab_of(c)) + step) % static_cast<int>(menu_tab_count));
      c = remembered(place, t);
      return MenuCommand::none;
    }
    case previous_section:
    case next_section: {
      const auto sections = sections_of(tab_of(c));
      const auto n = static_cast<int>(sections.size());
      const int at = static_cast<int>(std::find(sections.begin(), sections.end(), c) - sections.begin());
      const int step = action.kind == next_section ? 1 : -1;
      // Adding n before the second remainder wraps a step below zero: from settings_general, ((0 -
      // 1) % 5 + 5) % 5 = 4, settings_controls. A page missing from its tab's list has at equal to
      // n, and on the game tab, with one section, ends on the game page.
      c = sections[static_cast<std::size_t>(((at + step) % n + n) % n)];
      return MenuCommand::none;
    }
    case section:
      // Only pages are named; a byte past the last page moves nowhere.
      if (action.argument < menu_page_count) c = static_cast<MenuPage>(action.argument);
      return MenuCommand::none;
    case back:
      switch (c) {
        case MenuPage::add_team: c = place.add_team_back; break;
        // The editor and the add a team page have separate back fields, so two steps back from
        // match_setup's add_team and then team_editor return through both pages.
        case MenuPage::team_editor: c = place.editor_back; break;
        case MenuPage::scheme_rules:
        // The two scheme pages open each other, yet both go back to match_setup, so switching
        // between them adds no steps back.
        case MenuPage::scheme_weapons: c = MenuPage::match_setup; break;
        case MenuPage::map_editor:
        case MenuPage::map_library: c = place.map_back; break;
        case MenuPage::host_game: c = MenuPage::join_game; break;
        case MenuPage::lobby: c = place.lobby_back; break;
        // Replays and settings return to the page the game tab remembers, such as an open lobby;
        // the game tab's remaining pages go to its first page.
        default: c = tab_of(c) == MenuTab::game ? MenuPage::game : remembered(place, MenuTab::game); break;
      }
      return MenuCommand::none;
    case quit: return MenuCommand::quit;
    case game_folder: return MenuCommand::choose_game_folder;
    case window_mode: return action.argument == 0 ? MenuCommand::fullscreen_off : MenuCommand::fullscreen_on;
    case use_folder: return c == MenuPage::welcome ? MenuCommand::use_welcome_folder : MenuCommand::none;
    case play:
      if (c == MenuPage::game) c = MenuPage::match_setup;
      return MenuCommand::none;
    case teams:
      // Off the game page the request is dropped whole, so the saved teams aren't listed for a
      // page that didn't open.
      if (c != MenuPage::game) return MenuCommand::none;
      c = MenuPage::teams;
      return MenuCommand::list_saved_teams;
    case add_team:
      if (c != MenuPage::match_setup && c != MenuPage::lobby) return MenuCommand::none;
      place.add_team_back = c;
      c = MenuPage::add_team;
      return MenuCommand::list_saved_teams;
    case open_editor:
      // A team added from the lobby's add a team page is never edited.
      if ((c == MenuPage::add_team && place.add_team_back == MenuPage::match_setup) || c == MenuPage::teams) {
        place.editor_back = c;
        c = MenuPage::team_editor;
      }
      return MenuCommand::none;
    case rules:
      // Like the other moves that open a page, it does nothing from a page that doesn't offer it.
      if (c == MenuPage::match_setup || c == MenuPage::scheme_weapons) c = MenuPage::scheme_rules;
      return MenuCommand::none;
    case map_editor:
    case map_library:
      if (c == MenuPage::match_setup || c == MenuPage::lobby) {
        place.map_back = c;
        c = action.kind == map_editor ? MenuPage::map_editor : MenuPage::map_library;
      }
      return MenuCommand::none;
    case weapons:
      if (c == MenuPage::match_setup || c == MenuPage::scheme_rules) c = MenuPage::scheme_weapons;
      return MenuCommand::none;
    case join:
      if (c == MenuPage::game) c = MenuPage::join_game;
      return MenuCommand::none;
    case host:
      if (c == MenuPage::join_game) c = MenuPage::host_game;
      return MenuCommand::none;
    case lobby:
      if (c == MenuPage::host_game || c == MenuPage::join_game) {
        place.lobby_back = c;
        c = MenuPage::lobby;
      }
      return MenuCommand::none;
  }
  // Reached only by a kind byte that names no MenuActionKind.
  return MenuCommand::none;
}

MenuCommand apply_menu_action(MenuPlace& place, MenuAction action) {
  const bool moves = action.kind == tab || action.kind == previous_tab || action.kind == next_tab ||
                     action.kind == previous_section || action.kind == next_section || action.kind == section ||
                     action.kind == back;
  // The welcome page is left by none of these moves. Those that open a page need no test here, as
  // each checks for its own starting page; quit, game_folder, window_mode and use_folder still
  // answer their commands.
  if (place.current == MenuPage::welcome && moves) return MenuCommand::none;
  // These pages are no sections of the game tab, so without this test a section key would throw
  // the player back to the game page.
  if (is_lobby_page(place.current) && (action.kind == previous_section || action.kind == next_section)) {
    return MenuCommand::none;
  }
  // Copied, because the move overwrites place.current.
  const MenuPage left = place.current;
  const MenuCommand command = move_menu_place(place, action);
  // Stored only on a change of tab: going from settings_sound to the game tab keeps settings_sound
  // for the return. The move has already read the other tab's slot, so this write can't disturb
  // it.
  if (tab_of(place.current) != tab_of(left)) remembered(place, tab_of(left)) = left;
  return command;
}

}  // namespace pvr::app
