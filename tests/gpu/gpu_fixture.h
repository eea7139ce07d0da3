/// @file gpu_fixture.h The GPU tests' fixture: one headless device for each
/// suite, frames run and read back, and the index target or a skip when the
/// device can't draw into R8_UINT textures.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gpu/index_target.h"
#include "support/gpu_device.h"

namespace pvr::gpu {

class GpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gpu_ = std::make_unique<test::HeadlessGpu>(); }
  static void TearDownTestSuite() { gpu_.reset(); }
  void SetUp() override { ASSERT_NE(device(), nullptr) << gpu_->error(); }

  static SDL_GPUDevice* device() { return gpu_->device(); }

  /// Skips, saying why, when the device refuses R8_UINT colour targets that
  /// are also read as storage; never passes silently.
  std::unique_ptr<IndexTarget> index_target(std::int32_t width, std::int32_t height) {
    auto made = make_index_target(device(), width, height);
    if (!made && made.error() == "the GPU cannot draw into an R8_UINT texture") return nullptr;
    EXPECT_TRUE(made.has_value()) << made.error();
    if (!made) return nullptr;
    return std::make_unique<IndexTarget>(std::move(*made));
  }

  /// Runs the frame in a command buffer of its own and waits for it.
  std::expected<void, std::string> run(IndexTarget& target, const renderer::gpu::Frame& frame,
                                       std::span<const BandMark> marks = {}) {
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    if (buffer == nullptr) return std::unexpected(sdl::error_text());
    auto ran = target.run(buffer, frame, marks);
    if (auto done = test::submit_and_wait(device(), buffer); !done) return done;
    return ran;
  }

  std::vector<std::uint8_t> read(SDL_GPUTexture* texture, std::int32_t width, std::int32_t height,
                                 std::uint32_t bytes_per_pixel = 1) {
    auto bytes = test::read_texture(device(), texture, width, height, bytes_per_pixel);
    EXPECT_TRUE(bytes.has_value()) << bytes.error();
    return bytes ? *bytes : std::vector<std::uint8_t>{};
  }

  static inline std::unique_ptr<test::HeadlessGpu> gpu_;
};

// Skips the test when the index target can't be made on this device.
#define PVR_INDEX_TARGET_OR_SKIP(name, width, height)                                                   \
  auto name = index_target(width, height);                                                            \
  if (name == nullptr) {                                                                              \
    if (HasFailure()) return;                                                                         \
    GTEST_SKIP() << "the GPU cannot draw into an R8_UINT texture: the index target can't be tested here"; \
  }

}  // namespace pvr::gpu
