/// @file running_app_lobby.cpp The running application's online games as the
/// menu meets them: their page actions, the join page's lit row, the lobby
/// page's commands, and the lobby games' turn with what the menu is fed of
/// them.
#include <spdlog/spdlog.h>

#include "app/running_app.h"
#include "startup/settings/folder_checks.h"

namespace pvr::app {

std::uint32_t RunningApp::random_value() const {
  return sources_.random_bits ? sources_.random_bits() : pvr::sdl::random_bits();
}

OnlineGames RunningApp::online_games() { return {host_game_, joined_game_, join_list_}; }

OnlineRouteNeeds RunningApp::online_needs() {
  return {
      .ui = ui_,
      .menu = std::get_if<MenuScreen>(&screen_),
      .settings = settings_,
      .game_folder = game_folder_,
      .random_bits = [this] { return random_value(); },
      .builtin_schemes = [this]() -> std::expected<assets::BuiltinSchemes, std::string> {
        const auto& read = builtin_schemes();
        if (!read) return std::unexpected(startup::builtin_schemes_error_text(read.error()));
        return *read;
      },
      .run_command = [this](MenuCommand command) { run_command(command); },
      .toast = [this](const ToastText& text) { toast_.show(ui_, text); },
      .save_now = [this] { settings_save_due_ = true; },
  };
}

bool RunningApp::route_online(const std::string& action) {
  auto needs = online_needs();
  return route_online_action(action, online_games(), needs);
}

void RunningApp::take_online_shown(const pvr::rmlui::ShownValue& shown) {
  if (shown.model == "join" && shown.value == "lit") join_list_.select_lit(shown.text);
}

bool RunningApp::run_lobby_command(MenuCommand command) {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return false;
  switch (command) {
    case MenuCommand::new_random_map: {
      // Off the lobby page the new map is Match setup's.
      if (menu->page() != MenuPage::lobby) return false;
      new_lobby_map(host_game_, sources_.today ? sources_.today() : pvr::sdl::today(), random_value(), ui_);
      return true;
    }
    case MenuCommand::use_edited_map: {
      const auto& map = menu->edited_lobby_map();
      if (map && !map->empty()) host_game_.choose_own_map(*map, std::nullopt, ui_);
      return true;
    }
    case MenuCommand::send_player_away: host_game_.send_away(menu->take_player_to_send_away(), ui_); return true;
    default: return false;
  }
}

void RunningApp::update_lobby_games(std::uint64_t now_ms) {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  // A stopping application closes its lobbies. The lobby is wanted while
  // its page shows and while its online round loads or plays.
  const bool lobby_active = quit_.running() && menu != nullptr && lobby_is_open(menu->place());
  const auto* loading = std::get_if<LoadingScreen>(&screen_);
  const bool round_shown = lobby_menu_.has_value() || (loading != nullptr && loading_origin_.online_round);
  const bool keep_open = lobby_active || (quit_.running() && round_shown);
  if (auto told = host_game_.update(ui_, keep_open, now_ms)) toast_.show(ui_, *told);
  if (auto told = joined_game_.update(ui_, keep_open, now_ms)) {
    // The joined game ended: the list of games is read again and the menu
    // leaves the lobby page.
    toast_.show(ui_, *told);
    join_list_.read_again();
    if (menu != nullptr) menu->go_back_from_lobby(ui_);
  }
  if (menu == nullptr) return;
  if (lobby_active) {
    // The lobby page shows the active game's view, only what changed.
    online_games().active().refresh_lobby(ui_);
    menu->follow_lobby_chat(online_games().active().lobby_shown(), ui_);
    menu->set_lobby_rows(online_games().active().teams(), ui_);
    menu->set_lobby_map(host_game_.map());
  }
  menu->set_lobby_status(lobby_active ? joined_game_.password_countdown() : PasswordState{}, ui_);
  menu->set_between_rounds(lobby_active && online_games().active().between_rounds(), ui_);
  menu->set_guest_names(lobby_active ? host_game_.guest_names() : std::vector<std::string>{}, ui_);
}

}  // namespace pvr::app
