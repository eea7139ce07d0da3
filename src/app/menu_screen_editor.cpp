/// @file menu_screen_editor.cpp The menu's side of the team editor: opening
/// it on a new or a saved team, its choices and random names, its delete
/// question, the preview sounds it asks for, and the moves after a team was
/// saved or deleted.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "app/match_setup/saved_page.h"
#include "app/menu_screen.h"
#include "assets/teams/team_extras.h"

namespace pvr::app {

namespace {

/// "saved-" and only decimal digits.
std::optional<std::uint64_t> saved_position_of(std::string_view id) {
  // Anything that doesn't fit gives nothing, so the caller can tell a saved team's row from other
  // focused elements: "saved-12" gives 12, "saved-" and "saved-1a" give nothing.
  if (!id.starts_with(kSavedRowIdPrefix)) return std::nullopt;
  const std::string_view digits = id.substr(kSavedRowIdPrefix.size());
  // all_of holds for an empty range, so empty text needs its own test.
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number past 64 bits, such as 18446744073709551616, comes back as an error and is refused
  // rather than wrapped.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

// While another tab is in front, the game tab's page is the one remembered for it.
MenuPage MenuScreen::game_tab_page() const {
  return tab_of(place_.current) == MenuTab::game ? place_.current
                                                 : place_.remembered[static_cast<std::size_t>(MenuTab::game)];
}

// No value means the question doesn't claim the key. Otherwise the result tells whether it was the
// back key, and the question closes only when back and done are both set.
std::optional<bool> MenuScreen::editor_question_key(bool back, bool done, pvr::rmlui::UI& ui) {
  if (!editor_.question || place_.current != MenuPage::team_editor) return std::nullopt;
  if (back && done) set_editor_question(false, ui);
  return back;
}

// The team editor's random names, then its choices.
std::optional<MenuCommand> MenuScreen::team_editor_route(std::string_view action, pvr::rmlui::UI& ui) {
  if (!action.starts_with(kEditorActionPrefix)) return std::nullopt;
  // The worms wait in editor_.random_names until take_random_names gets the random values. With
  // the question open this branch is passed over, and the action goes on to the choices below.
  if (auto worms = parse_editor_action(action, focused_id(ui)); worms && editor_.editor && !editor_.question) {
    editor_.random_names = std::move(*worms);
    return MenuCommand::random_worm_names;
  }
  const auto choice = parse_editor_choice(action);
  if (!choice || !editor_.editor) return std::nullopt;
  TeamEditor& editor = *editor_.editor;
  switch (choice->kind) {
    // Only a saved team that isn't in the match can be asked about; otherwise the action is taken
    // and nothing happens.
    case EditorChoiceKind::ask_delete:
      if (!editor_.question && !editor.is_new() && !edited_team_in_match()) set_editor_question(true, ui);
      return MenuCommand::none;
    case EditorChoiceKind::delete_cancel:
      if (editor_.question && !editor.is_new()) set_editor_question(false, ui);
      return MenuCommand::none;
    // The delete command goes out only from the open question, which stays open here until
    // team_deleted closes it.
    case EditorChoiceKind::delete_team: return editor_.question ? MenuCommand::delete_team : MenuCommand::none;
    case EditorChoiceKind::save:
      return !editor_.question && check_team_names(editor).empty() ? MenuCommand::save_team : MenuCommand::none;
    default: break;
  }
  // Every choice not handled above is dropped while the question is open, so the team can't change
  // under it.
  if (editor_.question) return MenuCommand::none;
  // A copy, since apply_choice changes the editor's team in place; a choice that leaves the team
  // equal asks for no preview sound.
  const assets::WgtTeam before = editor.edited();
  editor.apply_choice(*choice);
  if (before != editor.edited()) {
    if (auto sound = preview_change(before, editor.edited(), choice->kind)) request_preview(editor_, *sound);
  }
  show_team_editor(ui, editor, false);
  return MenuCommand::none;
}

// Both callers fill editor_.editor first, and this relies on it.
void MenuScreen::show_opened_editor(pvr::rmlui::UI& ui) {
  editor_.question = false;
  show_team_editor(ui, *editor_.editor, true);
  show_team_editor_window(ui, false);
  show_team_in_match(ui, edited_team_in_match());
  // The label depends on the page the editor is opened from, so this has to run before the move to
  // the editor's page, as open_new_team does it.
  show_team_editor_back(ui, place_.current == MenuPage::teams ? kEditorBackYourTeams : kEditorBackAddTeam);
}

bool MenuScreen::open_editor_on_focus(pvr::rmlui::UI& ui) {
  const SavedTeams& saved = match_setup_.saved;
  if (!on_team_list_page() || lobby_is_open(place_) || !saved.can_edit) return false;
  const auto position = saved_position_of(focused_id(ui));
  // The row's number is an index into saved.teams: with five teams "saved-4" opens and "saved-5"
  // doesn't.
  if (!position || *position >= saved.teams.size()) return false;
  editor_.editor.emplace(saved.teams[*position], *position);
  show_opened_editor(ui);
  return true;
}

bool MenuScreen::open_new_team(const assets::WgtTeam& record, pvr::rmlui::UI& ui) {
  if (!new_team_allowed()) return false;
  // The new team's place is fixed here, before it is saved; with no free index nothing opens.
  const auto position = first_free_index(match_setup_.saved.order);
  if (!position) return false;
  editor_.editor = TeamEditor::new_team(record, *position);
  show_opened_editor(ui);
  if (const auto open = find_menu_action("editor:open")) navigate(*open, ui);
  return true;
}

// The editor holds a place in the saved list, while the roster is asked by the entry order_at
// finds for that place. A new team has no such entry yet.
bool MenuScreen::edited_team_in_match() const {
  if (!editor_.editor || editor_.editor->is_new()) return false;
  return match_setup_.roster.has_team(order_at(match_setup_.saved.order, editor_.editor->position()));
}

void MenuScreen::set_editor_question(bool shown, pvr::rmlui::UI& ui) {
  editor_.question = shown;
  show_team_editor_window(ui, shown);
  // The window's change is brought into the page before the focus moves to an element of it.
  ui.update();
  if (!focus(ui, shown ? kEditorDeleteCancelId : kEditorDeleteId)) {
    spdlog::warn("the Team editor's {} takes no focus", shown ? "window" : "DELETE TEAM");
  }
}

// Unlike set_editor_question this leaves the focus alone, as team_deleted leaves the page and sets
// the focus itself.
void MenuScreen::close_editor_question(pvr::rmlui::UI& ui) {
  if (!editor_.question) return;
  editor_.question = false;
  show_team_editor_window(ui, false);
}

void MenuScreen::take_random_names(std::span<const std::uint32_t, 8> values, pvr::rmlui::UI& ui) {
  // The waiting list is emptied even when the editor has gone, so an old request can't rename
  // worms of a team opened later.
  const std::vector<std::uint64_t> worms = std::exchange(editor_.random_names, {});
  if (!editor_.editor) return;
  // Worm i gets value i, so three waiting worms use the first three of the eight values.
  for (std::size_t i = 0; i < worms.size() && i < values.size(); ++i) {
    editor_.editor->set_name(worms[i], assets::default_worm_name(values[i]));
  }
  show_team_editor(ui, *editor_.editor, true);
  ui.caret_to_end();
}

void MenuScreen::team_saved(const assets::WgtTeam& stored, SavedTeams saved, pvr::rmlui::UI& ui) {
  if (!editor_.editor) return;
  // Read before reset_editor, which drops the editor; the place is needed afterwards for the row
  // to focus.
  const std::uint64_t position = editor_.editor->position();
  // The roster's copy is replaced through the order of the new list, not the one still in
  // match_setup_. A new team is in no match, so there is nothing to replace.
  if (!editor_.editor->is_new()) match_setup_.roster.replace_team(order_at(saved.order, position), stored);
  reset_editor();
  navigate({0, MenuActionKind::back}, ui);
  take_saved_teams(std::move(saved), ui);
  if (!focus(ui, saved_element_id(position))) spdlog::warn("the saved team's row takes no focus");
}

void MenuScreen::team_deleted(SavedTeams saved, pvr::rmlui::UI& ui) {
  if (!editor_.editor) return;
  const std::uint64_t position = editor_.editor->position();
  close_editor_question(ui);
  reset_editor();
  navigate({0, MenuActionKind::back}, ui);
  // Computer teams have no rows: the last row is the last human team's.
  std::optional<std::uint64_t> last_row;
  // This runs before saved is moved away below.
  for (std::size_t i = 0; i < saved.teams.size(); ++i) {
    if (!is_computer_team(saved.teams[i])) last_row = i;
  }
  take_saved_teams(std::move(saved), ui);
  // The focus stays at the deleted team's place or moves up to the last human row: with last row
  // 3, deleting 4 focuses 3 and deleting 1 focuses 1. With no human team left it goes to the new
  // team's element.
  const std::string row =
      last_row ? saved_element_id(std::min<std::uint64_t>(position, *last_row)) : std::string(kNewTeamId);
  if (focus(ui, row)) return;
  if (!focus(ui, kNewTeamId)) spdlog::warn("no row of the saved teams takes the focus");
}

// The result tells whether the editor's team changed; the page is shown again either way.
bool MenuScreen::use_listed_flag(bool team_flag_there, bool default_flag_there, pvr::rmlui::UI& ui) {
  if (!editor_.editor) return false;
  const bool changed = editor_.editor->use_listed_flag(team_flag_there, default_flag_there);
  show_team_editor(ui, *editor_.editor, false);
  return changed;
}

bool MenuScreen::list_editor_graves(std::vector<GraveEntry> graves, bool own_grave_read, pvr::rmlui::UI& ui) {
  if (!editor_.editor) return false;
  const bool changed = editor_.editor->use_grave_list(std::move(graves), own_grave_read);
  show_team_editor(ui, *editor_.editor, false);
  return changed;
}

// Only the teams are replaced here; saved.order and can_edit keep their values.
void MenuScreen::set_saved_teams(std::vector<assets::WgtTeam> teams, pvr::rmlui::UI& ui) {
  match_setup_.saved.teams = std::move(teams);
  refresh_add_team_rows(ui);
}

void MenuScreen::list_editor_sounds(std::vector<ChoiceEntry> voices, std::vector<ChoiceEntry> fanfares,
                                    pvr::rmlui::UI& ui) {
  if (!editor_.editor) return;
  editor_.editor->list_sounds(std::move(voices), std::move(fanfares));
  show_team_editor(ui, *editor_.editor, false);
}

}  // namespace pvr::app
