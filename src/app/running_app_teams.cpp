/// @file running_app_teams.cpp The application's hold on the game folder's
/// team file, the saved teams it shows on the teams pages, and the team
/// editor's commands, lists, pictures and samples.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "app/running_app.h"
#include "app/match_setup/saved_page.h"
#include "app/team_editor/team_files.h"
#include "filesystem/game_folder.h"

namespace pvr::app {

// Does nothing outside the menu. The offer for the team file is drawn in its unasked state each
// time, so an open question about setting the file aside is dropped whenever the teams are shown
// again.
void RunningApp::show_saved_teams() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  SavedTeams saved = saved_teams_of(held_team_file_, game_folder_, is_game_folder(), team_file_reads_);
  // The offer is copied out here because saved is moved into the menu below.
  team_file_fix_ = saved.fix;
  team_file_fix_asked_ = false;
  show_team_file_fix(ui_, team_file_fix_, false, "");
  menu->take_saved_teams(std::move(saved), ui_);
  menu->focus_saved_teams(ui_);
  // Without teams to list, the offer for the team file has the focus.
  if (team_file_fix_ != TeamFileFix::none) {
    ui_.update();
    if (!menu->focus(ui_, kTeamFileFixId)) spdlog::warn("the teams page's {} takes no focus", kTeamFileFixId);
  }
}

// False means the action isn't one of the three or no menu is open, and route_page_action then
// hands it on. One of the three on the menu is used up here even when it is refused, so it never
// reaches the menu's own run_action.
bool RunningApp::route_team_file_action(const std::string& action) {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  const bool ours = action == kTeamFileFixAction || action == kTeamFileSetAsideAction || action == kTeamFileKeepAction;
  if (!ours || menu == nullptr) return false;
  const auto focus = [&](std::string_view id) {
    ui_.update();
    if (!menu->focus(ui_, id)) spdlog::warn("the teams page's {} takes no focus", id);
  };
  // Starting a file takes one press. Setting one aside takes two actions: the first only asks, and
  // the second counts only while team_file_fix_asked_ is set.
  if (action == kTeamFileFixAction && team_file_fix_ == TeamFileFix::start) {
    fix_team_file();
  } else if (action == kTeamFileFixAction && team_file_fix_ == TeamFileFix::set_aside) {
    // Nothing moves before the player said so.
    team_file_fix_asked_ = true;
    show_team_file_fix(ui_, team_file_fix_, true, pvr::assets::team_file_aside_name(game_folder_));
    // The focus goes to keeping the file, so a repeated press of the same button doesn't move it.
    focus(kTeamFileKeepId);
  } else if (action == kTeamFileSetAsideAction && team_file_fix_asked_) {
    fix_team_file();
  } else if (action == kTeamFileKeepAction && team_file_fix_asked_) {
    team_file_fix_asked_ = false;
    show_team_file_fix(ui_, team_file_fix_, false, "");
    focus(kTeamFileFixId);
  } else {
    // Presses that don't fit the state end here, such as the keep action with no question open, or
    // the offer's action while team_file_fix_ is none.
    play_ui_sound(pvr::sound::UiSound::refused);
  }
  return true;
}

// Which of the two jobs runs depends on team_file_fix_ alone, so callers check the action first.
// Success and failure both end in show_saved_teams, which works out the offer anew and clears the
// asked flag.
void RunningApp::fix_team_file() {
  const bool set_aside = team_file_fix_ == TeamFileFix::set_aside;
  // Starts out as a success holding an empty string. Starting a file therefore writes to it only
  // on failure, while setting aside fills it with the name the damaged file is kept under.
  std::expected<std::string, std::string> done;
  if (set_aside) {
    done = pvr::assets::set_aside_team_file(game_folder_);
  } else if (auto started = pvr::assets::start_team_file(game_folder_); !started) {
    done = std::unexpected(started.error());
  }
  // The held copy is from before the change, so it goes before show_saved_teams runs. It goes
  // after a failure too.
  held_team_file_.reset();
  if (!done) {
    spdlog::warn("no new team file: {}", done.error());
    toast_.show(ui_, {"No new team file", "", toast_reason(done.error())});
  } else if (set_aside) {
    spdlog::info("{} is kept as {}, and a new team file started", pvr::assets::kTeamFilePath, *done);
    toast_.show(ui_, {"A new team file is started", "", fmt::format("The damaged one is kept as {}.", *done)});
  } else {
    spdlog::info("a new team file started: {}", pvr::assets::kTeamFilePath);
    toast_.show(ui_, {"A new team file is started", "", "Your teams are saved in it."});
  }
  show_saved_teams();
}

