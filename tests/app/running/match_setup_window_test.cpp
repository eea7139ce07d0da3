/// @file match_setup_window_test.cpp Match setup in the window on the
/// stand-in game folder, driven by real SDL key events: from the game page
/// into Match setup, its TEAMS window, two saved teams added from Add a
/// team, a colour stepped, and the team file read once for both visits.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/running/app_fixture.h"
#include "standin/standin_folder.h"

namespace pvr::app {
namespace {

class MatchSetupWindowTest : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    use_real_pages();
    auto written = standin::write_standin_folder(game.path(), source_dir() / "fonts");
    ASSERT_TRUE(written) << written.error();
  }
  void TearDown() override { app.reset(); }

  void start_app() {
    startup::AppStart made = start();
    made.game_folder = game.path();
    app = make(std::move(made));
    ASSERT_TRUE(app);
    window_id = SDL_GetWindowID(running().window().get());
    turn();
  }
  RunningApp& running() { return running_of(app); }
  const MenuScreen& menu() { return std::get<MenuScreen>(running().screen()); }
  std::string focused() { return running().ui().focused_id("menu"); }
  void turn() {
    running().update(now_ms);
    running().handle_events();
    running().ui().update();
  }
  void tap(SDL_Scancode scancode, SDL_Keycode key) {
    for (const bool down : {true, false}) {
      SDL_Event event{};
      event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
      event.key.windowID = window_id;
      event.key.scancode = scancode;
      event.key.key = key;
      event.key.down = down;
      ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    }
    turn();
  }
  void enter() { tap(SDL_SCANCODE_RETURN, SDLK_RETURN); }

  TempDir game;
  std::optional<App> app;
  SDL_WindowID window_id = 0;
};

TEST_F(MatchSetupWindowTest, SavedTeamsJoinMatchSetupByKeys) {
  start_app();
  ASSERT_EQ(menu().page(), MenuPage::game);
  ASSERT_EQ(focused(), "kind-local");
  enter();
  ASSERT_EQ(menu().page(), MenuPage::match_setup);
  EXPECT_EQ(focused(), "start-match");
  // The windows' ring from the TEAMS window's start button: MAP, SCHEME and
  // back to TEAMS, whose first control is "add-team" on an empty roster.
  tap(SDL_SCANCODE_E, SDLK_E);
  EXPECT_EQ(focused(), "new-map");
  tap(SDL_SCANCODE_E, SDLK_E);
  EXPECT_EQ(focused(), "scheme");
  tap(SDL_SCANCODE_E, SDLK_E);
  ASSERT_EQ(focused(), "add-team");

  for (std::size_t added = 0; added < 2; ++added) {
    ASSERT_EQ(focused(), "add-team") << added;
    enter();
    ASSERT_EQ(menu().page(), MenuPage::add_team) << added;
    // The first team not yet in the match is lit.
    ASSERT_EQ(focused(), "saved-" + std::to_string(added));
    enter();
    ASSERT_EQ(menu().page(), MenuPage::match_setup) << added;
    ASSERT_EQ(menu().match_setup().roster.places().size(), added + 1);
    EXPECT_EQ(focused(), "team-" + std::to_string(added));
    if (added == 0) tap(SDL_SCANCODE_DOWN, SDLK_DOWN);
  }
  const auto places = menu().match_setup().roster.places();
  EXPECT_EQ(places[0].id, 0);
  EXPECT_EQ(places[1].id, 1);
  EXPECT_EQ(places[1].colour, 1);
  // The team file was read once for both visits of Add a team.
  EXPECT_EQ(running().team_file_reads(), 1u);

  // The second row's window opens on its colour, which steps by the keys.
  enter();
  ASSERT_EQ(focused(), "team-colour");
  tap(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
  tap(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
  tap(SDL_SCANCODE_LEFT, SDLK_LEFT);
  EXPECT_EQ(menu().match_setup().roster.places()[1].colour, 2);
  EXPECT_EQ(focused(), "team-colour");
}

TEST_F(MatchSetupWindowTest, TheTeamsPageShowsTheFilesTeamsWithoutTheComputerTeam) {
  start_app();
  LogCapture log;
  ASSERT_TRUE(running().ui().focus("menu", "edit-teams"));
  enter();
  ASSERT_EQ(menu().page(), MenuPage::teams);
  EXPECT_EQ(focused(), "saved-0");
  const auto& saved = menu().match_setup().saved;
  EXPECT_EQ(saved.teams.size(), standin::kStandinTeams.size() + 1);
  EXPECT_EQ(saved.problem, "");
  EXPECT_TRUE(saved.can_edit);
  EXPECT_EQ(log.text().find("warning"), std::string::npos) << log.text();
  // Back to the game page and in again: the held file is shown again.
  tap(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  ASSERT_EQ(menu().page(), MenuPage::game);
  enter();
  ASSERT_EQ(menu().page(), MenuPage::teams);
  EXPECT_EQ(running().team_file_reads(), 1u);
}

// The same folder taken again keeps Match setup's places and the held team
// file; another folder empties the places and its teams are read anew.
TEST_F(MatchSetupWindowTest, AnotherGameFolderEmptiesThePlacesAndDropsTheTeamFile) {
  start_app();
  enter();
  ASSERT_EQ(menu().page(), MenuPage::match_setup);
  ASSERT_TRUE(running().ui().focus("menu", "add-team"));
  enter();
  ASSERT_EQ(menu().page(), MenuPage::add_team);
  enter();
  ASSERT_EQ(menu().match_setup().roster.places().size(), 1u);
  ASSERT_EQ(running().team_file_reads(), 1u);

  running().set_game_folder(game.path());
  EXPECT_EQ(menu().match_setup().roster.places().size(), 1u);
  running().show_saved_teams();
  EXPECT_EQ(running().team_file_reads(), 1u);

  TempDir other;
  auto written = standin::write_standin_folder(other.path(), source_dir() / "fonts");
  ASSERT_TRUE(written) << written.error();
  running().set_game_folder(other.path());
  EXPECT_TRUE(menu().match_setup().roster.places().empty());
  running().show_saved_teams();
  EXPECT_EQ(running().team_file_reads(), 2u);
}

}  // namespace
}  // namespace pvr::app
