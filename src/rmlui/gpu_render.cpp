/// @file gpu_render.cpp The toolkit's render interface on the GPU.
#include "rmlui/gpu_render.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "rml/base/log.h"
#include "rmlui/shader_blobs.h"

namespace pvr::rmlui {

// Draws the toolkit's triangles through SDL's GPU API in two halves. Between begin_frame and
// end_frame geometry is uploaded at once in a copy pass, while draws, state changes and releases
// queue up as commands. end_frame replays the queue in order and opens a render pass at the first
// draw. With multisampling the draws go into a layer texture, which is resolved and then blended
// over the target by composite. Handles given to the toolkit are plain pointers, 0 for a failure,
// and a release takes effect at replay.
struct RenderInterface_SDL_GPU::Buffer {
  SDL_GPUTransferBuffer* transfer = nullptr;
  SDL_GPUBuffer* buffer = nullptr;
  SDL_GPUBufferUsageFlags usage = 0;
  // The allocated size, by which pool_ is sorted; the data in the buffer may be shorter.
  std::uint32_t size = 0;
  bool in_use = false;
};

// The object behind a geometry handle. It borrows its two buffers from pool_ and is deleted by
// ReleaseGeometryCommand.
struct RenderInterface_SDL_GPU::Geometry {
  Buffer* vertices = nullptr;
  Buffer* indices = nullptr;
  std::int32_t index_count = 0;
};

// One recorded call. execute runs at replay and sees the renderer's state as it is then, so
// arguments that the caller may free have to be copied into the command.
class RenderInterface_SDL_GPU::Command {
 public:
  virtual ~Command() = default;
  virtual void execute(RenderInterface_SDL_GPU& renderer) = 0;
};

class RenderInterface_SDL_GPU::EnableScissorRegionCommand final : public Command {
 public:
  explicit EnableScissorRegionCommand(bool enable) : enable_(enable) {}
  void execute(RenderInterface_SDL_GPU& r) override {
    // Enabling keeps the last region.
    if (!enable_) r.scissor_ = Rml::Rectanglei::FromPositionSize({0, 0}, {r.width_, r.height_});
  }

 private:
  bool enable_;
};

class RenderInterface_SDL_GPU::SetScissorRegionCommand final : public Command {
 public:
  explicit SetScissorRegionCommand(Rml::Rectanglei region) : region_(region) {}
  void execute(RenderInterface_SDL_GPU& r) override { r.scissor_ = region_; }

 private:
  Rml::Rectanglei region_;
};

// Holds a copy of the matrix, since the caller's pointer need not last until replay. Without a
// matrix the projection alone applies.
class RenderInterface_SDL_GPU::SetTransformCommand final : public Command {
 public:
  explicit SetTransformCommand(const Rml::Matrix4f* transform)
      : transform_(transform != nullptr ? *transform : Rml::Matrix4f::Identity()), present_(transform != nullptr) {}
  void execute(RenderInterface_SDL_GPU& r) override {
    r.transform_ = present_ ? r.projection_ * transform_ : r.projection_;
  }

 private:
  Rml::Matrix4f transform_;
  bool present_;
};

// Keeps bare pointers to the geometry and the texture. They are still alive at replay because
// their releases go through the same queue, behind this draw.
class RenderInterface_SDL_GPU::RenderGeometryCommand final : public Command {
 public:
  RenderGeometryCommand(const Geometry* geometry, Rml::Vector2f translation, SDL_GPUTexture* texture)
      : geometry_(geometry), translation_(translation), texture_(texture) {}
  void execute(RenderInterface_SDL_GPU& r) override { r.draw(*geometry_, translation_, texture_); }

 private:
  const Geometry* geometry_;
  Rml::Vector2f translation_;
  SDL_GPUTexture* texture_;
};

// Hands the buffers back to the pool without freeing them. Waiting for the replay matters: a
// frame's uploads run ahead of its draws, so a buffer given back at the call could be filled with
// new data that an earlier queued draw would then show.
class RenderInterface_SDL_GPU::ReleaseGeometryCommand final : public Command {
 public:
  explicit ReleaseGeometryCommand(Geometry* geometry) : geometry_(geometry) {}
  void execute(RenderInterface_SDL_GPU&) override {
    geometry_->vertices->in_use = false;
    geometry_->indices->in_use = false;
    delete geometry_;
  }

 private:
  Geometry* geometry_;
};

class RenderInterface_SDL_GPU::ReleaseTextureCommand final : public Command {
 public:
  explicit ReleaseTextureCommand(SDL_GPUTexture* texture) : texture_(texture) {}
  void execute(RenderInterface_SDL_GPU& r) override { SDL_ReleaseGPUTexture(r.device_, texture_); }

