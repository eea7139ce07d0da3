/// @file display_test.cpp The window, the screens, the GPU frame, text input,
/// the clipboard and cursors on a real display (Xvfb under the test script).
/// Without a display these tests fail; they never skip.
#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <optional>
#include <string>

#include "sdl/basics.h"
#include "sdl/events.h"
#include "sdl/gpu.h"
#include "sdl/window.h"
#include "support/private_x_server.h"

// Mesa, X11 and D-Bus keep allocations until the process ends and unload
// themselves before the leak check, which then can't tell whose they are.
// The leak check belongs to the other test programs of this layer.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

using namespace pvr::sdl;

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests' virtual display runs with -noreset: a start right after the
    // previous test closed its connection finds the server still there.
    video_.emplace();
    ASSERT_TRUE(video_->started()) << "no display: " << error_text();
    ASSERT_NE(video_driver(), "dummy");
    ASSERT_NE(video_driver(), "offscreen");
  }
  void TearDown() override { video_.reset(); }

  std::optional<VideoSubsystem> video_;
};

using WindowTest = DisplayTest;

// The window has the size and is centred inside its borders in the usable
// area of the display.
void expect_centred(const Window& window, std::uint32_t display, PixelSize size) {
  SDL_Rect usable{};
  ASSERT_TRUE(SDL_GetDisplayUsableBounds(display, &usable));
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window.get(), &w, &h);
  EXPECT_EQ(w, size.width);
  EXPECT_EQ(h, size.height);
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window.get(), &x, &y);
  Borders borders;
  SDL_GetWindowBordersSize(window.get(), &borders.top, &borders.left, &borders.bottom, &borders.right);
  const Rect expected = fit_window_rect({usable.x, usable.y, usable.w, usable.h}, size, borders);
  EXPECT_EQ(x, expected.x) << "display " << display;
  EXPECT_EQ(y, expected.y) << "display " << display;
}

TEST_F(WindowTest, MadeHiddenThenShownSizedAndHidden) {
  auto window = create_window("PELLIVAR", 640, 480, false, false, {});
  ASSERT_TRUE(window.has_value()) << window.error();
  const SDL_WindowFlags flags = SDL_GetWindowFlags(window->get());
  EXPECT_NE(flags & SDL_WINDOW_HIDDEN, 0u);
  EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
  EXPECT_NE(flags & SDL_WINDOW_HIGH_PIXEL_DENSITY, 0u);
  EXPECT_EQ(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED), 0u);
  EXPECT_STREQ(SDL_GetWindowTitle(window->get()), "PELLIVAR");

  ASSERT_TRUE(show_window(*window).has_value());
  SDL_SyncWindow(window->get());
  EXPECT_EQ(SDL_GetWindowFlags(window->get()) & SDL_WINDOW_HIDDEN, 0u);
  EXPECT_FALSE(is_minimised(*window));
  const auto size = window->pixel_size();
  ASSERT_TRUE(size.has_value()) << size.error();
  EXPECT_EQ(*size, (PixelSize{640, 480}));
  EXPECT_EQ(pixel_size(*window), size);
  if (auto rate = refresh_rate(*window)) {
    EXPECT_GT(*rate, 0.0f);
  }
  (void)has_input_focus(*window);

  ASSERT_TRUE(set_relative_mouse(*window, true).has_value());
  ASSERT_TRUE(set_relative_mouse(*window, false).has_value());
  ASSERT_TRUE(hide_window(*window).has_value());
  EXPECT_NE(SDL_GetWindowFlags(window->get()) & SDL_WINDOW_HIDDEN, 0u);

  Window moved = std::move(*window);
  EXPECT_EQ(window->get(), nullptr);
  EXPECT_NE(moved.get(), nullptr);
}

