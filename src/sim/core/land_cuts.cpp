/// @file land_cuts.cpp Craters and cut shapes taken out of the land bitmap.
#include <algorithm>
#include <array>
#include <cstdint>

#include "sim/core/fixed_math.h"
#include "sim/core/match_state.h"

namespace pvr::sim {

namespace {

// Land is removed by clearing bits of the 1-bit land bitmap, either as a round crater or through a
// stored shape mask. Both cuts report their bounding rectangle to note_land_change and keep inside
// the border lines, whose right and bottom are exclusive. A crater is cleared as one horizontal
// span per row, a shape pixel by pixel through clear_pixel. The helpers ignore coordinates outside
// the bitmap, so the cuts may run past its edges.
bool pixel_set(const LandBitmap& bitmap, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || y >= bitmap.height || x >= static_cast<std::int64_t>(bitmap.row_bytes * 8)) return false;
  const std::uint64_t at = static_cast<std::uint64_t>(y) * bitmap.row_bytes + static_cast<std::uint64_t>(x) / 8;
  return at < bitmap.bits.size() && ((bitmap.bits[at] >> (x & 7)) & 1) != 0;
}

/// clear_pixel for every x of [from, to] in one row, a byte at a time.
void clear_span(LandBitmap& bitmap, std::int64_t row, std::int64_t from, std::int64_t to) {
  if (row < 0 || row >= bitmap.height) return;
  from = std::max<std::int64_t>(from, 0);
  to = std::min<std::int64_t>(to, static_cast<std::int64_t>(bitmap.row_bytes * 8) - 1);
  const std::uint64_t start = static_cast<std::uint64_t>(row) * bitmap.row_bytes;
  if (start >= bitmap.bits.size()) return;
  // The vector may end before the row does, so the span also stops at the last pixel that the
  // remaining bytes hold.
  to = std::min<std::int64_t>(to, static_cast<std::int64_t>((bitmap.bits.size() - start) * 8) - 1);
  if (from > to) return;
  std::uint8_t* bytes = bitmap.bits.data() + start;
  const std::int64_t first = from / 8;
  const std::int64_t last = to / 8;
  // low covers the pixels from `from` to the end of its byte, high those from the start of the
  // byte up to `to`. For from = 10 and to = 13, both in byte 1, low is 0xFC and high 0x3F; their
  // overlap 0x3C clears bits 2 to 5.
  const auto low = static_cast<std::uint8_t>(0xFFu << (from & 7));
  const auto high = static_cast<std::uint8_t>(0xFFu >> (7 - (to & 7)));
  if (first == last) {
    bytes[first] = static_cast<std::uint8_t>(bytes[first] & ~(low & high));
    return;
  }
  bytes[first] = static_cast<std::uint8_t>(bytes[first] & ~low);
  std::fill(bytes + first + 1, bytes + last, std::uint8_t{0});
  bytes[last] = static_cast<std::uint8_t>(bytes[last] & ~high);
}

/// The border lines as signed pixels {left, top, right, bottom}.
std::array<std::int64_t, 4> land_clip(const MatchState& state) {
  std::array<std::int64_t, 4> clip{};
  // The lines are stored unsigned; the cast makes 0xFFFFFFFF a limit of -1 instead of a huge
  // positive one.
  for (std::size_t i = 0; i < clip.size(); ++i) clip[i] = static_cast<std::int32_t>(state.border_lines[i]);
  return clip;
}

}  // namespace

void LandBitmap::clear_pixel(std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || static_cast<std::uint32_t>(y) >= height ||
      static_cast<std::uint64_t>(x) >= row_bytes * 8) {
    return;
  }
  const std::uint64_t at = static_cast<std::uint64_t>(y) * row_bytes + static_cast<std::uint64_t>(x) / 8;
  if (at >= bits.size()) return;
  bits[at] = static_cast<std::uint8_t>(bits[at] & ~(1u << (x & 7)));
}

