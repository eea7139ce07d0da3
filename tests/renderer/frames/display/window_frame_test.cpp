/// @file window_frame_test.cpp The scripted match frame of the display's
/// tests, drawn frame after frame by the GPU (recorded and replayed) and by
/// the CPU, shown in a window through display frames; the window's pictures,
/// taken from the X server, are the same and show the palette's colours of
/// the CPU's surface. The window lies on an X server of the test's own
/// (Xvfb, 24-bit colour).
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "renderer/cpu/surface_raster.h"
#include "renderer/display/display.h"
#include "renderer/display/scene/display_scene.h"
#include "renderer/frames/display_frame.h"
#include "renderer/gpu/recorder.h"
#include "sdl/basics.h"
#include "sdl/gpu.h"
#include "sdl/window.h"
#include "support/private_x_server.h"
#include "support/progress_wait.h"

namespace pvr::test {
/// The window's picture from the X server, 0xRRGGBB row by row; empty below
/// 24-bit colour, none when the window has no X window (x_picture.cpp).
std::optional<std::vector<std::uint32_t>> x_window_picture(SDL_Window* window, int width, int height);
}  // namespace pvr::test

namespace pvr::renderer {
namespace {

constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 200;
constexpr int kFrames = 3;

using Screenshot = std::vector<std::uint32_t>;  // 0xRRGGBB, row by row

class WindowFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(x_server_.name().empty()) << "Xvfb didn't start";
    setenv("DISPLAY", x_server_.name().c_str(), 1);
    video_.emplace();
    ASSERT_TRUE(video_->started()) << "no display: " << sdl::error_text();
    ASSERT_EQ(sdl::video_driver(), "x11");
    auto made = sdl::create_window("PELLIVAR", kWidth, kHeight, false, false, {});
    ASSERT_TRUE(made.has_value()) << made.error();
    window_ = std::move(*made);
    ASSERT_TRUE(sdl::show_window(window_).has_value());
    SDL_SyncWindow(window_.get());
    auto device = sdl::create_gpu_device("vulkan");
    ASSERT_TRUE(device.has_value()) << device.error();
    device_ = std::move(*device);
    auto claimed = sdl::claim_window(device_.get(), window_);
    ASSERT_TRUE(claimed.has_value()) << claimed.error();
    target_ = *claimed;
  }
  void TearDown() override {
    if (device_) {
      SDL_WaitForGPUIdle(device_.get());
      if (target_.window != nullptr) SDL_ReleaseWindowFromGPUDevice(device_.get(), target_.window);
    }
    device_.reset();
    window_ = sdl::Window();
    video_.reset();
  }

  // Draws the scene kFrames times by the GPU or the CPU and shows each frame.
  void show_scene(bool cpu, const test::DisplayScene& scene) {
    auto frame = DisplayFrame::create(device_.get(), target_.swapchain_format(), {kWidth, kHeight}, cpu, std::nullopt);
    ASSERT_TRUE(frame.has_value()) << frame.error();
    IndexedSurface surface(kWidth, kHeight);
    cpu::SurfaceRaster surface_raster(surface);
    gpu::Recorder recorder(kWidth, kHeight);
    Raster& raster = cpu ? static_cast<Raster&>(surface_raster) : static_cast<Raster&>(recorder);
    Display display(raster, scene.sprites, scene.images);
    test::prepare_display(display, scene);
    for (int i = 0; i < kFrames; ++i) {
      ASSERT_EQ(test::run_scene(display, scene).failures, 0u);
      const gpu::Frame recorded = recorder.take_frame();
      auto buffer = sdl::acquire_command_buffer(device_.get());
      ASSERT_TRUE(buffer.has_value()) << buffer.error();
      auto picture = buffer->acquire_swapchain(target_);
      ASSERT_TRUE(picture.has_value()) << picture.error();
      ASSERT_NE(picture->texture, nullptr);
      const pvr::gpu::TargetTexture shown{picture->texture, static_cast<std::int32_t>(picture->width),
                                          static_cast<std::int32_t>(picture->height)};
      const ShownFrame what = cpu ? ShownFrame(&surface) : ShownFrame(&recorded);
      const auto result = frame->show(buffer->get(), shown, {0, 0, shown.width, shown.height}, what, scene.palette,
                                      {}, {});
      ASSERT_TRUE(result.has_value()) << result.error();
      ASSERT_TRUE(buffer->submit().has_value()) << sdl::error_text();
    }
    SDL_WaitForGPUIdle(device_.get());
    if (cpu) last_surface_.assign(surface.pixels().begin(), surface.pixels().end());
  }

  std::optional<Screenshot> screenshot() { return test::x_window_picture(window_.get(), kWidth, kHeight); }

  // The window's picture is taken from the screen: on an X server of the
  // test's own no other window lies over it.
  test::PrivateXServer x_server_{kWidth * 2, kHeight * 2};
  std::optional<sdl::VideoSubsystem> video_;
  sdl::Window window_;
  sdl::GpuDevice device_;
  sdl::GpuWindow target_;
  std::vector<std::uint8_t> last_surface_;
};

// The X server shows a presented frame a little after its submission: each
// picture is waited for. The window holds one colour before its first frame.
TEST_F(WindowFrameTest, TheGpuAndTheCpuShowTheSamePicture) {
  const auto scene = test::make_display_scene();
  show_scene(false, *scene);
  if (HasFatalFailure()) return;
  std::optional<Screenshot> by_gpu;
  ASSERT_TRUE(test::eventually([&] {
    by_gpu = screenshot();
    if (!by_gpu || by_gpu->empty()) return by_gpu.has_value();
    return std::any_of(by_gpu->begin(), by_gpu->end(), [&](std::uint32_t pixel) { return pixel != by_gpu->front(); });
  })) << "the window never showed the GPU's frame";
  ASSERT_FALSE(by_gpu->empty()) << "the display needs 24-bit colour";
  show_scene(true, *scene);
  if (HasFatalFailure()) return;
  // The CPU's picture is its surface through the palette.
  Screenshot through_palette;
  for (const std::uint8_t index : last_surface_) {
    const assets::Rgb& c = scene->palette[index];
    through_palette.push_back((std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue);
  }
  std::optional<Screenshot> by_cpu;
  std::size_t colours_differ = 0;
  EXPECT_TRUE(test::eventually([&] {
    by_cpu = screenshot();
    if (!by_cpu || by_cpu->size() != through_palette.size()) return false;
    colours_differ = 0;
    for (std::size_t i = 0; i < through_palette.size(); ++i) colours_differ += (*by_cpu)[i] != through_palette[i];
    return colours_differ == 0;
  })) << colours_differ << " pixels differ from the CPU's surface through the palette";
  ASSERT_TRUE(by_cpu.has_value());
  std::size_t first = 0;
  while (first < by_gpu->size() && first < by_cpu->size() && (*by_gpu)[first] == (*by_cpu)[first]) ++first;
  EXPECT_EQ(first, by_gpu->size()) << "first difference at x " << first % kWidth << ", y " << first / kWidth;
}

}  // namespace
}  // namespace pvr::renderer