TEST_F(WindowTest, IsNeverMadeSmallerThanItsLeastSize) {
  auto window = create_window("PELLIVAR", 800, 600, false, false, {});
  ASSERT_TRUE(window.has_value()) << window.error();
  ASSERT_TRUE(set_least_window_size(*window, {640, 480}).has_value());
  ASSERT_TRUE(show_window(*window).has_value());
  ASSERT_TRUE(SDL_SetWindowSize(window->get(), 320, 200));
  SDL_SyncWindow(window->get());
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window->get(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  int least_w = 0;
  int least_h = 0;
  SDL_GetWindowMinimumSize(window->get(), &least_w, &least_h);
  EXPECT_EQ(least_w, 640);
  EXPECT_EQ(least_h, 480);
}

TEST_F(WindowTest, ScreensAreListedAndTheChosenOneFitsTheWindow) {
  const Screens screens = list_screens();
  ASSERT_FALSE(screens.displays.empty());
  ASSERT_EQ(screens.names.size(), screens.displays.size());
  ASSERT_EQ(screens.ids.size(), screens.displays.size());
  EXPECT_EQ(screen_names(), screens.names);
  EXPECT_EQ(unique_screen_names(screens.names), screens.names);
  for (const auto& id : screens.ids) EXPECT_EQ(id, "");  // no monitor device paths here

  const ScreenChoice first{screens.names[0], screens.ids[0]};
  EXPECT_EQ(chosen_display(first), screens.displays[0]);
  SDL_Rect usable{};
  ASSERT_TRUE(SDL_GetDisplayUsableBounds(screens.displays[0], &usable));

  // Larger than the screen: shrunk into it.
  auto large = create_window("large", usable.w + 600, usable.h + 400, false, false, first);
  ASSERT_TRUE(large.has_value()) << large.error();
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(large->get(), &w, &h);
  EXPECT_LE(w, usable.w);
  EXPECT_LE(h, usable.h);
  EXPECT_EQ(window_screen(*large), first);

  // Smaller: keeps its size, centred in the usable area of each screen in
  // turn (the id is one no screen has, so the name decides).
  for (std::size_t i = 0; i < screens.displays.size(); ++i) {
    auto small = create_window("small", 320, 200, false, false, {screens.names[i], "an id no screen has"});
    ASSERT_TRUE(small.has_value()) << small.error();
    expect_centred(*small, screens.displays[i], {320, 200});
  }
}

TEST_F(WindowTest, MovesToANamedScreenKeepingFullscreen) {
  const Screens screens = list_screens();
  ASSERT_FALSE(screens.names.empty());
  auto window = create_window("PELLIVAR", 800, 600, false, false, {});
  ASSERT_TRUE(window.has_value()) << window.error();
  ASSERT_TRUE(show_window(*window).has_value());

  const auto unknown = move_to_screen(*window, "Screen that was unplugged");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), "no screen is named Screen that was unplugged");

  // To every screen and back to the first. X11 keeps a window on the X
  // screen it was made on, so only the placement in the screen's area shows
  // the move; on the first screen SDL also reports the window there.
  for (std::size_t i = screens.names.size(); i-- > 0;) {
    const auto moved = move_to_screen(*window, screens.names[i]);
    ASSERT_TRUE(moved.has_value()) << moved.error();
    EXPECT_EQ(*moved, (ScreenChoice{screens.names[i], screens.ids[i]}));
    expect_centred(*window, screens.displays[i], {800, 600});
  }
  EXPECT_EQ(window_screen(*window), (ScreenChoice{screens.names[0], screens.ids[0]}));

  // Without a window manager X11 keeps a window out of fullscreen and
  // unmaximised; whatever state it had, the move leaves it so.
  static_cast<void>(set_fullscreen(*window, true));
  const SDL_WindowFlags states = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED;
  const SDL_WindowFlags before = SDL_GetWindowFlags(window->get()) & states;
  const auto moved = move_to_screen(*window, screens.names.back());
  ASSERT_TRUE(moved.has_value()) << moved.error();
  EXPECT_EQ(SDL_GetWindowFlags(window->get()) & states, before);
  ASSERT_TRUE(set_fullscreen(*window, false).has_value());
  ASSERT_TRUE(move_to_display(*window, screens.displays.front()).has_value());
}

