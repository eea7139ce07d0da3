/// @file land_outline.cpp The generator's randomness, the shape polygons and
/// the outline: seeded midpoint subdivision, the cubic B-spline and the
/// column-wise parity fill.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "assets/maps/land_generator.h"
#include "assets/maps/land_picture.h"
#include "sim/core/fixed_math.h"

namespace pvr::assets {
namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

/// (a x b) >> 16 with the product in 64 bits, taken as 32 bits.
i32 mul16(i32 a, i32 b) {
  return static_cast<i32>((static_cast<i64>(a) * b) >> 16);
}

constexpr std::array kIsland0{land_point(120, 695), land_point(240, 261), land_point(1680, 261),
                              land_point(1800, 695)};
constexpr std::array kIsland1{land_point(120, 695),  land_point(240, 261),  land_point(600, 261),
                              land_point(720, 696),  land_point(1200, 696), land_point(1320, 261),
                              land_point(1680, 261), land_point(1800, 695)};
constexpr std::array kIsland2{land_point(120, 695), land_point(240, 522), land_point(1680, 522),
                              land_point(1800, 695)};
constexpr std::array kIsland3{land_point(120, 695), land_point(240, 174), land_point(960, 739),
                              land_point(1680, 174), land_point(1800, 695)};
constexpr std::array kCavern0{land_point(120, 43), land_point(1800, 43), land_point(1800, 565),
                              land_point(120, 565)};
constexpr std::array kCavern1{land_point(-120, 43),  land_point(2040, 43),  land_point(2040, 261),
                              land_point(-120, 261), land_point(-120, 478), land_point(2040, 478),
                              land_point(2040, 652), land_point(-120, 652)};
constexpr std::array kCavern2{land_point(120, 43), land_point(1800, 43), land_point(1440, 696),
                              land_point(360, 696)};
constexpr std::array kCavern3{land_point(-120, 43), land_point(2040, 43), land_point(2040, 652),
                              land_point(-120, 652)};

constexpr std::array<std::span<const LandPoint>, 4> kIslands{kIsland0, kIsland1, kIsland2, kIsland3};
constexpr std::array<std::span<const LandPoint>, 4> kCaverns{kCavern0, kCavern1, kCavern2, kCavern3};

/// Whether a 16.16 point's pixel lies at least 16 pixels inside the land.
bool well_inside(const LandGenerator& g, LandPoint p) {
  const i32 px = p.x >> 16;
  const i32 py = p.y >> 16;
  return px >= 16 && py >= 16 && px < g.width - 16 && py < g.height - 16;
}

/// The rest of a segment still to be split: its end and its random word.
/// The start is the point the walk has reached.
struct PendingSegment {
  LandPoint end;
  u32 x = 0;
};

/// Splits the segment a..b until every piece is shorter than min_length
/// pixels, appending the start of each piece. The game does this
/// recursively (left half first, then the right half in a loop); the stack
/// of pending right halves here gives the same order without the call
/// depth. False as soon as the points pass max_points.
bool subdivide(LandGenerator& g, LandPoint a, LandPoint b, i32 min_length, u32 x, std::uint64_t max_points,
               std::vector<PendingSegment>& pending) {
  pending.clear();
  pending.push_back({b, x});
  while (!pending.empty()) {
    const PendingSegment segment = pending.back();
    const LandPoint end = segment.end;
    const i32 dx = end.x - a.x;
    const i32 dy = end.y - a.y;
    const i32 len = sim::fixed_hypot(dx, dy);
    if ((len >> 16) < min_length) {
      g.points.push_back(a);
      if (g.points.size() > max_points) return false;
      pending.pop_back();
      a = end;  // the caller's midpoint
      continue;
    }
    // fixed_divide gives 0 for a zero length, which never gets this far.
    const auto ux = static_cast<i32>(sim::fixed_divide(dx, len));
    const auto uy = static_cast<i32>(sim::fixed_divide(dy, len));
    draw_line(g.land, a, end, 0);
    LandPoint mid{(a.x + end.x) / 2, (a.y + end.y) / 2};
    if (well_inside(g, mid)) {
      const i32 q = std::clamp(len / g.width, 0, 65536);
      const i32 amp = mul16(q, g.roughness_long - g.roughness_short) + g.roughness_short;
      const i32 d = mul16(mul16(amp, len), static_cast<i32>(segment.x & 0xFFFFu) - 32768);
      const LandPoint moved{mid.x - mul16(mul16(d, uy), g.push_x), mid.y + mul16(mul16(d, ux), g.push_y)};
      if (well_inside(g, moved) && test_line(g.land, a, moved) == 0 && test_line(g.land, moved, end) == 0) {
        mid = moved;
      }
    }
    draw_line(g.land, a, mid, 1);
    draw_line(g.land, mid, end, 1);
    // The right half follows the left one with the second word.
    pending.back().x = segment.x * 1164525u + 3013904223u;
    pending.push_back({mid, segment.x * 1664525u + 1013904223u});
  }
  return true;
}

/// Joins the B-spline's samples of every span of four points by toggle
/// walks, six samples a span, the last to the first when closed.
void draw_spline(LandGenerator& g, bool closed) {
  const auto& p = g.points;
  const auto count = static_cast<i64>(p.size());
  bool started = false;
  LandPoint first;
  LandPoint previous;
  for (i64 i = 3; i <= count - 2; ++i) {
    const LandPoint& q0 = p[static_cast<std::size_t>((i - 3) % count)];
    const LandPoint& q1 = p[static_cast<std::size_t>((i - 2) % count)];
    const LandPoint& q2 = p[static_cast<std::size_t>((i - 1) % count)];
    const LandPoint& q3 = p[static_cast<std::size_t>(i % count)];
    for (i32 t = 0; t < 65536; t += 13107) {
      const i32 t2 = mul16(t, t);
      const i32 t3 = mul16(t2, t);
      const i32 w0 = (t2 - t) * 3 - t3 + 65536;
      const i32 w1 = (t3 - 2 * t2) * 3 + 262144;
      const i32 w2 = (t2 - t3 + t) * 3 + 65536;
      const i32 w3 = t3;
      const LandPoint sample{
          (mul16(q3.x, w3) + mul16(q2.x, w2) + mul16(q1.x, w1) + mul16(q0.x, w0)) / 6,
          (mul16(q3.y, w3) + mul16(q2.y, w2) + mul16(q1.y, w1) + mul16(q0.y, w0)) / 6,
      };
      if (started) {
        toggle_line(g.land, previous, sample);
      } else {
        first = sample;
        started = true;
      }
      previous = sample;
    }
  }
  if (closed && started) toggle_line(g.land, previous, first);
}

/// Every column from the top: acc starts at the low byte of cavern, and
/// each pixel of the rows 0 .. (height / 8) x 8 - 1 becomes acc ^= pixel.
void fill_columns(LandGenerator& g) {
  ImgPicture& land = g.land;
  const i32 rows = (g.height / 8) * 8;
  const auto start = static_cast<std::uint8_t>(g.cavern & 0xFF);
  if (land.bits != 8) {
    for (i32 x = 0; x < g.width; ++x) {
      std::uint8_t acc = start;
      for (i32 y = 0; y < rows; ++y) {
        acc = static_cast<std::uint8_t>(acc ^ pixel(land, x, y));
        put(land, x, y, acc);
      }
    }
    return;
  }
  // Row by row: each filled row is the accumulator of the next one. Columns
  // and rows outside the picture change nothing.
  const i32 columns = std::min<i32>(g.width, land.width);
  const i32 last_row = std::min<i32>(rows, land.height);
  std::uint8_t* above = nullptr;
  for (i32 y = 0; y < last_row; ++y) {
    std::uint8_t* row = land.pixels.data() + static_cast<std::size_t>(y) * land.stride;
    for (i32 x = 0; x < columns; ++x) row[x] = static_cast<std::uint8_t>(row[x] ^ (above ? above[x] : start));
    above = row;
  }
}

}  // namespace

