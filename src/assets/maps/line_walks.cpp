/// @file line_walks.cpp The draw/test walk and the toggle walk.
///
/// Every value is a wrapping 32-bit word: the outside game's land depends on
/// the exact rounding of each step, so the arithmetic below keeps its order
/// and widths as they are (products of 32-bit words wrap at 32 bits; the two
/// divisions take sign-extended 32-bit operands and keep the low 32 bits).
#include "assets/maps/line_walks.h"

#include "assets/maps/land_picture.h"
#include "sim/fixed_math.h"

namespace pvr::assets {
namespace {

using i32 = std::int32_t;

/// A 24.8 value's pixel.
i32 pix(i32 u) {
  return (u + 127) >> 8;
}

/// The walk's division: a / b truncated toward zero, 0 when b is 0, low 32 bits.
i32 div(i32 a, i32 b) {
  return static_cast<i32>(sim::divide_or_zero(a, b));
}

i32 magnitude(i32 v) {
  return v < 0 ? -v : v;  // wraps for the most negative word, as the game's abs does
}

/// The draw/test walk from p0 to p1 in 24.8: visit(i, m, step) for each of
/// the n pixels along the major axis, i the major pixel and m the minor
/// coordinate in 16.16, before m moves on by step.
struct WalkA {
  bool steep = false;
  i32 i = 0;       ///< the first major pixel
  i32 n = 0;       ///< pixels to visit
  i32 dir = 1;     ///< +1 or -1 along the major axis
  i32 m = 0;       ///< minor coordinate, 16.16, with the 32,768 added
  i32 step = 0;

  WalkA(LandPoint p0, LandPoint p1) {
    const i32 x0 = p0.x >> 8;
    const i32 y0 = p0.y >> 8;
    const i32 x1 = p1.x >> 8;
    const i32 y1 = p1.y >> 8;
    steep = magnitude(x1 - x0) < magnitude(y1 - y0);
    const i32 u0 = steep ? y0 : x0;
    const i32 u1 = steep ? y1 : x1;
    const i32 c0 = steep ? x0 : y0;
    const i32 c1 = steep ? x1 : y1;
    const i32 i0 = pix(u0);
    const i32 i1 = pix(u1);
    if (i0 == i1) return;
    const i32 s = div(c1 * 256 - c0 * 256, u1 - u0);
    const i32 a = (i0 * 256 - u0 + 128) * s + c0 * 256;
    const i32 b = (i1 * 256 - u1 + 128) * s + c1 * 256;
    n = magnitude(i1 - i0);
    step = div(b - a, n);
    dir = i0 <= i1 ? 1 : -1;
    m = a + 32768;
    i = i0;
  }
};

}  // namespace

void draw_line(ImgPicture& picture, LandPoint a, LandPoint b, std::uint8_t v) {
  WalkA walk(a, b);
  for (i32 k = 0; k < walk.n; ++k) {
    const i32 minor = walk.m >> 16;
    if (walk.steep) {
      put(picture, minor, walk.i, v);
    } else {
      put(picture, walk.i, minor, v);
    }
    walk.m += walk.step;
    walk.i += walk.dir;
  }
}

std::int32_t test_line(const ImgPicture& picture, LandPoint a, LandPoint b) {
  WalkA walk(a, b);
  std::uint32_t sum = 0;
  const auto read = [&](i32 minor) {
    return walk.steep ? pixel(picture, minor, walk.i) : pixel(picture, walk.i, minor);
  };
  for (i32 k = 0; k < walk.n; ++k) {
    const i32 minor = walk.m >> 16;
    const i32 next = (walk.m + walk.step) >> 16;
    sum += read(minor);
    if (next != minor) sum += read(next);
    walk.m += walk.step;
    walk.i += walk.dir;
  }
  return static_cast<std::int32_t>(sum);
}

void toggle_line(ImgPicture& picture, LandPoint a, LandPoint b) {
  i32 x0 = a.x >> 8;
  i32 y0 = a.y >> 8;
  i32 x1 = b.x >> 8;
  i32 y1 = b.y >> 8;
  if (x1 < x0) {
    const i32 tx = x0;
    const i32 ty = y0;
    x0 = x1;
    y0 = y1;
    x1 = tx;
    y1 = ty;
  }
  const i32 i0 = pix(x0);
  const i32 i1 = pix(x1);
  if (i0 == i1) return;
  const i32 s = div(y1 * 256 - y0 * 256, x1 - x0);
  // The 32,768 is in m before the step is worked out, unlike the draw walk.
  i32 m = y0 * 256 + (i0 * 256 - x0 + 128) * s + 32768;
  const i32 n = i1 - i0;
  const i32 step = div((i1 * 256 - x1 + 128) * s + y1 * 256 - m, n);
  i32 i = i0;
  for (i32 k = 0; k < n; ++k) {
    i32 y = m >> 16;
    if (y < 0) y = 0;
    put(picture, i, y, static_cast<std::uint8_t>(pixel(picture, i, y) ^ 1u));
    m += step;
    i += 1;
  }
}

}  // namespace pvr::assets