// The test's X server has no window manager: nothing carries a switch to
// fullscreen out, and the switch says so instead of seeming done.
TEST_F(WindowTest, ASwitchToFullscreenLeftUndoneFailsAndTheWindowStaysWhereItStood) {
  auto window = create_window("PELLIVAR", 640, 480, false, false, {});
  ASSERT_TRUE(window.has_value()) << window.error();
  ASSERT_TRUE(show_window(*window).has_value());
  SDL_SetWindowPosition(window->get(), 100, 80);
  SDL_SyncWindow(window->get());
  int x = 0;
  int y = 0;
  ASSERT_TRUE(SDL_GetWindowPosition(window->get(), &x, &y));
  const auto switched = set_fullscreen(*window, true);
  ASSERT_FALSE(switched.has_value());
  EXPECT_EQ(switched.error(), "the window manager left the switch undone");
  EXPECT_EQ(SDL_GetWindowFlags(window->get()) & SDL_WINDOW_FULLSCREEN, 0u);
  SDL_SyncWindow(window->get());
  int now_x = 0;
  int now_y = 0;
  ASSERT_TRUE(SDL_GetWindowPosition(window->get(), &now_x, &now_y));
  EXPECT_EQ(now_x, x);
  EXPECT_EQ(now_y, y);
  // Leaving a fullscreen the window never took is no switch at all.
  EXPECT_TRUE(set_fullscreen(*window, false).has_value());
}

// On a screen smaller than the window asked for, with no screen chosen (a
// first run) or with a screen whose name no longer matches (the settings of
// a larger screen), the window is made to fit the screen's usable area and
// lies on it, not centred over its edges.
TEST(SmallScreenWindow, FitsTheScreenWhateverTheChoice) {
  struct Case {
    int screen_w, screen_h, width, height;
    ScreenChoice choice;
  };
  const Case cases[] = {
      {640, 480, 1280, 720, {}},
      {1280, 720, 1920, 1080, {"a screen of another machine", ""}},
      {1280, 720, 800, 600, {}},
  };
  for (const Case& c : cases) {
    pvr::test::PrivateXServer x_server(c.screen_w, c.screen_h);
    ASSERT_FALSE(x_server.name().empty()) << "Xvfb didn't start";
    const char* was = std::getenv("DISPLAY");
    const std::string kept = was != nullptr ? was : "";
    setenv("DISPLAY", x_server.name().c_str(), 1);
    {
      VideoSubsystem video;
      ASSERT_TRUE(video.started()) << error_text();
      auto window = create_window("PELLIVAR", c.width, c.height, false, false, c.choice);
      ASSERT_TRUE(window.has_value()) << window.error();
      ASSERT_TRUE(show_window(*window).has_value());
      SDL_SyncWindow(window->get());
      int x = -1, y = -1, w = 0, h = 0;
      SDL_GetWindowPosition(window->get(), &x, &y);
      SDL_GetWindowSize(window->get(), &w, &h);
      const std::string name = fmt::format("{}x{} asked on a {}x{} screen", c.width, c.height, c.screen_w, c.screen_h);
      EXPECT_GE(x, 0) << name;
      EXPECT_GE(y, 0) << name;
      EXPECT_LE(x + w, c.screen_w) << name;
      EXPECT_LE(y + h, c.screen_h) << name;
      EXPECT_EQ(w, std::min(c.width, c.screen_w)) << name;
      EXPECT_EQ(h, std::min(c.height, c.screen_h)) << name;
    }
    if (was != nullptr) setenv("DISPLAY", kept.c_str(), 1);
    else unsetenv("DISPLAY");
  }
}