void RunningApp::follow_match_focus(std::span<const pvr::rmlui::ShownValue> shown) {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  for (const auto& value : shown) {
    if (value.model == kMatchSetupModel && value.value == kMatchAbout) menu->follow_match_focus(value.text, ui_);
  }
}

// Called after a failed save or delete. Only a copy marked changed_on_disk is let go; after
// another failure the held file stays and the next write uses it again.
void RunningApp::drop_team_file() {
  if (!held_team_file_ || !held_team_file_->changed_on_disk) return;
  spdlog::info("{} is read again: the match's saved teams go", pvr::assets::kTeamFilePath);
  held_team_file_.reset();
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  menu->clear_teams(ui_);
  // On the list page the teams are filled in again at once. On other pages they stay cleared here.
  if (menu->on_team_list_page()) show_saved_teams();
}

namespace {

// The file is only read, so its teams and ids are copied and it stays held. The braces fill the
// fields by position: the third is left at its default value, and a change of order in SavedTeams
// must be followed here.
SavedTeams saved_teams_in(const pvr::assets::TeamFile& file) { return {file.teams, file.ids, {}, file.writable}; }

}  // namespace

// Reads the file only if none is held. The pointer leads into held_team_file_, so it is of no use
// once that is reset, as drop_team_file may do. A failed read leaves nothing held, and the next
// call tries again.
std::expected<pvr::assets::TeamFile*, std::string> RunningApp::team_file_to_write() {
  if (!held_team_file_) {
    // Counted before the read, so failed reads count too.
    ++team_file_reads_;
    auto read = pvr::assets::read_team_file(game_folder_);
    if (!read) return std::unexpected(read.error());
    held_team_file_ = std::move(*read);
  }
  return &*held_team_file_;
}

void RunningApp::open_new_team() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  menu->open_new_team(new_team_record(pvr::filesystem::GameFolder(game_folder_)), ui_);
}

// A new team is added to the file and a known one replaces the record at its position. The menu
// hears of it through team_saved only after the write succeeded.
void RunningApp::save_edited_team() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr || !menu->team_editor()) return;
  const TeamEditor& editor = *menu->team_editor();
  const std::string name = editor.names()[0];
  const pvr::assets::WgtTeam record = team_record_to_save(pvr::filesystem::GameFolder(game_folder_), editor);
  auto file = team_file_to_write();
  // An unreadable file and a refused write end in the same result, so both take the one failure
  // path below.
  std::expected<void, std::string> saved = file ? std::expected<void, std::string>() : std::unexpected(file.error());
  if (saved) saved = editor.is_new() ? (*file)->add(record) : (*file)->replace(editor.position(), record);
  if (!saved) {
    spdlog::warn("the team {} isn't saved: {}", name, saved.error());
    toast_.show(ui_, {"This team isn't saved", name, toast_reason(saved.error())});
    drop_team_file();
    return;
  }
  spdlog::info("saved the team {}", name);
  // held_team_file_ has a value here, since team_file_to_write either found it filled or filled
  // it.
  menu->team_saved(record, saved_teams_in(*held_team_file_), ui_);
}

// A new team has no position in the file yet, so there is nothing to delete and the call returns
// early.
void RunningApp::delete_edited_team() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr || !menu->team_editor() || menu->team_editor()->is_new()) return;
  const TeamEditor& editor = *menu->team_editor();
  const std::string name = editor.names()[0];
  auto file = team_file_to_write();
  std::expected<void, std::string> deleted = file ? (*file)->remove(editor.position()) : std::unexpected(file.error());
  if (!deleted) {
    spdlog::warn("the team {} isn't deleted: {}", name, deleted.error());
    toast_.show(ui_, {"This team isn't deleted", name, toast_reason(deleted.error())});
    // The question is closed before drop_team_file, which may clear the menu's teams and show the
    // list anew.
    menu->close_editor_question(ui_);
    drop_team_file();
    return;
  }
  spdlog::info("deleted the team {}", name);
  menu->team_deleted(saved_teams_in(*held_team_file_), ui_);
}

void RunningApp::give_random_names() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  std::array<std::uint32_t, 8> values{};
  for (auto& value : values) value = random_value();
  menu->take_random_names(values, ui_);
}

