/// @file gpu.cpp The GPU device, the window's claim and the frame's command
/// buffers over SDL's GPU functions.
#include "sdl/gpu.h"

#include <SDL3/SDL.h>

#include "sdl/basics.h"

namespace pvr::sdl {

// Wraps SDL's GPU calls so that the device, command buffer and render pass handles each have one
// owner, with most failures returned as SDL's error text. A frame goes in order: acquire a command
// buffer, acquire the swapchain picture on it, begin a render pass on its texture, end the pass,
// submit the buffer. A RenderPass has to be gone before its buffer is submitted, since its
// destructor is what ends the pass. The flag holds_swapchain_ records which way an abandoned
// buffer must be let go.
void DestroyGpuDevice::operator()(SDL_GPUDevice* device) const { SDL_DestroyGPUDevice(device); }

std::expected<GpuDevice, std::string> create_gpu_device(const std::string& driver) {
  // The false leaves SDL's debug mode off. An empty string would count as a driver name, so it
  // becomes null, which SDL reads as a free choice.
  SDL_GPUDevice* device = SDL_CreateGPUDevice(kShaderFormats, false, driver.empty() ? nullptr : driver.c_str());
  if (device == nullptr) return std::unexpected(error_text());
  return GpuDevice(device);
}

std::vector<std::string> gpu_drivers() {
  std::vector<std::string> names;
  const int count = SDL_GetNumGPUDrivers();
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetGPUDriver(i);
    // The null check comes first because SDL takes a null name here as "any driver" and could
    // answer yes for it.
    if (name != nullptr && SDL_GPUSupportsShaderFormats(kShaderFormats, name)) names.emplace_back(name);
  }
  return names;
}

std::string gpu_driver_name(SDL_GPUDevice* device) {
  const char* name = SDL_GetGPUDeviceDriver(device);
  return name != nullptr ? name : "";
}

SDL_GPUTextureFormat GpuWindow::swapchain_format() const { return SDL_GetGPUSwapchainTextureFormat(device, window); }

std::expected<PixelSize, std::string> GpuWindow::pixel_size() const { return sdl::pixel_size(window); }

std::expected<GpuWindow, std::string> claim_window(SDL_GPUDevice* device, const Window& window) {
  // The claim gives the window its swapchain, so it has to succeed before set_vsync or
  // acquire_swapchain can work on the window.
  if (!SDL_ClaimWindowForGPUDevice(device, window.get())) return std::unexpected(error_text());
  return GpuWindow{device, window.get()};
}

std::expected<void, std::string> set_vsync(const GpuWindow& target, bool on) {
  SDL_GPUPresentMode mode = SDL_GPU_PRESENTMODE_VSYNC;
  if (!on) {
    // VSYNC needs no such query because SDL supports it on every claimed window. MAILBOX is tried
    // first as it doesn't tear; IMMEDIATE may.
    if (SDL_WindowSupportsGPUPresentMode(target.device, target.window, SDL_GPU_PRESENTMODE_MAILBOX)) {
      mode = SDL_GPU_PRESENTMODE_MAILBOX;
    } else if (SDL_WindowSupportsGPUPresentMode(target.device, target.window, SDL_GPU_PRESENTMODE_IMMEDIATE)) {
      mode = SDL_GPU_PRESENTMODE_IMMEDIATE;
    } else {
      return std::unexpected(std::string("the GPU shows a frame only on the screen's refresh"));
    }
  }
  if (!SDL_SetGPUSwapchainParameters(target.device, target.window, SDL_GPU_SWAPCHAINCOMPOSITION_SDR, mode)) {
    return std::unexpected(error_text());
  }
  return {};
}

std::expected<CommandBuffer, std::string> acquire_command_buffer(SDL_GPUDevice* device) {
  SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device);
  if (buffer == nullptr) return std::unexpected(error_text());
  return CommandBuffer(buffer);
}

CommandBuffer::~CommandBuffer() { drop(); }

CommandBuffer& CommandBuffer::operator=(CommandBuffer&& other) noexcept {
  if (this != &other) {
    // The buffer held so far is let go before the new one is taken, or its handle would be lost.
    drop();
    buffer_ = std::exchange(other.buffer_, nullptr);
    holds_swapchain_ = std::exchange(other.holds_swapchain_, false);
  }
  return *this;
}

void CommandBuffer::drop() {
  // Emptying the member first makes a second drop, or one after submit() or a move, do nothing.
  SDL_GPUCommandBuffer* buffer = std::exchange(buffer_, nullptr);
  if (buffer == nullptr) return;
  // A buffer that acquired a swapchain texture can't be cancelled; submitting
  // it hands the texture back even when the frame failed half-way.
  if (std::exchange(holds_swapchain_, false)) {
    SDL_SubmitGPUCommandBuffer(buffer);
  } else {
    SDL_CancelGPUCommandBuffer(buffer);
  }
}

std::expected<SwapchainPicture, std::string> CommandBuffer::acquire_swapchain(const GpuWindow& target) {
  SwapchainPicture picture;
  // Blocks until a swapchain texture is free. SDL can succeed and still give a null texture.
  if (!SDL_WaitAndAcquireGPUSwapchainTexture(buffer_, target.window, &picture.texture, &picture.width,
                                             &picture.height)) {
    return std::unexpected(error_text());
  }
  // With a null texture the flag stays as it was, so a buffer that got no picture can still be
  // cancelled.
  if (picture.texture != nullptr) holds_swapchain_ = true;
  return picture;
}

std::expected<void, std::string> CommandBuffer::submit() {
  // Ownership ends before the call, so the destructor won't submit or cancel the same buffer again
  // when SDL reports a failure.
  SDL_GPUCommandBuffer* buffer = std::exchange(buffer_, nullptr);
  holds_swapchain_ = false;
  if (!SDL_SubmitGPUCommandBuffer(buffer)) return std::unexpected(error_text());
  return {};
}

RenderPass::~RenderPass() {
  if (pass_ != nullptr) SDL_EndGPURenderPass(pass_);
}

RenderPass& RenderPass::operator=(RenderPass&& other) noexcept {
  if (this != &other) {
    if (pass_ != nullptr) SDL_EndGPURenderPass(pass_);
    pass_ = std::exchange(other.pass_, nullptr);
  }
  return *this;
}

std::expected<RenderPass, std::string> begin_render_pass(const CommandBuffer& buffer, SDL_GPUTexture* texture,
                                                         const std::array<float, 4>& clear_colour) {
  SDL_GPUColorTargetInfo target{};
  target.texture = texture;
  target.mip_level = 0;
  target.layer_or_depth_plane = 0;
  target.clear_color = SDL_FColor{clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]};
  target.load_op = SDL_GPU_LOADOP_CLEAR;
  target.store_op = SDL_GPU_STOREOP_STORE;
  target.resolve_texture = nullptr;
  // Without cycling, the pass writes to the texture's current contents and SDL doesn't switch it
  // to another backing.
  target.cycle = false;
  SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(buffer.get(), &target, 1, nullptr);
  if (pass == nullptr) return std::unexpected(error_text());
  return RenderPass(pass);
}

}  // namespace pvr::sdl