 private:
  SDL_GPUTexture* texture_;
};

namespace {

// The step from vertex to vertex. make_pipeline places position, colour and texture coordinate at
// bytes 0, 8 and 12, so Rml::Vertex has to keep that layout.
constexpr std::uint32_t kVertexPitch = sizeof(Rml::Vertex);

// Indexes kShaderRows and kShaderBlobs alike, so the three have to keep one order.
enum ShaderRow : std::size_t { kColourFragment = 0, kTextureFragment = 1, kVertex = 2 };

struct ShaderRowInfo {
  std::uint32_t uniform_buffers;
  std::uint32_t samplers;
  SDL_GPUShaderStage stage;
};

// The counts have to match what the shaders declare. draw fills the vertex shader's two uniform
// buffers, the matrix in slot 0 and the translation in slot 1, and binds the one sampler of the
// textured fragment shader.
constexpr std::array<ShaderRowInfo, kShaderCount> kShaderRows = {{
    {0, 0, SDL_GPU_SHADERSTAGE_FRAGMENT},
    {0, 1, SDL_GPU_SHADERSTAGE_FRAGMENT},
    {2, 0, SDL_GPU_SHADERSTAGE_VERTEX},
}};

// format needs exactly one %s, which takes SDL's last error, so call this before another SDL call
// can replace that text.
void log_error(const char* format) { Rml::Log::Message(Rml::Log::LT_ERROR, format, SDL_GetError()); }

// Takes the SPIR-V form when the device accepts it, else MSL. A null result goes on to
// make_pipeline, which then returns null as well.
SDL_GPUShader* make_shader(const GpuCalls& calls, SDL_GPUDevice* device, std::size_t row) {
  const SDL_GPUShaderFormat formats = SDL_GetGPUShaderFormats(device);
  SDL_GPUShaderCreateInfo info{};
  const ShaderBlob& blob = kShaderBlobs[row];
  if ((formats & SDL_GPU_SHADERFORMAT_SPIRV) != 0) {
    info.format = SDL_GPU_SHADERFORMAT_SPIRV;
    info.code = blob.spirv;
    info.code_size = blob.spirv_size;
    info.entrypoint = "main";
  } else if ((formats & SDL_GPU_SHADERFORMAT_MSL) != 0) {
    // The DXIL form is empty: a device that takes only DXIL gets no shader.
    info.format = SDL_GPU_SHADERFORMAT_MSL;
    info.code = reinterpret_cast<const std::uint8_t*>(blob.msl);
    info.code_size = blob.msl_size;
    info.entrypoint = "main0";
  } else {
    return nullptr;
  }
  info.stage = kShaderRows[row].stage;
  info.num_samplers = kShaderRows[row].samplers;
  info.num_uniform_buffers = kShaderRows[row].uniform_buffers;
  SDL_GPUShader* shader = calls.create_shader(device, &info);
  if (shader == nullptr) log_error("Failed to create shader: %s");
  return shader;
}

// Builds a pipeline for indexed triangles of Rml::Vertex. samples has to equal the sample count of
// the texture drawn into, which is why the layer and the frame's target need separate pipelines.
SDL_GPUGraphicsPipeline* make_pipeline(const GpuCalls& calls, SDL_GPUDevice* device, SDL_GPUShader* vertex, SDL_GPUShader* fragment,
                                       SDL_GPUTextureFormat format, SDL_GPUSampleCount samples) {
  if (vertex == nullptr || fragment == nullptr) return nullptr;
  SDL_GPUVertexBufferDescription buffer{};
  buffer.slot = 0;
  buffer.pitch = kVertexPitch;
  buffer.input_rate = SDL_GPU_VERTEXINPUTRATE_VERTEX;
  std::array<SDL_GPUVertexAttribute, 3> attributes{};
  // Each entry is location, buffer slot, format and byte offset. The colour's bytes reach the
  // shader scaled to 0 to 1.
  attributes[0] = {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 0};
  attributes[1] = {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM, 8};
  attributes[2] = {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 12};
  SDL_GPUColorTargetDescription target{};
  target.format = format;
  target.blend_state.enable_blend = true;
  // Blending for premultiplied colour: the source is added as it is and the target is scaled by 1
  // - alpha. Half-transparent red, stored as 128, 0, 0, 128, over white gives 255, 127, 127.
  target.blend_state.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
  target.blend_state.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
  target.blend_state.color_blend_op = SDL_GPU_BLENDOP_ADD;
  target.blend_state.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
  target.blend_state.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
  target.blend_state.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
  SDL_GPUGraphicsPipelineCreateInfo info{};
  info.vertex_shader = vertex;
  info.fragment_shader = fragment;
  info.vertex_input_state.vertex_buffer_descriptions = &buffer;
  info.vertex_input_state.num_vertex_buffers = 1;
  info.vertex_input_state.vertex_attributes = attributes.data();
  info.vertex_input_state.num_vertex_attributes = static_cast<std::uint32_t>(attributes.size());
  info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
  info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
  // Triangles show whichever way round they wind, so a mirroring transform doesn't hide them.
  info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
  info.multisample_state.sample_count = samples;
  info.target_info.color_target_descriptions = &target;
  info.target_info.num_color_targets = 1;
  return calls.create_pipeline(device, &info);
}

SDL_GPUSampler* make_sampler(const GpuCalls& calls, SDL_GPUDevice* device, SDL_GPUFilter filter, SDL_GPUSamplerMipmapMode mip,
                             SDL_GPUSamplerAddressMode address) {
  SDL_GPUSamplerCreateInfo info{};
  info.min_filter = filter;
  info.mag_filter = filter;
  info.mipmap_mode = mip;
  info.address_mode_u = address;
  info.address_mode_v = address;
  info.address_mode_w = address;
  return calls.create_sampler(device, &info);
}

SDL_GPUTexture* make_texture(const GpuCalls& calls, SDL_GPUDevice* device, SDL_GPUTextureFormat format, SDL_GPUTextureUsageFlags usage,
                             std::int32_t width, std::int32_t height, SDL_GPUSampleCount samples) {
  SDL_GPUTextureCreateInfo info{};
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = format;
  info.usage = usage;
  info.width = static_cast<std::uint32_t>(width);
  info.height = static_cast<std::uint32_t>(height);
  info.layer_count_or_depth = 1;
  info.num_levels = 1;
  info.sample_count = samples;
  return calls.create_texture(device, &info);
}

}  // namespace

RenderInterface_SDL_GPU::RenderInterface_SDL_GPU(SDL_GPUDevice* device, SDL_GPUTextureFormat target_format,
                                                 SDL_GPUSampleCount wanted, GpuCalls calls)
    : calls_(calls), device_(device), target_format_(target_format) {
  // The resolve texture is both drawn into and sampled, so a format without both uses gets no
  // multisampling and sample_count_ stays as it started.
  if (SDL_GPUTextureSupportsFormat(device, target_format, SDL_GPU_TEXTURETYPE_2D,
                                   SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET)) {
    // The enum values are steps: 1, 2 and 3 stand for 2, 4 and 8 samples. A wish for 8 thus tries
    // 8, 4 and 2 and takes the first that the device supports.
    for (int count = wanted; count >= 1; --count) {
      const auto samples = static_cast<SDL_GPUSampleCount>(count);
      if (SDL_GPUTextureSupportsSampleCount(device, target_format, samples)) {
        sample_count_ = samples;
        break;
      }
    }
  }
  const bool layered = sample_count_ != SDL_GPU_SAMPLECOUNT_1;

  SDL_GPUShader* colour = make_shader(calls_, device, kColourFragment);
  SDL_GPUShader* textured = make_shader(calls_, device, kTextureFragment);
  SDL_GPUShader* vertex = make_shader(calls_, device, kVertex);
  colour_pipeline_ = make_pipeline(calls_, device, vertex, colour, target_format, sample_count_);
  if (colour_pipeline_ == nullptr) log_error("Failed to create color pipeline: %s");
  texture_pipeline_ = make_pipeline(calls_, device, vertex, textured, target_format, sample_count_);
  if (texture_pipeline_ == nullptr) log_error("Failed to create texture pipeline: %s");
  if (layered) {
    // Single-sampled, since composite draws into the frame's target and not into the layer. It
    // reuses the textured shader pair.
    layer_pipeline_ = make_pipeline(calls_, device, vertex, textured, target_format, SDL_GPU_SAMPLECOUNT_1);
    if (layer_pipeline_ == nullptr) log_error("Failed to create layer pipeline: %s");
  }
  for (SDL_GPUShader* shader : {colour, textured, vertex}) {
    if (shader != nullptr) SDL_ReleaseGPUShader(device, shader);
  }

  if (layered) {
    // composite copies texel to pixel, so nearest filtering keeps the picture sharp and clamping
    // keeps its edges from wrapping.
    layer_sampler_ = make_sampler(calls_, device, SDL_GPU_FILTER_NEAREST, SDL_GPU_SAMPLERMIPMAPMODE_NEAREST,
                                  SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE);
    if (layer_sampler_ == nullptr) log_error("Failed to create layer sampler: %s");
  }
  texture_sampler_ = make_sampler(calls_, device, SDL_GPU_FILTER_LINEAR, SDL_GPU_SAMPLERMIPMAPMODE_LINEAR,
                                  SDL_GPU_SAMPLERADDRESSMODE_REPEAT);
  if (texture_sampler_ == nullptr) log_error("Failed to create texture sampler: %s");
}

RenderInterface_SDL_GPU::~RenderInterface_SDL_GPU() { release(); }

std::size_t RenderInterface_SDL_GPU::pool_in_use() const {
  return static_cast<std::size_t>(std::ranges::count_if(pool_, [](const auto& b) { return b->in_use; }));
}

// Starts a frame on a command buffer that the caller provides and submits after end_frame. What
// target already shows is kept, as the passes load it.
void RenderInterface_SDL_GPU::begin_frame(SDL_GPUCommandBuffer* command_buffer, SDL_GPUTexture* target,
                                          std::uint32_t width, std::uint32_t height) {
  command_buffer_ = command_buffer;
  target_ = target;
  width_ = static_cast<std::int32_t>(width);
  height_ = static_cast<std::int32_t>(height);
  // Puts the origin in the top left corner with y growing downwards, one unit a pixel: at 800 x
  // 600, (800, 600) is the bottom right corner.
  projection_ = Rml::Matrix4f::ProjectOrtho(0.0f, static_cast<float>(width_), static_cast<float>(height_), 0.0f,
                                            -10000.0f, 10000.0f);
  // Both calls are queued, so at replay the frame's draws start with the bare projection and the
  // whole target as scissor, whatever the last frame left.
  SetTransform(nullptr);
  EnableScissorRegion(false);
  layer_used_ = false;
  frame_passes_ = 0;
  // Comes after command_buffer_ is set, because fit_layer may compile the quad, which records an
  // upload.
  if (sample_count_ != SDL_GPU_SAMPLECOUNT_1) fit_layer();
}

// Makes sure that the unit quad and the two layer textures exist and that the textures match the
// frame's size. What couldn't be made stays null and is tried again at the next frame.
void RenderInterface_SDL_GPU::fit_layer() {
  if (quad_ == nullptr) {
    const Rml::ColourbPremultiplied white{255, 255, 255, 255};
    const std::array<Rml::Vertex, 4> corners = {{
        {{0.0f, 0.0f}, white, {0.0f, 0.0f}},
        {{1.0f, 0.0f}, white, {1.0f, 0.0f}},
        {{1.0f, 1.0f}, white, {1.0f, 1.0f}},
        {{0.0f, 1.0f}, white, {0.0f, 1.0f}},
    }};
    const std::array<int, 6> indices = {0, 1, 2, 0, 2, 3};
    quad_ = reinterpret_cast<Geometry*>(CompileGeometry(corners, indices));
  }
  if (layer_texture_ != nullptr && resolve_texture_ != nullptr && layer_width_ == width_ &&
      layer_height_ == height_) {
    return;
  }
  // SDL puts off freeing a texture until the GPU is done with it, so an earlier frame may still be
  // using these.
  if (layer_texture_ != nullptr) SDL_ReleaseGPUTexture(device_, layer_texture_);
  if (resolve_texture_ != nullptr) SDL_ReleaseGPUTexture(device_, resolve_texture_);
  layer_texture_ = make_texture(calls_, device_, target_format_, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, width_, height_,
                                sample_count_);
  resolve_texture_ = make_texture(calls_, device_, target_format_,
                                  SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, width_, height_,
                                  SDL_GPU_SAMPLECOUNT_1);
  layer_width_ = width_;
  layer_height_ = height_;
  ++layer_makes_;
  if (layer_texture_ == nullptr || resolve_texture_ == nullptr) {
    log_error("Failed to create layer textures: %s");
    // Keep both or neither: draw tests layer_texture_ alone and then relies on resolve_texture_
    // too.
    if (layer_texture_ != nullptr) SDL_ReleaseGPUTexture(device_, layer_texture_);
    if (resolve_texture_ != nullptr) SDL_ReleaseGPUTexture(device_, resolve_texture_);
    layer_texture_ = nullptr;
    resolve_texture_ = nullptr;
  }
}

// Finds or makes a buffer of at least size bytes for one usage. The search begins at the first
// record that is big enough: for 100 among 80, 240 and 960 it begins at 240. The result isn't
// marked as in use; CompileGeometry does that once nothing more can fail.
RenderInterface_SDL_GPU::Buffer* RenderInterface_SDL_GPU::request_buffer(std::uint32_t size,
                                                                         SDL_GPUBufferUsageFlags usage) {
  auto place = std::ranges::lower_bound(pool_, size, {}, [](const auto& b) { return b->size; });
  for (auto it = place; it != pool_.end(); ++it) {
    if (!(*it)->in_use && (*it)->usage == usage) return it->get();
  }
  auto record = std::make_unique<Buffer>();
  record->usage = usage;
  record->size = size;
  SDL_GPUTransferBufferCreateInfo transfer{};
  transfer.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
  transfer.size = size;
  record->transfer = calls_.create_transfer_buffer(device_, &transfer);
  SDL_GPUBufferCreateInfo buffer{};
  buffer.usage = usage;
  buffer.size = size;
  record->buffer = record->transfer != nullptr ? calls_.create_buffer(device_, &buffer) : nullptr;
  if (record->transfer == nullptr || record->buffer == nullptr) {
    log_error("Failed to create buffer(s): %s");
    if (record->transfer != nullptr) SDL_ReleaseGPUTransferBuffer(device_, record->transfer);
    return nullptr;
  }
  // place is the first record not smaller than size, so inserting before it keeps the order.
  // Records are held by pointer, so those that geometry refers to don't move.
  return pool_.insert(place, std::move(record))->get();
}

// Uploads the data at once and returns a handle, 0 on failure. It records into the frame's command
// buffer, so it belongs between begin_frame and end_frame.
Rml::CompiledGeometryHandle RenderInterface_SDL_GPU::CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                                     Rml::Span<const int> indices) {
  if (copy_pass_ == nullptr) {
    // SDL allows one open pass at a time on a command buffer. The copy pass then stays open for
    // further geometry until draw or end_frame closes it.
    end_render_pass();
    copy_pass_ = calls_.begin_copy_pass(command_buffer_);
    if (copy_pass_ == nullptr) {
      log_error("Failed to begin copy pass: %s");
      return 0;
    }
  }
  const auto vertex_bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(Rml::Vertex));
  const auto index_bytes = static_cast<std::uint32_t>(indices.size() * sizeof(int));
  Buffer* vertex_buffer = request_buffer(vertex_bytes, SDL_GPU_BUFFERUSAGE_VERTEX);
  // Neither buffer is marked yet, but the different usages keep this request from returning the
  // vertex buffer again.
  Buffer* index_buffer = request_buffer(index_bytes, SDL_GPU_BUFFERUSAGE_INDEX);
  if (vertex_buffer == nullptr || index_buffer == nullptr) {
    Rml::Log::Message(Rml::Log::LT_ERROR, "Failed to request buffer(s)");
    return 0;
  }
  // true lets SDL hand out fresh memory when an upload from this buffer is still pending, so
  // mapping neither waits for it nor overwrites its data.
  void* vertex_map = calls_.map_transfer_buffer(device_, vertex_buffer->transfer, true);
  void* index_map = calls_.map_transfer_buffer(device_, index_buffer->transfer, true);
  if (vertex_map == nullptr || index_map == nullptr) {
    log_error("Failed to map transfer buffer(s): %s");
    if (vertex_map != nullptr) SDL_UnmapGPUTransferBuffer(device_, vertex_buffer->transfer);
    if (index_map != nullptr) SDL_UnmapGPUTransferBuffer(device_, index_buffer->transfer);
    return 0;
  }
  std::memcpy(vertex_map, vertices.data(), vertex_bytes);
  std::memcpy(index_map, indices.data(), index_bytes);
  SDL_UnmapGPUTransferBuffer(device_, vertex_buffer->transfer);
  SDL_UnmapGPUTransferBuffer(device_, index_buffer->transfer);
  for (auto [record, bytes] : {std::pair{vertex_buffer, vertex_bytes}, std::pair{index_buffer, index_bytes}}) {
    const SDL_GPUTransferBufferLocation from{record->transfer, 0};
    const SDL_GPUBufferRegion to{record->buffer, 0, bytes};
    SDL_UploadToGPUBuffer(copy_pass_, &from, &to, false);
  }
  // Marked after the last check, so the failures above leave the buffers free for others.
  vertex_buffer->in_use = true;
  index_buffer->in_use = true;
  auto* geometry = new Geometry{vertex_buffer, index_buffer, static_cast<std::int32_t>(indices.size())};
  return reinterpret_cast<Rml::CompiledGeometryHandle>(geometry);
}