void MatchState::cut_crater(std::int32_t size, std::int32_t x, std::int32_t y) {
  if (land.indestructible != 0) return;
  const std::int32_t s = std::max(size, 0);
  std::int32_t r = 0;
  if (s <= 100) {
    // The radius grows in steps: size 50 gives t = 7 and r = 7 * 94 / 15 + 6 = 49, and size 100
    // gives t = 15 and r = 100.
    const std::int32_t t = std::min(s * 15 / 100, 15);
    r = t * 94 / 15 + 6;
  } else {
    r = settings.logic_version() < 6 ? 100 : std::min(s, 200);
  }
  // The counted rectangle reaches 5 pixels past the radius on each side, with one more at the
  // exclusive ends, and is not cut down to the border lines.
  note_land_change(x - r - 5, y - r - 5, x + r + 6, y + r + 6);
  const auto [left, top, right, bottom] = land_clip(*this);
  // A clip beyond the mask is only noted; the cut goes on, since clear_span limits each row to the
  // bitmap itself.
  if (static_cast<std::int64_t>(right) > static_cast<std::int64_t>(land_bitmap.row_bytes * 8) ||
      static_cast<std::int64_t>(bottom) > static_cast<std::int64_t>(land_bitmap.height)) {
    note_fidelity(fidelity_notes, "a crater clip larger than the collision mask");
  }
  // Rows and columns are 64-bit here so that a point far off the land
  // cannot wrap into it.
  const std::int64_t x0 = x;
  const std::int64_t y0 = y;
  for (std::int64_t m = 0; m < r; ++m) {
    // w is the half-width of the rows m above and below the centre. For r = 6, m = 0 gives l = 42,
    // w = 6 and the span x - 5 to x + 5, while m = 5 gives l = 12, w = 3 and x - 2 to x + 2.
    const std::int64_t l = static_cast<std::int64_t>(r) * (r + 1) - m * (m + 1);
    const std::int64_t w = l <= 0 ? 0 : isqrt(static_cast<std::uint64_t>(l));
    const std::int64_t from = std::max<std::int64_t>(x0 - w + 1, left);
    const std::int64_t to = std::min<std::int64_t>(x0 + w - 1, static_cast<std::int64_t>(right) - 1);
    for (const std::int64_t row : {y0 - m, y0 + m}) {
      if (row >= top && row < bottom) clear_span(land_bitmap, row, from, to);
      if (m == 0) break;
    }
  }
}

bool MatchState::cut_shape(std::int32_t index, std::int32_t x, std::int32_t y) {
  const ShapeMask* shape = index >= 0 && static_cast<std::size_t>(index) < land.cut_shapes.size() &&
                                   land.cut_shapes[static_cast<std::size_t>(index)]
                               ? &*land.cut_shapes[static_cast<std::size_t>(index)]
                               : nullptr;
  if (shape == nullptr) {
    note_fidelity(fidelity_notes, "a landscape cut shape the game data did not give, as the land is cut");
    return false;
  }
  const std::int64_t ox = shape->origin_x;
  const std::int64_t oy = shape->origin_y;
  const auto w = static_cast<std::int64_t>(shape->bits.width);
  const auto h = static_cast<std::int64_t>(shape->bits.height);
  note_land_change(static_cast<std::int32_t>(x - ox), static_cast<std::int32_t>(y - oy),
                   static_cast<std::int32_t>(x - ox + w), static_cast<std::int32_t>(y - oy + h));
  // This test comes after the land change is counted, so a shape on indestructible land still uses
  // the budget, whereas cut_crater returns before counting.
  if (land.indestructible != 0) return false;
  const auto [left, top, right, bottom] = land_clip(*this);
  for (std::int64_t i = 0; i < h; ++i) {
    // The shape's origin pixel lands on (x, y): with origin_y = 10 and y = 50, mask row 0 falls on
    // land row 40.
    const std::int64_t row = y + i - oy;
    if (row < top || row >= bottom) continue;
    for (std::int64_t j = 0; j < w; ++j) {
      const std::int64_t column = x + j - ox;
      if (column < left || column >= right || !pixel_set(shape->bits, j, i)) continue;
      land_bitmap.clear_pixel(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row));
    }
  }
  return true;
}

void MatchState::mark_sync_ready() {
  if (status.sync_replaying != 0) return;
  status.sync_ready = 1;
  status.sync_snapshot_taken = 0;
}

}  // namespace pvr::sim
