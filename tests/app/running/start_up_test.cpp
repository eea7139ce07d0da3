/// @file running_app_test.cpp The running application's start-up through
/// App::create on the virtual display: its steps and log lines, fall-backs
/// and failures, and the first screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/running/app_fixture.h"
#include "filesystem/game_folder.h"
#include "standin/standin_folder.h"
#include "support/offline_round.h"
#include "sdl/gpu.h"
#include "sdl/window.h"

namespace pvr::app {
namespace {

namespace fs = std::filesystem;
using pvr::test::LogCapture;

// Starts the application with one thing changed at a time and checks how far it gets. A test takes
// the fixture's start(), alters its settings, its sources for the platform calls or its match, and
// hands it to make, or straight to App::create when it wants the error text of a start that fails.
// What came of it is read from the captured log, the live settings, the save flag and the page on
// screen. A LogCapture has to exist before the application is made, or the start-up lines are
// missed.
TEST_F(RunningAppTest, StartsOnTheGamePageAndLogsItsStepsInOrder) {
  LogCapture log;
  auto app = make(start());
  ASSERT_TRUE(app);
  const auto lines = log.lines();
  // Finds the first line that begins with the text, or gives -1. Beginnings are compared because
  // the window and RmlUi lines go on with details that differ between machines.
  const auto at = [&](std::string_view start) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(start, 0) == 0) return static_cast<std::ptrdiff_t>(i);
    }
    return static_cast<std::ptrdiff_t>(-1);
  };
  const auto sdl = at("info|PELLIVAR on SDL " + sdl::sdl_version_text() + ", video driver x11");
  const auto window = at("info|window 1280x720, on screen ");
  const auto gpu = at("info|GPU driver vulkan, debug layer off");
  const auto ui = at("info|RmlUi ");
  // Only the first position needs this check. The others must each be greater than the one before,
  // so a missing line, at -1, fails its comparison.
  ASSERT_GE(sdl, 0) << log.text();
  EXPECT_LT(sdl, window);
  EXPECT_LT(window, gpu);
  EXPECT_LT(gpu, ui);
  auto& running = app->running_app();
  ASSERT_TRUE(std::holds_alternative<MenuScreen>(running.screen()));
  EXPECT_EQ(std::get<MenuScreen>(running.screen()).page(), MenuPage::game);
  // The update lays the page out, so that the element's box can be asked for.
  running.ui().update();
  EXPECT_TRUE(running.ui().element_box("menu", "game-page").has_value());
  EXPECT_EQ(running.ui().focused_id("menu"), "first");
  EXPECT_FALSE(app->take_settings_changed());
  EXPECT_EQ(log.text().find("error|"), std::string::npos) << log.text();
}

TEST_F(RunningAppTest, ASteamSearchWithoutACommandLineMatchOpensTheWelcomePage) {
  // A search that found nothing and one that found a folder both open the page: that a search was
  // made is what counts, not its result.
  for (const auto& found : {std::optional<fs::path>{}, std::optional<fs::path>{base.path()}}) {
    auto made = start();
    made.steam_search = found;
    auto app = make(std::move(made));
    ASSERT_TRUE(app);
    auto& running = app->running_app();
    EXPECT_EQ(std::get<MenuScreen>(running.screen()).page(), MenuPage::welcome);
    running.ui().update();
    EXPECT_TRUE(running.ui().element_box("menu", "welcome-page").has_value());
  }
}

