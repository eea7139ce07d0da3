/// @file menu_screen_match.cpp The menu's side of Match setup and the teams
/// pages: the page's actions (refused between rounds, the scheme's option
/// steps, the start and end of a match, the team rows and their window, the
/// saved team added, the windows shown), its keys, and the saved teams the
/// teams pages show.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "app/match_setup/saved_page.h"
#include "app/menu_screen.h"
#include "app/page_texts/page_texts.h"
#include "app/scheme_pages/scheme_files.h"

namespace pvr::app {

namespace {

using pvr::sound::UiSound;

// The place actions Match setup refuses between rounds.
bool locked_place_action(std::string_view action) {
  // An action that no menu entry is found for counts as not locked, so it passes on to the other
  // checks.
  const auto found = find_menu_action(action);
  if (!found) return false;
  switch (found->kind) {
    case MenuActionKind::add_team:
    case MenuActionKind::rules:
    case MenuActionKind::map_editor:
    case MenuActionKind::map_library:
    case MenuActionKind::weapons: return true;
    default: return false;
  }
}

// No class stands for the scheme window: it is the one shown when both classes are off.
void set_window_classes(pvr::rmlui::UI& ui, MatchSetupWindow window) {
  ui.set_class(kTeamsWindowClass, window == MatchSetupWindow::teams);
  ui.set_class(kMapWindowClass, window == MatchSetupWindow::map);
}

}  // namespace

// Nullopt means the action isn't refused here. MenuCommand::none means it was refused and is used
// up. scheme_route and team_route don't look at the standings themselves, so this check has to
// come before them, or the scheme and the teams could change in the middle of a match.
std::optional<MenuCommand> MenuScreen::refused_between_rounds(std::string_view action, pvr::rmlui::UI&) {
  if (place_.current != MenuPage::match_setup || !match_setup_.standings) return std::nullopt;
  const bool locked = parse_scheme_action(action) || read_team_action(action) ||
                      parse_scheme_files_action(action) || action == "map:new" || locked_place_action(action);
  if (!locked) return std::nullopt;
  queue_sound(UiSound::refused);
  return MenuCommand::none;
}

// The option steps; a scheme pick is the scheme command's.
std::optional<MenuCommand> MenuScreen::scheme_route(std::string_view action, pvr::rmlui::UI& ui) {
  if (auto picked = scheme_pick_route(action)) return picked;
  const auto scheme = parse_scheme_action(action);
  // A scheme action of another kind is left unanswered with nullopt, so that another route can
  // still take it.
  if (!scheme || scheme->kind != 1) return std::nullopt;
  schemes_.scheme.step_lobby_option(static_cast<assets::LobbyOption>(scheme->option), scheme->down, false);
  show_match_scheme(ui, schemes_.scheme);
  return MenuCommand::none;
}

// Off Match setup both actions are used up without effect. With standings present but the match
// not over, start means the next round, so the same command serves the first round and the later
// ones.
std::optional<MenuCommand> MenuScreen::match_start_end_route(std::string_view action, pvr::rmlui::UI& ui) {
  if (action == kMatchStartAction) {
    if (place_.current != MenuPage::match_setup) return MenuCommand::none;
    if (match_setup_.standings && match_setup_.standings->match_over) {
      queue_sound(UiSound::refused);
      return MenuCommand::none;
    }
    return MenuCommand::start_match;
  }
  if (action == kMatchEndAction) {
    if (place_.current == MenuPage::match_setup && match_setup_.standings) end_match(ui);
    return MenuCommand::none;
  }
  return std::nullopt;
}

// Changes the roster or the window and returns the id of the element that should take focus, or
// nullopt when focus should stay where it is. Drawing is left to team_route, which redraws in
// either case.
std::optional<std::string> MenuScreen::run_team_action(const TeamAction& action) {
  TeamWindow& window = match_setup_.team_window;
  MatchRoster& roster = match_setup_.roster;
  const std::size_t places = roster.places().size();
  // A closed window keeps its old place number, and the roster can shrink below it. The steps and
  // the removal therefore need both an open window and a place the roster still has.
  const bool valid = window.open && window.place < places;
  switch (action.kind) {
    case TeamActionKind::open:
      if (action.place >= places) return std::nullopt;
      // Opening the row whose window is already open closes it. Opening another row moves the
      // window there directly.
      if (window.open && window.place == action.place) {
        window.open = false;
        return std::nullopt;
      }
      window = {action.place, true};
      return std::string(kTeamColourId);
    case TeamActionKind::colour:
      if (valid) roster.step_colour(window.place, action.down);
      return std::nullopt;
    case TeamActionKind::worms:
      if (valid) roster.step_worms(window.place, action.down);
      return std::nullopt;
    case TeamActionKind::handicap:
      if (valid) roster.step_handicap(window.place, action.down);
      return std::nullopt;
    case TeamActionKind::remove: {
      if (!valid) return std::nullopt;
      // The place is copied first, as the focus worked out below still needs it after the removal.
      const std::uint64_t index = window.place;
      window.open = false;
      roster.remove(index);
      // The row that takes the removed one's place, or the last one left.
      const std::size_t left = roster.places().size();
      // An empty roster has to leave here, because left - 1 is unsigned and would wrap around
      // below.
      if (left == 0) return std::string(kAddTeamId);
      // With three teams, removing place 2 leaves two, and min(2, 1) puts focus on place 1.
      // Removing place 0 keeps focus on place 0, now the team that followed.
      return element_id(std::min<std::uint64_t>(index, left - 1));
    }
  }
  return std::nullopt;
}

// The order matters: the roster changes, the rows are shown from it, and the update lets the
// document take up the new rows before focus looks for one of them.
std::optional<MenuCommand> MenuScreen::team_route(std::string_view action, pvr::rmlui::UI& ui) {
  const auto team = read_team_action(action);
  if (!team) return std::nullopt;
  const auto asked = run_team_action(*team);
  show_match_teams(ui, match_setup_.roster, match_setup_.team_window, std::nullopt);
  ui.update();
  if (!asked) return MenuCommand::none;
  const TeamWindow& window = match_setup_.team_window;
  // With the window open its row takes focus first and the asked element second, so focus ends on
  // the asked element. After a removal the window is closed and only the asked element is tried.
  if (window.open && !focus(ui, element_id(window.place))) {
    spdlog::warn("Match setup's team {} has no row", window.place);
  }
  if (!focus(ui, *asked)) spdlog::warn("Match setup's {} takes no focus", *asked);
  return MenuCommand::none;
}

std::optional<MenuCommand> MenuScreen::saved_team_route(std::string_view action, pvr::rmlui::UI& ui) {
  const auto index = parse_saved_action(action);
  if (!index) return std::nullopt;
  add_saved_team(*index, ui);
  return MenuCommand::none;
}

// Adds a saved team to the roster and returns to Match setup with the new row in focus. Outside
// the add team page, with a lobby open, or with an index past the list, it does nothing.
void MenuScreen::add_saved_team(std::uint64_t index, pvr::rmlui::UI& ui) {
  const SavedTeams& saved = match_setup_.saved;
  if (place_.current != MenuPage::add_team || lobby_is_open(place_) || index >= saved.teams.size()) return;
  // When the roster doesn't take the team, the page stays as it is and nothing else changes.
  if (!match_setup_.roster.add(saved.teams[index], order_at(saved.order, index))) return;
  match_setup_.team_window.open = false;
  navigate({0, MenuActionKind::back}, ui);
  // This follows the navigation because show_page_titles gives Match setup the scheme window's
  // title. The teams window has to be set over that.
  set_window_classes(ui, MatchSetupWindow::teams);
  show_match_title(ui, MatchSetupWindow::teams);
  ui.update();
  const std::string id = element_id(match_setup_.roster.places().size() - 1);
  if (!focus(ui, id)) spdlog::warn("Match setup's new team takes no focus");
}

std::optional<MenuCommand> MenuScreen::match_window_route(std::string_view action, pvr::rmlui::UI& ui) {
  const auto window = parse_match_window_action(action);
  if (!window) return std::nullopt;
  if (place_.current == MenuPage::match_setup && !show_match_window(ui, *window)) {
    spdlog::warn("Match setup's window takes no focus");
  }
  return MenuCommand::none;
}

// Returns whether the window was shown with focus settled. Callers warn or play the click by it.
bool MenuScreen::show_match_window(pvr::rmlui::UI& ui, MatchSetupWindow window) {
  set_window_classes(ui, window);
  show_match_title(ui, window);
  // Between rounds the new map action is refused, so focus isn't moved to it. The window still
  // counts as shown.
  if (match_setup_.standings && window == MatchSetupWindow::map) return true;
  ui.update();
  switch (window) {
    case MatchSetupWindow::map: return focus(ui, kNewMapId);
    case MatchSetupWindow::scheme: return focus(ui, kSchemeId);
    case MatchSetupWindow::teams: return focus(ui, first_team_focus(match_setup_.roster));
  }
  return false;
}

std::string MenuScreen::first_team_focus(const MatchRoster& roster) {
  return roster.places().empty() ? std::string(kAddTeamId) : element_id(0);
}

// Works out the window from the focused element's id. Any id not named here, an empty one
// included, falls to the scheme window, so a new element of the teams or map window has to be
// added here.
MatchSetupWindow MenuScreen::match_window_of(std::string_view id) {
  if (id == "team" || id.starts_with(kTeamRowIdPrefix) || id == kAddTeamId || id == kStartMatchId ||
      id == kEndMatchId) {
    return MatchSetupWindow::teams;
  }
  if (id == kNewMapId || id == "map-library" || id == "map-editor") return MatchSetupWindow::map;
  return MatchSetupWindow::scheme;
}

void MenuScreen::follow_match_focus(std::string_view id, pvr::rmlui::UI& ui) {
  // Without this check an empty id would switch the page to the scheme window whenever nothing has
  // focus.
  if (place_.current != MenuPage::match_setup || id.empty()) return;
  const MatchSetupWindow window = match_window_of(id);
  set_window_classes(ui, window);
  show_match_title(ui, window);
}

// The standings go first, and the page is then drawn without them. The roster and the scheme stay,
// so another match can start from the same choices. The update comes before the focus so that the
// start element is up to date when it is asked for.
void MenuScreen::end_match(pvr::rmlui::UI& ui) {
  match_setup_.standings.reset();
  show_match_scheme(ui, schemes_.scheme);
  show_match_teams(ui, match_setup_.roster, match_setup_.team_window, std::nullopt);
  show_match_start(ui, std::nullopt, match_setup_.roster);
  ui.update();
  if (!focus(ui, kStartMatchId)) spdlog::warn("Match setup's {} takes no focus", kStartMatchId);
}

bool MenuScreen::match_key_action(MenuAction action, pvr::rmlui::UI& ui) {
  if (place_.current != MenuPage::match_setup) return false;
  if (action.kind == MenuActionKind::previous_section || action.kind == MenuActionKind::next_section) {
    const int now = static_cast<int>(match_window_of(focused_id(ui)));
    // Stepping back is written as +2 so that the remainder never turns negative: from window 0, (0
    // + 2) % 3 gives 2. This needs the MatchSetupWindow values to be 0, 1 and 2.
    const int step = action.kind == MenuActionKind::next_section ? 1 : 2;
    if (show_match_window(ui, static_cast<MatchSetupWindow>((now + step) % 3))) queue_sound(UiSound::click);
    return true;
  }
  // Returning false leaves the key unhandled here, so back without a match in progress isn't this
  // function's.
  if (action.kind != MenuActionKind::back || !match_setup_.standings) return false;
  // The way out of a match in progress: first to "end-match", then out.
  if (match_setup_.standings->match_over || focused_id(ui) == kEndMatchId) {
    end_match(ui);
    queue_sound(UiSound::click);
    return true;
  }
  set_window_classes(ui, MatchSetupWindow::teams);
  show_match_title(ui, MatchSetupWindow::teams);
  ui.update();
  if (!focus(ui, kEndMatchId)) {
    spdlog::warn("Match setup's {} takes no focus", kEndMatchId);
    return true;
  }
  queue_sound(UiSound::soft_click);
  return true;
}

// The standings are stored on whatever page is current. Away from Match setup nothing is drawn, as
// refresh_page draws them when that page opens.
void MenuScreen::set_match_in_progress(std::optional<RoundSummary> summary, pvr::rmlui::UI& ui) {
  match_setup_.standings = std::move(summary);
  if (place_.current != MenuPage::match_setup) return;
  show_match_page(ui);
  ui.update();
}

void MenuScreen::show_match_page(pvr::rmlui::UI& ui) const {
  const MatchSetupState& m = match_setup_;
  show_match_scheme(ui, schemes_.scheme);
  show_match_teams(ui, m.roster, m.team_window, m.standings);
  show_match_start(ui, m.standings, m.roster);
}

bool MenuScreen::new_team_allowed() const {
  const SavedTeams& saved = match_setup_.saved;
  return on_team_list_page() && !lobby_is_open(place_) && saved.can_edit && saved.problem.empty() &&
         first_free_index(saved.order).has_value();
}

void MenuScreen::take_saved_teams(SavedTeams saved, pvr::rmlui::UI& ui) {
  match_setup_.saved = std::move(saved);
  refresh_add_team_rows(ui);
  ui.update();
}

void MenuScreen::refresh_add_team_rows(pvr::rmlui::UI& ui) const {
  const SavedTeams& s = match_setup_.saved;
  // In a lobby the rows are marked against the lobby's team names, and the offline roster plays no
  // part.
  if (lobby_is_open(place_)) {
    show_add_team_rows_for_lobby(ui, s.teams, lobby_team_names(), s.problem);
  } else {
    show_add_team_rows(ui, s.teams, match_setup_.roster, s.problem, s.can_edit, s.order);
  }
}

// Picks the row to light in steps. The first team that isn't a computer team is the starting
// choice; on the add team page the first free team replaces it. With none free, the new team
// element wins if a team can be made, otherwise the starting choice stays.
void MenuScreen::focus_saved_teams(pvr::rmlui::UI& ui) {
  const SavedTeams& s = match_setup_.saved;
  std::optional<std::size_t> candidate;
  for (std::size_t i = 0; i < s.teams.size() && !candidate; ++i) {
    if (!is_computer_team(s.teams[i])) candidate = i;
  }
  if (place_.current == MenuPage::add_team) {
    const auto free = lobby_is_open(place_) ? first_free_saved_team_for_lobby(s.teams, lobby_team_names())
                                            : first_free_saved_team(s.teams, match_setup_.roster, s.order);
    if (free) {
      candidate = free;
    } else if (new_team_allowed()) {
      candidate.reset();
    }
  }
  if (candidate) {
    if (!focus(ui, saved_element_id(*candidate))) spdlog::warn("the saved teams' lit row takes no focus");
    return;
  }
  if (new_team_allowed()) focus(ui, kNewTeamId);
}

void MenuScreen::forget_teams() {
  match_setup_.roster.clear();
  match_setup_.standings.reset();
  match_setup_.team_window = {};
  match_setup_.saved = {};
  editor_.editor.reset();
  editor_.question = false;
  // The team editor goes with the team editor's page.
  const auto game = static_cast<std::size_t>(MenuTab::game);
  const MenuPage shown = place_.remembered[game];
  // Only the remembered page of the game tab is changed here, not the current one. Its remembered
  // focus is cleared with it, since it belonged to the page being dropped.
  if (shown == MenuPage::add_team || shown == MenuPage::teams || shown == MenuPage::team_editor) {
    place_.remembered[game] = MenuPage::game;
    tab_focus_[game].clear();
  }
}

// Unlike forget_teams this leaves the standings and the team window alone. A window left open on a
// lost place does nothing, because run_team_action checks the place against the roster.
void MenuScreen::clear_teams(pvr::rmlui::UI& ui) {
  match_setup_.roster.clear();
  match_setup_.saved = {};
  if (place_.current == MenuPage::team_editor) navigate({0, MenuActionKind::back}, ui);
}

}  // namespace pvr::app
