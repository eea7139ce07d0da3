/// @file gpu_device.h A GPU device for tests without a display (SDL's
/// offscreen video driver over Mesa's software Vulkan), and reading its
/// textures back. Header-only: only the test programs that drive the GPU
/// link SDL.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstring>
#include <expected>
#include <string>
#include <vector>

#include "sdl/basics.h"
#include "sdl/gpu.h"

namespace pvr::test {

/// Starts the offscreen video driver and a Vulkan device for its life.
class HeadlessGpu {
 public:
  HeadlessGpu() {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
      error_ = sdl::error_text();
      return;
    }
    video_ = true;
    auto device = sdl::create_gpu_device("vulkan");
    if (device) {
      device_ = std::move(*device);
    } else {
      error_ = device.error();
    }
  }
  ~HeadlessGpu() {
    if (device_) SDL_WaitForGPUIdle(device_.get());
    device_.reset();
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  HeadlessGpu(const HeadlessGpu&) = delete;
  HeadlessGpu& operator=(const HeadlessGpu&) = delete;

  SDL_GPUDevice* device() const { return device_.get(); }
  const std::string& error() const { return error_; }

 private:
  bool video_ = false;
  sdl::GpuDevice device_;
  std::string error_;
};

/// Submits the buffer (acquired with SDL_AcquireGPUCommandBuffer) and waits
/// until the GPU has run it.
inline std::expected<void, std::string> submit_and_wait(SDL_GPUDevice* device, SDL_GPUCommandBuffer* buffer) {
  SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(buffer);
  if (fence == nullptr) return std::unexpected(sdl::error_text());
  SDL_WaitForGPUFences(device, true, &fence, 1);
  SDL_ReleaseGPUFence(device, fence);
  return {};
}

/// The texture's level 0, bytes_per_pixel per pixel, row by row.
inline std::expected<std::vector<std::uint8_t>, std::string> read_texture(SDL_GPUDevice* device,
                                                                          SDL_GPUTexture* texture, std::int32_t width,
                                                                          std::int32_t height,
                                                                          std::uint32_t bytes_per_pixel) {
  const auto size = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * bytes_per_pixel;
  SDL_GPUTransferBufferCreateInfo info{};
  info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
  info.size = size;
  SDL_GPUTransferBuffer* transfer = SDL_CreateGPUTransferBuffer(device, &info);
  if (transfer == nullptr) return std::unexpected(sdl::error_text());
  SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device);
  if (buffer == nullptr) return std::unexpected(sdl::error_text());
  SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(buffer);
  SDL_GPUTextureRegion region{};
  region.texture = texture;
  region.w = static_cast<std::uint32_t>(width);
  region.h = static_cast<std::uint32_t>(height);
  region.d = 1;
  SDL_GPUTextureTransferInfo to{};
  to.transfer_buffer = transfer;
  to.pixels_per_row = static_cast<std::uint32_t>(width);
  to.rows_per_layer = static_cast<std::uint32_t>(height);
  SDL_DownloadFromGPUTexture(copy, &region, &to);
  SDL_EndGPUCopyPass(copy);
  if (auto ran = submit_and_wait(device, buffer); !ran) return std::unexpected(ran.error());
  std::vector<std::uint8_t> bytes(size);
  const void* mapped = SDL_MapGPUTransferBuffer(device, transfer, false);
  if (mapped == nullptr) return std::unexpected(sdl::error_text());
  std::memcpy(bytes.data(), mapped, size);
  SDL_UnmapGPUTransferBuffer(device, transfer);
  SDL_ReleaseGPUTransferBuffer(device, transfer);
  return bytes;
}

/// A texture of the format usable as a colour target and a sampled texture.
inline SDL_GPUTexture* make_colour_texture(SDL_GPUDevice* device, SDL_GPUTextureFormat format, std::int32_t width,
                                           std::int32_t height) {
  SDL_GPUTextureCreateInfo info{};
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = format;
  info.usage = SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER;
  info.width = static_cast<std::uint32_t>(width);
  info.height = static_cast<std::uint32_t>(height);
  info.layer_count_or_depth = 1;
  info.num_levels = 1;
  return SDL_CreateGPUTexture(device, &info);
}

}  // namespace pvr::test
