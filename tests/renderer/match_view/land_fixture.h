/// @file land_fixture.h Small lands for the view's land tests, and the
/// simulation's own crater and shape cuts written out independently of the
/// view's masks, to compare the two lands bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer/match_view/display_land.h"
#include "sim/core/match_state.h"

namespace pvr::renderer::match_view::test {

/// Land art of w x h, every pixel `colour` and land; soil mask all set;
/// soil tile (i, j) = 1 + (i + j) % 200; rim colour 250, borders 3 and 4.
struct LandFixture {
  LandFixture(std::int32_t w, std::int32_t h, std::uint8_t colour = 7) : width(w), height(h) {
    const auto rb = static_cast<std::size_t>(mask_row_bytes(w));
    pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour);
    ones.assign(rb * static_cast<std::size_t>(h), 0xFF);
    soil.resize(256 * 256);
    for (std::size_t i = 0; i < 256; ++i) {
      for (std::size_t j = 0; j < 256; ++j) soil[i * 256 + j] = static_cast<std::uint8_t>(1 + (i + j) % 200);
    }
    art.land = {w, h, w, pixels};
    art.collision_mask = {w, h, static_cast<std::int32_t>(rb), ones};
    art.soil_mask = {w, h, static_cast<std::int32_t>(rb), ones};
    art.soil = {256, 256, 256, soil};
    art.rim_colour = 250;
    art.border_colours = {3, 4};
    rules.crater_clip = {0, 0, w, h};
    rules.logic_version = 500;
    rules.water_line = h;
  }
  LandFixture(const LandFixture&) = delete;
  LandFixture& operator=(const LandFixture&) = delete;

  /// The simulation's land bitmap of the same land: all set, padded rows.
  sim::LandBitmap sim_land() const {
    sim::LandBitmap b;
    b.width = static_cast<std::uint32_t>(width);
    b.height = static_cast<std::uint32_t>(height);
    b.row_bytes = static_cast<std::uint64_t>(mask_row_bytes(width));
    b.bits = ones;
    return b;
  }

  std::int32_t width;
  std::int32_t height;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> ones;
  std::vector<std::uint8_t> soil;
  LandArt art;
  LandRules rules;
};

inline void clear_sim_pixel(sim::LandBitmap& b, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || y >= b.height || x >= static_cast<std::int64_t>(b.row_bytes * 8)) return;
  const std::uint64_t at = static_cast<std::uint64_t>(y) * b.row_bytes + static_cast<std::uint64_t>(x) / 8;
  if (at < b.bits.size()) b.bits[at] = static_cast<std::uint8_t>(b.bits[at] & ~(1u << (x & 7)));
}

/// The simulation's crater rule, row by row with a plain integer root.
inline void sim_cut_crater(sim::LandBitmap& b, const Rect& clip, std::int32_t logic, std::int32_t size,
                           std::int32_t x, std::int32_t y) {
  const std::int32_t s = size < 0 ? 0 : size;
  std::int32_t r = 0;
  if (s <= 100) {
    const std::int32_t t = s * 15 / 100 > 15 ? 15 : s * 15 / 100;
    r = t * 94 / 15 + 6;
  } else {
    r = logic < 6 ? 100 : (s < 200 ? s : 200);
  }
  for (std::int64_t m = 0; m < r; ++m) {
    const std::int64_t l = static_cast<std::int64_t>(r) * (r + 1) - m * (m + 1);
    std::int64_t w = 0;
    while ((w + 1) * (w + 1) <= l) ++w;
    for (const std::int64_t row : {y - m, y + m}) {
      if (row < clip.y0 || row >= clip.y1) continue;
      for (std::int64_t c = x - w + 1; c <= x + w - 1; ++c) {
        if (c >= clip.x0 && c < clip.x1) clear_sim_pixel(b, c, row);
      }
    }
  }
}

/// The simulation's cut of a shape at (x, y) with its origin (ox, oy).
inline void sim_cut_shape(sim::LandBitmap& b, const Rect& clip, const sim::ShapeMask& shape, std::int32_t x,
                          std::int32_t y) {
  for (std::int64_t i = 0; i < shape.bits.height; ++i) {
    for (std::int64_t j = 0; j < shape.bits.width; ++j) {
      if (((shape.bits.bits[static_cast<std::size_t>(i * static_cast<std::int64_t>(shape.bits.row_bytes) + j / 8)] >>
            (j & 7)) & 1) == 0) {
        continue;
      }
      const std::int64_t px = x + j - shape.origin_x;
      const std::int64_t py = y + i - shape.origin_y;
      if (py >= clip.y0 && py < clip.y1 && px >= clip.x0 && px < clip.x1) clear_sim_pixel(b, px, py);
    }
  }
}

/// A shape of w x h whose pixels are set where `set(j, i)`.
template <typename F>
sim::ShapeMask make_shape(std::int32_t w, std::int32_t h, std::int32_t ox, std::int32_t oy, F set) {
  sim::ShapeMask s;
  s.origin_x = ox;
  s.origin_y = oy;
  s.bits.width = static_cast<std::uint32_t>(w);
  s.bits.height = static_cast<std::uint32_t>(h);
  s.bits.row_bytes = static_cast<std::uint64_t>((w + 7) / 8);
  s.bits.bits.assign(s.bits.row_bytes * static_cast<std::uint64_t>(h), 0);
  for (std::int32_t i = 0; i < h; ++i) {
    for (std::int32_t j = 0; j < w; ++j) {
      if (set(j, i)) s.bits.bits[static_cast<std::size_t>(i) * s.bits.row_bytes + static_cast<std::size_t>(j / 8)] |=
          static_cast<std::uint8_t>(1u << (j & 7));
    }
  }
  return s;
}

}  // namespace pvr::renderer::match_view::test