TEST_F(RunningAppTest, SoundVolumesAreClampedAndRoundedToFives) {
  // 42 is nearer to 40 and 43 nearer to 45; 103 and -7 lie outside the range and are cut to its
  // ends.
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {{103, 100}, {42, 40}, {43, 45}, {-7, 0}};
  for (const auto& [given, live] : cases) {
    EXPECT_EQ(clamp_volume(given), live) << given;
  }
  // The same four values now go through a whole start, one to a setting. Their results all differ,
  // so two settings mixed up would show.
  auto made = start();
  made.settings.ui_audio = 103;
  made.settings.ui_music = 42;
  made.settings.game_volume = 43;
  made.settings.game_music = -7;
  auto app = make(std::move(made));
  ASSERT_TRUE(app);
  EXPECT_EQ(app->settings().ui_audio, 100);
  EXPECT_EQ(app->settings().ui_music, 40);
  EXPECT_EQ(app->settings().game_volume, 45);
  EXPECT_EQ(app->settings().game_music, 0);
}

TEST_F(RunningAppTest, AGpuDriverThatDoesNotStartFallsBackOnceAndIsSavedCleared) {
  // A driver this machine lacks, and 10,000 characters of garbage from a
  // broken settings file.
  for (const std::string& driver : {std::string("direct3d12"), std::string(10'000, '\x7f')}) {
    // Made anew for each driver, so the single warning counted below belongs to this start.
    LogCapture log;
    auto made = start();
    made.settings.gpu_driver = driver;
    auto app = make(std::move(made));
    ASSERT_TRUE(app);
    EXPECT_EQ(count_lines(log, "warning|the GPU driver "), 1u) << log.text();
    EXPECT_TRUE(log.has("info|GPU driver vulkan, debug layer off")) << log.text();
    // The failed name is cleared, so a later start from the saved settings doesn't try it again.
    EXPECT_TRUE(app->settings().gpu_driver.empty());
    // Saved on the first turn, once.
    EXPECT_TRUE(app->take_settings_changed());
    // The first take cleared the flag, so the fall-back asks for one save and no more.
    EXPECT_FALSE(app->take_settings_changed());
  }
}

TEST_F(RunningAppTest, AnEmptyGpuDriverWhoseDeviceFailsEndsTheStartUpWithoutARetry) {
  int tries = 0;
  auto made = start();
  // Counts the calls and refuses each one. An empty name leaves nothing to fall back to, so one
  // try is expected, and its text comes out of App::create unchanged.
  made.sources.create_gpu_device = [&](const std::string& driver) -> std::expected<sdl::GpuDevice, std::string> {
    ++tries;
    EXPECT_EQ(driver, "");
    return std::unexpected(std::string("no GPU takes the shaders"));
  };
  auto app = App::create(std::move(made));
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error(), "no GPU takes the shaders");
  EXPECT_EQ(tries, 1);
}

// A window test whose application doesn't start (a display or a GPU lost
// under load) fails there, without reaching into the missing application.
TEST_F(RunningAppTest, ATestWhoseApplicationDidntStartFailsWithoutACrash) {
  auto made = start();
  made.sources.create_gpu_device = [](const std::string&) -> std::expected<sdl::GpuDevice, std::string> {
    return std::unexpected(std::string("no GPU takes the shaders"));
  };
  auto created = App::create(std::move(made));
  ASSERT_FALSE(created);
  // Left empty, as a failed start leaves it. running_of throws instead of reaching into it, and
  // GoogleTest reports an exception as that test's failure and goes on to the next.
  std::optional<App> app;
  EXPECT_THROW(running_of(app), std::runtime_error);
}

TEST_F(RunningAppTest, VsyncOffOnADeviceThatOnlyPresentsOnRefreshStaysOn) {
  LogCapture log;
  auto made = start();
  made.settings.vsync = false;
  // Refuses whatever is asked, so the off from the settings can't be carried out and the live
  // setting goes back to on.
  made.sources.set_vsync = [](const sdl::GpuWindow&, bool) -> std::expected<void, std::string> {
    return std::unexpected(std::string("the GPU shows a frame only on the screen's refresh"));
  };
  auto app = make(std::move(made));
  ASSERT_TRUE(app);
  EXPECT_TRUE(log.has("warning|vsync stays on: the GPU shows a frame only on the screen's refresh")) << log.text();
  EXPECT_TRUE(app->settings().vsync);
  // Saved with the next save, not for itself.
  EXPECT_FALSE(app->take_settings_changed());
  // With v-sync kept on, the application gives no time of its own for the next frame.
  EXPECT_EQ(app->next_frame_time(5'000), std::nullopt);
}

TEST_F(RunningAppTest, MissingFontsAndPagesEndTheStartUpWithTheLoadersText) {
  // A start ends at its first failure, so each fault below is mended before the next one is made;
  // otherwise the earlier text would come back.
  fs::remove(base.path() / "fonts" / "LilitaOne-Regular.ttf");
  auto app = App::create(start());
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error(), "no font in " + (base.path() / "fonts" / "LilitaOne-Regular.ttf").string());

  fs::copy_file(source_dir() / "fonts" / "LilitaOne-Regular.ttf", base.path() / "fonts" / "LilitaOne-Regular.ttf");
  base.write_text("fonts/JetBrainsMono-Bold.ttf", "not a font");
  app = App::create(start());
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error(), "RmlUi can't read the font in " + (base.path() / "fonts" / "JetBrainsMono-Bold.ttf").string());

  // The broken font is still at this path, and copy_file fails on an existing file unless told to
  // overwrite it.
  fs::copy_file(source_dir() / "fonts" / "JetBrainsMono-Bold.ttf", base.path() / "fonts" / "JetBrainsMono-Bold.ttf",
                fs::copy_options::overwrite_existing);
  const auto game = base.path() / "pages" / "game.rml";
  // A document that doesn't parse still gives one (the toolkit logs what is
  // wrong with it); a file that can't be read gives none.
  fs::remove(game);
  // A folder in the page's place: the path exists but can't be read as a file.
  fs::create_directories(game);
  app = App::create(start());
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error(), "RmlUi can't read the page " + game.string());

  // With all the pages gone the error still names the game page, the same text as when it alone
  // couldn't be read.
  fs::remove_all(base.path() / "pages");
  app = App::create(start());
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error(), "RmlUi can't read the page " + game.string());
}