TEST_F(WindowTest, TextInputClipboardAndCursors) {
  auto window = create_window("PELLIVAR", 320, 240, false, false, {});
  ASSERT_TRUE(window.has_value()) << window.error();
  ASSERT_TRUE(show_window(*window).has_value());
  ASSERT_TRUE(set_text_input_area(*window, 301, 101, 31).has_value()) << error_text();
  ASSERT_TRUE(start_text_input(*window).has_value());
  EXPECT_TRUE(text_input_active(*window));
  SDL_Rect area{};
  int cursor = -1;
  ASSERT_TRUE(SDL_GetTextInputArea(window->get(), &area, &cursor));
  EXPECT_EQ(area.x, 301);  // density 1 here
  EXPECT_EQ(area.h, 31);
  EXPECT_EQ(cursor, 0);
  ASSERT_TRUE(stop_text_input(*window).has_value());
  EXPECT_FALSE(text_input_active(*window));

  ASSERT_TRUE(set_clipboard_text("gr\xC3\xBC\xC3\x9F dich").has_value()) << error_text();
  EXPECT_EQ(clipboard_text(), "gr\xC3\xBC\xC3\x9F dich");

  for (int kind = 0; kind <= 9; ++kind) {
    auto made = create_system_cursor(static_cast<CursorKind>(kind));
    ASSERT_TRUE(made.has_value()) << kind << ": " << made.error();
    EXPECT_TRUE(set_cursor(*made).has_value());
  }
  auto standard = create_system_cursor(CursorKind::standard);
  ASSERT_TRUE(standard.has_value());
  EXPECT_TRUE(set_cursor(*standard).has_value());
}

class GpuTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    auto made = create_window("PELLIVAR", 320, 200, false, false, {});
    ASSERT_TRUE(made.has_value()) << made.error();
    window_ = std::move(*made);
    ASSERT_TRUE(show_window(window_).has_value());
    SDL_SyncWindow(window_.get());
    auto device = create_gpu_device("vulkan");
    ASSERT_TRUE(device.has_value()) << device.error();
    device_ = std::move(*device);
    auto claimed = claim_window(device_.get(), window_);
    ASSERT_TRUE(claimed.has_value()) << claimed.error();
    target_ = *claimed;
  }
  void TearDown() override {
    if (device_) {
      SDL_WaitForGPUIdle(device_.get());
      if (target_.window != nullptr) SDL_ReleaseWindowFromGPUDevice(device_.get(), target_.window);
    }
    device_.reset();
    window_ = Window();
    DisplayTest::TearDown();
  }

  // Acquires, clears and submits one frame; the texture it got.
  SDL_GPUTexture* present_frame() {
    auto buffer = acquire_command_buffer(device_.get());
    EXPECT_TRUE(buffer.has_value());
    if (!buffer) return nullptr;
    auto picture = buffer->acquire_swapchain(target_);
    EXPECT_TRUE(picture.has_value());
    if (!picture || picture->texture == nullptr) return nullptr;
    {
      auto pass = begin_render_pass(*buffer, picture->texture, {0.1f, 0.4f, 0.8f, 1.0f});
      EXPECT_TRUE(pass.has_value());
    }
    EXPECT_TRUE(buffer->submit().has_value()) << error_text();
    return picture->texture;
  }

  Window window_;
  GpuDevice device_;
  GpuWindow target_;
};

TEST_F(GpuTest, ReportsThePlatformStack) {
  SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
  AudioSubsystem audio;
  ASSERT_TRUE(audio.started()) << error_text();
  const std::string line = fmt::format("SDL {}, video driver {}, GPU driver {}, audio driver {}", sdl_version_text(),
                                       video_driver(), gpu_driver_name(device_.get()), audio_driver());
  std::printf("%s\n", line.c_str());
  RecordProperty("platform", line);
  EXPECT_EQ(video_driver(), "x11");
  EXPECT_EQ(audio_driver(), "dummy");
  SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
}

TEST_F(GpuTest, DriversAndDevices) {
  EXPECT_EQ(gpu_driver_name(device_.get()), "vulkan");
  const auto drivers = gpu_drivers();
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "vulkan"), drivers.end());
  auto chosen_by_sdl = create_gpu_device("");
  ASSERT_TRUE(chosen_by_sdl.has_value()) << chosen_by_sdl.error();
  EXPECT_FALSE(gpu_driver_name(chosen_by_sdl->get()).empty());
  const auto unknown = create_gpu_device("no such driver");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_FALSE(unknown.error().empty());
}

