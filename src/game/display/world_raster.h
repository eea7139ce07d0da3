/// @file world_raster.h The raster a match or menu picture is drawn on: a
/// GPU recorder or a CPU surface, chosen by the CPU-or-GPU setting, with
/// every raster operation forwarded to the one it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "renderer/cpu/surface_raster.h"
#include "renderer/frames/display_frame.h"
#include "renderer/gpu/recorder.h"
#include "renderer/pictures/raster.h"
#include "renderer/pictures/surface.h"

namespace pvr::game {

/// The CPU alternative: an owning surface and a raster drawing into it.
struct SurfacePicture {
  SurfacePicture(std::int32_t width, std::int32_t height) : surface(width, height), raster(surface) {}
  SurfacePicture(const SurfacePicture&) = delete;
  SurfacePicture& operator=(const SurfacePicture&) = delete;

  renderer::IndexedSurface surface;
  renderer::cpu::SurfaceRaster raster;
};

/// What a finished frame is: the recorder's frame, or the surface itself
/// (its pixels stay in place until the next frame is drawn).
using WorldFrame = std::variant<renderer::gpu::Frame, const renderer::IndexedSurface*>;

/// The finished frame as a display frame shows it, pointing into `frame`.
renderer::ShownFrame shown_frame(const WorldFrame& frame);

/// Neither copied nor moved: the surface raster points into the same
/// object. When making the held raster throws, it holds nothing and every
/// later operation throws std::bad_variant_access. Main thread only.
class WorldRaster final : public renderer::Raster {
 public:
  /// A zeroed surface of that size when cpu, else a recorder.
  WorldRaster(bool cpu, std::int32_t width, std::int32_t height);
  WorldRaster(const WorldRaster&) = delete;
  WorldRaster& operator=(const WorldRaster&) = delete;

  /// Destroys what it holds and makes the new alternative.
  void reset(bool cpu, std::int32_t width, std::int32_t height);
  /// The recorder's resize; a surface of the same size only has its clip
  /// reset, any other size gives a new zeroed surface.
  void resize(std::int32_t width, std::int32_t height);
  /// The recorder releases its pictures; nothing with a surface.
  void forget_pictures();
  /// The recorder's op count (breaking its pixel run); none with a surface.
  std::optional<std::size_t> op_count();
  WorldFrame take_frame();

  const renderer::Rect& clip() const override;
  void put(std::int32_t x, std::int32_t y, std::uint32_t colour) override;
  std::int32_t width() const override;
  std::int32_t height() const override;
  void set_clip(const renderer::Rect& r) override;
  void fill(const renderer::Rect& r, std::uint32_t colour) override;
  std::expected<void, renderer::DrawError> draw(const renderer::PictureDraw& d) override;
  void draw_checkered(const renderer::PictureDraw& d, std::int32_t phase) override;
  bool copy(const renderer::RowCopy& c) override;

 private:
  renderer::Raster& held();
  const renderer::Raster& held() const;

  std::variant<renderer::gpu::Recorder, SurfacePicture> held_;
};

}  // namespace pvr::game
