/// @file menu_place.h Where the menu stands: its 19 pages in three tabs, the
/// page each tab remembers and the ways back, the table of page actions
/// that move between pages, and the pure functions that apply a move.
/// Nothing here knows documents or focus.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/menu_places/menu_command.h"

namespace pvr::app {

/// The menu's pages, in the order their bytes give.
enum class MenuPage : std::uint8_t {
  game = 0,
  replays = 1,
  settings_general = 2,
  settings_display = 3,
  settings_match = 4,
  settings_sound = 5,
  settings_controls = 6,
  welcome = 7,
  match_setup = 8,
  add_team = 9,
  team_editor = 10,
  teams = 11,
  scheme_rules = 12,
  map_editor = 13,
  map_library = 14,
  scheme_weapons = 15,
  join_game = 16,
  host_game = 17,
  lobby = 18,
};
inline constexpr std::size_t menu_page_count = 19;

enum class MenuTab : std::uint8_t { game = 0, replays = 1, settings = 2 };
inline constexpr std::size_t menu_tab_count = 3;

enum class MenuActionKind : std::uint8_t {
  tab = 0,
  previous_tab = 1,
  next_tab = 2,
  previous_section = 3,
  next_section = 4,
  section = 5,
  back = 6,
  quit = 7,
  game_folder = 8,
  window_mode = 9,
  use_folder = 10,
  play = 11,
  teams = 12,
  add_team = 13,
  open_editor = 14,
  rules = 15,
  map_editor = 16,
  map_library = 17,
  weapons = 18,
  join = 19,
  host = 20,
  lobby = 21,
};

/// A move: its argument is a MenuTab for tab, a MenuPage for section, 0
/// (windowed) or 1 (fullscreen) for window_mode, and 0 for every other kind.
struct MenuAction {
  std::uint8_t argument = 0;
  MenuActionKind kind = MenuActionKind::tab;
  friend bool operator==(const MenuAction&, const MenuAction&) = default;
};

/// Where the menu stands. Every byte is a MenuPage.
struct MenuPlace {
  MenuPage current = MenuPage::game;
  /// The page each tab last showed, by MenuTab.
  std::array<MenuPage, menu_tab_count> remembered{MenuPage::game, MenuPage::replays, MenuPage::settings_general};
  MenuPage editor_back = MenuPage::add_team;     ///< the page that opened the team editor
  MenuPage add_team_back = MenuPage::match_setup;  ///< match_setup or lobby
  MenuPage map_back = MenuPage::match_setup;     ///< of the map editor and the map library
  MenuPage lobby_back = MenuPage::host_game;     ///< join_game or host_game
  friend bool operator==(const MenuPlace&, const MenuPlace&) = default;
};

/// The page's document below the program's base folder ("pages/game.rml");
/// a value past lobby gives the game page's.
std::string_view menu_page_document(MenuPage page);

/// The place a menu starts with; on_welcome puts it on the welcome page.
MenuPlace initial_menu_place(bool on_welcome = false);

/// One row of the action table: a page action's name and its move.
struct MenuActionRow {
  std::string_view name;
  MenuAction action;
};

/// The 26 page actions that move the menu or name a place command, in
/// their order.
std::span<const MenuActionRow> menu_action_table();

/// The first row whose name equals the whole text, byte for byte (no
/// prefixes, no letter case folding); none when no row does.
std::optional<MenuAction> find_menu_action(std::string_view name);

/// replays for replays, settings for the five settings pages, game for
/// every other page (welcome and 8 to 18 included).
MenuTab tab_of(MenuPage page);
MenuPage first_page_of(MenuTab tab);
/// The pages the section keys walk on a tab: only the settings tab has more
/// than one.
std::span<const MenuPage> sections_of(MenuTab tab);
/// The current page when it lies in the tab, else the tab's remembered page.
MenuPage shown_page(const MenuPlace& place, MenuTab tab);
/// The tab remembers its first page again.
void forget_tab_page(MenuPlace& place, MenuTab tab);
/// The game tab shows the lobby, add a team opened from it, or a map page
/// opened from it.
bool lobby_is_open(const MenuPlace& place);

/// One step of the place machine, without the welcome page's and the
/// section keys' guards or the tab memory.
MenuCommand move_menu_place(MenuPlace& place, MenuAction action);
/// The guarded move with the tab memory: the only way the menu changes its
/// place. Commands are none to list_saved_teams.
MenuCommand apply_menu_action(MenuPlace& place, MenuAction action);

}  // namespace pvr::app
