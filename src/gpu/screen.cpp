/// @file screen.cpp Screen pictures, the lens pass and the zoom canvas.
#include "gpu/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "gpu/shaders.h"
#include "sdl/basics.h"
#include "sdl/gpu.h"

namespace pvr::gpu {

namespace {

// Keeps textures that are both drawn on and read, and brings them onto a target in two ways. For
// the lens, a ScreenPicture is drawn on, make_mipmaps() fills its smaller levels, and
// LensPass::draw() samples it and blends the result over the target. For zooming, zoom_layout()
// picks a whole-number scale and the part to show, make_canvas() supplies the texture, and
// blit_to() stretches that part over the target. Drawing is recorded into the caller's command
// buffer, so the calls must come in that order.
constexpr SDL_GPUTextureUsageFlags kDrawnAndRead = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;

// Filled by position in LensPass::draw(), so the order of fields and of the numbers within them
// must stay in step with the lens shader. Four floats each keep the fields on the 16-byte steps of
// uniform blocks.
struct LensUniforms {
  std::array<float, 4> sizes{};
  // The target's centre and the distance from there to a corner: 400, 300 and 500 for a target of
  // 800 x 600.
  std::array<float, 4> middle{};
  std::array<float, 4> shape{};
  std::array<float, 4> hole{};
};

// Asks for both usages at once, because a single texture has to serve both; support for each alone
// would not be enough.
bool drawn_and_read(SDL_GPUDevice* device, SDL_GPUTextureFormat format) {
  return SDL_GPUTextureSupportsFormat(device, format, SDL_GPU_TEXTURETYPE_2D, kDrawnAndRead);
}

// Returns an empty Texture when SDL refuses, so callers test it and then fetch SDL's error text.
Texture make_texture(SDL_GPUDevice* device, SDL_GPUTextureFormat format, std::int32_t width, std::int32_t height,
                     std::uint32_t levels) {
  SDL_GPUTextureCreateInfo info{};
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = format;
  info.usage = kDrawnAndRead;
  info.width = static_cast<std::uint32_t>(width);
  info.height = static_cast<std::uint32_t>(height);
  info.layer_count_or_depth = 1;
  info.num_levels = levels;
  info.sample_count = SDL_GPU_SAMPLECOUNT_1;
  return Texture(device, SDL_CreateGPUTexture(device, &info));
}

// The nearest integer, halves away from zero.
std::int32_t nearest(double v) { return static_cast<std::int32_t>(std::round(v)); }

}  // namespace

std::expected<ScreenPicture, std::string> ScreenPicture::create(SDL_GPUDevice* device, SDL_GPUTextureFormat format,
                                                                std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return std::unexpected(std::string("a picture of the screen needs pixels"));
  if (!drawn_and_read(device, format)) {
    return std::unexpected(std::string("the GPU cannot draw on the screen's format and read it too"));
  }
  ScreenPicture picture;
  picture.device_ = device;
  picture.width_ = width;
  picture.height_ = height;
  // Enough levels to halve the longer side down to 1: 1920 gives 11 (1920, 960, 480, 240, 120, 60,
  // 30, 15, 7, 3, 1).
  picture.levels_ = static_cast<std::uint32_t>(std::bit_width(static_cast<std::uint32_t>(std::max(width, height))));
  picture.texture_ = make_texture(device, format, width, height, picture.levels_);
  if (!picture.texture_) return std::unexpected(sdl::error_text());
  return picture;
}

// Call it after drawing on the picture and before the lens reads it, or the smaller levels are
// stale, and outside any pass. A 1 x 1 picture has no smaller level to make.
void ScreenPicture::make_mipmaps(SDL_GPUCommandBuffer* buffer) const {
  if (std::max(width_, height_) > 1) SDL_GenerateMipmapsForGPUTexture(buffer, texture_.get());
}

std::expected<LensPass, std::string> make_lens_pipeline(SDL_GPUDevice* device, SDL_GPUTextureFormat format) {
  if (!SDL_GPUTextureSupportsFormat(device, format, SDL_GPU_TEXTURETYPE_2D, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET)) {
    return std::unexpected(std::string("the GPU cannot draw into the screen's format"));
  }
  // The shader's alpha weighs the lens against what the target already shows: at 0.25, a quarter
  // lens and three quarters target.
  const SDL_GPUColorTargetBlendState blend =
      color_blend(SDL_GPU_BLENDFACTOR_SRC_ALPHA, SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
  LensPass lens;
  lens.pipeline_ =
      make_pipeline(device, builtin_shader(ShaderRow::quad_vs), builtin_shader(ShaderRow::lens_ps), format, blend);
  if (!lens.pipeline_) return std::unexpected(sdl::error_text());
  SDL_GPUSamplerCreateInfo sampler{};
  sampler.min_filter = SDL_GPU_FILTER_LINEAR;
  sampler.mag_filter = SDL_GPU_FILTER_LINEAR;
  // A fractional level mixes the two nearest mipmaps, so a changing blur has no visible steps.
  sampler.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_LINEAR;
  // Reads beyond the picture repeat its edge pixels instead of wrapping round to the opposite
  // side.
  sampler.address_mode_u = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
  sampler.address_mode_v = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
  sampler.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
  sampler.min_lod = 0;
  // More than any picture's level count, which is at most 31 for a positive 32-bit size, so no
  // level is shut out.
  sampler.max_lod = 32;
  lens.sampler_ = Sampler(device, SDL_CreateGPUSampler(device, &sampler));
  if (!lens.sampler_) return std::unexpected(sdl::error_text());
  return lens;
}

// The source must be another texture than the target, since a pass can't sample the texture it
// draws on.
std::expected<void, std::string> LensPass::draw(SDL_GPUCommandBuffer* buffer, const TargetTexture& target,
                                                const ScreenPicture& source, const LensEffect& e) const {
  if (target.texture == nullptr) return {};
  SDL_GPUColorTargetInfo info{};
  info.texture = target.texture;
  info.load_op = SDL_GPU_LOADOP_LOAD;
  info.store_op = SDL_GPU_STOREOP_STORE;
  const sdl::RenderPass pass(SDL_BeginGPURenderPass(buffer, &info, 1, nullptr));
  if (pass.get() == nullptr) return std::unexpected(sdl::error_text());
  const auto w = static_cast<float>(target.width);
  const auto h = static_cast<float>(target.height);
  const auto source_height = static_cast<float>(source.height());
  const QuadUniforms quad{{0, 0, target.width, target.height}, {target.width, target.height, 0, 0}};
  // The blur is a fraction of the source's height, so it looks alike at every resolution: 0.01 of
  // 1080 rows is 10.8 pixels.
  const LensUniforms lens{{w, h, static_cast<float>(source.width()), source_height},
                          {w / 2, h / 2, std::hypot(w / 2, h / 2), 0},
                          {e.zoom, e.bulge, e.blur * source_height, e.spread},
                          {e.hole_radius, e.hole_edge, e.opacity, 0}};
  SDL_BindGPUGraphicsPipeline(pass.get(), pipeline_.get());
  const SDL_GPUTextureSamplerBinding binding{source.texture(), sampler_.get()};
  SDL_BindGPUFragmentSamplers(pass.get(), 0, &binding, 1);
  SDL_PushGPUVertexUniformData(buffer, 0, &quad, sizeof quad);
  SDL_PushGPUFragmentUniformData(buffer, 0, &lens, sizeof lens);
  SDL_DrawGPUPrimitives(pass.get(), 6, 1, 0, 0);
  return {};
}

// Makes no texture yet; the first make_canvas() does, once a size is known.
std::expected<Canvas, std::string> Canvas::create(SDL_GPUDevice* device, SDL_GPUTextureFormat format) {
  if (!drawn_and_read(device, format)) {
    return std::unexpected(std::string("the GPU cannot draw on and read a picture in the screen's format"));
  }
  Canvas canvas;
  canvas.device_ = device;
  canvas.format_ = format;
  return canvas;
}

// The returned texture is borrowed: it holds until a call with another size, or until the canvas
// goes. At an unchanged size it comes back with its old drawing, not cleared.
std::expected<TargetTexture, std::string> Canvas::make_canvas(SDL_GPUCommandBuffer* buffer, PictureSize size) {
  if (size.width <= 0 || size.height <= 0) return std::unexpected(std::string("a canvas needs a width and a height"));
  if (!texture_ || size != PictureSize{width_, height_}) {
    // Letting go of the old texture first avoids holding two large ones. With the size zeroed too,
    // a failure below leaves an empty canvas, and the next call tries again.
    texture_.reset();
    width_ = 0;
    height_ = 0;
    Texture made = make_texture(device_, format_, size.width, size.height, 1);
    if (!made) return std::unexpected(sdl::error_text());
    SDL_GPUColorTargetInfo info{};
    info.texture = made.get();
    info.load_op = SDL_GPU_LOADOP_CLEAR;
    info.store_op = SDL_GPU_STOREOP_STORE;
    info.clear_color = SDL_FColor{0, 0, 0, 0};
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(buffer, &info, 1, nullptr);
    if (pass == nullptr) return std::unexpected(sdl::error_text());
    SDL_EndGPURenderPass(pass);
    // Stored only once its clearing is recorded, so the canvas never keeps a texture with
    // undefined contents.
    texture_ = std::move(made);
    width_ = size.width;
    height_ = size.height;
  }
  return TargetTexture{texture_.get(), width_, height_};
}

void Canvas::blit_to(SDL_GPUCommandBuffer* buffer, const TargetTexture& target, const renderer::Rect& r) const {
  if (!texture_ || target.texture == nullptr) return;
  // Cut to the canvas, as a negative edge would become a huge number in the unsigned casts below.
  // The destination remains the whole target, so whatever is left gets stretched over it.
  const renderer::Rect cut{std::max(r.x0, 0), std::max(r.y0, 0), std::min(width_, r.x1), std::min(height_, r.y1)};
  if (cut.empty()) return;
  SDL_GPUBlitInfo info{};
  info.source.texture = texture_.get();
  info.source.mip_level = 0;
  info.source.x = static_cast<std::uint32_t>(cut.x0);
  info.source.y = static_cast<std::uint32_t>(cut.y0);
  info.source.w = static_cast<std::uint32_t>(cut.x1 - cut.x0);
  info.source.h = static_cast<std::uint32_t>(cut.y1 - cut.y0);
  info.destination.texture = target.texture;
  info.destination.w = static_cast<std::uint32_t>(target.width);
  info.destination.h = static_cast<std::uint32_t>(target.height);
  // The blit covers the whole target, so its old contents needn't be loaded.
  info.load_op = SDL_GPU_LOADOP_DONT_CARE;
  info.flip_mode = SDL_FLIP_NONE;
  info.filter = SDL_GPU_FILTER_LINEAR;
  info.cycle = false;
  SDL_BlitGPUTexture(buffer, &info);
}

// Gives columns, rows, the whole-number scale, and the shown rectangle in canvas pixels. For 1000
// x 500 at zoom 2.5 the scale is 3, with 402 columns and 202 rows; 1200 x 600 pixels are shown
// from (3, 3) to (1203, 603), which a blit then shrinks to 1000 x 500.
ZoomLayout zoom_layout(PictureSize size, double zoom) {
  const std::int32_t w = size.width;
  const std::int32_t h = size.height;
  // Written as a negation so that a NaN zoom also ends here, with the plain layout at scale 1.
  if (!(zoom > 1.0) || w <= 0 || h <= 0) return {w, h, 1, 0, 0, w, h};
  const auto s = static_cast<std::int32_t>(std::ceil(zoom));
  // Rounded up, plus two: with the shown part centred, about one spare column is left on each
  // side.
  const auto columns = static_cast<std::int32_t>(std::ceil(w / zoom)) + 2;
  const auto rows = static_cast<std::int32_t>(std::ceil(h / zoom)) + 2;
  // The product is taken in 64 bits because width times scale could overflow 32. The minimum keeps
  // the rectangle within the canvas.
  const std::int32_t sw = std::min(nearest(static_cast<double>(std::int64_t{w} * s) / zoom), columns * s);
  const std::int32_t sh = std::min(nearest(static_cast<double>(std::int64_t{h} * s) / zoom), rows * s);
  const std::int32_t x0 = (columns * s - sw) / 2;
  const std::int32_t y0 = (rows * s - sh) / 2;
  return {columns, rows, s, x0, y0, x0 + sw, y0 + sh};
}

// One size that holds zoom_layout()'s canvas for every zoom up to the largest, so the texture
// needn't be remade as the zoom changes.
PictureSize zoom_canvas_size(PictureSize size, double largest_zoom) {
  const auto n = static_cast<std::int32_t>(std::ceil(largest_zoom));
  // A largest zoom of 1 or less needs no canvas. make_canvas() refuses this zero size, so callers
  // must check for it.
  if (n < 2) return {0, 0};
  PictureSize need;
  for (std::int32_t f = 2; f <= n; ++f) {
    // Scale f serves zooms above f - 1 up to f, and the most columns are needed just above f - 1,
    // hence the division rounded up. For width 1000 and largest zoom 2.5, scale 2 needs 2 x 1002 =
    // 2004 and scale 3 needs 3 x 502 = 1506. The smaller scale wins, so every one must be tried.
    need.width = std::max(need.width, f * ((size.width + f - 2) / (f - 1) + 2));
    need.height = std::max(need.height, f * ((size.height + f - 2) / (f - 1) + 2));
  }
  return need;
}

}  // namespace pvr::gpu
