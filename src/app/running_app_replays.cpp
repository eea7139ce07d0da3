/// @file running_app_replays.cpp The Replays page in the running
/// application: its list read once a visit with the row to focus, the row
/// the page lights with its card and map picture, and the play of a row.
#include "app/running_app.h"
#include "filesystem/text.h"

namespace pvr::app {

void RunningApp::refresh_recordings() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  const bool on_page = menu != nullptr && menu->page() == MenuPage::replays;
  if (on_page == replays_.page.listed()) return;
  const auto row = replays_.page.refresh(ui_, on_page, filesystem::utf8_of_path(game_folder_),
                                         on_page && is_game_folder(), replays_.maps);
  if (!row || menu == nullptr) return;
  ui_.update();
  if (menu->focus(ui_, *row)) take_replays_shown(ui_.take_shown());
}

void RunningApp::take_replays_shown(const std::vector<pvr::rmlui::ShownValue>& shown) {
  const auto row = replays_.page.lit_row(shown);
  if (!row) return;
  const auto& builtins = builtin_schemes();
  replays_.page.light(ui_, *row, game_folder_, builtins ? &*builtins : nullptr, replays_.maps);
}

void RunningApp::update_replay_maps() { replays_.page.update_map(ui_, replays_.maps); }

// Only the first "replays:play:" of a pass plays; once it took the program
// off the menu the pass's other actions are dropped.
void RunningApp::route_page_actions(const std::vector<std::string>& actions) {
  run_replay_actions(
      actions, [this](std::uint64_t row) { play_replay(static_cast<std::size_t>(row)); },
      [this] { return std::holds_alternative<MenuScreen>(screen_); },
      [this](const std::string& action) { route_page_action(action); });
}

}  // namespace pvr::app
