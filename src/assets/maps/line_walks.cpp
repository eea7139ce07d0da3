/// @file line_walks.cpp The draw/test walk and the toggle walk.
///
/// Every value is a wrapping 32-bit word: the outside game's land depends on
/// the exact rounding of each step, so the arithmetic below keeps its order
/// and widths as they are (products of 32-bit words wrap at 32 bits; the two
/// divisions take sign-extended 32-bit operands and keep the low 32 bits).
#include "assets/maps/line_walks.h"

#include <algorithm>

#include "assets/maps/land_picture.h"
#include "sim/core/fixed_math.h"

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

/// The steps k of a walk from major pixel i0 in direction dir (n steps)
/// whose pixel lies in 0 .. extent - 1; the others only write outside the
/// picture or read 0 there, so the walk may start at first with m moved on
/// by first steps (wrapping, as the single steps would).
struct Steps {
  i32 first = 0;
  i32 end = 0;
};

Steps steps_inside(i32 i0, i32 dir, i32 n, i32 extent) {
  const std::int64_t lo = dir > 0 ? -std::int64_t{i0} : std::int64_t{i0} - extent + 1;
  const std::int64_t hi = dir > 0 ? std::int64_t{extent} - i0 : std::int64_t{i0} + 1;
  const std::int64_t first = std::max<std::int64_t>(0, lo);
  const std::int64_t end = std::min<std::int64_t>(n, hi);
  if (end <= first) return {0, 0};
  return {static_cast<i32>(first), static_cast<i32>(end)};
}

i32 advance(i32 m, i32 step, i32 count) {
  return static_cast<i32>(static_cast<std::uint32_t>(m) +
                          static_cast<std::uint32_t>(step) * static_cast<std::uint32_t>(count));
}

/// Moves the walk to the first step inside the picture and gives the end.
i32 clip(WalkA& walk, const ImgPicture& picture) {
  const Steps steps = steps_inside(walk.i, walk.dir, walk.n, walk.steep ? picture.height : picture.width);
  walk.m = advance(walk.m, walk.step, steps.first);
  walk.i += walk.dir * steps.first;
  return steps.end - steps.first;
}

/// Where an 8-bit picture's pixel of a clipped walk lies: its major pixel
/// is inside, so only the minor one is tested. Bytes a major step apart
/// and a minor step apart.
struct WalkBytes {
  std::size_t major = 0;
  std::size_t minor = 0;
  std::uint32_t minor_extent = 0;
};

WalkBytes walk_bytes(const WalkA& walk, const ImgPicture& picture) {
  if (walk.steep) return {picture.stride, 1, picture.width};
  return {1, picture.stride, picture.height};
}

}  // namespace

void draw_line(ImgPicture& picture, LandPoint a, LandPoint b, std::uint8_t v) {
  WalkA walk(a, b);
  const i32 count = clip(walk, picture);
  if (picture.bits == 8 && count > 0) {
    const WalkBytes bytes = walk_bytes(walk, picture);
    std::uint8_t* pixels = picture.pixels.data();
    for (i32 k = 0; k < count; ++k) {
      const i32 minor = walk.m >> 16;
      if (static_cast<std::uint32_t>(minor) < bytes.minor_extent) {
        pixels[static_cast<std::size_t>(walk.i) * bytes.major + static_cast<std::size_t>(minor) * bytes.minor] = v;
      }
      walk.m += walk.step;
      walk.i += walk.dir;
    }
    return;
  }
  for (i32 k = 0; k < count; ++k) {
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
  const i32 count = clip(walk, picture);
  if (picture.bits == 8 && count > 0) {
    const WalkBytes bytes = walk_bytes(walk, picture);
    const std::uint8_t* pixels = picture.pixels.data();
    const auto read8 = [&](i32 minor) -> std::uint32_t {
      if (static_cast<std::uint32_t>(minor) >= bytes.minor_extent) return 0;
      return pixels[static_cast<std::size_t>(walk.i) * bytes.major + static_cast<std::size_t>(minor) * bytes.minor];
    };
    for (i32 k = 0; k < count; ++k) {
      const i32 minor = walk.m >> 16;
      const i32 next = (walk.m + walk.step) >> 16;
      sum += read8(minor);
      if (next != minor) sum += read8(next);
      walk.m += walk.step;
      walk.i += walk.dir;
    }
    return static_cast<std::int32_t>(sum);
  }
  for (i32 k = 0; k < count; ++k) {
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
  const Steps steps = steps_inside(i0, 1, n, picture.width);
  m = advance(m, step, steps.first);
  i32 i = i0 + steps.first;
  for (i32 k = steps.first; k < steps.end; ++k) {
    i32 y = m >> 16;
    if (y < 0) y = 0;
    put(picture, i, y, static_cast<std::uint8_t>(pixel(picture, i, y) ^ 1u));
    m += step;
    i += 1;
  }
}

}  // namespace pvr::assets
