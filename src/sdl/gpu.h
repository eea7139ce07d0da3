/// @file gpu.h The GPU device's life and the calls one frame needs: the
/// device, the window's claim, vertical sync, command buffers, the swapchain
/// picture, a clearing render pass and submitting.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sdl/window.h"

namespace pvr::sdl {

/// The shader forms every device must take: every built-in shader exists in
/// these three.
inline constexpr SDL_GPUShaderFormat kShaderFormats =
    SDL_GPU_SHADERFORMAT_SPIRV | SDL_GPU_SHADERFORMAT_DXIL | SDL_GPU_SHADERFORMAT_MSL;

struct DestroyGpuDevice {
  void operator()(SDL_GPUDevice* device) const;
};
using GpuDevice = std::unique_ptr<SDL_GPUDevice, DestroyGpuDevice>;

/// A GPU device on the named driver; an empty name lets SDL choose.
std::expected<GpuDevice, std::string> create_gpu_device(const std::string& driver);
/// The drivers, in SDL's order, that have a name and take the shader forms.
std::vector<std::string> gpu_drivers();
/// The device's driver; empty when SDL gives none.
std::string gpu_driver_name(SDL_GPUDevice* device);

/// A window the device has claimed; both borrowed.
struct GpuWindow {
  SDL_GPUDevice* device = nullptr;
  SDL_Window* window = nullptr;

  SDL_GPUTextureFormat swapchain_format() const;
  std::expected<PixelSize, std::string> pixel_size() const;
};

std::expected<GpuWindow, std::string> claim_window(SDL_GPUDevice* device, const Window& window);
/// On: VSYNC. Off: MAILBOX, else IMMEDIATE, else the error "the GPU shows a
/// frame only on the screen's refresh" and nothing changes.
std::expected<void, std::string> set_vsync(const GpuWindow& target, bool on);

/// The window's swapchain picture; the texture may be none (the window can't
/// show a picture now, as when minimised).
struct SwapchainPicture {
  SDL_GPUTexture* texture = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

/// A command buffer owned until submitted. Dropped unsubmitted, it is
/// submitted when it holds a swapchain picture (SDL doesn't let such a
/// buffer be cancelled) and cancelled otherwise.
class CommandBuffer {
 public:
  explicit CommandBuffer(SDL_GPUCommandBuffer* buffer) : buffer_(buffer) {}
  ~CommandBuffer();
  CommandBuffer(CommandBuffer&& other) noexcept
      : buffer_(std::exchange(other.buffer_, nullptr)), holds_swapchain_(std::exchange(other.holds_swapchain_, false)) {}
  CommandBuffer& operator=(CommandBuffer&& other) noexcept;
  CommandBuffer(const CommandBuffer&) = delete;
  CommandBuffer& operator=(const CommandBuffer&) = delete;

  SDL_GPUCommandBuffer* get() const { return buffer_; }
  bool holds_swapchain() const { return holds_swapchain_; }

  std::expected<SwapchainPicture, std::string> acquire_swapchain(const GpuWindow& target);
  /// Submits; the record owns nothing afterwards, whatever the result.
  std::expected<void, std::string> submit();

 private:
  void drop();

  SDL_GPUCommandBuffer* buffer_ = nullptr;
  bool holds_swapchain_ = false;
};

std::expected<CommandBuffer, std::string> acquire_command_buffer(SDL_GPUDevice* device);

/// Sole owner of a render pass; ended when destroyed.
class RenderPass {
 public:
  explicit RenderPass(SDL_GPURenderPass* pass) : pass_(pass) {}
  ~RenderPass();
  RenderPass(RenderPass&& other) noexcept : pass_(std::exchange(other.pass_, nullptr)) {}
  RenderPass& operator=(RenderPass&& other) noexcept;
  RenderPass(const RenderPass&) = delete;
  RenderPass& operator=(const RenderPass&) = delete;

  SDL_GPURenderPass* get() const { return pass_; }

 private:
  SDL_GPURenderPass* pass_ = nullptr;
};

/// A render pass with one colour target, the texture, cleared to the colour
/// (red, green, blue, alpha) and stored; no depth target.
std::expected<RenderPass, std::string> begin_render_pass(const CommandBuffer& buffer, SDL_GPUTexture* texture,
                                                         const std::array<float, 4>& clear_colour);

}  // namespace pvr::sdl