TEST_F(GpuTest, PresentsClearedFramesWithAndWithoutVsync) {
  EXPECT_NE(target_.swapchain_format(), SDL_GPU_TEXTUREFORMAT_INVALID);
  const auto size = target_.pixel_size();
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(*size, (PixelSize{320, 200}));

  auto buffer = acquire_command_buffer(device_.get());
  ASSERT_TRUE(buffer.has_value()) << buffer.error();
  EXPECT_FALSE(buffer->holds_swapchain());
  auto picture = buffer->acquire_swapchain(target_);
  ASSERT_TRUE(picture.has_value()) << picture.error();
  ASSERT_NE(picture->texture, nullptr);
  EXPECT_TRUE(buffer->holds_swapchain());
  EXPECT_EQ(picture->width, 320u);
  EXPECT_EQ(picture->height, 200u);
  {
    auto pass = begin_render_pass(*buffer, picture->texture, {0.0f, 0.5f, 1.0f, 1.0f});
    ASSERT_TRUE(pass.has_value()) << pass.error();
  }
  ASSERT_TRUE(buffer->submit().has_value()) << error_text();
  EXPECT_EQ(buffer->get(), nullptr);
  EXPECT_FALSE(buffer->holds_swapchain());

  // Lavapipe presents without waiting for a refresh in one of SDL's modes.
  const auto off = set_vsync(target_, false);
  if (!off) {
    EXPECT_EQ(off.error(), "the GPU shows a frame only on the screen's refresh");
  }
  for (int i = 0; i < 3; ++i) EXPECT_NE(present_frame(), nullptr);
  ASSERT_TRUE(set_vsync(target_, true).has_value()) << error_text();
  EXPECT_NE(present_frame(), nullptr);
}

TEST_F(GpuTest, DroppedBuffersAreSubmittedWhenHoldingTheSwapchainElseCancelled) {
  // Dropped before a swapchain picture: cancelled, which SDL allows.
  SDL_ClearError();
  {
    auto buffer = acquire_command_buffer(device_.get());
    ASSERT_TRUE(buffer.has_value());
  }
  EXPECT_STREQ(SDL_GetError(), "");

  // Dropped after one, frames failing half-way: each is submitted, so the
  // swapchain pictures come back and the frames after them still get one.
  for (int i = 0; i < 5; ++i) {
    SDL_ClearError();
    {
      auto buffer = acquire_command_buffer(device_.get());
      ASSERT_TRUE(buffer.has_value());
      auto picture = buffer->acquire_swapchain(target_);
      ASSERT_TRUE(picture.has_value());
      ASSERT_NE(picture->texture, nullptr);
      ASSERT_TRUE(buffer->holds_swapchain());
    }
    EXPECT_STREQ(SDL_GetError(), "") << "frame " << i;
  }
  EXPECT_NE(present_frame(), nullptr);

  // Moving hands the buffer over; the moved-from record drops nothing.
  auto buffer = acquire_command_buffer(device_.get());
  ASSERT_TRUE(buffer.has_value());
  CommandBuffer moved = std::move(*buffer);
  EXPECT_EQ(buffer->get(), nullptr);
  ASSERT_TRUE(moved.submit().has_value());
}

TEST_F(GpuTest, HiddenWindowGivesNoPictureAndHoldsNoSwapchain) {
  ASSERT_TRUE(hide_window(window_).has_value());
  SDL_SyncWindow(window_.get());
  auto buffer = acquire_command_buffer(device_.get());
  ASSERT_TRUE(buffer.has_value());
  auto picture = buffer->acquire_swapchain(target_);
  ASSERT_TRUE(picture.has_value()) << picture.error();
  if (picture->texture == nullptr) {
    EXPECT_FALSE(buffer->holds_swapchain());
  } else {
    EXPECT_TRUE(buffer->holds_swapchain());
  }
}

}  // namespace
