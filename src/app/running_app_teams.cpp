/// @file running_app_teams.cpp The application's hold on the game folder's
/// team file and the saved teams it shows on the teams pages.
#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

#include "app/running_app.h"
#include "filesystem/game_folder.h"

namespace pvr::app {

namespace {

constexpr const char* kNoGameFolder = "Choose Vizid Ezezaridev's folder in Settings to see its teams.";
constexpr const char* kNoTeamFile =
    "Vizid Ezezaridev makes its team file the first time it starts: start it once to save teams here.";

bool is_game_folder(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  const auto found = pvr::filesystem::GameFolder(folder).find("DATA\\Gfx\\Gfx.dir");
  std::error_code error;
  return found && std::filesystem::is_regular_file(*found, error);
}

}  // namespace

void RunningApp::show_saved_teams() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  // A file held for another folder is another game's.
  if (held_team_file_ && held_team_file_->folder != game_folder_) held_team_file_.reset();
  SavedTeams saved;
  if (!is_game_folder(game_folder_)) {
    saved.problem = kNoGameFolder;
  } else {
    if (!held_team_file_) {
      ++team_file_reads_;
      auto read = pvr::assets::read_team_file(game_folder_);
      if (read) {
        held_team_file_ = std::move(*read);
      } else {
        spdlog::warn("no saved teams: {}", read.error());
        saved.problem = read.error();
      }
    }
    if (held_team_file_ && !held_team_file_->bytes_as_read) {
      held_team_file_.reset();
      saved.problem = kNoTeamFile;
    } else if (held_team_file_) {
      if (!held_team_file_->writable) {
        spdlog::warn("the saved teams can't be edited: {} holds more than the game keeps", pvr::assets::kTeamFilePath);
      }
      saved.teams = held_team_file_->teams;
      saved.order = held_team_file_->ids;
      saved.can_edit = held_team_file_->writable;
    }
  }
  menu->take_saved_teams(std::move(saved), ui_);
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
