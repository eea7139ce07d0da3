/// @file screen_goldens_test.cpp Three pictures of the screens in a
/// 1280 x 720 window, on a clock the test moves, against small goldens: the
/// classic loading picture a third into its load, the menu opening like a
/// lens halfway over a match, and a recording's frame zoomed to level 6.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "app/running/app_fixture.h"
#include "app/running/saved_round.h"
#include "app/running/window_frames.h"
#include "standin/standin_folder.h"

namespace pvr::app {
namespace {

class ScreenGoldensTest : public StandinAppTest {
 protected:
  void SetUp() override {
    StandinAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The Replays page shows the recording by its name: one of a fixed
    // date and time.
    const fs::path saved = save_quick_round(game.path());
    ASSERT_FALSE(saved.empty());
    const fs::path named = saved.parent_path() / "2026-01-02 03.04.05 [Offline] Red, Blue.WAgame";
    fs::rename(saved, named);
    recording = recording_match(game.path(), named);
    ASSERT_TRUE(recording);
  }
  void TearDown() override { app.reset(); }

  startup::AppStart start_on_game(bool modern) {
    auto made = start();
    made.game_folder = game.path();
    made.settings.modern_loading = modern;
    made.settings.backend = startup::Backend::sdl;
    made.settings.width = 1280;
    made.settings.height = 720;
    return made;
  }
  RunningApp& running() { return app->running_app(); }
  bool on_match() { return std::holds_alternative<MatchScreen>(running().screen()); }
  LoadingScreen& loading() { return std::get<LoadingScreen>(const_cast<Screen&>(running().screen())); }

  /// A turn of main's loop at the clock, drawn or not.
  void turn(bool drawn = true) {
    app->handle_events();
    app->update(now_ms);
    if (drawn) (void)app->draw();
  }
  /// The menu on the Replays page with the window's focus.
  void on_replays() {
    running().route_page_action("tab:replays");
    SDL_Event focus{};
    focus.type = SDL_EVENT_WINDOW_FOCUS_GAINED;
    focus.window.windowID = SDL_GetWindowID(running().window().get());
    ASSERT_TRUE(SDL_PushEvent(&focus));
    turn();
    ASSERT_TRUE(running().focused());
  }
  /// The load of the listed recording, the clock held while its worker
  /// makes the match, none of its turns drawn.
  void load_recording_on_held_clock() {
    running().play_replay(0);
    ASSERT_TRUE(std::holds_alternative<LoadingScreen>(running().screen()));
    while (!loading().loading().finished()) std::this_thread::yield();
    turn(false);
  }

  std::optional<game::Match> recording;
  std::optional<App> app;
};

// The steps of a load that is already made are revealed over 500 ms of the
// clock: 170 ms in, the disc stands a third of the way.
TEST_F(ScreenGoldensTest, TheClassicLoadingPicture) {
  app = make(start_on_game(false));
  ASSERT_TRUE(app);
  on_replays();
  load_recording_on_held_clock();
  ASSERT_TRUE(loading().menu_closed());
  now_ms += 170;
  turn(false);
  ASSERT_TRUE(std::holds_alternative<LoadingScreen>(running().screen()));
  ASSERT_TRUE(loading().picture() != nullptr && loading().picture()->progress_known());
  expect_golden_picture(sampled_screen_frame(running(), now_ms), "classic-loading.ppm");
}

TEST_F(ScreenGoldensTest, TheLensOpeningHalfway) {
  app = make(start_on_game(true));
  ASSERT_TRUE(app);
  on_replays();
  load_recording_on_held_clock();
  ASSERT_TRUE(on_match());
  ASSERT_TRUE(running().match_entrance());
  ASSERT_EQ(running().match_entrance()->start_ms(), now_ms);
  now_ms += 300;
  turn(false);
  ASSERT_TRUE(running().match_entrance());
  EXPECT_FLOAT_EQ(running().match_entrance()->t_at(now_ms), 0.5f);
  expect_golden_picture(sampled_screen_frame(running(), now_ms), "lens-halfway.ppm");
}

TEST_F(ScreenGoldensTest, AZoomedMatchFrame) {
  auto made = start_on_game(false);
  made.replay_match = std::move(*recording);
  app = make(std::move(made));
  ASSERT_TRUE(app);
  ASSERT_TRUE(on_match());
  for (int i = 0; i < 25; ++i, now_ms += 20) turn();
  auto& screen = std::get<MatchScreen>(const_cast<Screen&>(running().screen()));
  ASSERT_TRUE(screen.input(controls::ui_input::Wheel{0, 6}));
  ASSERT_EQ(screen.zoom().level, 6);
  // The bound only stops a broken program: the shown zoom reaches its level.
  for (int i = 0; i < 1000 && screen.zoom().shown != screen.zoom().level; ++i, now_ms += 20) turn();
  ASSERT_EQ(screen.zoom().shown, 6);
  ASSERT_TRUE(on_match());
  expect_golden_picture(sampled_screen_frame(running(), now_ms), "match-zoomed.ppm");
  EXPECT_TRUE(screen.canvas_size().has_value()) << "the zoomed frame went through the canvas";
}

}  // namespace
}  // namespace pvr::app