LandGenerator make_land_generator(std::int32_t width, std::int32_t height, std::int32_t cavern,
                                  std::int32_t water_level) {
  return make_land_generator(width, height, cavern, water_level, {});
}

LandGenerator make_land_generator(std::int32_t width, std::int32_t height, std::int32_t cavern,
                                  std::int32_t water_level, LandPixels room) {
  const auto w = static_cast<std::uint16_t>(std::clamp(width, 0, 0xFFFF));
  const auto h = static_cast<std::uint16_t>(std::clamp(height, 0, 0xFFFF));
  LandGenerator g;
  g.cavern = cavern;
  g.water_level = water_level;
  g.width = width;
  g.height = height;
  g.land = blank_picture(8, w, h, std::move(room.land));
  g.solid_mask = blank_picture(1, w, h, std::move(room.solid_mask));
  g.land_mask = blank_picture(1, w, h, std::move(room.land_mask));
  g.cells = blank_picture(8, static_cast<std::uint16_t>(w / 8), static_cast<std::uint16_t>(h / 8), std::move(room.cells));
  return g;
}

std::uint32_t next_random(LandGenerator& generator) {
  generator.seed = generator.seed * 1664525u + 1013904223u;
  return generator.seed;
}

std::uint32_t short_random(LandGenerator& generator) {
  return next_random(generator) & 0xFFFFu;
}