void RenderInterface_SDL_GPU::RenderGeometry(Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                                             Rml::TextureHandle texture) {
  if (geometry == 0) return;
  // A texture of 0 becomes a null pointer, which makes draw use the colour pipeline.
  commands_.push_back(std::make_unique<RenderGeometryCommand>(reinterpret_cast<const Geometry*>(geometry),
                                                              translation,
                                                              reinterpret_cast<SDL_GPUTexture*>(texture)));
}

void RenderInterface_SDL_GPU::ReleaseGeometry(Rml::CompiledGeometryHandle geometry) {
  if (geometry == 0) return;
  commands_.push_back(std::make_unique<ReleaseGeometryCommand>(reinterpret_cast<Geometry*>(geometry)));
}

void RenderInterface_SDL_GPU::ReleaseTexture(Rml::TextureHandle texture) {
  if (texture == 0) return;
  // Outside a frame the release waits in the queue for the next end_frame or for release.
  commands_.push_back(std::make_unique<ReleaseTextureCommand>(reinterpret_cast<SDL_GPUTexture*>(texture)));
}

void RenderInterface_SDL_GPU::EnableScissorRegion(bool enable) {
  commands_.push_back(std::make_unique<EnableScissorRegionCommand>(enable));
}

void RenderInterface_SDL_GPU::SetScissorRegion(Rml::Rectanglei region) {
  commands_.push_back(std::make_unique<SetScissorRegionCommand>(region));
}

