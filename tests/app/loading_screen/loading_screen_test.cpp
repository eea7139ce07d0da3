/// @file loading_screen_test.cpp The loading screen over the menu on the
/// headless interface layer's real pages, with loads the tests drive step by
/// step and Mesa's software Vulkan without a display: when the classic look
/// closes the menu's page, the disc that waits for the window's focus, the
/// black screen without the disc, the modern look, and the very same menu
/// back after a failed load.
#include "app/loading_screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <semaphore>
#include <utility>

#include "pages/support/page_kit.h"
#include "support/gpu_device.h"
#include "support/log_capture.h"
#include "support/progress_wait.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::app {
namespace {

constexpr SDL_GPUTextureFormat kScreen = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
constexpr std::int32_t kSteps = 100;

/// A load the test moves on: it tells its count once `count` is released,
/// then does half its steps at each release of `halves`, and then fails.
struct DrivenLoad {
  std::counting_semaphore<8> count{0};
  std::counting_semaphore<8> halves{0};
  std::counting_semaphore<8> end{0};
  std::atomic<int> done{0};
  bool finished = false;

  game::MatchLoading start() {
    return game::MatchLoading(
        [this](const game::MatchLoadSteps& steps) -> std::expected<game::Match, std::string> {
          count.acquire();
          steps.count(kSteps);
          for (int half = 0; half < 2; ++half) {
            halves.acquire();
            for (int i = 0; i < kSteps / 2; ++i) {
              steps.step();
              ++done;
            }
          }
          end.acquire();
          return std::unexpected(std::string("the map doesn't load"));
        },
        640, 1);
  }
  /// Lets the worker run to its failure.
  void finish() {
    if (std::exchange(finished, true)) return;
    count.release();
    halves.release(2);
    end.release();
  }
};

class LoadingScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gpu_ = std::make_unique<test::HeadlessGpu>();
    standin_ = std::make_unique<test::TempDir>();
    test::write_standin_folder(standin_->path());
  }
  static void TearDownTestSuite() {
    standin_.reset();
    gpu_.reset();
  }
  void SetUp() override {
    ASSERT_NE(device(), nullptr) << gpu_->error();
    ASSERT_TRUE(kit_.error().empty()) << kit_.error();
    auto made = MenuScreen::create(ui(), test::base_folder());
    ASSERT_TRUE(made.has_value()) << made.error();
    menu_.emplace(std::move(*made));
    menu_->run_action("game:join", ui());
    ASSERT_EQ(menu_->page(), MenuPage::join_game);
  }
  void TearDown() override { load_.finish(); }
  static SDL_GPUDevice* device() { return gpu_->device(); }
  rmlui::UI& ui() { return kit_.ui(); }
  bool menu_page_shown() { return ui().mode_open(rmlui::PageMode::page); }

  LoadingScreen screen(bool modern, const std::filesystem::path& folder) {
    return LoadingScreen(std::move(*menu_), load_.start(), folder, device(), kScreen, {320, 240}, false, ui(),
                         modern);
  }
  /// Draws one frame on a target cleared to red; the target's first pixel.
  std::array<std::uint8_t, 4> draw(LoadingScreen& loading) {
    SDL_GPUTexture* texture = test::make_colour_texture(device(), kScreen, 320, 240);
    EXPECT_NE(texture, nullptr);
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    SDL_GPUColorTargetInfo info{};
    info.texture = texture;
    info.load_op = SDL_GPU_LOADOP_CLEAR;
    info.store_op = SDL_GPU_STOREOP_STORE;
    info.clear_color = {1, 0, 0, 1};
    SDL_EndGPURenderPass(SDL_BeginGPURenderPass(buffer, &info, 1, nullptr));
    EXPECT_TRUE(loading.draw(buffer, device(), {texture, 320, 240}));
    EXPECT_TRUE(test::submit_and_wait(device(), buffer));
    auto bytes = test::read_texture(device(), texture, 320, 240, 4);
    SDL_ReleaseGPUTexture(device(), texture);
    EXPECT_TRUE(bytes.has_value());
    if (!bytes) return {};
    return {(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]};
  }
  /// Fails the load and takes the menu back.
  MenuScreen fail(LoadingScreen& loading) {
    load_.finish();
    EXPECT_TRUE(test::eventually([&] { return loading.loading().finished(); }));
    EXPECT_EQ(loading.loading().take_match().error(), "the map doesn't load");
    return loading.back_to_menu(ui());
  }

  test::PageKit kit_{{1280, 720}};
  std::optional<MenuScreen> menu_;
  DrivenLoad load_;
  static inline std::unique_ptr<test::HeadlessGpu> gpu_;
  static inline std::unique_ptr<test::TempDir> standin_;
};

