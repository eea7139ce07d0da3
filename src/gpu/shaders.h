/// @file shaders.h The built-in shader table, making a shader in the form
/// the device takes, and making a graphics pipeline from two of them.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gpu/resources.h"

namespace pvr::gpu {

/// Colours added as source x `source` + target x `destination`; the target's
/// alpha stays.
SDL_GPUColorTargetBlendState color_blend(SDL_GPUBlendFactor source, SDL_GPUBlendFactor destination);

/// The quad vertex shaders' uniforms: the rectangle drawn (x0, y0, x1, y1 in
/// target pixels, the ends exclusive), and the target's width and height with
/// the first pixel record and the band.
struct QuadUniforms {
  std::array<std::int32_t, 4> area{};
  std::array<std::int32_t, 4> target{};
};

/// One row of the shader table: the three compiled forms (the DXIL form is
/// empty here), the entry point (the same in every form) and the resource
/// counts SDL's shader creation wants.
struct ShaderEntry {
  const std::uint8_t* dxil = nullptr;
  std::size_t dxil_size = 0;
  const std::uint8_t* spirv = nullptr;
  std::size_t spirv_size = 0;
  const char* msl = nullptr;
  std::size_t msl_size = 0;
  const char* entry_point = "";
  std::uint32_t samplers = 0;
  std::uint32_t storage_textures = 0;
  std::uint32_t storage_buffers = 0;
  std::uint32_t uniform_buffers = 0;
};

/// The rows of the table.
enum class ShaderRow : std::size_t {
  quad_vs,
  op_quad_vs,
  pixel_vs,
  fill_ps,
  pixel_ps,
  blit_ps,
  present_ps,
  lens_ps,
};

const std::array<ShaderEntry, 8>& builtin_shaders();
const ShaderEntry& builtin_shader(ShaderRow row);

/// DXIL when the device takes it, else SPIR-V when it takes that, else the
/// Metal source.
SDL_GPUShaderFormat choose_shader_format(SDL_GPUShaderFormat formats);

/// Empty when SDL refuses; the caller reports pvr::sdl::error_text().
Shader make_shader(SDL_GPUDevice* device, const ShaderEntry& entry, SDL_GPUShaderStage stage);

/// A pipeline drawing triangle lists without vertex buffers, culling, depth
/// or multisampling into the colour targets; empty when either shader or the
/// pipeline is refused. The shaders are released once the pipeline exists.
Pipeline make_pipeline(SDL_GPUDevice* device, const ShaderEntry& vertex, const ShaderEntry& fragment,
                       std::span<const SDL_GPUColorTargetDescription> targets);
/// The same with one colour target.
Pipeline make_pipeline(SDL_GPUDevice* device, const ShaderEntry& vertex, const ShaderEntry& fragment,
                       SDL_GPUTextureFormat format, const SDL_GPUColorTargetBlendState& blend);

}  // namespace pvr::gpu
