/// @file surface_raster.cpp The CPU raster's fills, checkered draws and row
/// copies. Their loops run over the clip cut to the surface, so that no
/// clip or rectangle a caller gives makes them write outside it.
#include "renderer/cpu/surface_raster.h"

#include <algorithm>

#include "utils/byte_words.h"

namespace pvr::renderer::cpu {

void SurfaceRaster::fill(const Rect& r, std::uint32_t colour) {
  const Rect cut = intersection(r, Rect{0, 0, surface_->width(), surface_->height()});
  if (cut.empty()) return;
  for (std::int32_t y = cut.y0; y < cut.y1; ++y) surface_->fill_row(cut.x0, y, cut.x1 - cut.x0, colour);
}

void SurfaceRaster::draw_checkered(const PictureDraw& d, std::int32_t phase) {
  if (d.width <= 0 || d.height <= 0) return;
  // Only pixels inside the clip cut to the surface are ever put, so the
  // columns and rows start there.
  const Rect c = surface_->drawable();
  const PictureView& s = d.source;
  const auto count = static_cast<std::int64_t>(s.bytes.size());
  // Columns whose source column lies inside the source's width.
  const std::int64_t j0 = std::max({std::int64_t{0}, std::int64_t{c.x0} - d.x, -std::int64_t{d.source_x}});
  const std::int64_t j1 =
      std::min({std::int64_t{c.x1} - d.x, std::int64_t{d.width}, std::int64_t{s.width} - d.source_x});
  const std::int64_t i0 = std::max<std::int64_t>(0, std::int64_t{c.y0} - d.y);
  const std::int64_t i1 = std::min<std::int64_t>(std::int64_t{c.y1} - d.y, d.height);
  if (j0 >= j1) return;
  std::uint8_t* pixels = surface_->pixels().data();
  const std::int64_t stride = surface_->stride();
  for (std::int64_t i = i0; i < i1; ++i) {
    const std::int64_t row = std::int64_t{d.source_y} + i;
    if (row < 0 || row >= s.height) continue;
    // Missing bytes count as 0: only the columns whose bytes are there.
    const std::int64_t base = std::int64_t{s.stride} * row + d.source_x;
    const std::int64_t from = std::max(j0, -base);
    const std::int64_t to = std::min(j1, count - base);
    if (from >= to) continue;
    // Pixel (x, y) is drawn where ((x xor y xor phase) and 1) = 1: every
    // other column of the row. Eight columns at a time, the drawn ones
    // picked by a mask of every other byte; the last eight may overlap the
    // ones before and are worked out before any store (choosing again over
    // pixels already chosen gives the same bytes).
    const auto y = static_cast<std::int32_t>(d.y + i);
    const std::int64_t odd = (y ^ phase ^ 1) & 1;  // the low bit of the drawn columns' x
    const std::uint8_t* source = s.bytes.data();
    std::uint8_t* dest = pixels + stride * y;
    const auto word_at = [&](std::int64_t j) {
      constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
      const std::uint64_t drawn = ((std::int64_t{d.x} + j) & 1) == odd ? kEvenBytes : ~kEvenBytes;
      const std::uint64_t v = utils::load_word(source + (base + j));
      return utils::choose_bytes(utils::non_zero_mask(v) & drawn, v, utils::load_word(dest + (d.x + j)));
    };
    if (to - from >= 8) {
      const std::uint64_t last = word_at(to - 8);
      for (std::int64_t j = from; j + 8 < to; j += 8) utils::store_word(dest + (d.x + j), word_at(j));
      utils::store_word(dest + (d.x + to - 8), last);
      continue;
    }
    const std::int64_t first = from + (((std::int64_t{d.x} + from) ^ odd) & 1);
    for (std::int64_t j = first; j < to; j += 2) {
      const std::uint8_t v = source[base + j];
      std::uint8_t& p = dest[d.x + j];
      p = v != 0 ? v : p;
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