// Plays from the team as edited, so choices not saved yet are heard. The voice also gets a random
// value, which the fanfare doesn't. A missing sample is only logged, without a toast.
void RunningApp::play_team_sample(bool fanfare) {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr || !menu->team_editor() || !is_game_folder()) return;
  const pvr::filesystem::GameFolder folder(game_folder_);
  const pvr::assets::WgtTeam& team = menu->team_editor()->edited();
  const auto sample = fanfare ? load_team_fanfare(folder, team) : load_team_speech(folder, team, random_value());
  const std::string_view what = fanfare ? "fanfare" : "voice";
  if (!sample) {
    spdlog::info("the team's {} has no sample to play", what);
    return;
  }
  if (sound_.play_sample(*sample)) spdlog::info("plays a sample of the team's {}", what);
}

// The lists are read each time the page is entered and handed to the
// editor, which changes only its own copy of the team: the team file's
// teams change only when the player saves one. Whether the team's own flag
// and gravestone are there is read from their files, since the lists stop
// at 150 flags and 144 gravestones.
void RunningApp::refresh_team_editor() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr || menu->page() != MenuPage::team_editor || !menu->team_editor()) {
    // Off the page the mark is cleared, so the next entry reads the folder's lists again.
    team_shown_.shown = false;
    return;
  }
  // after_events calls this each turn outside loading, so it returns here until the team's look
  // differs from the one last drawn.
  if (team_shown_.shown && team_look(menu->team_editor()->edited()) == team_look(team_shown_.last)) return;
  if (!is_game_folder()) return;
  const pvr::filesystem::GameFolder folder(game_folder_);
  if (!team_shown_.shown) {
    team_shown_.graves = team_pictures(folder);
    const auto flags = list_flags(folder);
    const pvr::assets::WgtTeam& team = menu->team_editor()->edited();
    pvr::assets::WgtTeam fallback{};
    fallback.flag_name = pvr::assets::fixed32_of_text(kDefaultFlagName);
    fallback.flag_from_defaults = 1;
    // The file is read only when the list doesn't hold the flag, as || stops at the first true
    // side.
    const bool own_flag = flags_hold_team_flag(flags, team) || read_team_flag(folder, team).has_value();
    const bool default_flag = flags_hold_team_flag(flags, fallback) || read_team_flag(folder, fallback).has_value();
    const bool flag_changed = menu->use_listed_flag(own_flag, default_flag, ui_);
    if (flag_changed) spdlog::info("the team's flag isn't listed: it takes {}", kDefaultFlagName);
    auto graves = list_graves(folder);
    // Taken after use_listed_flag, which may have changed the edited team. The search in graves
    // must also come before the list is moved into the menu.
    const pvr::assets::WgtTeam& listed = menu->team_editor()->edited();
    // The list stops at 144 gravestones: one past its end is read from its file.
    const bool own_grave_read = (listed.grave & 0x80) != 0 && listed.has_own_grave &&
                                !find_team_grave(graves, listed) &&
                                read_named_grave(folder, pvr::assets::text_of_fixed32(listed.own_grave.name));
    const bool grave_changed = menu->list_editor_graves(std::move(graves), own_grave_read, ui_);
    if (grave_changed) spdlog::info("the team's own grave is gone from User\\Graves: the editor shows Gravestone 1");
    // The teams pages show the saved team as the editor does; the team file
    // keeps it as it was until the player saves it.
    const TeamEditor& editor = *menu->team_editor();
    const auto& saved = menu->match_setup().saved.teams;
    // A new team has no saved entry, and the saved list may be shorter than the position: with 3
    // teams, position 3 is left alone.
    if ((flag_changed || grave_changed) && !editor.is_new() && editor.position() < saved.size()) {
      std::vector<pvr::assets::WgtTeam> teams = saved;
      teams[editor.position()] = editor.edited();
      menu->set_saved_teams(std::move(teams), ui_);
    }
    menu->list_editor_sounds(list_voices(folder), list_fanfares(folder), ui_);
  }
  // Fetched again so that the icons show the flag and grave as corrected above. Later changes of
  // look come straight here and reuse the pictures kept in team_shown_.graves.
  const pvr::assets::WgtTeam& shown = menu->team_editor()->edited();
  show_team_icons(ui_, folder, team_shown_.graves, shown);
  ++team_shown_.icons_drawn;
  team_shown_.last = shown;
  team_shown_.shown = true;
}

}  // namespace pvr::app
