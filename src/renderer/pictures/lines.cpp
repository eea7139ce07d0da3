/// @file lines.cpp Line clipping and the two line walks. The 32-bit sums and
/// differences wrap as the outside game's do; products are formed in 64 bits.
#include "renderer/pictures/lines.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace pvr::renderer {

namespace {

// Turns line segments with 16.16 ends into pixels on a raster. Both drawing functions pick the
// main axis from the uncut ends, order the ends along it, cut them with clip_line, then step one
// whole pixel at a time while the cross coordinate gathers the slope. The axis is not chosen again
// after the cut. A line outside the clip is a success that draws nothing, and a failed division
// comes back as a LineError.
constexpr std::int32_t kOne = 65'536;
constexpr std::int32_t kHalf = 32'768;
constexpr std::int32_t kFraction = 0xFFFF;

std::int32_t fixed_of(std::int32_t whole) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) << 16); }

// (a x 65,536) / b in 64 bits, truncated toward zero; fails on b = 0 and on a
// quotient that doesn't fit 32 bits.
std::expected<std::int32_t, LineError> guarded_slope(std::int32_t a, std::int32_t b) {
  if (b == 0) return std::unexpected(LineError::slope_overflow);
  // a is widened first because the product needs more than 32 bits. With a = 65,536 (1.0) and b =
  // 196,608 (3.0) the quotient is 21,845, just under a third.
  const std::int64_t q = std::int64_t{a} * kOne / b;
  if (q < INT32_MIN || q > INT32_MAX) return std::unexpected(LineError::slope_overflow);
  return static_cast<std::int32_t>(q);
}

// The low 32 bits of (k x d) >> 16.
std::int32_t scaled(std::int32_t k, std::int32_t d) { return static_cast<std::int32_t>((std::int64_t{k} * d) >> 16); }

bool is_x_major(const LinePoint& p0, const LinePoint& p1) {
  const std::int32_t dx = p1.x - p0.x;
  const std::int32_t dy = p1.y - p0.y;
  // A tie goes to x, so an exact diagonal is walked by columns.
  return std::llabs(dx) >= std::llabs(dy);
}

void order_ends(bool x_major, LinePoint& p0, LinePoint& p1) {
  if (x_major ? p0.x > p1.x : p0.y > p1.y) std::swap(p0, p1);
}

struct Offset {
  std::int32_t x;
  std::int32_t y;
};

// The ring round the 2 x 2 core, without the four corners of the 4 x 4 square.
constexpr std::array<Offset, 8> kOutline{{{0, -1}, {1, -1}, {-1, 0}, {2, 0}, {-1, 1}, {2, 1}, {0, 2}, {1, 2}}};
constexpr std::array<Offset, 4> kCore{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};

// A line seen along its main axis a and across it b, with the centres of
// its end pixels along a.
struct Walk {
  std::int32_t a0;
  std::int32_t a1;
  std::int32_t b0;
  std::int32_t b1;
  std::int32_t c0;
  std::int32_t c1;
};

Walk walk_of(bool x_major, const LinePoint& p0, const LinePoint& p1) {
  Walk w{x_major ? p0.x : p0.y, x_major ? p1.x : p1.y, x_major ? p0.y : p0.x, x_major ? p1.y : p1.x, 0, 0};
  // Dropping the fraction rounds down, for negatives too: 2.75 gives 2.5 and -0.25 gives -0.5.
  w.c0 = (w.a0 & ~kFraction) + kHalf;
  w.c1 = (w.a1 & ~kFraction) + kHalf;
  return w;
}

// One pass of the outlined line along its main axis: the last column (or
// row) is not drawn.
template <std::size_t N>
std::expected<void, LineError> outlined_pass(Raster& raster, bool x_major, LinePoint p0, LinePoint p1,
                                             std::uint32_t colour, const std::array<Offset, N>& offsets) {
  const Walk w = walk_of(x_major, p0, p1);
  // Ends in one column leave nothing to draw, and leaving here avoids a division by a zero length.
  if (w.c0 == w.c1) return {};
  const auto slope = guarded_slope(w.b1 - w.b0, w.a1 - w.a0);
  if (!slope) return std::unexpected(slope.error());
  // Both centres end in one half, so the shift is exact: columns 2 and 5 give n = 3, which stamps
  // 2, 3 and 4.
  const std::int32_t n = (w.c1 - w.c0) >> 16;
  if (n < 0) return std::unexpected(LineError::negative_count);
  // Moves b from the end itself to the centre of its first column. With slope 0.5 and a0 = 2.25,
  // the centre is 2.5 and b gains 0.125.
  std::int32_t b = w.b0 + scaled(w.c0 - w.a0, *slope);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t a = (w.c0 >> 16) + i;
    for (const Offset& o : offsets) {
      if (x_major) {
        raster.put(a + o.x, (b >> 16) + o.y, colour);
      } else {
        raster.put((b >> 16) + o.x, a + o.y, colour);
      }
    }
    b += *slope;
  }
  return {};
}

}  // namespace

std::string_view line_error_text(LineError error) {
  switch (error) {
    case LineError::slope_overflow: return "a line's slope doesn't fit 32 bits";
    case LineError::negative_count: return "an outlined line ends before it starts";
  }
  return "an unknown line error";
}