void seed_outline(LandGenerator& generator, std::int32_t seed) {
  generator.seed = static_cast<u32>(seed);
  generator.roughness_short = ((seed % 101) * 65536) / 50 + 32768;
  generator.roughness_long = (((seed / 101) % 101) * 65536) / 50 + 32768;
  const u32 first = next_random(generator);
  const u32 second = next_random(generator);
  generator.push_x = static_cast<i32>(first & 0xFFFFu) + 65536;
  generator.push_y = static_cast<i32>((second >> 1) & 0x7FFFu) + 65536;
}

std::span<const LandPoint> shape_polygon(std::int32_t cavern, std::int32_t shape) {
  const auto index = static_cast<std::size_t>(std::clamp(shape, 0, 3));
  return cavern > 0 ? kCaverns[index] : kIslands[index];
}

bool make_outline(LandGenerator& generator, std::span<const LandPoint> polygon, bool closed,
                  std::uint64_t max_points) {
  LandGenerator& g = generator;
  g.points.clear();
  const std::size_t n = polygon.size();
  std::vector<PendingSegment> pending;
  pending.reserve(64);
  if (closed) {
    for (std::size_t i = 0; i < n; ++i) draw_line(g.land, polygon[(i + n - 1) % n], polygon[i], 1);
    for (std::size_t i = 0; i < n; ++i) {
      const u32 r = next_random(g);
      if (!subdivide(g, polygon[(i + n - 1) % n], polygon[i], 64, r, max_points, pending)) return false;
    }
    // The spline's spans wrap round through the first four points.
    if (!g.points.empty()) {
      for (std::size_t k = 0; k < 4; ++k) g.points.push_back(g.points[k]);
    }
  } else if (n > 0) {
    g.points.assign(3, polygon[0]);
    for (std::size_t i = 1; i < n; ++i) draw_line(g.land, polygon[i - 1], polygon[i], 1);
    for (std::size_t i = 1; i < n; ++i) {
      const u32 r = next_random(g);
      if (!subdivide(g, polygon[i - 1], polygon[i], 64, r, max_points, pending)) return false;
    }
    g.points.insert(g.points.end(), 4, polygon[n - 1]);
  }
  if (g.points.size() > max_points) return false;

  const std::size_t rows_bytes = std::min<std::size_t>(g.land.pixels.size(), g.land.height * g.land.stride);
  if (rows_bytes != 0) std::memset(g.land.pixels.data(), 0, rows_bytes);
  draw_spline(g, closed);
  fill_columns(g);
  return true;
}

}  // namespace pvr::assets
