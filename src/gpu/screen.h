/// @file screen.h The GPU's pictures in the screen's own format: a screen
/// picture with a full mip chain, the lens drawn over a target, and the
/// canvas that shows the match zoomed by a non-integer factor.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <expected>
#include <string>

#include "gpu/presenter.h"
#include "gpu/resources.h"
#include "renderer/pictures/surface.h"

namespace pvr::gpu {

struct PictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

/// A texture of the screen's format to draw a picture of the screen into
/// and sample with every mip level. Main thread only.
class ScreenPicture {
 public:
  /// "a picture of the screen needs pixels", "the GPU cannot draw on the
  /// screen's format and read it too", or SDL's error text.
  static std::expected<ScreenPicture, std::string> create(SDL_GPUDevice* device, SDL_GPUTextureFormat format,
                                                          std::int32_t width, std::int32_t height);
  /// Nothing for a single pixel.
  void make_mipmaps(SDL_GPUCommandBuffer* buffer) const;

  SDL_GPUTexture* texture() const { return texture_.get(); }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  /// As many as max(width, height) has bits.
  std::uint32_t levels() const { return levels_; }

 private:
  SDL_GPUDevice* device_ = nullptr;
  Texture texture_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::uint32_t levels_ = 1;
};

/// Radii are fractions of the half-diagonal of the target.
struct LensEffect {
  float zoom = 1;
  float bulge = 0;
  float blur = 0;
  float spread = 0;
  float hole_radius = 0;
  float hole_edge = 0;
  float opacity = 1;
};

/// Main thread only; records into the caller's command buffer.
class LensPass {
 public:
  /// Draws the source through the lens over the target, blended by alpha;
  /// nothing when the target has no texture.
  std::expected<void, std::string> draw(SDL_GPUCommandBuffer* buffer, const TargetTexture& target,
                                        const ScreenPicture& source, const LensEffect& effect) const;

 private:
  friend std::expected<LensPass, std::string> make_lens_pipeline(SDL_GPUDevice* device, SDL_GPUTextureFormat format);
  Pipeline pipeline_;
  Sampler sampler_;
};

/// "the GPU cannot draw into the screen's format", or SDL's error text.
std::expected<LensPass, std::string> make_lens_pipeline(SDL_GPUDevice* device, SDL_GPUTextureFormat format);

/// An off-screen picture of the screen's format, made at the first size
/// asked for and remade only when the size changes. Main thread only.
class Canvas {
 public:
  /// "the GPU cannot draw on and read a picture in the screen's format".
  static std::expected<Canvas, std::string> create(SDL_GPUDevice* device, SDL_GPUTextureFormat format);

  /// The texture at that size, cleared to transparent black when newly made;
  /// "a canvas needs a width and a height", or SDL's error text (and no
  /// texture is kept).
  std::expected<TargetTexture, std::string> make_canvas(SDL_GPUCommandBuffer* buffer, PictureSize size);
  /// Lets the texture go; the next make_canvas makes one again.
  void release() {
    texture_.reset();
    width_ = 0;
    height_ = 0;
  }
  /// Stretches the canvas's rectangle (cut to the canvas) over the whole
  /// target with linear filtering; nothing when either has no texture or the
  /// cut rectangle is empty.
  void blit_to(SDL_GPUCommandBuffer* buffer, const TargetTexture& target, const renderer::Rect& r) const;

  SDL_GPUTexture* texture() const { return texture_.get(); }
  PictureSize size() const { return {width_, height_}; }

 private:
  SDL_GPUDevice* device_ = nullptr;
  SDL_GPUTextureFormat format_ = SDL_GPU_TEXTUREFORMAT_INVALID;
  Texture texture_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

/// The match drawn columns x rows large, presented into the canvas at the
/// whole-number scale, and the canvas's rectangle (x0, y0, x1, y1) blitted
/// onto the window.
struct ZoomLayout {
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::int32_t scale = 1;
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  friend bool operator==(const ZoomLayout&, const ZoomLayout&) = default;
};

ZoomLayout zoom_layout(PictureSize size, double zoom);
/// A canvas size that holds the layout of every zoom up to the largest;
/// (0, 0) below a zoom of 2.
PictureSize zoom_canvas_size(PictureSize size, double largest_zoom);

}  // namespace pvr::gpu