void RenderInterface_SDL_GPU::SetTransform(const Rml::Matrix4f* transform) {
  commands_.push_back(std::make_unique<SetTransformCommand>(transform));
}

void RenderInterface_SDL_GPU::end_copy_pass() {
  if (copy_pass_ == nullptr) return;
  SDL_EndGPUCopyPass(copy_pass_);
  copy_pass_ = nullptr;
}

void RenderInterface_SDL_GPU::end_render_pass() {
  if (render_pass_ == nullptr) return;
  SDL_EndGPURenderPass(render_pass_);
  render_pass_ = nullptr;
}

// Records one indexed draw, opening a render pass if none is open. The pass stays open, so the
// draws that follow share it.
void RenderInterface_SDL_GPU::draw(const Geometry& geometry, Rml::Vector2f translation, SDL_GPUTexture* texture) {
  if (command_buffer_ == nullptr) return;  // outside a frame, as at release
  SDL_GPUGraphicsPipeline* pipeline = texture != nullptr ? texture_pipeline_ : colour_pipeline_;
  if (pipeline == nullptr) return;  // its making failed and was logged
  if (render_pass_ == nullptr) {
    // The uploads end first: passes can't overlap, and the data has to be copied before it is
    // drawn.
    end_copy_pass();
    SDL_GPUColorTargetInfo target{};
    if (sample_count_ != SDL_GPU_SAMPLECOUNT_1) {
      if (layer_texture_ == nullptr) return;
      target.texture = layer_texture_;
      target.resolve_texture = resolve_texture_;
      // The frame's first pass clears the layer to transparent; a later one loads it to keep what
      // was drawn. The store operation below writes the single-sampled copy and also keeps the
      // samples for such a later pass.
      target.load_op = layer_used_ ? SDL_GPU_LOADOP_LOAD : SDL_GPU_LOADOP_CLEAR;
      target.clear_color = {0.0f, 0.0f, 0.0f, 0.0f};
      target.store_op = SDL_GPU_STOREOP_RESOLVE_AND_STORE;
    } else {
      target.texture = target_;
      target.load_op = SDL_GPU_LOADOP_LOAD;
      target.store_op = SDL_GPU_STOREOP_STORE;
    }
    render_pass_ = SDL_BeginGPURenderPass(command_buffer_, &target, 1, nullptr);
    if (render_pass_ == nullptr) {
      log_error("Failed to begin render pass: %s");
      return;
    }
    ++frame_passes_;
    if (sample_count_ != SDL_GPU_SAMPLECOUNT_1) layer_used_ = true;
  }
  SDL_BindGPUGraphicsPipeline(render_pass_, pipeline);
  if (texture != nullptr) {
    const SDL_GPUTextureSamplerBinding binding{texture, texture_sampler_};
    SDL_BindGPUFragmentSamplers(render_pass_, 0, &binding, 1);
  }
  const SDL_GPUBufferBinding vertices{geometry.vertices->buffer, 0};
  SDL_BindGPUVertexBuffers(render_pass_, 0, &vertices, 1);
  const SDL_GPUBufferBinding indices{geometry.indices->buffer, 0};
  SDL_BindGPUIndexBuffer(render_pass_, &indices, SDL_GPU_INDEXELEMENTSIZE_32BIT);
  const SDL_Rect scissor{scissor_.Left(), scissor_.Top(), scissor_.Width(), scissor_.Height()};
  SDL_SetGPUScissor(render_pass_, &scissor);
  // Uniform data applies to the draws recorded after it, so both slots are pushed before the draw
  // call: the matrix of 64 bytes, then the translation of 8.
  SDL_PushGPUVertexUniformData(command_buffer_, 0, transform_.data(), sizeof(float) * 16);
  const std::array<float, 2> translate = {translation.x, translation.y};
  SDL_PushGPUVertexUniformData(command_buffer_, 1, translate.data(), sizeof(translate));
  SDL_DrawGPUIndexedPrimitives(render_pass_, static_cast<std::uint32_t>(geometry.index_count), 1, 0, 0, 0);
}

