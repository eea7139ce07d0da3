/// @file running_app_teams.cpp The application's hold on the game folder's
/// team file and the saved teams it shows on the teams pages.
#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

#include "app/running_app.h"
#include "app/match_setup/saved_page.h"
#include "filesystem/game_folder.h"

namespace pvr::app {

void RunningApp::show_saved_teams() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  menu->take_saved_teams(saved_teams_of(held_team_file_, game_folder_, is_game_folder(), team_file_reads_),
                         ui_);
  menu->focus_saved_teams(ui_);
}

void RunningApp::follow_match_focus(std::span<const pvr::rmlui::ShownValue> shown) {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  for (const auto& value : shown) {
    if (value.model == kMatchSetupModel && value.value == kMatchAbout) menu->follow_match_focus(value.text, ui_);
  }
}

void RunningApp::drop_team_file() {
  if (!held_team_file_ || !held_team_file_->changed_on_disk) return;
  spdlog::info("{} is read again: the match's saved teams go", pvr::assets::kTeamFilePath);
  held_team_file_.reset();
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  menu->clear_teams(ui_);
  if (menu->on_team_list_page()) show_saved_teams();
}

}  // namespace pvr::app
