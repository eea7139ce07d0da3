/// @file menu_screen_lobby.cpp The menu's side of the lobby pages: the
/// lobby page's questions and map window with the focus each saves and
/// gives back, the chat line's focus, the password countdown, the lobby's
/// page actions and the navigation keys its questions take first.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "app/menu_screen.h"

namespace pvr::app {

namespace {

using pvr::sound::UiSound;

constexpr std::string_view kChatLine = "lobby-say";
constexpr std::string_view kGameTab = "tab-game";

}  // namespace

bool MenuScreen::lobby_focus(pvr::rmlui::UI& ui, std::string_view id) {
  if (focus(ui, id)) return true;
  spdlog::warn("the lobby's {} takes no focus", id);
  return false;
}

void MenuScreen::set_lobby_rows(std::vector<LobbyTeamRow> rows, pvr::rmlui::UI& ui) {
  if (rows == lobby_.rows) return;
  // Teams that come and go move the places under the focus: it follows the
  // player's own place.
  std::optional<std::string> follow;
  if (place_.current == MenuPage::lobby) follow = own_place_focus(focused_id(ui), lobby_.rows, rows, lobby_.own_team);
  // The player's team added last is known once the rows show it.
  if (std::ranges::find(rows, lobby_.own_team, &LobbyTeamRow::team_name) != rows.end()) lobby_.own_team.clear();
  lobby_.rows = std::move(rows);
  if (place_.current == MenuPage::add_team && lobby_is_open(place_)) refresh_add_team_rows(ui);
  if (!follow) return;
  ui.update();
  lobby_focus(ui, *follow);
}

std::vector<std::string> MenuScreen::lobby_team_names() const {
  std::vector<std::string> names;
  names.reserve(lobby_.rows.size());
  for (const LobbyTeamRow& row : lobby_.rows) names.push_back(row.team_name);
  return names;
}

void MenuScreen::set_lobby_status(const PasswordState& status, pvr::rmlui::UI& ui) {
  const auto before = lobby_.countdown;
  lobby_.countdown = password_seconds(status);
  // One tick a second while the time runs out.
  if (before && lobby_.countdown && *lobby_.countdown > 0 && *lobby_.countdown < *before) {
    queue_sound(UiSound::soft_click);
  }
  if (status.asked != lobby_.password) {
    lobby_.password = status.asked;
    lobby_.focus_pending = true;
  }
  // A change seen while no lobby page is open is forgotten; one seen on
  // another lobby page waits for the lobby page itself.
  if (!lobby_is_open(place_)) lobby_.focus_pending = false;
  if (place_.current != MenuPage::lobby || !lobby_.focus_pending) return;
  lobby_.focus_pending = false;
  ui.update();
  lobby_focus(ui, lobby_.password ? "lobby-password" : kGameTab);
}

// The way back asks before it leaves between rounds, and on the hosting
// side while guests are in the lobby, whom closing would send away.
bool MenuScreen::leave_asks() const { return lobby_.between_rounds || !lobby_.guest_names.empty(); }

void MenuScreen::set_between_rounds(bool between, pvr::rmlui::UI& ui) {
  lobby_.between_rounds = between;
  if (lobby_.leave_question && (!leave_asks() || place_.current != MenuPage::lobby)) set_leave_question(false, ui);
}

void MenuScreen::set_guest_names(std::vector<std::string> names, pvr::rmlui::UI& ui) {
  lobby_.guest_names = std::move(names);
  if (lobby_.leave_question && (!leave_asks() || place_.current != MenuPage::lobby)) set_leave_question(false, ui);
  if (lobby_.remove_question &&
      std::find(lobby_.guest_names.begin(), lobby_.guest_names.end(), *lobby_.remove_question) ==
          lobby_.guest_names.end()) {
    set_remove_question(std::nullopt, ui);
  }
}

void MenuScreen::follow_lobby_chat(const pvr::rmlui::ModelContents& shown, pvr::rmlui::UI& ui) {
  const auto found = shown.find("chat_lines");
  const auto* lines = found != shown.end() ? std::get_if<std::vector<pvr::rmlui::ModelRow>>(&found->second) : nullptr;
  std::optional<pvr::rmlui::ModelRow> last;
  if (lines != nullptr && !lines->empty()) last = lines->back();
  const std::size_t count = lines != nullptr ? lines->size() : 0;
  if (count == lobby_.chat_count && last == lobby_.chat_last) return;
  lobby_.chat_count = count;
  lobby_.chat_last = std::move(last);
  if (place_.current == MenuPage::lobby && count > 0 && !ui.scroll_to_end(kMenuPageName, "lobby-chat")) {
    spdlog::warn("the lobby's chat doesn't scroll");
  }
}

void MenuScreen::focus_chat(pvr::rmlui::UI& ui) {
  const std::string focused = focused_id(ui);
  if (focused == kChatLine) return;
  if (lobby_focus(ui, kChatLine)) lobby_.chat_focus = focused;
}

void MenuScreen::leave_chat(pvr::rmlui::UI& ui) {
  const std::string saved = std::exchange(lobby_.chat_focus, {});
  if (saved.empty() || !focus(ui, saved)) {
    if (!lobby_focus(ui, kGameTab)) return;
  }
  queue_sound(UiSound::soft_click);
}

void MenuScreen::set_leave_question(bool shown, pvr::rmlui::UI& ui) {
  lobby_.leave_question = shown;
  if (shown) lobby_.leave_focus = focused_id(ui);
  set_leave_asked(ui, shown);
  if (place_.current != MenuPage::lobby) return;
  ui.update();
  if (shown) {
    lobby_focus(ui, "lobby-leave-stay");
    return;
  }
  const std::string saved = std::exchange(lobby_.leave_focus, {});
  if (saved.empty() || !lobby_focus(ui, saved)) lobby_focus(ui, kGameTab);
}

void MenuScreen::set_remove_question(std::optional<std::string> player, pvr::rmlui::UI& ui) {
  const bool shown = player.has_value();
  if (shown) lobby_.remove_focus = focused_id(ui);
  lobby_.remove_question = std::move(player);
  show_lobby_remove_question(ui, lobby_.remove_question);
  if (place_.current != MenuPage::lobby) return;
  ui.update();
  if (shown) {
    lobby_focus(ui, "lobby-remove-cancel");
    return;
  }
  const std::string saved = std::exchange(lobby_.remove_focus, {});
  if (saved.empty() || !lobby_focus(ui, saved)) lobby_focus(ui, kGameTab);
}

void MenuScreen::set_lobby_map_window(bool open, pvr::rmlui::UI& ui) {
  lobby_.map_window = open;
  set_map_window(ui, open);
  if (place_.current != MenuPage::lobby) return;
  ui.update();
  lobby_focus(ui, open ? "lobby-new-map" : "match-map");
}

void MenuScreen::lobby_team_added(std::optional<std::uint64_t> row, pvr::rmlui::UI& ui, std::string_view team_name) {
  if (place_.current != MenuPage::add_team || !lobby_is_open(place_)) return;
  if (!row) {
    queue_sound(UiSound::refused);
    return;
  }
  lobby_.own_team = std::string(team_name);
  navigate({0, MenuActionKind::back}, ui);
  ui.update();
  if (!focus(ui, team_row_id(*row))) spdlog::warn("the lobby's new team takes no focus");
}

void MenuScreen::go_back_from_lobby(pvr::rmlui::UI& ui) {
  if (place_.current == MenuPage::lobby) navigate({0, MenuActionKind::back}, ui);
}

bool MenuScreen::lobby_key(MenuAction action, pvr::rmlui::UI& ui) {
  if (place_.current != MenuPage::lobby) return false;
  const bool back = action.kind == MenuActionKind::back;
  // An open question or window takes every place action; the way back
  // closes it. The leave question opens only over the page itself.
  if (lobby_.leave_question) {
    if (back) {
      set_leave_question(false, ui);
      queue_sound(UiSound::click);
    }
    return true;
  }
  if (lobby_.map_window) {
    if (back) {
      set_lobby_map_window(false, ui);
      queue_sound(UiSound::click);
    }
    return true;
  }
  if (lobby_.remove_question) {
    if (back) {
      set_remove_question(std::nullopt, ui);
      queue_sound(UiSound::click);
    }
    return true;
  }
  if (back && leave_asks()) {
    set_leave_question(true, ui);
    queue_sound(UiSound::click);
    return true;
  }
  return false;
}

// The lobby's chat line, its way back, its two questions and its map
// window; "map:new" on the lobby page.
std::optional<MenuCommand> MenuScreen::lobby_route(std::string_view action, pvr::rmlui::UI& ui) {
  const bool on_lobby = place_.current == MenuPage::lobby;
  if (action == "lobby:chat") {
    if (on_lobby) focus_chat(ui);
    return MenuCommand::none;
  }
  if (action == "lobby:cancel") {
    return on_lobby ? navigate({0, MenuActionKind::back}, ui) : MenuCommand::none;
  }
  if (action == "lobby:stay" || action == "lobby:leave") {
    if (!on_lobby || !lobby_.leave_question) return MenuCommand::none;
    if (action == "lobby:stay") {
      set_leave_question(false, ui);
      return MenuCommand::none;
    }
    lobby_.leave_question = false;
    lobby_.leave_focus.clear();
    set_leave_asked(ui, false);
    return navigate({0, MenuActionKind::back}, ui);
  }
  if (const auto player = read_ask_remove_action(action)) {
    if (on_lobby && !lobby_.remove_question &&
        std::find(lobby_.guest_names.begin(), lobby_.guest_names.end(), *player) != lobby_.guest_names.end()) {
      set_remove_question(std::string(*player), ui);
    }
    return MenuCommand::none;
  }
  if (action == "lobby:keep-player" || action == "lobby:remove-player") {
    if (!on_lobby || !lobby_.remove_question) return MenuCommand::none;
    const bool remove = action == "lobby:remove-player";
    if (remove) lobby_.send_away = *lobby_.remove_question;
    set_remove_question(std::nullopt, ui);
    return remove ? MenuCommand::send_player_away : MenuCommand::none;
  }
  if (action == "lobby:map") {
    if (on_lobby && !lobby_.map_window) set_lobby_map_window(true, ui);
    return MenuCommand::none;
  }
  // Match setup's side of "map:new" is the next route's.
  if (action == "map:new" && on_lobby) {
    if (!lobby_.map_window) return MenuCommand::none;
    set_lobby_map_window(false, ui);
    return MenuCommand::new_random_map;
  }
  return std::nullopt;
}

}  // namespace pvr::app
