/// @file shader_blobs.h The compiled forms of the interface's shaders, made
/// by the build from the sources of shaders/.
#pragma once

#include <cstddef>

namespace pvr::rmlui {

inline constexpr std::size_t kShaderCount = 3;

/// One shader's SPIR-V words and Metal source (NUL-ended; the size leaves
/// the NUL out).
struct ShaderBlob {
  const unsigned char* spirv;
  std::size_t spirv_size;
  const char* msl;
  std::size_t msl_size;
};

/// Colour fragment, texture fragment, vertex shader.
extern const ShaderBlob kShaderBlobs[kShaderCount];

}  // namespace pvr::rmlui