// Replays in recorded order, on which the queued releases rely, then empties the queue and so
// deletes the commands.
void RenderInterface_SDL_GPU::run_commands() {
  for (const auto& command : commands_) command->execute(*this);
  commands_.clear();
}

void RenderInterface_SDL_GPU::end_frame() {
  run_commands();
  // Still open here when geometry was compiled but nothing was drawn.
  end_copy_pass();
  // Ending the pass performs the resolve, so it has to come before composite samples the result.
  end_render_pass();
  if (layer_used_) composite();
  command_buffer_ = nullptr;
  target_ = nullptr;
}

// Blends the resolved layer over the target in a pass of its own. The layer started out
// transparent, so pixels that no draw touched add 0 and leave the target as it was.
void RenderInterface_SDL_GPU::composite() {
  if (layer_pipeline_ == nullptr || layer_sampler_ == nullptr || quad_ == nullptr) return;
  SDL_GPUColorTargetInfo target{};
  target.texture = target_;
  target.load_op = SDL_GPU_LOADOP_LOAD;
  target.store_op = SDL_GPU_STOREOP_STORE;
  SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(command_buffer_, &target, 1, nullptr);
  if (pass == nullptr) {
    log_error("Failed to begin render pass: %s");
    return;
  }
  ++frame_passes_;
  SDL_BindGPUGraphicsPipeline(pass, layer_pipeline_);
  const SDL_GPUTextureSamplerBinding binding{resolve_texture_, layer_sampler_};
  SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
  const SDL_GPUBufferBinding vertices{quad_->vertices->buffer, 0};
  SDL_BindGPUVertexBuffers(pass, 0, &vertices, 1);
  const SDL_GPUBufferBinding indices{quad_->indices->buffer, 0};
  SDL_BindGPUIndexBuffer(pass, &indices, SDL_GPU_INDEXELEMENTSIZE_32BIT);
  const SDL_Rect scissor{0, 0, width_, height_};
  SDL_SetGPUScissor(pass, &scissor);
  // Maps the quad's square from 0 to 1 onto the whole target, (1, 1) to the bottom right corner,
  // so a new frame size needs no new quad.
  const Rml::Matrix4f unit = Rml::Matrix4f::ProjectOrtho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
  SDL_PushGPUVertexUniformData(command_buffer_, 0, unit.data(), sizeof(float) * 16);
  const std::array<float, 2> none = {0.0f, 0.0f};
  SDL_PushGPUVertexUniformData(command_buffer_, 1, none.data(), sizeof(none));
  SDL_DrawGPUIndexedPrimitives(pass, 6, 1, 0, 0, 0);
  SDL_EndGPURenderPass(pass);
}

