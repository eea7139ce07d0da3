/// @file presenter.cpp Presenting through the palette in one draw, or in two
/// with a see-through index (multiply the target by white at the index,
/// then add the palette colours, black at the index), and the CPU picture's
/// copy to the GPU.
#include "gpu/presenter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gpu/index_target.h"
#include "gpu/shaders.h"
#include "sdl/basics.h"
#include "sdl/gpu.h"

namespace pvr::gpu {

namespace {

// Palette entry i is component i mod 4 of vector i / 4, packed as red +
// 256 green + 65536 blue.
struct PresentUniforms {
  // Left, top, width and height, unlike QuadUniforms, which gets the left, top, right and bottom
  // edges.
  std::array<std::int32_t, 4> shown{};
  std::array<std::int32_t, 4> image{};
  // dx, dy, the shade cut to 256, and 1 for a shadow that is on. The default of all zeros asks for
  // no shadow, and the mask draw relies on that.
  std::array<std::int32_t, 4> shadow{};
  std::array<std::uint32_t, 256> palette{};
};

// A shade of 256 out of 256 keeps the whole colour, so a larger value would brighten the
// background instead of darkening it.
constexpr std::uint32_t kMaxShade = 256;

// For example, red 1, green 2, blue 3 gives 1 + 512 + 196608 = 197121, and white gives 16777215.
std::uint32_t packed(const assets::Rgb& c) { return c.red + 256u * c.green + 65'536u * c.blue; }

}  // namespace

// Whether there is a see-through index is settled here for the presenter's lifetime: it decides
// how the main pipeline blends, and present() reads the stored index to know whether the mask draw
// must come first.
std::expected<Presenter, std::string> make_present_pipeline(SDL_GPUDevice* device, SDL_GPUTextureFormat format,
                                                            std::optional<std::uint8_t> see_through) {
  // Both formats store the shader's output as it is. An sRGB format would encode it on writing and
  // blend in linear light, so the palette's bytes would not reach the screen unchanged.
  if (format != SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM && format != SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM) {
    return std::unexpected(std::string("the screen's format shows other colours than the palette's"));
  }
  if (!SDL_GPUTextureSupportsFormat(device, format, SDL_GPU_TEXTURETYPE_2D, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET)) {
    return std::unexpected(std::string("the GPU cannot draw into the screen's format"));
  }
  const ShaderEntry& vs = builtin_shader(ShaderRow::quad_vs);
  const ShaderEntry& ps = builtin_shader(ShaderRow::present_ps);
  Presenter presenter;
  presenter.see_through_ = see_through;
  const SDL_GPUColorTargetBlendState replace{};
  // With a see-through index the main draw adds to the target, which is right only after the mask
  // draw has blacked out the pixels to be painted. Without one it overwrites them.
  presenter.main_ = make_pipeline(device, vs, ps, format,
                                  see_through ? color_blend(SDL_GPU_BLENDFACTOR_ONE, SDL_GPU_BLENDFACTOR_ONE) : replace);
  if (!presenter.main_) return std::unexpected(sdl::error_text());
  if (see_through) {
    // The result is source times target plus nothing: white leaves the target as it was, black
    // turns it black.
    presenter.see_through_pipeline_ =
        make_pipeline(device, vs, ps, format, color_blend(SDL_GPU_BLENDFACTOR_DST_COLOR, SDL_GPU_BLENDFACTOR_ZERO));
    if (!presenter.see_through_pipeline_) return std::unexpected(sdl::error_text());
  }
  return presenter;
}

std::expected<void, std::string> Presenter::present(SDL_GPUCommandBuffer* buffer, const TargetTexture& target,
                                                    const renderer::Rect& shown, const IndexPicture& picture,
                                                    PaletteColours palette, const DropShadow& shadow) const {
  // Counted as success, since SDL may hand out no swapchain texture, for instance for a minimised
  // window. No render pass is begun.
  if (target.texture == nullptr || shown.empty()) return {};
  SDL_GPUColorTargetInfo info{};
  info.texture = target.texture;
  // Loading keeps what lies outside the rectangle, and also the colours under see-through pixels,
  // which the mask draw multiplies.
  info.load_op = SDL_GPU_LOADOP_LOAD;
  info.store_op = SDL_GPU_STOREOP_STORE;
  const sdl::RenderPass pass(SDL_BeginGPURenderPass(buffer, &info, 1, nullptr));
  if (pass.get() == nullptr) return std::unexpected(sdl::error_text());

  const QuadUniforms quad{{shown.x0, shown.y0, shown.x1, shown.y1}, {target.width, target.height, 0, 0}};
  PresentUniforms uniforms;
  uniforms.shown = {shown.x0, shown.y0, shown.x1 - shown.x0, shown.y1 - shown.y0};
  uniforms.image = {picture.width, picture.height, 0, 0};
  // Held back until the mask draw is done. The shade is cut before the cast, so 300 becomes 256
  // and a huge unsigned value can't turn negative.
  const std::array<std::int32_t, 4> shadow_on{shadow.dx, shadow.dy,
                                              static_cast<std::int32_t>(std::min(shadow.shade, kMaxShade)), 1};
  // The order is the slot order of the bindings: indices in 0, layers in 1, casts in 2.
  const std::array<SDL_GPUTexture*, 3> textures{picture.indices, picture.layers, picture.casts};
  // Pushes the uniforms anew for each draw, because the mask and the main draw differ in their
  // palette and shadow. No vertex buffer is bound; the six vertices have only the quad's uniforms
  // to go by.
  const auto draw = [&](SDL_GPUGraphicsPipeline* pipeline, const PresentUniforms& block) {
    SDL_BindGPUGraphicsPipeline(pass.get(), pipeline);
    SDL_BindGPUFragmentStorageTextures(pass.get(), 0, textures.data(), 3);
    SDL_PushGPUVertexUniformData(buffer, 0, &quad, sizeof quad);
    SDL_PushGPUFragmentUniformData(buffer, 0, &block, sizeof block);
    SDL_DrawGPUPrimitives(pass.get(), 6, 1, 0, 0);
  };
  for (std::size_t i = 0; i < 256; ++i) uniforms.palette[i] = packed(palette[i]);
  if (see_through_) {
    // First keep the target's colour where the index is the see-through one
    // and make it black elsewhere, unshaded; then add the palette, black
    // there.
    PresentUniforms mask = uniforms;
    mask.palette.fill(0);
    mask.palette[*see_through_] = packed({255, 255, 255});
    draw(see_through_pipeline_.get(), mask);
    // Worked through for one channel: a target of 100 under the see-through index becomes 100 x 1,
    // then + 0, so 100. Under another index whose palette value is 40 it becomes 100 x 0, then +
    // 40, so 40.
    uniforms.palette[*see_through_] = 0;
  }
  // Set only after the mask was copied from the uniforms. A shaded white in the mask would darken
  // the target where it has to stay unchanged.
  if (shadow.on) uniforms.shadow = shadow_on;
  draw(main_.get(), uniforms);
  return {};
}

// The texture handles are borrowed and fetched at each call, since a resize of the index target
// replaces them.
std::expected<void, std::string> Presenter::present_gpu(SDL_GPUCommandBuffer* buffer, const TargetTexture& target,
                                                        const renderer::Rect& shown, const IndexTarget& picture,
                                                        PaletteColours palette, const DropShadow& shadow) const {
  return present(buffer, target, shown,
                 {picture.indices(), picture.layers(), picture.casts(), picture.width(), picture.height()}, palette,
                 shadow);
}

std::expected<void, std::string> Presenter::present_cpu(SDL_GPUCommandBuffer* buffer, const TargetTexture& target,
                                                        const renderer::Rect& shown, const CPUPicture& picture,
                                                        PaletteColours palette) const {
  // The draw binds three textures and this picture has one, so it fills every slot. The default
  // DropShadow keeps the shadow off, so index bytes are not asked to serve as layers or casts.
  SDL_GPUTexture* texture = picture.texture();
  return present(buffer, target, shown, {texture, texture, texture, picture.width(), picture.height()}, palette,
                 DropShadow{});
}

std::expected<CPUPicture, std::string> CPUPicture::create(SDL_GPUDevice* device, std::int32_t width,
                                                          std::int32_t height) {
  if (width < 1 || height < 1) return std::unexpected(std::string("a picture needs a width and a height"));
  if (!SDL_GPUTextureSupportsFormat(device, SDL_GPU_TEXTUREFORMAT_R8_UINT, SDL_GPU_TEXTURETYPE_2D,
                                    SDL_GPU_TEXTUREUSAGE_GRAPHICS_STORAGE_READ)) {
    return std::unexpected(std::string("the GPU cannot read an R8_UINT texture"));
  }
  CPUPicture picture;
  picture.device_ = device;
  picture.width_ = width;
  picture.height_ = height;
  SDL_GPUTextureCreateInfo texture{};
  texture.type = SDL_GPU_TEXTURETYPE_2D;
  texture.format = SDL_GPU_TEXTUREFORMAT_R8_UINT;
  texture.usage = SDL_GPU_TEXTUREUSAGE_GRAPHICS_STORAGE_READ;
  texture.width = static_cast<std::uint32_t>(width);
  texture.height = static_cast<std::uint32_t>(height);
  texture.layer_count_or_depth = 1;
  texture.num_levels = 1;
  picture.texture_ = Texture(device, SDL_CreateGPUTexture(device, &texture));
  if (!picture.texture_) return std::unexpected(sdl::error_text());
  SDL_GPUTransferBufferCreateInfo transfer{};
  transfer.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
  // One byte per pixel with no padding between rows: 320 x 200 needs 64000 bytes.
  transfer.size = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
  picture.transfer_ = TransferBuffer(device, SDL_CreateGPUTransferBuffer(device, &transfer));
  if (!picture.transfer_) return std::unexpected(sdl::error_text());

  // A new texture's contents are undefined, so zeros are copied in before anyone can present it.
  // The copy has a command buffer of its own, submitted here, so no frame needs to be under way.
  auto buffer = sdl::acquire_command_buffer(device);
  if (!buffer) return std::unexpected(buffer.error());
  if (auto zeroed = picture.fill(buffer->get(), [](std::span<std::uint8_t> bytes) { std::ranges::fill(bytes, 0); });
      !zeroed) {
    return std::unexpected(zeroed.error());
  }
  if (auto submitted = buffer->submit(); !submitted) return std::unexpected(submitted.error());
  return picture;
}

std::expected<void, std::string> CPUPicture::upload(SDL_GPUCommandBuffer* buffer,
                                                    const renderer::IndexedSurface& surface) {
  if (surface.width() != width_ || surface.height() != height_) {
    return std::unexpected(std::string("the surface isn't the picture's size"));
  }
  // The callback runs before fill() returns, so capturing the surface by reference is enough.
  return fill(buffer, [&](std::span<std::uint8_t> bytes) {
    const auto pixels = surface.pixels();
    const auto width = static_cast<std::size_t>(width_);
    // Without padding the rows lie end to end, and one copy moves the whole picture.
    if (surface.stride() == width_) {
      std::memcpy(bytes.data(), pixels.data(), width * static_cast<std::size_t>(height_));
      return;
    }
    // Drops the padding after each row. With width 320 and stride 384, row 2 is read from byte 768
    // and written at byte 640.
    for (std::size_t y = 0; y < static_cast<std::size_t>(height_); ++y) {
      std::memcpy(bytes.data() + y * width, pixels.data() + y * static_cast<std::size_t>(surface.stride()), width);
    }
  });
}

// Only records the copy: the texture changes when the caller's buffer is submitted and run. It
// opens a copy pass, so it must not be called while another pass is open on that buffer.
std::expected<void, std::string> CPUPicture::fill(SDL_GPUCommandBuffer* buffer,
                                                  const std::function<void(std::span<std::uint8_t>)>& write) {
  // Cycling gives other memory when the GPU still has to read the last picture from this buffer.
  // The old bytes are then not there, so the callback has to write every byte.
  void* mapped = SDL_MapGPUTransferBuffer(device_, transfer_.get(), true);
  if (mapped == nullptr) return std::unexpected(sdl::error_text());
  write(std::span(static_cast<std::uint8_t*>(mapped),
                  static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)));
  // SDL wants the buffer unmapped before an upload from it is recorded. The callback's span is
  // dead from here on and must not be kept.
  SDL_UnmapGPUTransferBuffer(device_, transfer_.get());
  SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(buffer);
  if (copy == nullptr) return std::unexpected(sdl::error_text());
  SDL_GPUTextureTransferInfo from{};
  from.transfer_buffer = transfer_.get();
  from.offset = 0;
  from.pixels_per_row = static_cast<std::uint32_t>(width_);
  from.rows_per_layer = static_cast<std::uint32_t>(height_);
  SDL_GPUTextureRegion to{};
  to.texture = texture_.get();
  to.w = static_cast<std::uint32_t>(width_);
  to.h = static_cast<std::uint32_t>(height_);
  to.d = 1;
  // Cycling the texture leaves earlier frames that still read it undisturbed. It discards the old
  // contents, which is fine because the region covers the whole texture.
  SDL_UploadToGPUTexture(copy, &from, &to, true);
  SDL_EndGPUCopyPass(copy);
  return {};
}

}  // namespace pvr::gpu
