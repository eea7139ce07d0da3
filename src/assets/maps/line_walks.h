/// @file line_walks.h The land generator's two line walks between 16.16
/// points: one that draws, erases and tests along a segment, and one that
/// toggles the pixels of the outline's spline.
///
/// Both work on 24.8 values (each coordinate shifted right by 8) in wrapping
/// 32-bit arithmetic, round a 24.8 value to its pixel as (u + 127) >> 8, and
/// never visit the pixel of the end point's major coordinate.
#pragma once

#include <cstdint>

#include "assets/pictures/img.h"

namespace pvr::assets {

/// A point of the land outline: x and y in 16.16 fixed point. Laid out as one
/// 64-bit value with x in the low half.
struct LandPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const LandPoint&, const LandPoint&) = default;
};
static_assert(sizeof(LandPoint) == 8);

/// A point at whole pixels (x, y).
constexpr LandPoint land_point(std::int32_t x, std::int32_t y) {
  return {x * 65536, y * 65536};
}

/// Puts v on every pixel the segment from a to b visits. The major axis is y
/// when |dx| < |dy| (ties run along x); the minor coordinate starts with
/// 32,768 added in 16.16 and moves by a fixed step per pixel.
void draw_line(ImgPicture& picture, LandPoint a, LandPoint b, std::uint8_t v);

/// The sum of the pixels the draw from a to b would visit, and at each of
/// them also the pixel one step on along the minor axis when the next step
/// moves to it; 0 when the segment visits nothing.
std::int32_t test_line(const ImgPicture& picture, LandPoint a, LandPoint b);

/// XORs 1 into every pixel of the segment, always walking x from left to
/// right; rows above the picture are taken as row 0. Two toggles of one
/// segment cancel.
void toggle_line(ImgPicture& picture, LandPoint a, LandPoint b);

}  // namespace pvr::assets
