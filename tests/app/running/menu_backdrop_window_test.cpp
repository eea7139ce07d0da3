/// @file menu_backdrop_window_test.cpp The menu's sky and stage in the
/// running application on the stand-in game folder, with a fixed random
/// value and a frozen clock: the game page's and a settings page's frames
/// drawn the program's way against small goldens, the stage only in a box big enough and only on
/// the game page, and the bazooka face on "kind-local".
#include <gtest/gtest.h>

#include <fstream>

#include "app/running/app_fixture.h"
#include "support/gpu_device.h"
#include "support/standin_folder.h"

namespace pvr::app {
namespace {

constexpr int kCell = 16;
constexpr int kTolerance = 6;

class MenuBackdropWindowTest : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const auto& entry : fs::directory_iterator(source_dir() / "pages")) {
      base.write_text("pages/" + entry.path().filename().string(), read_file_text(entry.path()));
    }
    pvr::test::write_standin_folder(game.path());
  }
  void TearDown() override { app.reset(); }

  RunningApp& running() { return app->running_app(); }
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

  /// The frame the program draws on the window, into a texture of the
  /// window's size, sampled at the centre of every 16 x 16 cell as PPM.
  std::string sampled_frame() {
    const auto& window = running().gpu_window();
    SDL_GPUTexture* texture = pvr::test::make_colour_texture(window.device, window.swapchain_format(), 1280, 720);
    EXPECT_NE(texture, nullptr) << SDL_GetError();
    if (texture == nullptr) return {};
    {
      auto buffer = sdl::acquire_command_buffer(window.device);
      EXPECT_TRUE(buffer.has_value());
      if (!buffer) return {};
      { auto pass = sdl::begin_render_pass(*buffer, texture, kClearColour); }
      const sdl::SwapchainPicture target{texture, 1280, 720};
      auto& shown = std::get<MenuScreen>(const_cast<Screen&>(running().screen()));
      EXPECT_TRUE(shown.draw(window.device, buffer->get(), target).has_value());
      running().ui().render(buffer->get(), target);
      EXPECT_TRUE(buffer->submit().has_value());
    }
    auto bytes = pvr::test::read_texture(window.device, texture, 1280, 720, 4);
    SDL_ReleaseGPUTexture(window.device, texture);
    EXPECT_TRUE(bytes.has_value());
    if (!bytes) return {};
    const bool bgra = window.swapchain_format() == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
    std::string ppm = "P6\n" + std::to_string(1280 / kCell) + " " + std::to_string(720 / kCell) + "\n255\n";
    for (int row = 0; row < 720 / kCell; ++row) {
      for (int column = 0; column < 1280 / kCell; ++column) {
        const std::size_t at = (static_cast<std::size_t>(row * kCell + kCell / 2) * 1280 +
                                static_cast<std::size_t>(column * kCell + kCell / 2)) * 4;
        for (int channel : {0, 1, 2}) ppm.push_back(static_cast<char>((*bytes)[at + (bgra ? 2 - channel : channel)]));
      }
    }
    return ppm;
  }

  /// The frame against its golden under tests/app/running/golden, within
  /// lavapipe's tolerance; PVR_UPDATE_GOLDEN=1 writes it anew.
  void expect_golden_frame(std::string_view name) {
    const std::string sampled = sampled_frame();
    ASSERT_FALSE(sampled.empty());
    const fs::path golden = source_dir() / "tests" / "app" / "running" / "golden" / name;
    if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
      fs::create_directories(golden.parent_path());
      std::ofstream(golden, std::ios::binary) << sampled;
    }
    const std::string stored = read_file_text(golden);
    ASSERT_EQ(stored.size(), sampled.size()) << golden << ": PVR_UPDATE_GOLDEN=1 makes it";
    std::size_t differing = 0;
    for (std::size_t i = 0; i < sampled.size(); ++i) {
      const int difference = static_cast<unsigned char>(sampled[i]) - static_cast<unsigned char>(stored[i]);
      differing += std::abs(difference) > kTolerance ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "the frame differs from " << golden;
  }

  TempDir game;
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
