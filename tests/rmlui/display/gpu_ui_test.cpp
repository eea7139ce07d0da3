/// @file gpu_ui_test.cpp The interface layer started on a claimed window and
/// drawing its pages into the window's frames.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "rmlui/ui.h"
#include "sdl/basics.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

// Brings up video, a visible window, a Vulkan device and the claim on the window in that order,
// since each step needs the one before. The interface then starts on the claimed window, loads one
// page and draws it into three swapchain frames, each with its own command buffer. The log,
// captured from before the start, is judged at the end: it must name a multisample count and hold
// no error.
TEST(GpuUi, StartsOnAClaimedWindowAndDrawsItsPagesIntoTheFrames) {
  sdl::VideoSubsystem video;
  ASSERT_TRUE(video.started()) << "no display: " << sdl::error_text();
  ASSERT_NE(sdl::video_driver(), "dummy");
  auto window = sdl::create_window("PELLIVAR", 320, 240, false, false, {});
  ASSERT_TRUE(window.has_value()) << window.error();
  ASSERT_TRUE(sdl::show_window(*window).has_value());
  SDL_SyncWindow(window->get());
  auto device = sdl::create_gpu_device("vulkan");
  ASSERT_TRUE(device.has_value()) << device.error();
  auto claimed = sdl::claim_window(device->get(), *window);
  ASSERT_TRUE(claimed.has_value()) << claimed.error();

  LogCapture log;
  {
    // Lives in the inner scope so that it ends before the window is released from the device.
    auto ui = rmlui::start_ui(*claimed);
    ASSERT_TRUE(ui.has_value()) << ui.error();
    const char* root = std::getenv("PVR_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const auto pages = std::filesystem::path(root) / "tests" / "rmlui" / "pages";
    ASSERT_TRUE(ui->load_page("box", pages / "box.rml", rmlui::PageMode::page).has_value());
    for (int i = 0; i < 3; ++i) {
      auto buffer = sdl::acquire_command_buffer(device->get());
      ASSERT_TRUE(buffer.has_value()) << buffer.error();
      auto picture = buffer->acquire_swapchain(*claimed);
      ASSERT_TRUE(picture.has_value()) << picture.error();
      ASSERT_NE(picture->texture, nullptr);
      ui->update();
      ui->render(buffer->get(), *picture);
      ASSERT_TRUE(buffer->submit().has_value()) << sdl::error_text();
    }
    // The submitted frames must have finished before the interface they were drawn from is
    // destroyed.
    SDL_WaitForGPUIdle(device->get());
  }
  SDL_ReleaseWindowFromGPUDevice(device->get(), window->get());
  const std::string text = log.text();
  EXPECT_TRUE(std::regex_search(text, std::regex("info\\|RmlUi [^,]+, [1248]x MSAA"))) << text;
  EXPECT_EQ(text.find("error|"), std::string::npos) << text;
}

}  // namespace
}  // namespace pvr::test
