/// @file shader_blobs.h The compiled forms of the built-in shaders, made by
/// the build from the sources of shaders/.
#pragma once

#include <cstddef>

namespace pvr::gpu {

inline constexpr std::size_t kShaderCount = 8;

/// One shader's SPIR-V words and Metal source (NUL-ended; the size leaves
/// the NUL out).
struct ShaderBlob {
  const unsigned char* spirv;
  std::size_t spirv_size;
  const char* msl;
  std::size_t msl_size;
};

/// In the order of the shader table (shaders.h).
extern const ShaderBlob kShaderBlobs[kShaderCount];

}  // namespace pvr::gpu
