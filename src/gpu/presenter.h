/// @file presenter.h Presenting an index picture through the palette onto a
/// texture of the screen's format, with a see-through index and the drop
/// shadow, and the texture that carries a CPU-drawn picture to the GPU.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "assets/pictures/pictures.h"
#include "gpu/resources.h"
#include "renderer/pictures/surface.h"

namespace pvr::gpu {

class IndexTarget;
class CPUPicture;

/// A background pixel (layer 0) whose neighbour dx to the left and dy above
/// was drawn by a shadow-casting op keeps shade/256 of its colour (shade
/// taken as at most 256).
struct DropShadow {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint32_t shade = 256;
  bool on = false;
};

/// A texture to draw on, with its size; the texture may be none.
struct TargetTexture {
  SDL_GPUTexture* texture = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

/// An index picture: its indices, layers and casts textures and its size.
struct IndexPicture {
  SDL_GPUTexture* indices = nullptr;
  SDL_GPUTexture* layers = nullptr;
  SDL_GPUTexture* casts = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

using PaletteColours = std::span<const assets::Rgb, 256>;

/// Main thread only; records into the caller's command buffer.
class Presenter {
 public:
  /// Draws the picture stretched over the rectangle (x1 and y1 exclusive) by
  /// nearest sampling; nothing when the target has no texture or the
  /// rectangle is empty. Where the index is the see-through index the
  /// target's colour stays, unshaded.
  std::expected<void, std::string> present(SDL_GPUCommandBuffer* buffer, const TargetTexture& target,
                                           const renderer::Rect& shown, const IndexPicture& picture,
                                           PaletteColours palette, const DropShadow& shadow) const;
  std::expected<void, std::string> present_gpu(SDL_GPUCommandBuffer* buffer, const TargetTexture& target,
                                               const renderer::Rect& shown, const IndexTarget& picture,
                                               PaletteColours palette, const DropShadow& shadow) const;
  /// Never with a drop shadow.
  std::expected<void, std::string> present_cpu(SDL_GPUCommandBuffer* buffer, const TargetTexture& target,
                                               const renderer::Rect& shown, const CPUPicture& picture,
                                               PaletteColours palette) const;

  std::optional<std::uint8_t> see_through() const { return see_through_; }

 private:
  friend std::expected<Presenter, std::string> make_present_pipeline(SDL_GPUDevice* device,
                                                                      SDL_GPUTextureFormat format,
                                                                      std::optional<std::uint8_t> see_through);
  Pipeline main_;
  Pipeline see_through_pipeline_;
  std::optional<std::uint8_t> see_through_;
};

/// "the screen's format shows other colours than the palette's" for a format
/// other than R8G8B8A8_UNORM and B8G8R8A8_UNORM, "the GPU cannot draw into
/// the screen's format", or SDL's error text.
std::expected<Presenter, std::string> make_present_pipeline(SDL_GPUDevice* device, SDL_GPUTextureFormat format,
                                                            std::optional<std::uint8_t> see_through);

/// The R8_UINT texture a CPU-drawn picture is copied into each frame, with
/// its transfer buffer. Main thread only.
class CPUPicture {
 public:
  /// "a picture needs a width and a height", "the GPU cannot read an R8_UINT
  /// texture", or SDL's error text; the picture starts all zeros.
  static std::expected<CPUPicture, std::string> create(SDL_GPUDevice* device, std::int32_t width,
                                                       std::int32_t height);

  /// "the surface isn't the picture's size" unless the sizes agree.
  std::expected<void, std::string> upload(SDL_GPUCommandBuffer* buffer, const renderer::IndexedSurface& surface);
  /// Hands the callback the width x height bytes to write, then copies them.
  std::expected<void, std::string> fill(SDL_GPUCommandBuffer* buffer,
                                        const std::function<void(std::span<std::uint8_t>)>& write);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  SDL_GPUTexture* texture() const { return texture_.get(); }

 private:
  SDL_GPUDevice* device_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  Texture texture_;
  TransferBuffer transfer_;
};

}  // namespace pvr::gpu
