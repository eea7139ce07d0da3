/// @file shaders.cpp The shader table over the compiled forms the build
/// embeds, and shader and pipeline creation.
#include "gpu/shaders.h"

#include "gpu/shader_blobs.h"

namespace pvr::gpu {

namespace {

// Pairs the embedded shader blobs with the resource counts below, row by row, and turns the rows
// into SDL shaders and pipelines. The blobs carry code only, so the entry point names and counts
// are kept here by hand and must agree with what each shader declares. The pairing is by index
// alone: kShaderBlobs, kCounts and ShaderRow have to keep one order. A pipeline request makes its
// two shaders in the format the device reports, and they last only until the pipeline is made.
struct Counts {
  const char* entry_point;
  std::uint32_t samplers;
  std::uint32_t storage_textures;
  std::uint32_t storage_buffers;
  std::uint32_t uniform_buffers;
};

// Every uniform block is slot 0 of its stage.
constexpr std::array<Counts, kShaderCount> kCounts{{
    {"quad_vs", 0, 0, 0, 1},
    {"op_quad_vs", 0, 0, 0, 1},
    {"pixel_vs", 0, 0, 1, 1},
    {"fill_ps", 0, 0, 0, 1},
    {"pixel_ps", 0, 0, 0, 0},
    {"blit_ps", 0, 1, 2, 1},
    {"present_ps", 0, 3, 0, 1},
    {"lens_ps", 1, 0, 0, 1},
}};

}  // namespace

// Built on the first call and kept for the life of the program, so references to its rows stay
// valid. The rows point into the embedded blobs and copy no code.
const std::array<ShaderEntry, 8>& builtin_shaders() {
  static const std::array<ShaderEntry, 8> table = [] {
    std::array<ShaderEntry, 8> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ShaderBlob& blob = kShaderBlobs[i];
      const Counts& counts = kCounts[i];
      // The values are matched to ShaderEntry's fields by position. The four counts share one
      // type, so a swapped pair would still compile.
      rows[i] = ShaderEntry{nullptr,
                            0,
                            blob.spirv,
                            blob.spirv_size,
                            blob.msl,
                            blob.msl_size,
                            counts.entry_point,
                            counts.samplers,
                            counts.storage_textures,
                            counts.storage_buffers,
                            counts.uniform_buffers};
    }
    return rows;
  }();
  return table;
}

// The enumerator's value is the index, with no range check: lens_ps is 7, the last of the eight
// rows.
const ShaderEntry& builtin_shader(ShaderRow row) { return builtin_shaders()[static_cast<std::size_t>(row)]; }

// Metal is the fallback and is not tested for, so a mask of 0 also gives MSL.
SDL_GPUShaderFormat choose_shader_format(SDL_GPUShaderFormat formats) {
  if ((formats & SDL_GPU_SHADERFORMAT_DXIL) != 0) return SDL_GPU_SHADERFORMAT_DXIL;
  if ((formats & SDL_GPU_SHADERFORMAT_SPIRV) != 0) return SDL_GPU_SHADERFORMAT_SPIRV;
  return SDL_GPU_SHADERFORMAT_MSL;
}

Shader make_shader(SDL_GPUDevice* device, const ShaderEntry& entry, SDL_GPUShaderStage stage) {
  SDL_GPUShaderCreateInfo info{};
  info.format = choose_shader_format(SDL_GetGPUShaderFormats(device));
  if (info.format == SDL_GPU_SHADERFORMAT_DXIL) {
    info.code = entry.dxil;
    info.code_size = entry.dxil_size;
  } else if (info.format == SDL_GPU_SHADERFORMAT_SPIRV) {
    info.code = entry.spirv;
    info.code_size = entry.spirv_size;
  } else {
    info.code = reinterpret_cast<const std::uint8_t*>(entry.msl);
    info.code_size = entry.msl_size;
  }
  info.entrypoint = entry.entry_point;
  info.stage = stage;
  info.num_samplers = entry.samplers;
  info.num_storage_textures = entry.storage_textures;
  info.num_storage_buffers = entry.storage_buffers;
  info.num_uniform_buffers = entry.uniform_buffers;
  // A refusal by SDL gives a null pointer, which the wrapper holds as empty for the caller to
  // test.
  return Shader(device, SDL_CreateGPUShader(device, &info));
}

Pipeline make_pipeline(SDL_GPUDevice* device, const ShaderEntry& vertex, const ShaderEntry& fragment,
                       std::span<const SDL_GPUColorTargetDescription> targets) {
  const Shader vs = make_shader(device, vertex, SDL_GPU_SHADERSTAGE_VERTEX);
  const Shader fs = make_shader(device, fragment, SDL_GPU_SHADERSTAGE_FRAGMENT);
  // If just one shader was made, its wrapper releases it on this return.
  if (!vs || !fs) return {};
  SDL_GPUGraphicsPipelineCreateInfo info{};
  info.vertex_shader = vs.get();
  info.fragment_shader = fs.get();
  info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
  info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
  info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
  info.multisample_state.sample_count = SDL_GPU_SAMPLECOUNT_1;
  info.target_info.color_target_descriptions = targets.data();
  info.target_info.num_color_targets = static_cast<std::uint32_t>(targets.size());
  info.target_info.has_depth_stencil_target = false;
  return Pipeline(device, SDL_CreateGPUGraphicsPipeline(device, &info));
}

Pipeline make_pipeline(SDL_GPUDevice* device, const ShaderEntry& vertex, const ShaderEntry& fragment,
                       SDL_GPUTextureFormat format, const SDL_GPUColorTargetBlendState& blend) {
  // A local is enough, since the span over it is used only until the call returns.
  const SDL_GPUColorTargetDescription target{format, blend};
  return make_pipeline(device, vertex, fragment, std::span(&target, 1));
}

// With SRC_ALPHA and ONE_MINUS_SRC_ALPHA, a source of 0.8 at alpha 0.25 over a target of 0.4 gives
// 0.8 x 0.25 + 0.4 x 0.75 = 0.5.
SDL_GPUColorTargetBlendState color_blend(SDL_GPUBlendFactor source, SDL_GPUBlendFactor destination) {
  SDL_GPUColorTargetBlendState state{};
  state.enable_blend = true;
  state.src_color_blendfactor = source;
  state.dst_color_blendfactor = destination;
  state.color_blend_op = SDL_GPU_BLENDOP_ADD;
  // The target's alpha stays.
  state.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
  state.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
  state.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
  return state;
}

}  // namespace pvr::gpu
