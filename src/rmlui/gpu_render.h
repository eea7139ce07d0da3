/// @file gpu_render.h The toolkit's render interface on the GPU: geometry
/// uploaded at once in one copy pass, draws and state changes replayed at
/// the end of the frame, optionally multisampled into a layer that is
/// resolved and composited onto the target.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "rml/base/interfaces.h"

namespace pvr::rmlui {

/// The device calls of the renderer that can fail, SDL's own by default;
/// a test gives failing ones in their place.
struct GpuCalls {
  SDL_GPUShader* (*create_shader)(SDL_GPUDevice*, const SDL_GPUShaderCreateInfo*) = SDL_CreateGPUShader;
  SDL_GPUGraphicsPipeline* (*create_pipeline)(SDL_GPUDevice*,
                                              const SDL_GPUGraphicsPipelineCreateInfo*) = SDL_CreateGPUGraphicsPipeline;
  SDL_GPUSampler* (*create_sampler)(SDL_GPUDevice*, const SDL_GPUSamplerCreateInfo*) = SDL_CreateGPUSampler;
  SDL_GPUTexture* (*create_texture)(SDL_GPUDevice*, const SDL_GPUTextureCreateInfo*) = SDL_CreateGPUTexture;
  SDL_GPUBuffer* (*create_buffer)(SDL_GPUDevice*, const SDL_GPUBufferCreateInfo*) = SDL_CreateGPUBuffer;
  SDL_GPUTransferBuffer* (*create_transfer_buffer)(SDL_GPUDevice*,
                                                   const SDL_GPUTransferBufferCreateInfo*) = SDL_CreateGPUTransferBuffer;
  void* (*map_transfer_buffer)(SDL_GPUDevice*, SDL_GPUTransferBuffer*, bool) = SDL_MapGPUTransferBuffer;
  SDL_GPUCommandBuffer* (*acquire_command_buffer)(SDL_GPUDevice*) = SDL_AcquireGPUCommandBuffer;
  SDL_GPUCopyPass* (*begin_copy_pass)(SDL_GPUCommandBuffer*) = SDL_BeginGPUCopyPass;
};

/// Draws the toolkit's pages over a frame already drawn, on the frame's
/// command buffer and into its target texture, between begin_frame and
/// end_frame. Main thread only.
class RenderInterface_SDL_GPU : public Rml::RenderInterface {
 public:
  /// Draws into targets of the format (the window's swapchain format) with
  /// the wanted sample count when the device supports it, else the next
  /// lower one, else without multisampling (SDL_GPU_SAMPLECOUNT_1). Every
  /// GPU failure is logged through the toolkit's log.
  RenderInterface_SDL_GPU(SDL_GPUDevice* device, SDL_GPUTextureFormat target_format, SDL_GPUSampleCount wanted,
                          GpuCalls calls = {});
  ~RenderInterface_SDL_GPU() override;
  RenderInterface_SDL_GPU(const RenderInterface_SDL_GPU&) = delete;
  RenderInterface_SDL_GPU& operator=(const RenderInterface_SDL_GPU&) = delete;

  void begin_frame(SDL_GPUCommandBuffer* command_buffer, SDL_GPUTexture* target, std::uint32_t width,
                   std::uint32_t height);
  void end_frame();
  /// Releases every GPU object; later calls do nothing.
  void release();

  Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                              Rml::Span<const int> indices) override;
  void RenderGeometry(Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                      Rml::TextureHandle texture) override;
  void ReleaseGeometry(Rml::CompiledGeometryHandle geometry) override;
  /// A picture file read through the toolkit's file interface, its type
  /// being the text after the source's last '.'.
  Rml::TextureHandle LoadTexture(Rml::Vector2i& texture_dimensions, const Rml::String& source) override;
  Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i source_dimensions) override;
  void ReleaseTexture(Rml::TextureHandle texture) override;
  void EnableScissorRegion(bool enable) override;
  void SetScissorRegion(Rml::Rectanglei region) override;
  void SetTransform(const Rml::Matrix4f* transform) override;

  /// The sample count in use.
  SDL_GPUSampleCount sample_count() const { return sample_count_; }
  /// What the buffer pool holds, and how many of its records are in use.
  std::size_t pool_size() const { return pool_.size(); }
  std::size_t pool_in_use() const;
  /// The multisampled layer's texture (none without multisampling), and how
  /// many times layer textures were made.
  SDL_GPUTexture* layer_texture() const { return layer_texture_; }
  std::uint32_t layer_makes() const { return layer_makes_; }
  /// Render passes begun in the current or last frame, the composite
  /// included.
  std::uint32_t frame_passes() const { return frame_passes_; }

  struct Buffer;
  struct Geometry;
  class Command;
  class EnableScissorRegionCommand;
  class SetScissorRegionCommand;
  class SetTransformCommand;
  class RenderGeometryCommand;
  class ReleaseGeometryCommand;
  class ReleaseTextureCommand;

 private:
  Buffer* request_buffer(std::uint32_t size, SDL_GPUBufferUsageFlags usage);
  void end_copy_pass();
  void end_render_pass();
  void draw(const Geometry& geometry, Rml::Vector2f translation, SDL_GPUTexture* texture);
  void run_commands();
  void fit_layer();
  void composite();

  GpuCalls calls_;
  SDL_GPUDevice* device_;
  SDL_GPUGraphicsPipeline* colour_pipeline_ = nullptr;
  SDL_GPUGraphicsPipeline* texture_pipeline_ = nullptr;
  SDL_GPUSampler* texture_sampler_ = nullptr;

  SDL_GPUCommandBuffer* command_buffer_ = nullptr;
  SDL_GPUTexture* target_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  SDL_GPURenderPass* render_pass_ = nullptr;
  SDL_GPUCopyPass* copy_pass_ = nullptr;

  Rml::Rectanglei scissor_{};
  Rml::Matrix4f transform_ = Rml::Matrix4f::Identity();
  Rml::Matrix4f projection_ = Rml::Matrix4f::Identity();

  SDL_GPUTextureFormat target_format_;
  SDL_GPUSampleCount sample_count_ = SDL_GPU_SAMPLECOUNT_1;

  SDL_GPUGraphicsPipeline* layer_pipeline_ = nullptr;
  SDL_GPUSampler* layer_sampler_ = nullptr;
  SDL_GPUTexture* layer_texture_ = nullptr;
  SDL_GPUTexture* resolve_texture_ = nullptr;
  std::int32_t layer_width_ = 0;
  std::int32_t layer_height_ = 0;
  bool layer_used_ = false;
  Geometry* quad_ = nullptr;
  std::uint32_t layer_makes_ = 0;
  std::uint32_t frame_passes_ = 0;

  std::vector<std::unique_ptr<Command>> commands_;
  std::vector<std::unique_ptr<Buffer>> pool_;
  bool released_ = false;
};

}  // namespace pvr::rmlui
