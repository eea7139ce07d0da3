/// @file lines.h One-pixel lines and outlined lines on a raster: ends in 16.16
/// fixed point, cut to the clip in 16.16, then walked along the main axis one
/// whole pixel at a time with a 16.16 slope, every pixel through put.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "renderer/pictures/raster.h"

namespace pvr::renderer {

/// A line's end in 16.16 fixed point, the display's origin already added.
struct LinePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const LinePoint&, const LinePoint&) = default;
};

enum class LineError : std::int32_t {
  slope_overflow = 0,  ///< a division whose quotient doesn't fit 32 bits (or by 0)
  negative_count = 1,  ///< an outlined line whose end lies before its start
};

std::string_view line_error_text(LineError error);

/// Cuts the segment to the clip in place (right and bottom edges inclusive);
/// gives whether any of it is visible.
std::expected<bool, LineError> clip_line(const Rect& clip, LinePoint& p0, LinePoint& p1);

/// A one-pixel line. Pixels already put stay when it fails.
std::expected<void, LineError> draw_line(Raster& raster, LinePoint p0, LinePoint p1, std::uint32_t colour);

/// A two-pixel band of the core colour inside a one-pixel ring of the
/// outline colour.
std::expected<void, LineError> draw_outlined_line(Raster& raster, LinePoint p0, LinePoint p1, std::uint32_t core,
                                                  std::uint32_t outline);

}  // namespace pvr::renderer
