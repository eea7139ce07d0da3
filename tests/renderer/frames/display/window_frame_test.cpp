/// @file window_frame_test.cpp The scripted match frame of the display's
/// tests, drawn frame after frame by the GPU (recorded and replayed) and by
/// the CPU, shown in a window through display frames; the window's pictures,
/// taken from the X server, are the same and show the palette's colours of
/// the CPU's surface. Needs a display (Xvfb under the test script) of 24-bit
/// colour or more.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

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

  std::optional<sdl::VideoSubsystem> video_;
  sdl::Window window_;
  sdl::GpuDevice device_;
  sdl::GpuWindow target_;
  std::vector<std::uint8_t> last_surface_;
};

TEST_F(WindowFrameTest, TheGpuAndTheCpuShowTheSamePicture) {
  const auto scene = test::make_display_scene();
  show_scene(false, *scene);
  if (HasFatalFailure()) return;
  const auto by_gpu = screenshot();
  ASSERT_TRUE(by_gpu.has_value());
  ASSERT_FALSE(by_gpu->empty()) << "the display needs 24-bit colour";
  show_scene(true, *scene);
  if (HasFatalFailure()) return;
  const auto by_cpu = screenshot();
  ASSERT_TRUE(by_cpu.has_value());

  std::size_t first = 0;
  while (first < by_gpu->size() && (*by_gpu)[first] == (*by_cpu)[first]) ++first;
  EXPECT_EQ(first, by_gpu->size()) << "first difference at x " << first % kWidth << ", y " << first / kWidth;
  // And the CPU's picture is its surface through the palette.
  ASSERT_EQ(last_surface_.size(), by_cpu->size());
  std::size_t colours_differ = 0;
  for (std::size_t i = 0; i < last_surface_.size(); ++i) {
    const assets::Rgb& c = scene->palette[last_surface_[i]];
    colours_differ += (*by_cpu)[i] != ((std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue);
  }
  EXPECT_EQ(colours_differ, 0u);
}

}  // namespace
}  // namespace pvr::renderer
