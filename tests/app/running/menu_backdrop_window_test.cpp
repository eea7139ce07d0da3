/// @file menu_backdrop_window_test.cpp The menu's sky and stage in the
/// running application on the stand-in game folder, with a fixed random
/// value and a frozen clock: the game page's and a settings page's frames
/// drawn the program's way against small goldens, the stage only in a box big enough and only on
/// the game page, and the bazooka face on "kind-local".
#include <gtest/gtest.h>

#include "app/running/app_fixture.h"
#include "app/running/window_frames.h"

namespace pvr::app {
namespace {

class MenuBackdropWindowTest : public StandinAppTest {
 protected:
  void TearDown() override { app.reset(); }

  RunningApp& running() { return running_of(app); }
  const MenuScreen& menu() { return std::get<MenuScreen>(running().screen()); }
  void turn() {
    running().update(now_ms);
    running().handle_events();
    running().ui().update();
    running().update(now_ms);
  }
  /// Page Down pressed and let go, taken in one turn.
  void page_down() { tap(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN); }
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

  void expect_golden_frame(std::string_view name) { pvr::app::expect_golden_frame(running(), name); }

  std::optional<App> app;
};

TEST_F(MenuBackdropWindowTest, TheGamePageStandsOnTheSkyWithTheStageAndItsBazookaFace) {
  auto made = start();
  made.game_folder = game.path();
  made.settings.width = 1280;
  made.settings.height = 720;
  app = make(std::move(made));
  ASSERT_TRUE(app);
  turn();
  ASSERT_TRUE(menu().backdrop().sky().has_value());
  ASSERT_TRUE(menu().backdrop().stage().has_value());
  // The stage's box of 600 x 440 holds it at scale 3, the cap of a window
  // 720 pixels high.
  const StageBox& box = menu().backdrop().stage_box();
  EXPECT_TRUE(box.found);
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.box.width, 600);
  EXPECT_EQ(box.box.height, 440);
  // The page opens on "kind-local", whose face is the bazooka.
  ASSERT_EQ(running().ui().focused_id("menu"), "kind-local");
  EXPECT_EQ(menu().backdrop().stage()->picture().face(), 1);

  expect_golden_frame("game_page_backdrop.ppm");

  // Another button's face, and none off the game page: the worm stands
  // still there.
  ASSERT_TRUE(running().ui().focus("menu", "edit-teams"));
  turn();
  EXPECT_EQ(menu().backdrop().stage()->picture().face(), 4);
  const auto ticks = menu().backdrop().stage()->picture().worm().ticks_since_face;
  page_down();
  ASSERT_EQ(menu().page(), MenuPage::replays);
  for (int i = 0; i < 10; ++i) {
    now_ms += 20;
    turn();
  }
  EXPECT_EQ(menu().backdrop().stage()->picture().worm().ticks_since_face, ticks);
}

TEST_F(MenuBackdropWindowTest, ASettingsPageStandsOnTheSkyWithoutTheStage) {
  auto made = start();
  made.game_folder = game.path();
  app = make(std::move(made));
  ASSERT_TRUE(app);
  turn();
  page_down();
  page_down();
  ASSERT_EQ(menu().page(), MenuPage::settings_general);
  // The General section shows the game folder's path, a temporary folder's
  // name that differs every run: the Sound section is pictured.
  tap(SDL_SCANCODE_E, SDLK_E);
  tap(SDL_SCANCODE_E, SDLK_E);
  tap(SDL_SCANCODE_E, SDLK_E);
  ASSERT_EQ(menu().page(), MenuPage::settings_sound);
  expect_golden_frame("settings_page_backdrop.ppm");
}

TEST_F(MenuBackdropWindowTest, AFolderWithoutTheBeachLevelShowsTheMenuWithoutASky) {
  ASSERT_TRUE(fs::remove(game.path() / "Data" / "Level" / "-Beach" / "Level.dir"));
  auto made = start();
  made.game_folder = game.path();
  pvr::test::LogCapture log;
  app = make(std::move(made));
  ASSERT_TRUE(app);
  turn();
  EXPECT_FALSE(menu().backdrop().sky().has_value());
  EXPECT_TRUE(menu().backdrop().stage().has_value());
  bool told = false;
  for (const auto& line : log.lines()) {
    told = told || (line.starts_with("warning|the menu has no sky: ") && line.ends_with("doesn't open"));
  }
  EXPECT_TRUE(told) << log.text();
}

}  // namespace
}  // namespace pvr::app
