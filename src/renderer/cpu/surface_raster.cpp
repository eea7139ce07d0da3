/// @file surface_raster.cpp The CPU raster's fills, checkered draws and row
/// copies. Their loops run over the clip cut to the surface, so that no
/// clip or rectangle a caller gives makes them write outside it.
#include "renderer/cpu/surface_raster.h"

#include <algorithm>

namespace pvr::renderer::cpu {

void SurfaceRaster::fill(const Rect& r, std::uint32_t colour) {
  const Rect cut = intersection(r, Rect{0, 0, surface_->width(), surface_->height()});
  if (cut.empty()) return;
  for (std::int32_t y = cut.y0; y < cut.y1; ++y) surface_->fill_row(cut.x0, y, cut.x1 - cut.x0, colour);
}

void SurfaceRaster::draw_checkered(const PictureDraw& d, std::int32_t phase) {
  if (d.width <= 0 || d.height <= 0) return;
  const Rect c = surface_->drawable();
  const std::int64_t j0 = std::max<std::int64_t>(0, std::int64_t{c.x0} - d.x);
  const std::int64_t j1 = std::min<std::int64_t>(std::int64_t{c.x1} - d.x, d.width);
  const std::int64_t i0 = std::max<std::int64_t>(0, std::int64_t{c.y0} - d.y);
  const std::int64_t i1 = std::min<std::int64_t>(std::int64_t{c.y1} - d.y, d.height);
  const PictureView& s = d.source;
  const auto count = static_cast<std::int64_t>(s.bytes.size());
  for (std::int64_t i = i0; i < i1; ++i) {
    const auto y = static_cast<std::int32_t>(d.y + i);
    const std::int64_t row = std::int64_t{d.source_y} + i;
    if (row < 0 || row >= s.height) continue;
    for (std::int64_t j = j0; j < j1; ++j) {
      const auto x = static_cast<std::int32_t>(d.x + j);
      if (((y ^ x ^ (phase & 255)) & 1) != 1) continue;
      const std::int64_t column = std::int64_t{d.source_x} + j;
      if (column < 0 || column >= s.width) continue;
      const std::int64_t offset = std::int64_t{s.stride} * row + column;
      const std::uint8_t byte = offset >= 0 && offset < count ? s.bytes[static_cast<std::size_t>(offset)] : 0;
      if (byte != 0) surface_->put(x, y, byte);
    }
  }
}

bool SurfaceRaster::copy(const RowCopy& c) {
  const auto area = copy_area(surface_->drawable(), c);
  if (!area) return true;
  const auto [x0, y0, x1, y1] = *area;
  const std::int32_t n = x1 - x0;
  const auto count = static_cast<std::int64_t>(c.source.bytes.size());
  for (std::int32_t y = y0; y < y1; ++y) {
    const std::int64_t offset =
        std::int64_t{c.source.stride} * (std::int64_t{y} - c.y) + (std::int64_t{x0} - c.x);
    if (offset < 0 || offset + n > count) return false;
    const auto run = c.source.bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
    const auto dest = surface_->row(x0, y, n);
    if (c.transparent) {
      for (std::int32_t j = 0; j < n; ++j) dest[j] = run[j] != 0 ? run[j] : dest[j];
    } else {
      std::copy(run.begin(), run.end(), dest.begin());
    }
  }
  return true;
}

}  // namespace pvr::renderer::cpu
