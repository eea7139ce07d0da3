/// @file resources.h Owned handles of the GPU's resources, each released
/// through the device that made it.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <utility>

namespace pvr::gpu {

/// Sole owner of one GPU resource; empty when SDL refused to make it.
template <class T, void (*Release)(SDL_GPUDevice*, T*)>
class Owned {
 public:
  Owned() = default;
  Owned(SDL_GPUDevice* device, T* handle) : device_(device), handle_(handle) {}
  ~Owned() { reset(); }
  Owned(Owned&& other) noexcept
      : device_(std::exchange(other.device_, nullptr)), handle_(std::exchange(other.handle_, nullptr)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      reset();
      device_ = std::exchange(other.device_, nullptr);
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  T* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_ != nullptr) Release(device_, std::exchange(handle_, nullptr));
  }

 private:
  SDL_GPUDevice* device_ = nullptr;
  T* handle_ = nullptr;
};

using Shader = Owned<SDL_GPUShader, SDL_ReleaseGPUShader>;
using Pipeline = Owned<SDL_GPUGraphicsPipeline, SDL_ReleaseGPUGraphicsPipeline>;
using Texture = Owned<SDL_GPUTexture, SDL_ReleaseGPUTexture>;
using Buffer = Owned<SDL_GPUBuffer, SDL_ReleaseGPUBuffer>;
using TransferBuffer = Owned<SDL_GPUTransferBuffer, SDL_ReleaseGPUTransferBuffer>;
using Sampler = Owned<SDL_GPUSampler, SDL_ReleaseGPUSampler>;

}  // namespace pvr::gpu