// Makes a texture from tightly packed RGBA bytes. A failure at any step gives back what was made
// up to then and returns 0.
Rml::TextureHandle RenderInterface_SDL_GPU::GenerateTexture(Rml::Span<const Rml::byte> source,
                                                            Rml::Vector2i source_dimensions) {
  // A picture whose bytes don't fit one transfer buffer makes no texture.
  if (source_dimensions.x <= 0 || source_dimensions.y <= 0 ||
      static_cast<std::uint64_t>(source_dimensions.x) * static_cast<std::uint64_t>(source_dimensions.y) * 4 >
          std::numeric_limits<std::uint32_t>::max()) {
    Rml::Log::Message(Rml::Log::LT_ERROR, "Failed to create texture: a picture of %dx%d is too large",
                      source_dimensions.x, source_dimensions.y);
    return 0;
  }
  const auto width = static_cast<std::uint32_t>(source_dimensions.x);
  const auto height = static_cast<std::uint32_t>(source_dimensions.y);
  // Can't overflow, as the test above worked out the same product in 64 bits. A picture of 1024 x
  // 1024 takes 4194304 bytes.
  const std::uint32_t bytes = width * height * 4;
  SDL_GPUTransferBufferCreateInfo transfer_info{};
  transfer_info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
  transfer_info.size = bytes;
  SDL_GPUTransferBuffer* transfer = calls_.create_transfer_buffer(device_, &transfer_info);
  if (transfer == nullptr) {
    log_error("Failed to create transfer buffer: %s");
    return 0;
  }
  void* mapped = calls_.map_transfer_buffer(device_, transfer, false);
  if (mapped == nullptr) {
    // Nothing can be copied through a mapping that failed: no texture.
    log_error("Failed to map transfer buffer: %s");
    SDL_ReleaseGPUTransferBuffer(device_, transfer);
    return 0;
  }
  std::memcpy(mapped, source.data(), std::min<std::size_t>(bytes, source.size()));
  SDL_UnmapGPUTransferBuffer(device_, transfer);

  SDL_GPUTexture* texture = make_texture(calls_, device_, SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM,
                                         SDL_GPU_TEXTUREUSAGE_SAMPLER, source_dimensions.x, source_dimensions.y,
                                         SDL_GPU_SAMPLECOUNT_1);
  if (texture == nullptr) {
    log_error("Failed to create texture: %s");
    SDL_ReleaseGPUTransferBuffer(device_, transfer);
    return 0;
  }
  // The upload gets a command buffer of its own, submitted right away. It therefore works outside
  // a frame too, and runs ahead of the frame's draws, which end_frame records later.
  SDL_GPUCommandBuffer* commands = calls_.acquire_command_buffer(device_);
  if (commands == nullptr) {
    log_error("Failed to acquire command buffer: %s");
    SDL_ReleaseGPUTexture(device_, texture);
    SDL_ReleaseGPUTransferBuffer(device_, transfer);
    return 0;
  }
  SDL_GPUCopyPass* copy = calls_.begin_copy_pass(commands);
  if (copy == nullptr) {
    log_error("Failed to begin copy pass: %s");
    // A command buffer that was acquired has to be either submitted or cancelled.
    SDL_CancelGPUCommandBuffer(commands);
    SDL_ReleaseGPUTexture(device_, texture);
    SDL_ReleaseGPUTransferBuffer(device_, transfer);
    return 0;
  }
  SDL_GPUTextureTransferInfo from{};
  from.transfer_buffer = transfer;
  from.pixels_per_row = width;
  from.rows_per_layer = height;
  SDL_GPUTextureRegion to{};
  to.texture = texture;
  to.w = width;
  to.h = height;
  to.d = 1;
  SDL_UploadToGPUTexture(copy, &from, &to, false);
  // SDL frees the memory once the copy is done, so it may be given up before the submission.
  SDL_ReleaseGPUTransferBuffer(device_, transfer);
  SDL_EndGPUCopyPass(copy);
  SDL_SubmitGPUCommandBuffer(commands);
  return reinterpret_cast<Rml::TextureHandle>(texture);
}

