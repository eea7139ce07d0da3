/// @file match_mark_window_test.cpp The match mark over the application's
/// match screen: none on a new application, shown while the match's world
/// is drawn on the GPU, closed on the CPU and on leaving the match, and the
/// game folder's WA.exe read once for all of it.
#include <gtest/gtest.h>

#include <optional>

#include "app/running/app_fixture.h"
#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "standin/standin_folder.h"
#include "support/counting_folder.h"
#include "support/offline_round.h"

namespace pvr::app {
namespace {

class MatchMarkWindowTest : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    use_real_pages();
  }
  void TearDown() override { app.reset(); }

  RunningApp& running() { return running_of(app); }
  /// One turn of main's loop, 20 ms after the last; the frame drawn or not
  /// (the mark is kept by the update).
  void turn(bool draw = true) {
    now_ms += 20;
    app->handle_events();
    app->update(now_ms);
    if (draw) (void)app->draw();
  }
  bool on_match() { return std::holds_alternative<MatchScreen>(running().screen()); }
  /// The page "match-mark" is open and names the stand-in's WA version.
  bool mark_names_wa() { return running().ui().element_box(kMatchMarkPage, "match-mark-wa").has_value(); }

  /// A short recording of the stand-in folder, written first, as a match
  /// to play.
  game::Match recorded_match() {
    auto written = standin::write_standin_folder(game.path());
    EXPECT_TRUE(written) << written.error();
    const auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(game.path()));
    EXPECT_TRUE(schemes);
    auto round = game::Match::offline(test::quick_round(test::offline_choices(*schemes, 7)), nullptr, 0, game.path(),
                                      *schemes, controls::default_bindings(), {});
    EXPECT_TRUE(round) << round.error();
    test::play_scripted(*round, 100);
    auto saved = round->save_recording();
    EXPECT_TRUE(saved && *saved);
    const auto path = match_engine::recording_path(filesystem::GameFolder(game.path()), (*saved)->file_name);
    auto recording = game::Match::from_recording(*path, game.path(), *schemes, controls::default_bindings(), {});
    EXPECT_TRUE(recording) << recording.error();
    return std::move(*recording);
  }

  TempDir game;
  std::optional<App> app;
};

TEST_F(MatchMarkWindowTest, ANewApplicationShowsNoMark) {
  auto made = start();
  made.game_folder = game.path();
  app = make(std::move(made));
  ASSERT_TRUE(app);
  EXPECT_EQ(running().match_mark().version_folder(), std::nullopt);
  EXPECT_FALSE(running().match_mark().shown());
  EXPECT_FALSE(running().ui().mode_open(rmlui::PageMode::overlay));
  for (int i = 0; i < 3; ++i) turn();
  EXPECT_FALSE(running().match_mark().shown()) << "the menu shows no mark";
  EXPECT_EQ(running().match_mark().version_folder(), std::nullopt);
}

// The match on the GPU shows the mark; on the CPU it closes, and the
// folder's WA.exe is read once whatever the renderer's changes.
TEST_F(MatchMarkWindowTest, TheMarkFollowsTheMatchDrawnOnTheGpu) {
  auto made = start();
  made.game_folder = game.path();
  made.settings.modern_loading = false;
  made.settings.width = 640;
  made.settings.height = 480;
  made.settings.backend = startup::Backend::sdl;
  made.replay_match = recorded_match();
  test::CountingFolder counted(game.path());
  ASSERT_TRUE(counted.watching());
  app = make(std::move(made));
  ASSERT_TRUE(app);
  ASSERT_TRUE(on_match());
  EXPECT_FALSE(running().match_mark().shown()) << "no turn has passed";
  const std::size_t before = counted.opens("WA.exe");

  turn();
  ASSERT_TRUE(on_match());
  EXPECT_TRUE(running().match_mark().shown());
  EXPECT_EQ(running().match_mark().version_folder(), game.path());
  EXPECT_TRUE(mark_names_wa());
  EXPECT_EQ(counted.opens("WA.exe"), before + 1);

  // Drawn on the CPU: closed, the folder kept.
  running().route_page_action("settings:renderer:cpu");
  turn();
  ASSERT_TRUE(on_match());
  EXPECT_FALSE(running().match_mark().shown());
  EXPECT_FALSE(mark_names_wa());
  EXPECT_EQ(running().match_mark().version_folder(), game.path());
  // Back on the GPU: open again without reading WA.exe.
  running().route_page_action("settings:renderer:vulkan");
  turn();
  ASSERT_TRUE(on_match());
  EXPECT_TRUE(running().match_mark().shown());
  EXPECT_TRUE(mark_names_wa());
  EXPECT_EQ(counted.opens("WA.exe"), before + 1);

  // The recording's end leaves the match screen: the mark closes.
  for (int i = 0; i < 20000 && on_match(); ++i) turn(false);
  ASSERT_FALSE(on_match());
  turn();
  EXPECT_FALSE(running().match_mark().shown());
  EXPECT_FALSE(mark_names_wa());
  EXPECT_EQ(running().match_mark().version_folder(), game.path());
}

}  // namespace
}  // namespace pvr::app
