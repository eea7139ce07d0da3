/// @file team_editor_test.cpp The team editor in the running application on
/// the stand-in game folder: a new team made, named, stepped and saved; a
/// saved one deleted; the team file changed on disk by another program, cut
/// short by a full disk or missing; the preview samples on the frozen clock;
/// teams opened and left unsaved that the file keeps as they were; and, with
/// real SDL key and text events, a team typed and saved, with the editor's
/// frame against its golden.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "app/running/app_fixture.h"
#include "app/running/window_frames.h"
#include "app/team_editor/team_files.h"
#include "assets/teams/team_extras.h"
#include "support/bmp_writer.h"
#include "support/file_size_limit.h"

namespace pvr::app {
namespace {

utils::Bytes file_bytes(const fs::path& path) {
  const std::string text = pvr::test::read_text(path);
  return utils::Bytes(reinterpret_cast<const std::byte*>(text.data()),
                      reinterpret_cast<const std::byte*>(text.data()) + text.size());
}

std::string name_of(const assets::WgtTeam& team) { return assets::text_of_fixed16(team.name); }

class TeamEditorTest : public StandinAppTest {
 protected:
  void TearDown() override { app.reset(); }

  void start_app() {
    auto made = start();
    made.game_folder = game.path();
    made.settings.width = 1280;
    made.settings.height = 720;
    app = make(std::move(made));
    ASSERT_TRUE(app);
    turn();
  }
  RunningApp& running() { return running_of(app); }
  rmlui::UI& ui() { return running().ui(); }
  const MenuScreen& menu() { return std::get<MenuScreen>(running().screen()); }
  const TeamEditor& editor() { return *menu().team_editor(); }
  void turn() {
    running().update(now_ms);
    running().handle_events();
    ui().update();
    running().update(now_ms);
  }
  void act(const std::string& action) {
    running().route_page_action(action);
    turn();
  }
  void open_teams() {
    act("game:teams");
    ASSERT_EQ(menu().page(), MenuPage::teams);
  }
  /// The saved team's row focused and opened in the editor.
  void open_saved(std::size_t position) {
    ASSERT_TRUE(ui().focus("menu", fmt::format("saved-{}", position)));
    act("editor:open");
    ASSERT_EQ(menu().page(), MenuPage::team_editor);
    ASSERT_TRUE(menu().team_editor());
  }
  /// A key pressed and let go, taken in one turn.
  void tap(SDL_Scancode scancode, SDL_Keycode key) {
    for (bool down : {true, false}) {
      SDL_Event event{};
      event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
      event.key.windowID = SDL_GetWindowID(running().window().get());
      event.key.scancode = scancode;
      event.key.key = key;
      event.key.down = down;
      EXPECT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    }
    turn();
  }
  void type(const char* text) {
    SDL_Event event{};
    event.type = SDL_EVENT_TEXT_INPUT;
    event.text.windowID = SDL_GetWindowID(running().window().get());
    event.text.text = text;
    EXPECT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    turn();
  }
  void back() { tap(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); }
  fs::path team_file_path() const { return game.path() / "User" / "Teams" / "WG.WGT"; }
  std::vector<assets::WgtTeam> teams_on_disk() {
    auto read = assets::read_team_file(game.path());
    EXPECT_TRUE(read) << (read ? "" : read.error());
    return read ? read->teams : std::vector<assets::WgtTeam>{};
  }

