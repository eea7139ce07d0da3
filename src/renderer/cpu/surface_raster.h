/// @file surface_raster.h The CPU raster: every raster operation written
/// into an indexed surface.
#pragma once

#include "renderer/pictures/raster.h"
#include "renderer/pictures/surface.h"

namespace pvr::renderer::cpu {

/// Draws into a surface it doesn't own; the surface outlives it. Writes
/// never leave the surface, whatever the clip and the rectangles say.
class SurfaceRaster final : public Raster {
 public:
  explicit SurfaceRaster(IndexedSurface& surface) : surface_(&surface) {}

  const Rect& clip() const override { return surface_->clip(); }
  void put(std::int32_t x, std::int32_t y, std::uint32_t colour) override { surface_->put(x, y, colour); }
  std::int32_t width() const override { return surface_->width(); }
  std::int32_t height() const override { return surface_->height(); }
  void set_clip(const Rect& r) override { surface_->set_clip(r); }
  /// Fills r as given, not cut to the clip (only to the surface).
  void fill(const Rect& r, std::uint32_t colour) override;
  std::expected<void, DrawError> draw(const PictureDraw& d) override { return draw_picture(*surface_, d); }
  void draw_checkered(const PictureDraw& d, std::int32_t phase) override;
  bool copy(const RowCopy& c) override;

 private:
  IndexedSurface* surface_;
};

}  // namespace pvr::renderer::cpu