// Reads the whole file through the toolkit's file interface, decodes it and premultiplies it for
// GenerateTexture. Returns 0 when the file doesn't open or decode.
Rml::TextureHandle RenderInterface_SDL_GPU::LoadTexture(Rml::Vector2i& texture_dimensions,
                                                        const Rml::String& source) {
  Rml::FileInterface* files = Rml::GetFileInterface();
  const Rml::FileHandle file = files->Open(source);
  if (file == 0) return 0;
  files->Seek(file, 0, SEEK_END);
  const std::size_t size = files->Tell(file);
  files->Seek(file, 0, SEEK_SET);
  std::vector<std::uint8_t> bytes(size);
  const std::size_t read = files->Read(bytes.data(), size, file);
  files->Close(file);
  // After a short read the decoder gets just the bytes that arrived.
  bytes.resize(read);

  // The type is the file's extension: the text after the last '.' of its
  // name (a dot in a folder's name is no extension).
  const std::size_t name_at = source.find_last_of("/\\");
  const std::size_t dot = source.rfind('.');
  // For img/a.png the type is png; in ui.v2/logo the dot comes before the slash, so there is no
  // type.
  const bool in_name = dot != std::string::npos && (name_at == std::string::npos || dot > name_at);
  const std::string type = in_name ? source.substr(dot + 1) : std::string();
  SDL_IOStream* stream = SDL_IOFromConstMem(bytes.data(), bytes.size());
  // true has SDL_image close the stream, also on failure. The stream reads straight from bytes,
  // which therefore has to outlive this call.
  SDL_Surface* picture = stream != nullptr ? IMG_LoadTyped_IO(stream, true, type.c_str()) : nullptr;
  if (picture == nullptr) return 0;
  // On little-endian machines ABGR8888 lies in memory as R, G, B, A, the order that the loop below
  // reads and GenerateTexture uploads.
  if (picture->format != SDL_PIXELFORMAT_ABGR8888) {
    SDL_Surface* converted = SDL_ConvertSurface(picture, SDL_PIXELFORMAT_ABGR8888);
    SDL_DestroySurface(picture);
    if (converted == nullptr) return 0;
    picture = converted;
  }
  texture_dimensions = {picture->w, picture->h};
  const auto row_bytes = static_cast<std::size_t>(picture->w) * 4;
  std::vector<Rml::byte> premultiplied(row_bytes * static_cast<std::size_t>(picture->h));
  for (int y = 0; y < picture->h; ++y) {
    // pitch may be larger than w * 4, so source rows are found by pitch and output rows by
    // row_bytes.
    const auto* row = static_cast<const std::uint8_t*>(picture->pixels) + static_cast<std::size_t>(y) * picture->pitch;
    Rml::byte* out = premultiplied.data() + static_cast<std::size_t>(y) * row_bytes;
    for (std::size_t i = 0; i < row_bytes; i += 4) {
      const unsigned alpha = row[i + 3];
      // Premultiplied as the blending expects: 200 at alpha 128 gives 25600 / 255 = 100. The
      // product is taken in a wider type, as 255 * 255 doesn't fit a byte.
      for (std::size_t c = 0; c < 3; ++c) out[i + c] = static_cast<Rml::byte>(row[i + c] * alpha / 255);
      out[i + 3] = static_cast<Rml::byte>(alpha);
    }
  }
  const Rml::TextureHandle texture = GenerateTexture(premultiplied, texture_dimensions);
  SDL_DestroySurface(picture);
  return texture;
}

