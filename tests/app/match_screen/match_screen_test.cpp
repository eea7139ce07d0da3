/// @file match_screen_test.cpp The match screen over stand-in matches on
/// Mesa's software Vulkan without a display: the back key of a recording,
/// the wheel and the held controls on the GPU and the CPU, the zoom canvas
/// made once and dropped, the unsmoothed zoom when no canvas can be made,
/// and a window of one pixel.
#include "app/match_screen/match_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/gpu_device.h"
#include "support/log_capture.h"
#include "support/offline_round.h"
#include "support/recorded_round.h"
#include "support/standin_game.h"
#include "support/temp_dir.h"

namespace pvr::app {
namespace {

// The screens are made for this format and draw() makes its targets in it; the two must agree,
// since a pipeline is built for one target format.
constexpr SDL_GPUTextureFormat kScreen = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
const auto kSeedOnly = utils::make_bytes({0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0});

controls::UiInput wheel(float y) { return controls::ui_input::Wheel{0, y}; }
// A repeat is the press a held key sends again, which the screen takes but must not count as a new
// press.
controls::UiInput escape(bool down, bool repeat = false) {
  return controls::ui_input::Key{controls::UiKey::escape, down, repeat};
}

class MatchScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gpu_ = std::make_unique<test::HeadlessGpu>();
    game_ = std::make_unique<test::StandinGame>();
  }
  static void TearDownTestSuite() {
    // Reverse order of making, and done here rather than left to the static pointers' end at
    // program exit.
    game_.reset();
    gpu_.reset();
  }
  // A failed assert in SetUp keeps the test's body from running, so no test goes on with a null
  // device.
  void SetUp() override { ASSERT_NE(device(), nullptr) << gpu_->error(); }
  static SDL_GPUDevice* device() { return gpu_->device(); }

  /// A live offline round's screen drawn by the renderer.
  static std::expected<MatchScreen, std::string> live(std::uint8_t renderer, gpu::PictureSize size = {320, 240}) {
    auto match = game::Match::offline(test::offline_choices(game_->schemes(), 5), nullptr, 0, game_->path(),
                                      game_->schemes(), controls::default_bindings(), {});
    if (!match) return std::unexpected(match.error());
    // The renderer, 0 for the GPU and 1 for the CPU, is set before the match is moved into the
    // screen.
    match->draw_by(renderer);
    return MatchScreen::create(std::move(*match), device(), kScreen, size, game::MatchLook{});
  }
  /// A recording's screen (of an empty body).
  std::expected<MatchScreen, std::string> recording() {
    const auto path = dir_.write("round.WAgame", test::recording_file(test::two_team_header(), kSeedOnly, {}));
    auto match =
        game::Match::from_recording(path, game_->path(), game_->schemes(), controls::default_bindings(), {});
    if (!match) return std::unexpected(match.error());
    return MatchScreen::create(std::move(*match), device(), kScreen, {320, 240}, game::MatchLook{});
  }

  /// Draws one frame on a target of the size in a buffer of its own.
  std::expected<void, std::string> draw(MatchScreen& screen, std::int32_t width, std::int32_t height) {
    SDL_GPUTexture* texture = test::make_colour_texture(device(), kScreen, width, height);
    if (texture == nullptr) return std::unexpected(std::string("no target"));
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    // The result is held back until the buffer is submitted: SDL wants every acquired buffer
    // submitted or cancelled, and a failed draw is no exception. A failed submission is reported
    // ahead of a failed draw.
    auto drawn = screen.draw(device(), buffer,
                             {texture, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)});
    const auto submitted = test::submit_and_wait(device(), buffer);
    SDL_ReleaseGPUTexture(device(), texture);
    if (!submitted) return submitted;
    return drawn;
  }
  /// Turns of 16 ms until the shown zoom is at its level.
  void settle(MatchScreen& screen) {
    controls::KeyState keys;
    // The limit of 200 turns, 3.2 s on the test's clock, keeps a zoom that doesn't arrive from
    // hanging the test. The clock runs on through now_, so steps don't go back in time.
    for (int i = 0; i < 200 && screen.zoom().shown != screen.zoom().level; ++i) screen.step(now_ += 16, keys);
  }

  std::uint64_t now_ = 1'000;
  test::TempDir dir_;
  static inline std::unique_ptr<test::HeadlessGpu> gpu_;
  static inline std::unique_ptr<test::StandinGame> game_;
};

TEST_F(MatchScreenTest, TheBackKeyLeavesARecordingOnceAndNeverALiveMatch) {
  auto match = live(0);
  ASSERT_TRUE(match) << match.error();
  // A live match leaves the back key to others: false means not taken.
  EXPECT_FALSE(match->input(escape(true)));
  EXPECT_FALSE(match->input(controls::ui_input::Pad{controls::PadKey::east, true}));
  EXPECT_FALSE(match->finished());

  auto replay = recording();
  ASSERT_TRUE(replay) << replay.error();
  EXPECT_FALSE(replay->match().has_live_input());
  // Taken without asking to leave: a release, a held key's repeat.
  EXPECT_TRUE(replay->input(controls::ui_input::Pad{controls::PadKey::east, false}));
  EXPECT_TRUE(replay->input(escape(true, true)));
  EXPECT_TRUE(replay->input(escape(false)));
  EXPECT_FALSE(replay->finished());
  EXPECT_TRUE(replay->input(escape(true)));
  EXPECT_TRUE(replay->finished());
  // Other keys are the pages'.
  EXPECT_FALSE(replay->input(controls::ui_input::Key{controls::UiKey::enter, true}));
}

