/// @file blit.h Picture draws onto an indexed surface: the draw modes, the
/// orientation codes, cutting to the clip, and the draw plan that the GPU
/// recorder records instead of drawing, so that both back ends put the same
/// pixels in the same places, also when a draw stops because its source ends.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "renderer/pictures/surface.h"

namespace pvr::renderer {

/// A 256 x 256 colour table, row-major: entry row * 256 + column.
using ColourTable = std::array<std::uint8_t, 65'536>;

/// The draw modes, the low 16 bits of PictureDraw::mode.
enum class DrawMode : std::uint32_t {
  opaque = 0,      ///< every pixel, 0 included
  non_zero = 1,    ///< non-zero pixels, turned and through the table
  paint_over = 2,  ///< non-zero pixels onto non-zero pixels only
  paint_under = 3, ///< non-zero pixels onto zero pixels only
  cut_out = 4,     ///< 0 under non-zero pixels
  overlap = 5,     ///< changes nothing: fails only on a missing byte before an overlap
};

/// PictureDraw::mode from a draw mode and an orientation code (0 to 15; any
/// other code counts as 0).
constexpr std::uint32_t draw_mode(DrawMode mode, std::uint32_t orientation_code = 0) {
  return static_cast<std::uint32_t>(mode) | (orientation_code << 16);
}

/// How a destination pixel finds its source pixel.
struct Orientation {
  bool x_follows_row = false;
  bool x_mirrored = false;
  bool y_follows_row = true;
  bool y_mirrored = false;
  friend bool operator==(const Orientation&, const Orientation&) = default;
};

/// The orientation of a code: codes 0 to 15 map to eight orientations (8 to
/// 11 repeat 3 to 0, 12 to 15 repeat 7 to 4); any other code is upright.
Orientation orientation_of(std::uint32_t code);

/// One picture draw.
struct PictureDraw {
  std::int32_t x = 0;  ///< the destination's top-left corner
  std::int32_t y = 0;
  std::int32_t width = 0;  ///< the destination's size (already swapped for quarter turns)
  std::int32_t height = 0;
  PictureView source;
  std::int32_t source_x = 0;  ///< the source pixel that lands on (x, y) uncut and upright
  std::int32_t source_y = 0;
  const ColourTable* table = nullptr;
  std::uint32_t mode = 0;  ///< low 16 bits the draw mode, high 16 bits the orientation code
};

/// The only draw error: a source byte the draw needs is missing.
enum class DrawError : std::uint32_t {
  missing_source = 0,
};

std::string_view draw_error_text(DrawError error);

/// The per-pixel rule of a plan (and of a recorded blit).
enum class BlitKind : std::uint8_t {
  opaque = 0,         ///< mode 0
  non_zero = 1,       ///< mode 1, with the orientation, through the table when one is given
  table_groups = 2,   ///< mode 1 through the table, upright, in groups of four
  paint_over = 3,     ///< mode 2
  paint_under = 4,    ///< mode 3
  cut_out = 5,        ///< mode 4
};

/// What a draw does once cut to the clip.
struct DrawPlan {
  Rect rect;                  ///< the destination cut to the clip
  std::int32_t source_x = 0;  ///< the source corner that the cut destination reads
  std::int32_t source_y = 0;
  Orientation orientation;  ///< upright for every kind but non_zero
  BlitKind kind = BlitKind::opaque;
  /// The destination pixels, row by row through rect, processed before the
  /// first missing source byte; none when no byte is missing.
  std::optional<std::int64_t> stop;
};

/// The plan of a draw against a clip; none when there is nothing to draw
/// (an empty or negative size, a destination that misses the clip, or a mode
/// of 5 or more).
std::optional<DrawPlan> plan_draw(const Rect& clip, const PictureDraw& draw);

/// Draws a picture onto the surface, cut to its clip. Fails only on a
/// missing source byte; the pixels written before stay. Never reads outside
/// the source's bytes nor writes outside the surface.
std::expected<void, DrawError> draw_picture(IndexedSurface& surface, const PictureDraw& draw);

}  // namespace pvr::renderer