// Frees the pool, pipelines, samplers and layer textures. A second call does nothing, so the
// destructor may follow an explicit call. The device must still exist, and geometry handles are
// dead afterwards.
void RenderInterface_SDL_GPU::release() {
  if (released_) return;
  released_ = true;
  if (quad_ != nullptr) {
    ReleaseGeometry(reinterpret_cast<Rml::CompiledGeometryHandle>(quad_));
    quad_ = nullptr;
  }
  // Runs the waiting releases while the pool still exists, since they write to its records.
  // Outside a frame, draws left in the queue do nothing.
  run_commands();
  for (const auto& record : pool_) {
    SDL_ReleaseGPUTransferBuffer(device_, record->transfer);
    SDL_ReleaseGPUBuffer(device_, record->buffer);
  }
  pool_.clear();
  if (texture_sampler_ != nullptr) SDL_ReleaseGPUSampler(device_, texture_sampler_);
  for (SDL_GPUGraphicsPipeline* pipeline : {colour_pipeline_, texture_pipeline_, layer_pipeline_}) {
    if (pipeline != nullptr) SDL_ReleaseGPUGraphicsPipeline(device_, pipeline);
  }
  if (layer_sampler_ != nullptr) SDL_ReleaseGPUSampler(device_, layer_sampler_);
  for (SDL_GPUTexture* texture : {layer_texture_, resolve_texture_}) {
    if (texture != nullptr) SDL_ReleaseGPUTexture(device_, texture);
  }
  texture_sampler_ = nullptr;
  colour_pipeline_ = texture_pipeline_ = layer_pipeline_ = nullptr;
  layer_sampler_ = nullptr;
  layer_texture_ = resolve_texture_ = nullptr;
}

}  // namespace pvr::rmlui