TEST_F(MatchScreenTest, TheWheelAndHeldControlsZoomOnlyAGpuDrawnMatch) {
  const test::LogCapture log;
  auto screen = live(0);
  ASSERT_TRUE(screen) << screen.error();
  // Part turns of the wheel add up: three of 0.4 make 1.2, which is one whole level.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(screen->input(wheel(0.4f)));
  EXPECT_EQ(screen->zoom().level, 1);

  ASSERT_FALSE(screen->zoom_in_codes().empty());
  controls::KeyState keys;
  const controls::InputCode zoom_in = screen->zoom_in_codes().front();
  // Each press counts one level, from 1 to 3. The call after the release lets the next press count
  // as a new one; the log line comes only once for both.
  for (int press = 0; press < 2; ++press) {
    keys.press(zoom_in);
    screen->zoom_by_held_controls(keys);
    keys.release(zoom_in);
    screen->zoom_by_held_controls(keys);
  }
  EXPECT_EQ(screen->zoom().level, 3);
  std::size_t held_lines = 0;
  for (const auto& line : log.lines()) held_lines += line == "debug|the match zooms by a control held" ? 1 : 0;
  EXPECT_EQ(held_lines, 1u);

  ASSERT_TRUE(screen->set_renderer(device(), 1));
  EXPECT_EQ(screen->zoom(), MatchZoom{});
  // The wheel is still taken on the CPU renderer, so it goes nowhere else, but neither it nor the
  // held control moves the level.
  EXPECT_TRUE(screen->input(wheel(3)));
  keys.press(zoom_in);
  screen->zoom_by_held_controls(keys);
  screen->step(now_ += 16, keys);
  EXPECT_EQ(screen->zoom().level, 0);
  EXPECT_TRUE(draw(*screen, 320, 240));
  EXPECT_EQ(screen->canvas_size(), std::nullopt);
}

TEST_F(MatchScreenTest, OneCanvasServesEveryZoomAndGoesAtLevelZero) {
  auto screen = live(0);
  ASSERT_TRUE(screen) << screen.error();
  ASSERT_TRUE(draw(*screen, 320, 240));
  EXPECT_EQ(screen->canvas_size(), std::nullopt);
  EXPECT_FALSE(screen->given_sizes().zoomed);
  controls::KeyState keys;
  // Twelve levels lead to scale 8. Each is drawn once on the way and once settled, so a canvas
  // made anew for either would show in the count.
  for (int level = 1; level <= 12; ++level) {
    screen->input(wheel(1));
    screen->step(now_ += 16, keys);
    ASSERT_TRUE(draw(*screen, 320, 240)) << level;
    settle(*screen);
    ASSERT_TRUE(draw(*screen, 320, 240)) << level;
  }
  EXPECT_EQ(screen->canvas_pictures_made(), 1u);
  // 320 x 240 over 8 is 40 x 30; the match is drawn two larger each way.
  EXPECT_EQ(screen->canvas_size(), gpu::zoom_canvas_size({320, 240}, 8));
  // At scale 8 the match is drawn 42 x 32 and the HUD at the window's size.
  EXPECT_EQ(screen->given_sizes(), (game::ViewSizes{42, 32, 320, 240, true}));

  screen->input(wheel(-12));
  settle(*screen);
  ASSERT_TRUE(draw(*screen, 320, 240));
  EXPECT_EQ(screen->canvas_size(), std::nullopt);
  EXPECT_EQ(screen->given_sizes(), (game::ViewSizes{320, 240, 0, 0, false}));
}

TEST_F(MatchScreenTest, WithoutACanvasTheZoomIsUnsmoothedAndWarnedOnce) {
  const test::LogCapture log;
  auto screen = live(0);
  ASSERT_TRUE(screen) << screen.error();
  int tries = 0;
  // This maker fails on every call, yet each frame must still be drawn. One try over three frames
  // shows that the screen doesn't ask again.
  screen->set_canvas_maker([&tries](gpu::Canvas&, SDL_GPUCommandBuffer*, gpu::PictureSize) {
    ++tries;
    return std::expected<gpu::TargetTexture, std::string>(std::unexpected(std::string("out of GPU memory")));
  });
  screen->input(wheel(6));
  settle(*screen);
  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(draw(*screen, 320, 240)) << frame;
  EXPECT_EQ(screen->canvas_size(), std::nullopt);
  EXPECT_EQ(tries, 1);
  std::size_t warnings = 0;
  for (const auto& line : log.lines()) {
    warnings += line == "warning|the match is shown zoomed without its smoothing: out of GPU memory" ? 1 : 0;
  }
  EXPECT_EQ(warnings, 1u);
}

TEST_F(MatchScreenTest, AWindowOfOnePixelDrawsZoomedAndNot) {
  auto screen = live(0, {1, 1});
  ASSERT_TRUE(screen) << screen.error();
  EXPECT_TRUE(draw(*screen, 1, 1));
  screen->input(wheel(12));
  settle(*screen);
  EXPECT_TRUE(draw(*screen, 1, 1));
  EXPECT_EQ(screen->canvas_size(), gpu::zoom_canvas_size({1, 1}, 8));
  // No target (a minimised window): nothing drawn, nothing failed.
  SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
  EXPECT_TRUE(screen->draw(device(), buffer, {nullptr, 0, 0}));
  // The buffer is submitted even with nothing drawn in it, as it was acquired.
  EXPECT_TRUE(test::submit_and_wait(device(), buffer));
}

}  // namespace
}  // namespace pvr::app