TEST_F(LoadingScreenTest, AKnownCountClosesTheMenuAtOnceAndAFailureOpensItAgain) {
  // The count is told before the screen is made, as a made match's is.
  load_.count.release();
  auto loading_of_known = load_.start();
  ASSERT_TRUE(test::eventually([&] { return loading_of_known.count_known(); }));
  LoadingScreen loading(std::move(*menu_), std::move(loading_of_known), standin_->path(), device(), kScreen,
                        {320, 240}, false, ui(), false);
  EXPECT_TRUE(loading.menu_closed());
  EXPECT_FALSE(menu_page_shown());
  ASSERT_TRUE(loading.has_picture());
  EXPECT_FALSE(loading.loading().steps_muted());
  // Black until the first progress: palette index 0 over the whole target.
  EXPECT_EQ(draw(loading), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  ASSERT_TRUE(loading.set_renderer(device(), true));
  EXPECT_TRUE(loading.picture()->drawn_by_cpu());
  EXPECT_EQ(draw(loading), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));

  const MenuScreen back = fail(loading);
  EXPECT_EQ(back.page(), MenuPage::join_game);
  EXPECT_TRUE(menu_page_shown());
}

TEST_F(LoadingScreenTest, TheClassicLookShowsTheMenuUntilTheCountAndTheDiscOnlyWithFocus) {
  LoadingScreen loading = screen(false, standin_->path());
  EXPECT_FALSE(loading.menu_closed());
  loading.progress(true, 1'000, ui());
  EXPECT_FALSE(loading.menu_closed());
  EXPECT_TRUE(menu_page_shown()) << "the please-wait page stands over the menu";
  EXPECT_NE(draw(loading), (std::array<std::uint8_t, 4>{0, 0, 0, 255})) << "the menu's frame, not the picture";

  load_.count.release();
  ASSERT_TRUE(test::eventually([&] { return loading.loading().count_known(); }));
  loading.progress(true, 1'100, ui());
  EXPECT_TRUE(loading.menu_closed());
  EXPECT_FALSE(menu_page_shown());

  // Without the focus the steps are revealed, the disc doesn't move.
  load_.halves.release();
  ASSERT_TRUE(test::eventually([&] { return load_.done == kSteps / 2; }));
  std::uint64_t now = 1'200;
  for (int turn = 0; turn < 5; ++turn) loading.progress(false, now += 100, ui());
  EXPECT_FALSE(loading.picture()->progress_known());
  load_.halves.release();
  ASSERT_TRUE(test::eventually([&] { return load_.done == kSteps; }));
  loading.progress(true, now += 100, ui());
  EXPECT_TRUE(loading.picture()->progress_known());
  EXPECT_GT(loading.picture()->progress(), 0x8000u);

  const MenuScreen back = fail(loading);
  EXPECT_EQ(back.page(), MenuPage::join_game);
  EXPECT_TRUE(menu_page_shown());
}

TEST_F(LoadingScreenTest, WithoutTheDiscOnlyTheClearColourShows) {
  const test::LogCapture log;
  const test::TempDir empty;
  LoadingScreen loading = screen(false, empty.path());
  EXPECT_TRUE(log.has("warning|the loading screen is black: DATA\\Gfx\\Gfx0.dir doesn't open")) << log.text();
  EXPECT_FALSE(loading.has_picture());
  load_.count.release();
  ASSERT_TRUE(test::eventually([&] { return loading.loading().count_known(); }));
  loading.progress(true, 1'000, ui());
  ASSERT_TRUE(loading.menu_closed());
  EXPECT_EQ(draw(loading), (std::array<std::uint8_t, 4>{0, 0, 255, 255})) << "the target's own red";
  const MenuScreen back = fail(loading);
  EXPECT_EQ(back.page(), MenuPage::join_game);
  EXPECT_TRUE(menu_page_shown());
}

TEST_F(LoadingScreenTest, TheModernLookKeepsTheMenuAndSilencesTheSteps) {
  LoadingScreen loading = screen(true, standin_->path());
  EXPECT_TRUE(loading.loading().steps_muted());
  EXPECT_FALSE(loading.has_picture());
  load_.count.release();
  load_.halves.release(2);
  ASSERT_TRUE(test::eventually([&] { return load_.done == kSteps; }));
  for (std::uint64_t now = 1'000; now < 2'000; now += 100) loading.progress(true, now, ui());
  EXPECT_FALSE(loading.menu_closed());
  EXPECT_TRUE(menu_page_shown());
  EXPECT_TRUE(loading.loading().all_revealed());
  const MenuScreen back = fail(loading);
  EXPECT_EQ(back.page(), MenuPage::join_game);
}

}  // namespace
}  // namespace pvr::app
