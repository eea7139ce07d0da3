/// @file frame_golden.h The running application's frame drawn the program's
/// way into a texture of 1280 x 720, sampled at the centre of every 16 x 16
/// cell, against a small golden under tests/app/running/golden within
/// lavapipe's tolerance; PVR_UPDATE_GOLDEN=1 writes the golden anew.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>

#include "app/running/app_fixture.h"
#include "support/gpu_device.h"

namespace pvr::test {

// Clears an offscreen texture, draws the menu screen and then the UI over it, and packs one RGB
// triple per cell into a binary PPM string, which expect_golden_frame compares byte by byte with
// the stored file. The running screen must hold a MenuScreen, since std::get throws otherwise. An
// empty string means a failure already reported here, so the caller stops before it touches the
// golden.
inline std::string sampled_menu_frame(app::RunningApp& running, int cell = 16) {
  const auto& window = running.gpu_window();
  SDL_GPUTexture* texture = make_colour_texture(window.device, window.swapchain_format(), 1280, 720);
  EXPECT_NE(texture, nullptr) << SDL_GetError();
  if (texture == nullptr) return {};
  {
    auto buffer = sdl::acquire_command_buffer(window.device);
    EXPECT_TRUE(buffer.has_value());
    if (!buffer) return {};
    { auto pass = sdl::begin_render_pass(*buffer, texture, app::kClearColour); }
    const sdl::SwapchainPicture target{texture, 1280, 720};
    auto& shown = std::get<app::MenuScreen>(const_cast<app::Screen&>(running.screen()));
    EXPECT_TRUE(shown.draw(window.device, buffer->get(), target).has_value());
    running.ui().render(buffer->get(), target);
    EXPECT_TRUE(buffer->submit().has_value());
  }
  auto bytes = read_texture(window.device, texture, 1280, 720, 4);
  SDL_ReleaseGPUTexture(window.device, texture);
  EXPECT_TRUE(bytes.has_value());
  if (!bytes) return {};
  const bool bgra = window.swapchain_format() == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
  // With cell 16 the header reads 80 by 45, so the string holds 13 header bytes and 10800 colour
  // bytes.
  std::string ppm = "P6\n" + std::to_string(1280 / cell) + " " + std::to_string(720 / cell) + "\n255\n";
  for (int row = 0; row < 720 / cell; ++row) {
    for (int column = 0; column < 1280 / cell; ++column) {
      // Row 0, column 1 with cell 16 gives y 8 and x 24, so the offset is (8 * 1280 + 24) * 4 =
      // 41056.
      const std::size_t at =
          (static_cast<std::size_t>(row * cell + cell / 2) * 1280 + static_cast<std::size_t>(column * cell + cell / 2)) *
          4;
      // PPM wants red first; in a BGRA texture red is byte 2, so channels 0 and 2 trade places.
      // Alpha is dropped.
      for (int channel : {0, 1, 2}) ppm.push_back(static_cast<char>((*bytes)[at + (bgra ? 2 - channel : channel)]));
    }
  }
  return ppm;
}

inline void expect_golden_frame(app::RunningApp& running, std::string_view name, int tolerance = 6) {
  const std::string sampled = sampled_menu_frame(running);
  ASSERT_FALSE(sampled.empty());
  const std::filesystem::path golden = app::source_dir() / "tests" / "app" / "running" / "golden" / name;
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << sampled;
  }
  // Read after any update, so an updating run compares with what it just wrote.
  const std::string stored = app::read_file_text(golden);
  // Equal sizes keep the loop's index inside both strings.
  ASSERT_EQ(stored.size(), sampled.size()) << golden << ": PVR_UPDATE_GOLDEN=1 makes it";
  std::size_t differing = 0;
  for (std::size_t i = 0; i < sampled.size(); ++i) {
    // Without the unsigned casts, where char is signed, 128 against 127 would differ by 255
    // instead of 1.
    const int difference = static_cast<unsigned char>(sampled[i]) - static_cast<unsigned char>(stored[i]);
    differing += std::abs(difference) > tolerance ? 1 : 0;
  }
  EXPECT_EQ(differing, 0u) << "the frame differs from " << golden;
}

}  // namespace pvr::test
