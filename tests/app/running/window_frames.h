/// @file window_frames.h A frame the running application draws (the menu's,
/// or any other the test draws the program's way), sampled at the centre of
/// every 16 x 16 cell as a small PPM, and compared with a golden of tests/app/running/golden within lavapipe's
/// tolerance; PVR_UPDATE_GOLDEN=1 writes the golden anew.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "app/running/app_fixture.h"
#include "support/gpu_device.h"

namespace pvr::app {

inline constexpr int kFrameCell = 16;
inline constexpr int kFrameTolerance = 6;

/// Draws a frame into a picture; false when it couldn't.
using FrameDrawing = std::function<bool(SDL_GPUCommandBuffer* buffer, const sdl::SwapchainPicture& target)>;

/// A frame drawn into a texture of 1280 x 720 (cleared first), sampled.
inline std::string sampled_frame(RunningApp& running, const FrameDrawing& draw) {
  const auto& window = running.gpu_window();
  SDL_GPUTexture* texture = pvr::test::make_colour_texture(window.device, window.swapchain_format(), 1280, 720);
  EXPECT_NE(texture, nullptr) << SDL_GetError();
  if (texture == nullptr) return {};
  {
    auto buffer = sdl::acquire_command_buffer(window.device);
    EXPECT_TRUE(buffer.has_value());
    if (!buffer) return {};
    { auto pass = sdl::begin_render_pass(*buffer, texture, kClearColour); }
    EXPECT_TRUE(draw(buffer->get(), {texture, 1280, 720}));
    EXPECT_TRUE(buffer->submit().has_value());
  }
  auto bytes = pvr::test::read_texture(window.device, texture, 1280, 720, 4);
  SDL_ReleaseGPUTexture(window.device, texture);
  EXPECT_TRUE(bytes.has_value());
  if (!bytes) return {};
  const bool bgra = window.swapchain_format() == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
  std::string ppm = "P6\n" + std::to_string(1280 / kFrameCell) + " " + std::to_string(720 / kFrameCell) + "\n255\n";
  for (int row = 0; row < 720 / kFrameCell; ++row) {
    for (int column = 0; column < 1280 / kFrameCell; ++column) {
      const std::size_t at = (static_cast<std::size_t>(row * kFrameCell + kFrameCell / 2) * 1280 +
                              static_cast<std::size_t>(column * kFrameCell + kFrameCell / 2)) * 4;
      for (int channel : {0, 1, 2}) ppm.push_back(static_cast<char>((*bytes)[at + (bgra ? 2 - channel : channel)]));
    }
  }
  return ppm;
}

/// The menu's frame drawn the program's way into a texture of 1280 x 720.
inline std::string sampled_menu_frame(RunningApp& running) {
  return sampled_frame(running, [&](SDL_GPUCommandBuffer* buffer, const sdl::SwapchainPicture& target) {
    auto& shown = std::get<MenuScreen>(const_cast<Screen&>(running.screen()));
    const bool drawn = shown.draw(running.gpu_window().device, buffer, target).has_value();
    running.ui().render(buffer, target);
    return drawn;
  });
}

/// The application's frame as it draws it at now: the screen, the
/// entrance over a match, then the interface's pages.
inline std::string sampled_screen_frame(RunningApp& running, std::uint64_t now_ms) {
  return sampled_frame(running, [&](SDL_GPUCommandBuffer* buffer, const sdl::SwapchainPicture& target) {
    SDL_GPUDevice* device = running.gpu_window().device;
    auto& screen = const_cast<Screen&>(running.screen());
    bool drawn = false;
    if (auto* menu = std::get_if<MenuScreen>(&screen)) {
      drawn = menu->draw(device, buffer, target).has_value();
    } else if (auto* loading = std::get_if<LoadingScreen>(&screen)) {
      drawn = loading->draw(buffer, device, target).has_value();
    } else if (auto* match = std::get_if<MatchScreen>(&screen)) {
      drawn = match->draw(device, buffer, target).has_value();
      if (drawn && running.match_entrance()) {
        const gpu::TargetTexture onto{target.texture, static_cast<std::int32_t>(target.width),
                                      static_cast<std::int32_t>(target.height)};
        drawn = running.match_entrance()->draw(buffer, onto, now_ms).has_value();
      }
    }
    running.ui().render(buffer, target);
    return drawn;
  });
}

/// A sampled frame against the golden of that name.
inline void expect_golden_picture(const std::string& sampled, std::string_view name) {
  ASSERT_FALSE(sampled.empty());
  const std::filesystem::path golden = source_dir() / "tests" / "app" / "running" / "golden" / name;
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << sampled;
  }
  const std::string stored = pvr::test::read_text(golden);
  ASSERT_EQ(stored.size(), sampled.size()) << golden << ": PVR_UPDATE_GOLDEN=1 makes it";
  std::size_t differing = 0;
  for (std::size_t i = 0; i < sampled.size(); ++i) {
    const int difference = static_cast<unsigned char>(sampled[i]) - static_cast<unsigned char>(stored[i]);
    differing += std::abs(difference) > kFrameTolerance ? 1 : 0;
  }
  EXPECT_EQ(differing, 0u) << "the frame differs from " << golden;
}

inline void expect_golden_frame(RunningApp& running, std::string_view name) {
  expect_golden_picture(sampled_menu_frame(running), name);
}

}  // namespace pvr::app
