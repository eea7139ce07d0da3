/// @file menu_screen.cpp The menu's pages opened after each move, the focus
/// each move puts, the menu's keys and the order in which a page action is
/// tested.
#include "app/menu_screen.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "app/match_setup/saved_page.h"
#include "app/match_setup/match_page.h"
#include "app/settings_pages/settings_page.h"
#include "app/settings_pages/welcome_page.h"

namespace pvr::app {

namespace {

using pvr::controls::PadKey;
using pvr::controls::UiKey;
using pvr::sound::UiSound;

std::optional<MenuActionKind> key_move(UiKey key) {
  switch (key) {
    case UiKey::page_up: return MenuActionKind::previous_tab;
    case UiKey::page_down: return MenuActionKind::next_tab;
    case UiKey::escape: return MenuActionKind::back;
    case UiKey::q: return MenuActionKind::previous_section;
    case UiKey::e: return MenuActionKind::next_section;
    default: return std::nullopt;
  }
}

std::optional<MenuActionKind> pad_move(PadKey key) {
  switch (key) {
    case PadKey::east: return MenuActionKind::back;
    case PadKey::left_shoulder: return MenuActionKind::previous_tab;
    case PadKey::right_shoulder: return MenuActionKind::next_tab;
    case PadKey::left_trigger: return MenuActionKind::previous_section;
    case PadKey::right_trigger: return MenuActionKind::next_section;
    default: return std::nullopt;
  }
}

bool is_map_page(MenuPage page) { return page == MenuPage::map_editor || page == MenuPage::map_library; }

}  // namespace

std::expected<MenuScreen, std::string> MenuScreen::open(pvr::rmlui::UI& ui, const std::filesystem::path& base_folder,
                                                        MenuPlace place) {
  MenuScreen menu(base_folder, place);
  if (auto opened = menu.open_page(place.current, ui); !opened) return std::unexpected(opened.error());
  return menu;
}

std::expected<MenuScreen, std::string> MenuScreen::create(pvr::rmlui::UI& ui,
                                                          const std::filesystem::path& base_folder) {
  return open(ui, base_folder, initial_menu_place(false));
}

std::expected<MenuScreen, std::string> MenuScreen::create(pvr::rmlui::UI& ui, const std::filesystem::path& base_folder,
                                                          MenuStart start) {
  MenuPlace place = initial_menu_place(false);
  if (start.tab == MenuTab::replays) {
    place.current = MenuPage::replays;
  } else if (start.match_setup) {
    place.current = MenuPage::match_setup;
    place.remembered[static_cast<std::size_t>(MenuTab::game)] = MenuPage::match_setup;
  }
  MenuScreen menu(base_folder, place);
  menu.schemes_.scheme = std::move(start.choices.scheme);
  menu.match_setup_.roster = std::move(start.choices.roster);
  menu.maps_.choice = std::move(start.choices.map);
  menu.maps_.choice_name = std::move(start.choices.map_name);
  menu.match_setup_.standings = std::move(start.summary);
  if (auto opened = menu.open_page(place.current, ui); !opened) return std::unexpected(opened.error());
  if (place.current == MenuPage::match_setup) {
    // The start button lights its teams window.
    ui.set_class("teams-window", true);
    ui.set_class("map-window", false);
    show_match_title(ui, MatchSetupWindow::teams);
    ui.update();
    if (!menu.focus(ui, kStartMatchId)) spdlog::warn("Match setup's {} takes no focus", kStartMatchId);
  }
  return menu;
}

std::expected<MenuScreen, std::string> MenuScreen::create_on_welcome(pvr::rmlui::UI& ui,
                                                                     const std::filesystem::path& base_folder) {
  return open(ui, base_folder, initial_menu_place(true));
}

std::expected<void, std::string> MenuScreen::open_page(MenuPage page, pvr::rmlui::UI& ui) const {
  refresh_page(page, ui);
  ui.set_class("teams-window", false);
  ui.set_class("map-window", false);
  auto loaded = ui.load_page(kMenuPageName, base_folder_ / menu_page_document(page), pvr::rmlui::PageMode::page);
  if (loaded) show_page_titles(page, ui);
  return loaded;
}

std::expected<void, std::string> MenuScreen::open_current_page(pvr::rmlui::UI& ui) const {
  auto opened = open_page(place_.current, ui);
  if (opened && place_.current == MenuPage::lobby && !focus_lobby_team_place(ui)) {
    spdlog::debug("the lobby's Add your team takes no focus");
  }
  return opened;
}

bool MenuScreen::focus_lobby_team_place(pvr::rmlui::UI& ui) const {
  ui.update();
  return focus(ui, team_row_id(std::min<std::uint64_t>(lobby_.rows.size(), 5)));
}

MenuCommand MenuScreen::navigate(MenuAction action, pvr::rmlui::UI& ui) {
  MenuPlace moved = place_;
  const MenuCommand command = apply_menu_action(moved, action);
  const MenuPage old = place_.current;
  const MenuPage now = moved.current;
  // The menu doesn't leave Match setup between rounds.
  const bool tab_changed = tab_of(now) != tab_of(old);
  if (match_setup_.standings && old == MenuPage::match_setup && now != old) {
    queue_sound(UiSound::refused);
    tab_refused_ = tab_refused_ || tab_changed;
    return MenuCommand::none;
  }
  // The focus is read before the old document goes.
  if (tab_changed) remember_tab_focus(ui);
  enter_scheme_page(old, now);
  enter_map_page(old, now);
  // The lobby's map window and its question to send a player away stay on
  // the lobby page.
  if (now != MenuPage::lobby) {
    if (lobby_.map_window) set_lobby_map_window(false, ui);
    if (lobby_.remove_question) set_remove_question(std::nullopt, ui);
  }
  // The teams of a game left are no other game's: the next lobby starts
  // with none, and its focus with the place that adds the first.
  if (lobby_is_open(place_) && !lobby_is_open(moved)) {
    lobby_.rows.clear();
    lobby_.own_team.clear();
  }
  // A lobby page opened afresh follows its chat to the newest line again.
  if (now == MenuPage::lobby && now != old) {
    lobby_.chat_count = 0;
    lobby_.chat_last.reset();
  }
  if (now != old) {
    if (auto opened = open_page(now, ui); !opened) {
      spdlog::error("the menu stays on its page: {}", opened.error());
      return command;
    }
  }
  // The edited team's row, which the teams pages focus when the editor
  // goes back to them.
  std::string edited_row;
  if (editor_.editor) {
    edited_row = editor_.editor->is_new() ? std::string(kNewTeamId) : saved_element_id(editor_.editor->position());
  }
  place_ = moved;
  if (game_tab_page() != MenuPage::team_editor) {
    editor_.editor.reset();
    editor_.question = false;
  }
  leave_map_pages();
  focus_after_move(old, now, tab_changed, ui);
  if (old == MenuPage::team_editor && on_team_list_page() && !edited_row.empty()) {
    ui.update();
    if (!focus(ui, edited_row)) spdlog::warn("the edited team's row takes no focus");
  }
  return command;
}

void MenuScreen::focus_after_move(MenuPage from, MenuPage to, bool tab_changed, pvr::rmlui::UI& ui) {
  const auto put = [&](std::string_view id) {
    ui.update();
    return focus(ui, id);
  };
  focus_map_library(from, to, ui);
  if (from == MenuPage::teams && to == MenuPage::game) {
    if (!put("edit-teams")) spdlog::warn("the Game page's EDIT TEAMS takes no focus");
  } else if (from == MenuPage::join_game && to == MenuPage::game) {
    if (!put("kind-wormnet")) spdlog::warn("the Game page's WormNET takes no focus");
  } else if (is_map_page(from) && to == MenuPage::lobby) {
    if (!put("match-map")) spdlog::warn("the lobby's Map takes no focus");
  } else if (to == MenuPage::lobby && from != MenuPage::lobby) {
    // From Add a team and from the pages that open the lobby (a page
    // opening with nothing focused takes no arrow key and no Return).
    if (!focus_lobby_team_place(ui)) spdlog::debug("the lobby's Add your team takes no focus");
  } else if (from == MenuPage::add_team && to == MenuPage::match_setup) {
    ui.set_class("teams-window", true);
    ui.set_class("map-window", false);
    show_match_title(ui, MatchSetupWindow::teams);
    const std::string id = roster_full() ? first_team_focus(match_setup_.roster) : std::string(kAddTeamId);
    if (!put(id)) spdlog::warn("Match setup's Teams window takes no focus");
  } else if (is_map_page(from) && to == MenuPage::match_setup) {
    ui.set_class("teams-window", false);
    ui.set_class("map-window", true);
    show_match_title(ui, MatchSetupWindow::map);
    const std::string_view id = from == MenuPage::map_editor ? "map-editor" : "map-library";
    if (!put(id)) spdlog::warn("Match setup's {} takes no focus", id);
  } else if (from == MenuPage::scheme_rules && to == MenuPage::match_setup) {
    if (!put("all-rules")) spdlog::warn("Match setup's All rules takes no focus");
  } else if (from == MenuPage::scheme_weapons && to == MenuPage::match_setup) {
    if (!put("weapons")) spdlog::warn("Match setup's Weapons takes no focus");
  }
  // The rows of the team lists are focused here once
  // their pages are there.
  if (!tab_changed || to == MenuPage::replays) return;
  const std::string& kept = tab_focus_[static_cast<std::size_t>(tab_of(to))];
  if (kept.empty()) return;
  if (!put(kept)) spdlog::debug("the menu's {} takes no focus", kept);
}

void MenuScreen::remember_tab_focus(pvr::rmlui::UI& ui) {
  const std::string id = focused_id(ui);
  // The focus before the chat line is kept only while the chat line has it.
  if (id != "lobby-say") lobby_.chat_focus.clear();
  if (id.empty() || id.starts_with("tab-")) return;
  tab_focus_[static_cast<std::size_t>(tab_of(place_.current))] = id;
}

void MenuScreen::set_welcome_typing(pvr::rmlui::UI& ui) {
  if (place_.current != MenuPage::welcome) return;
  const bool typing = ui.text_focused();
  if (typing == welcome_typing_) return;
  welcome_typing_ = typing;
  show_welcome_typing(ui, typing);
}

void MenuScreen::follow_focus(pvr::rmlui::UI& ui) {
  light_weapon(ui);
  set_welcome_typing(ui);
  remember_tab_focus(ui);
  if (!ui.text_focused()) before_typing_ = focused_id(ui);
}

void MenuScreen::end_typing(pvr::rmlui::UI& ui) {
  if (before_typing_.empty() || !focus(ui, before_typing_)) {
    if (!focus(ui, "tab-settings")) return;
  }
  queue_sound(UiSound::soft_click);
}

bool MenuScreen::input(const pvr::controls::UiInput& input, pvr::rmlui::UI& ui) {
  if (ui.mode_open(pvr::rmlui::PageMode::modal)) return false;
  const auto* key = std::get_if<pvr::controls::ui_input::Key>(&input);
  const auto* pad = std::get_if<pvr::controls::ui_input::Pad>(&input);
  const bool back = (key != nullptr && key->key == UiKey::escape) || (pad != nullptr && pad->key == PadKey::east);
  // A text field types q and e; its way back is still the menu's.
  if (ui.text_focused() && !back) return false;
  const bool done = (key != nullptr && key->down && !key->repeat) || (pad != nullptr && pad->down);
  if (auto taken = scheme_files_key(back, done, ui)) return *taken;
  if (auto taken = editor_question_key(back, done, ui)) return *taken;
  if (auto taken = map_files_key(back, done, ui)) return *taken;
  // The files windows and the team editor's question take the back key
  // first once their pages are there.
  if (back && place_.current == MenuPage::lobby && focused_id(ui) == "lobby-say") {
    if (done) leave_chat(ui);
    return true;
  }
  // A settings field's way back ends its typing, as the chat line's does;
  // the next one leaves the page.
  if (back && ui.text_focused() && tab_of(place_.current) == MenuTab::settings) {
    if (done) end_typing(ui);
    return true;
  }
  if (key != nullptr) {
    const auto kind = key_move(key->key);
    if (!kind) return false;
    if (key->down && !key->repeat) key_action({0, *kind}, ui);
    return true;
  }
  if (pad != nullptr) {
    if (auto taken = weapons_pad_key(input, ui)) return *taken;
    const auto kind = pad_move(pad->key);
    if (!kind) return false;
    if (pad->down) key_action({0, *kind}, ui);
    return true;
  }
  return false;
}

void MenuScreen::key_action(MenuAction action, pvr::rmlui::UI& ui) {
  // The scheme pages' and Match setup's sections take their keys first,
  // then the lobby's questions and map window.
  if (scheme_section_key(action, ui)) return;
  if (match_key_action(action, ui)) return;
  if (lobby_key(action, ui)) return;
  const MenuPage before = place_.current;
  navigate(action, ui);
  if (place_.current != before) queue_sound(UiSound::click);
}

MenuCommand MenuScreen::run_action(std::string_view action, pvr::rmlui::UI& ui) {
  using Route = std::optional<MenuCommand> (MenuScreen::*)(std::string_view, pvr::rmlui::UI&);
  // The order decides: a prefix tested too late is taken by an earlier test.
  static constexpr std::array<Route, 16> kRoutes = {
      &MenuScreen::refused_between_rounds, &MenuScreen::scheme_files_route, &MenuScreen::map_files_route,
      &MenuScreen::scheme_route,           &MenuScreen::rule_route,         &MenuScreen::match_start_end_route,
      &MenuScreen::library_route,          &MenuScreen::lobby_route,        &MenuScreen::new_map_route,
      &MenuScreen::map_editor_route,       &MenuScreen::rules_group_route,  &MenuScreen::weapons_route,
      &MenuScreen::team_route,             &MenuScreen::saved_team_route,   &MenuScreen::team_editor_route,
      &MenuScreen::match_window_route,
  };
  for (const Route route : kRoutes) {
    if (auto taken = (this->*route)(action, ui)) return *taken;
  }
  return place_route(action, ui);
}


MenuCommand MenuScreen::place_route(std::string_view action, pvr::rmlui::UI& ui) {
  const auto found = find_menu_action(action);
  if (!found) {
    spdlog::debug("the menu has no action named {}", action);
    return MenuCommand::none;
  }
  // The team editor's question, once there, holds every place action.
  if (editor_.question) return MenuCommand::none;
  if (found->kind == MenuActionKind::open_editor) {
    if (focused_id(ui) == "new-team") return new_team_allowed() ? MenuCommand::new_team : MenuCommand::none;
    if (!open_editor_on_focus(ui)) return MenuCommand::none;
  }
  return navigate(*found, ui);
}

void MenuScreen::update(std::uint64_t now_ms) {
  step_preview(editor_, now_ms);
  backdrop_.update(now_ms, place_.current == MenuPage::game);
}

void MenuScreen::update_stage_box(pvr::rmlui::UI& ui) {
  backdrop_.update_stage_box(place_.current == MenuPage::game, ui);
}

std::expected<void, std::string> MenuScreen::draw(SDL_GPUDevice* device, SDL_GPUCommandBuffer* command_buffer,
                                                  const pvr::sdl::SwapchainPicture& target) {
  backdrop_.draw(device, command_buffer,
                 {target.texture, static_cast<std::int32_t>(target.width), static_cast<std::int32_t>(target.height)},
                 place_.current == MenuPage::game);
  return {};
}

std::vector<pvr::sound::UiSound> MenuScreen::take_sounds() { return std::exchange(sounds_, {}); }

}  // namespace pvr::app