TEST_F(RunningAppTest, AScreenNamedNowhereGivesTheFirstScreen) {
  LogCapture log;
  auto made = start();
  made.settings.screen = {"no such screen", ""};
  auto app = make(std::move(made));
  ASSERT_TRUE(app);
  // The expected screen is asked of SDL, since its name depends on the display the test runs on.
  const auto names = sdl::screen_names();
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(log.has("info|window 1280x720, on screen " + names.front())) << log.text();
}

TEST_F(RunningAppTest, ACommandLineMatchThatCantBeShownIsDroppedAndTheMenuShowsWithoutTheWelcomePage) {
  // The welcome page is never offered with a match, even after Steam was
  // searched; a match already stepped can't be shown.
  const TempDir game;
  ASSERT_TRUE(standin::write_standin_folder(game.path()));
  const auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(game.path()));
  ASSERT_TRUE(schemes);
  auto match = game::Match::offline(test::offline_choices(*schemes, 3), nullptr, 0, game.path(), *schemes,
                                    controls::default_bindings(), {});
  ASSERT_TRUE(match) << match.error();
  // One step is enough to make the match one that can't be shown.
  test::play_scripted(*match, 1);
  LogCapture log;
  auto made = start();
  made.game_folder = game.path();
  // A search that found nothing, which without a match would open the welcome page. The game page
  // expected at the end shows that the match decides this even after it is dropped.
  made.steam_search = std::optional<fs::path>{};
  made.replay_match.emplace(std::move(*match));
  auto app = make(std::move(made));
  ASSERT_TRUE(app);
  EXPECT_EQ(count_lines(log, "warning|the match isn't shown, so the app starts on the menu: "), 1u) << log.text();
  EXPECT_EQ(std::get<MenuScreen>(app->running_app().screen()).page(), MenuPage::game);
}

}  // namespace
}  // namespace pvr::app
