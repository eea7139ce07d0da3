/// @file shaders_test.cpp The built-in shader table, the choice of the
/// shader form, and every shader made on the device.
#include "gpu/shaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "gpu/gpu_fixture.h"

namespace pvr::gpu {
namespace {

// Three tests go from pure logic to the real device. The first feeds format masks to the chooser,
// the second inspects each table entry's bytes without a device, and the third builds the same
// entries through the fixture's device, so a malformed entry shows up apart from a device refusal.
TEST(ShaderFormat, DxilBeforeSpirvBeforeMetalSource) {
  const struct {
    SDL_GPUShaderFormat formats;
    SDL_GPUShaderFormat chosen;
  } cases[] = {
      {SDL_GPU_SHADERFORMAT_DXIL | SDL_GPU_SHADERFORMAT_SPIRV, SDL_GPU_SHADERFORMAT_DXIL},
      {SDL_GPU_SHADERFORMAT_DXIL | SDL_GPU_SHADERFORMAT_MSL, SDL_GPU_SHADERFORMAT_DXIL},
      {SDL_GPU_SHADERFORMAT_SPIRV | SDL_GPU_SHADERFORMAT_MSL, SDL_GPU_SHADERFORMAT_SPIRV},
      {SDL_GPU_SHADERFORMAT_SPIRV, SDL_GPU_SHADERFORMAT_SPIRV},
      {SDL_GPU_SHADERFORMAT_MSL, SDL_GPU_SHADERFORMAT_MSL},
      {SDL_GPU_SHADERFORMAT_METALLIB, SDL_GPU_SHADERFORMAT_MSL},
      {SDL_GPU_SHADERFORMAT_INVALID, SDL_GPU_SHADERFORMAT_MSL},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_shader_format(c.formats), c.chosen) << c.formats;
}

TEST(ShaderTable, CarriesSpirvAndMetalSourceUnderOneEntryPoint) {
  // Entries are compared by index, so this list must keep the table's order, and a new shader
  // needs its name at the same place.
  const char* names[] = {"quad_vs",  "op_quad_vs", "pixel_vs",   "fill_ps",
                         "pixel_ps", "blit_ps",    "present_ps", "lens_ps"};
  for (std::size_t i = 0; i < builtin_shaders().size(); ++i) {
    const ShaderEntry& entry = builtin_shaders()[i];
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(entry.entry_point, names[i]);
    EXPECT_EQ(entry.dxil_size, 0u);  // no DXIL compiler here
    // A SPIR-V header is five 4-byte words; stopping here keeps the copy below from reading a
    // shorter blob.
    ASSERT_GE(entry.spirv_size, 20u);
    EXPECT_EQ(entry.spirv_size % 4, 0u);
    std::uint32_t magic = 0;
    std::memcpy(&magic, entry.spirv, 4);
    EXPECT_EQ(magic, 0x07230203u);
    const std::string_view msl(entry.msl, entry.msl_size);
    EXPECT_NE(msl.find(names[i]), std::string_view::npos);
    // The terminator lies just past msl_size, which doesn't count it.
    EXPECT_EQ(entry.msl[entry.msl_size], '\0');
  }
}

using ShaderDeviceTest = GpuTest;

TEST_F(ShaderDeviceTest, EveryShaderIsMadeOnTheDevice) {
  for (const ShaderEntry& entry : builtin_shaders()) {
    // The stage comes from the name's suffix alone: quad_vs is a vertex shader, fill_ps a fragment
    // shader.
    const bool vertex = std::string_view(entry.entry_point).ends_with("_vs");
    const Shader shader =
        make_shader(device(), entry, vertex ? SDL_GPU_SHADERSTAGE_VERTEX : SDL_GPU_SHADERSTAGE_FRAGMENT);
    EXPECT_TRUE(shader) << entry.entry_point << ": " << SDL_GetError();
  }
}

}  // namespace
}  // namespace pvr::gpu