std::expected<bool, LineError> clip_line(const Rect& clip, LinePoint& p0, LinePoint& p1) {
  const std::int32_t left = fixed_of(clip.x0);
  const std::int32_t top = fixed_of(clip.y0);
  // A point exactly on x1 survives the cut although x1 is exclusive for pixels; put drops that
  // column.
  const std::int32_t right = fixed_of(clip.x1);
  const std::int32_t bottom = fixed_of(clip.y1);
  const auto outcode = [&](const LinePoint& p) {
    return (p.x < left ? 1 : 0) | (p.x > right ? 2 : 0) | (p.y < top ? 4 : 0) | (p.y > bottom ? 8 : 0);
  };
  // A shared bit puts both ends beyond the same edge, so no part can be visible.
  if ((outcode(p0) & outcode(p1)) != 0) return false;

  // The cuts work on copies, so the caller's ends stay unchanged on false or on an error.
  LinePoint q0 = p0;
  LinePoint q1 = p1;
  const auto cut_x = [&](LinePoint& p, const LinePoint& other) -> std::expected<void, LineError> {
    if (p.x >= left && p.x <= right) return {};
    const std::int32_t edge = p.x < left ? left : right;
    // k is the 16.16 share of the way to the other end. From (-1, 0) towards (3, 8) with left = 0,
    // k is 16,384 (a quarter) and y gains 2.
    const auto k = guarded_slope(edge - p.x, other.x - p.x);
    if (!k) return std::unexpected(k.error());
    p.y += scaled(*k, other.y - p.y);
    p.x = edge;
    return {};
  };
  const auto cut_y = [&](LinePoint& p, const LinePoint& other) -> std::expected<void, LineError> {
    if (p.y >= top && p.y <= bottom) return {};
    const std::int32_t edge = p.y < top ? top : bottom;
    const auto k = guarded_slope(edge - p.y, other.y - p.y);
    if (!k) return std::unexpected(k.error());
    p.x += scaled(*k, other.x - p.x);
    p.y = edge;
    return {};
  };
  if (auto r = cut_x(q0, q1); !r) return std::unexpected(r.error());
  if (auto r = cut_x(q1, q0); !r) return std::unexpected(r.error());
  // A line can pass a corner without a shared outcode. With left and top at 0, (-4, 2) to (2, -4)
  // is cut to about (0, -2), so both ends are now above. Cutting y would then run outside the
  // segment.
  if ((q0.y < top && q1.y < top) || (q0.y > bottom && q1.y > bottom)) return false;
  if (auto r = cut_y(q0, q1); !r) return std::unexpected(r.error());
  if (auto r = cut_y(q1, q0); !r) return std::unexpected(r.error());
  if ((q0.x < left && q1.x < left) || (q0.x > right && q1.x > right)) return false;
  p0 = q0;
  p1 = q1;
  return true;
}

std::expected<void, LineError> draw_line(Raster& raster, LinePoint p0, LinePoint p1, std::uint32_t colour) {
  const bool x_major = is_x_major(p0, p1);
  order_ends(x_major, p0, p1);
  const auto visible = clip_line(raster.clip(), p0, p1);
  if (!visible) return std::unexpected(visible.error());
  if (!*visible) return {};
  const Walk w = walk_of(x_major, p0, p1);
  if (w.c0 == w.c1) return {};
  const auto k = guarded_slope(w.b1 - w.b0, w.a1 - w.a0);
  if (!k) return std::unexpected(k.error());
  // Unlike the outlined pass, the last column counts: columns 2 to 5 give 4 pixels.
  const std::int32_t n = ((w.c1 - w.c0) >> 16) + 1;
  // The added half makes the later shift round to the nearest row: 3.25 gives 3 and 3.5 gives 4.
  std::int32_t b = w.b0 + kHalf;
  for (std::int32_t i = 0; i < n; ++i) {
    if (x_major) {
      raster.put((w.c0 >> 16) + i, b >> 16, colour);
    } else {
      raster.put(b >> 16, (w.c0 >> 16) + i, colour);
    }
    b += *k;
  }
  return {};
}

std::expected<void, LineError> draw_outlined_line(Raster& raster, LinePoint p0, LinePoint p1, std::uint32_t core,
                                                  std::uint32_t outline) {
  const bool x_major = is_x_major(p0, p1);
  if (x_major && p1.y == p0.y) {
    // An exactly level line moves up one pixel, so at y = 5 the core fills rows 4 and 5 instead of
    // 5 and 6. Upright lines move left in the same way.
    p0.y -= kOne;
    p1.y -= kOne;
  } else if (!x_major && p1.x == p0.x) {
    p0.x -= kOne;
    p1.x -= kOne;
  }
  order_ends(x_major, p0, p1);
  const auto visible = clip_line(raster.clip(), p0, p1);
  if (!visible) return std::unexpected(visible.error());
  if (!*visible) return {};
  // The cut rewrote both ends, so their order is set again before a pass that fails on a negative
  // count.
  order_ends(x_major, p0, p1);
  // The whole outline goes first because each stamp's ring overlaps its neighbours' core; the
  // second pass paints those pixels over.
  if (auto r = outlined_pass(raster, x_major, p0, p1, outline, kOutline); !r) return r;
  return outlined_pass(raster, x_major, p0, p1, core, kCore);
}

}  // namespace pvr::renderer