  std::optional<App> app;
};

TEST_F(TeamEditorTest, ANewTeamIsNamedSteppedSavedAndFocused) {
  start_app();
  open_teams();
  ASSERT_TRUE(ui().focus("menu", "new-team"));
  act("editor:open");
  ASSERT_EQ(menu().page(), MenuPage::team_editor);
  // The stand-in file numbers its five teams 0 to 4: the new one is 5th.
  EXPECT_TRUE(editor().is_new());
  EXPECT_EQ(editor().position(), 5u);
  EXPECT_EQ(ui().focused_id("menu"), "name-0");
  // The lists were read on entering: three gravestones, the banks.
  EXPECT_EQ(editor().graves().size(), 3u);
  EXPECT_EQ(editor().voices().entries.size(), 2u);
  EXPECT_EQ(running().team_icons_drawn(), 1u);
  // A problem stops the save.
  act("editor:save");
  EXPECT_EQ(menu().page(), MenuPage::team_editor);
  act("editor:name-0:Owls");
  act("editor:random-names");
  // Eight random values of the test's fixed bits: each worm the same name.
  const std::string worm(assets::default_worm_name(0x12345678u));
  for (std::size_t i = 1; i <= 8; ++i) EXPECT_EQ(editor().names()[i], worm);
  act("editor:weapon:up");
  EXPECT_EQ(running().team_icons_drawn(), 2u);
  act("editor:name-3:Ab");
  EXPECT_EQ(running().team_icons_drawn(), 2u);  // names draw no icons
  act("editor:grave:down");
  EXPECT_EQ(assets::text_of_fixed32(editor().edited().own_grave.name), "Stone");
  pvr::test::LogCapture log;
  act("editor:save");
  EXPECT_NE(log.text().find("info|saved the team Owls"), std::string::npos) << log.text();
  EXPECT_EQ(menu().page(), MenuPage::teams);
  EXPECT_FALSE(menu().team_editor());
  EXPECT_EQ(ui().focused_id("menu"), "saved-5");
  const auto teams = teams_on_disk();
  ASSERT_EQ(teams.size(), 6u);
  EXPECT_EQ(name_of(teams[5]), "Owls");
  EXPECT_EQ(assets::text_of_fixed16(teams[5].worm_names[2]), "Ab");
  EXPECT_EQ(teams[5].special_weapon_byte, 1);
  EXPECT_EQ(teams[5].grave, 255);
  // The gravestone's picture came from its file, the flag's from its own.
  EXPECT_EQ(teams[5].own_grave.picture.pixels[0], 0);
  EXPECT_NE(teams[5].flag, assets::FlagPicture{});
  EXPECT_EQ(menu().match_setup().saved.teams.size(), 6u);
}

TEST_F(TeamEditorTest, DeletingFocusesTheRowThatTookItsPlace) {
  start_app();
  open_teams();
  open_saved(1);
  const std::string middle = name_of(editor().opened());
  act("editor:delete-team");  // no question yet: nothing
  EXPECT_TRUE(menu().team_editor());
  act("editor:delete");
  EXPECT_TRUE(menu().editor_question());
  EXPECT_EQ(ui().focused_id("menu"), "team-delete-cancel");
  // The back key closes the question, then the question again.
  back();
  EXPECT_FALSE(menu().editor_question());
  EXPECT_EQ(menu().page(), MenuPage::team_editor);
  act("editor:delete");
  act("editor:delete-team");
  EXPECT_EQ(menu().page(), MenuPage::teams);
  EXPECT_EQ(ui().focused_id("menu"), "saved-1");
  auto teams = teams_on_disk();
  ASSERT_EQ(teams.size(), 4u);
  EXPECT_NE(name_of(teams[1]), middle);
  // The last human team deleted (the computer team after it has no row):
  // the one before it is lit; with none left "new-team" is.
  for (std::size_t left = 3; left > 0; --left) {
    open_saved(left - 1);
    act("editor:delete");
    act("editor:delete-team");
    EXPECT_EQ(ui().focused_id("menu"), left == 1 ? "new-team" : fmt::format("saved-{}", left - 2)) << left;
  }
  EXPECT_EQ(teams_on_disk().size(), 1u);  // the computer team stays
}

TEST_F(TeamEditorTest, AFileChangedOnDiskRefusesTheSaveAndIsReadAgain) {
  start_app();
  open_teams();
  const std::uint64_t reads = running().team_file_reads();
  open_saved(0);
  // Another program renames the first team.
  utils::Bytes changed = file_bytes(team_file_path());
  auto data = assets::parse_team_file(changed);
  ASSERT_TRUE(data);
  data->data.teams[0].name = {'K', 'i', 't', 'e'};
  game.write("User/Teams/WG.WGT", *assets::write_team_file_bytes(data->data));
  act("editor:name-0:Mine");
  pvr::test::LogCapture log;
  act("editor:save");
  ASSERT_TRUE(running().toast().shown());
  EXPECT_EQ(running().toast().shown_text().heading, "This team isn't saved");
  EXPECT_EQ(running().toast().shown_text().name, "Mine");
  EXPECT_NE(running().toast().shown_text().reason.find("changed since it was read"), std::string::npos)
      << running().toast().shown_text().reason;
  EXPECT_NE(log.text().find("info|User\\Teams\\WG.WGT is read again"), std::string::npos) << log.text();
  // The held file went with the teams, so the editor went back and the
  // teams page read the new file.
  EXPECT_EQ(menu().page(), MenuPage::teams);
  EXPECT_GT(running().team_file_reads(), reads);
  ASSERT_FALSE(menu().match_setup().saved.teams.empty());
  EXPECT_EQ(name_of(menu().match_setup().saved.teams[0]), "Kite");
  EXPECT_EQ(name_of(teams_on_disk()[0]), "Kite");
}

TEST_F(TeamEditorTest, AFullDiskOrAMissingFileKeepsTheOldFileWhole) {
  start_app();
  open_teams();
  const utils::Bytes before = file_bytes(team_file_path());
  open_saved(2);
  act("editor:name-0:Heavy");
  {
    pvr::test::FileSizeLimit full(before.size() / 2);
    act("editor:save");
  }
  EXPECT_EQ(running().toast().shown_text().heading, "This team isn't saved");
  EXPECT_FALSE(running().toast().shown_text().reason.empty());
  EXPECT_EQ(file_bytes(team_file_path()), before);
  // The editor stays open with the name as typed.
  EXPECT_EQ(menu().page(), MenuPage::team_editor);
  EXPECT_EQ(editor().names()[0], "Heavy");
  // A file that went since it was read isn't made again.
  fs::remove(team_file_path());
  act("editor:save");
  EXPECT_EQ(running().toast().shown_text().heading, "This team isn't saved");
  EXPECT_FALSE(fs::exists(team_file_path()));
}

TEST_F(TeamEditorTest, ASampleIsHeard500MsAfterTheLastChange) {
  start_app();
  open_teams();
  open_saved(0);
  pvr::test::LogCapture log;
  act("editor:voice:up");
  now_ms += 499;
  turn();
  EXPECT_EQ(count_lines(log, "info|plays a sample"), 0u);
  act("editor:fanfare:up");  // a second change restarts the wait
  now_ms += 499;
  turn();
  EXPECT_EQ(count_lines(log, "info|plays a sample") + count_lines(log, "info|the team's"), 0u) << log.text();
  now_ms += 1;
  turn();
  EXPECT_EQ(count_lines(log, "info|plays a sample of the team's fanfare"), 1u) << log.text();
  // Off a game folder nothing plays and nothing is told.
  ASSERT_TRUE(pvr::filesystem::GameFolder(game.path()).remove_file("DATA\\Gfx\\Gfx.dir"));
  act("editor:voice:up");
  now_ms += 1000;
  turn();
  turn();
  EXPECT_EQ(count_lines(log, "info|plays a sample") + count_lines(log, "info|the team's voice"), 1u) << log.text();
}

// A team file cut short is never written over: both team pages say why,
// no team is made or added, and the file stays as it was until the player
// says to keep it aside, whole, for a new one. A team file that isn't there
// is started on the stand-in folder without asking for the outside game.
TEST_F(TeamEditorTest, ADamagedTeamFileIsToldAndKeptAsItIs) {
  const utils::Bytes whole = file_bytes(team_file_path());
  const utils::Bytes cut(whole.begin(), whole.end() - 100);
  game.write("User/Teams/WG.WGT", cut);
  // One kept aside before keeps its name, and the question names the next.
  const utils::Bytes earlier(whole.begin(), whole.begin() + 10);
  game.write("User/Teams/WG.WGT.damaged", earlier);
  start_app();
  const auto problem = [&] { return std::get<std::string>(*ui().model_value("saved", "problem")); };
  const auto new_row = [&] { return std::get<bool>(*ui().model_value("saved", "new_row")); };
  const auto text = [&](const char* name) { return std::get<std::string>(*ui().model_value("saved", name)); };
  const auto asked = [&] { return std::get<bool>(*ui().model_value("saved", "file_fix_asked")); };
  const std::string cut_short = "User\\Teams\\WG.WGT can't be read: team 5 of 5 is cut short: the file ends after " +
                                std::to_string(cut.size()) + " bytes";
  open_teams();
  EXPECT_EQ(problem(), cut_short);
  EXPECT_EQ(text("file_fix"), "set-aside");
  EXPECT_FALSE(new_row());
  EXPECT_FALSE(ui().focus("menu", "new-team"));
  act("editor:open");
  EXPECT_EQ(menu().page(), MenuPage::teams);
  back();
  act("game:play");
  act("match:add-team");
  ASSERT_EQ(menu().page(), MenuPage::add_team);
  EXPECT_EQ(problem(), cut_short);
  EXPECT_FALSE(new_row());
  EXPECT_TRUE(menu().match_setup().roster.places().empty());
  EXPECT_EQ(file_bytes(team_file_path()), cut);

  // Asked first: the question can be cancelled, and nothing moves.
  act("teams:fix-file");
  EXPECT_TRUE(asked());
  EXPECT_EQ(text("file_fix_kept"), "WG.WGT.damaged.2");
  EXPECT_EQ(ui().focused_id("menu"), "team-file-no");
  act("teams:keep-file");
  EXPECT_FALSE(asked());
  EXPECT_EQ(file_bytes(team_file_path()), cut);
  act("teams:fix-file");
  act("teams:set-aside");
  const fs::path kept = team_file_path().parent_path() / "WG.WGT.damaged.2";
  EXPECT_EQ(file_bytes(kept), cut);
  EXPECT_EQ(file_bytes(team_file_path().parent_path() / "WG.WGT.damaged"), earlier);
  EXPECT_EQ(problem(), "");
  EXPECT_TRUE(new_row());
  EXPECT_EQ(text("file_fix"), "");
  ASSERT_TRUE(running().toast().shown());
  EXPECT_EQ(running().toast().shown_text().reason, "The damaged one is kept as User\\Teams\\WG.WGT.damaged.2.");

  app.reset();
  fs::remove(team_file_path());
  start_app();
  act("game:play");
  act("match:add-team");
  EXPECT_EQ(problem(), "There is no team file yet: start one to save teams here.");
  EXPECT_EQ(text("file_fix"), "start");
  act("teams:fix-file");
  EXPECT_EQ(problem(), "");
  EXPECT_TRUE(new_row());
  EXPECT_EQ(file_bytes(kept), cut);
}

TEST_F(TeamEditorTest, TeamsOpenedAndLeftUnsavedStayAsTheFileHasThem) {
  // Three teams that the editor must not rewrite: one whose flag is the
  // 151st flag in name order, one whose own gravestone file is gone, and
  // one whose bank isn't listed.
  const auto flag = [] {
    pvr::test::BmpFixture bmp;
    bmp.width = 20;
    bmp.height = 17;
    bmp.colours.assign(256, {9, 9, 9});
    bmp.pixel_data = pvr::test::bmp_rows(8, 20, std::vector<std::vector<std::uint8_t>>(17, std::vector<std::uint8_t>(20, 1)));
    return pvr::test::write_bmp(bmp);
  }();
  for (int i = 0; i < 150; ++i) game.write(fmt::format("User/Flags/Default/a{:03}.bmp", i), flag);
  game.write("User/Flags/zz Last.bmp", flag);
  auto parsed = assets::parse_team_file(file_bytes(team_file_path()));
  ASSERT_TRUE(parsed);
  auto& teams = parsed->data.teams;
  teams[0].flag_name = assets::fixed32_of_text("zz Last");
  teams[0].flag_from_defaults = 0;
  teams[1].grave = 255;
  teams[1].has_own_grave = true;
  teams[1].own_grave.name = assets::fixed32_of_text("Gone");
  teams[1].own_grave.picture.pixels.fill(6);
  teams[2].speech_bank_name = assets::fixed32_of_text("Hidden");
  teams[2].speech_bank_byte = 0;
  for (std::size_t i : {1, 2}) {
    teams[i].flag_name = assets::fixed32_of_text("United Kingdom");
    teams[i].flag_from_defaults = 1;
  }
  game.write("User/Teams/WG.WGT", *assets::write_team_file_bytes(parsed->data));
  const std::vector<assets::WgtTeam> kept(teams.begin(), teams.begin() + 3);

  start_app();
  open_teams();
  pvr::test::LogCapture log;
  for (std::size_t i = 0; i < 3; ++i) {
    open_saved(i);
    if (i == 1) {
      // The team whose gravestone is gone shows Gravestone 1, and the teams
      // pages show it as the editor does.
      EXPECT_EQ(editor().edited().grave, 0);
      EXPECT_EQ(menu().match_setup().saved.teams[1], editor().edited());
    }
    back();
    ASSERT_EQ(menu().page(), MenuPage::teams);
  }
  EXPECT_EQ(count_lines(log, "info|the team's flag isn't listed"), 0u) << log.text();
  EXPECT_EQ(count_lines(log, "info|the team's own grave is gone from User\\Graves: the editor shows Gravestone 1"), 1u)
      << log.text();
  EXPECT_EQ(menu().match_setup().saved.teams[0], kept[0]);
  EXPECT_EQ(menu().match_setup().saved.teams[1].grave, 0);
  // Another team saved writes the whole file.
  open_saved(3);
  act("editor:name-0:Other");
  act("editor:save");
  const auto on_disk = teams_on_disk();
  ASSERT_EQ(on_disk.size(), 5u);
  EXPECT_EQ(name_of(on_disk[3]), "Other");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(on_disk[i], kept[i]) << i;
}

TEST_F(TeamEditorTest, InTheWindowATeamIsTypedSteppedAndSaved) {
  start_app();
  ASSERT_TRUE(ui().focus("menu", "edit-teams"));
  tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
  ASSERT_EQ(menu().page(), MenuPage::teams);
  ASSERT_TRUE(ui().focus("menu", "new-team"));
  tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
  ASSERT_EQ(menu().page(), MenuPage::team_editor);
  ASSERT_EQ(ui().focused_id("menu"), "name-0");
  type("Owls");
  EXPECT_EQ(editor().names()[0], "Owls");
  for (int worm = 1; worm <= 8; ++worm) {
    ASSERT_TRUE(ui().focus("menu", fmt::format("name-{}", worm)));
    type(assets::default_worm_name(static_cast<std::uint32_t>(worm)).data());
  }
  EXPECT_EQ(check_team_names(editor()), "");
  ASSERT_TRUE(ui().focus("menu", "team-gravestone"));
  tap(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
  EXPECT_EQ(editor().edited().grave, 1);
  turn();
  expect_golden_frame(running(), "team_editor.ppm");
  ASSERT_TRUE(ui().focus("menu", "save-team"));
  tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
  EXPECT_EQ(menu().page(), MenuPage::teams);
  const auto teams = teams_on_disk();
  ASSERT_EQ(teams.size(), 6u);
  EXPECT_EQ(name_of(teams[5]), "Owls");
  EXPECT_EQ(teams[5].grave, 1);
  EXPECT_EQ(assets::text_of_fixed16(teams[5].worm_names[7]), assets::default_worm_name(8));
}

}  // namespace
}  // namespace pvr::app
