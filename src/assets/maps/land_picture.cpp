/// @file land_picture.cpp Pasting, blank pictures and discs.
#include "assets/maps/land_picture.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pvr::assets {
namespace {

/// The rows max(y, 0) .. min(height, y + piece height) - 1 and the columns
/// likewise, top to bottom and left to right.
template <bool over>
void paste(ImgPicture& picture, std::int32_t x, std::int32_t y, const ImgPicture& piece) {
  // The sums are made in 64 bits, so a piece placed near the int32 limits can't overflow. A piece
  // wholly outside gives an end at or before the start, and the loops do nothing.
  const std::int64_t row_end = std::min<std::int64_t>(picture.height, std::int64_t{y} + piece.height);
  const std::int64_t column_end = std::min<std::int64_t>(picture.width, std::int64_t{x} + piece.width);
  if (piece.bits == 8 && (picture.bits == 8 || picture.bits == 1)) {
    // The rows and columns are cut to both pictures once. A 1-bit picture's
    // pixel under a piece pixel is set whether it was set or not.
    const std::int64_t column_begin = std::max(x, 0);
    for (std::int64_t row = std::max(y, 0); row < row_end; ++row) {
      const std::uint8_t* from = piece.pixels.data() + static_cast<std::size_t>(row - y) * piece.stride;
      std::uint8_t* to = picture.pixels.data() + static_cast<std::size_t>(row) * picture.stride;
      std::int64_t column = column_begin;
#if defined(__SSE2__)
      // Sixteen columns a step: the piece's pixels that are not 0 (and,
      // under, land on a 0) are chosen; a 1-bit picture gets their bits.
      const __m128i none = _mm_setzero_si128();
      // A step is taken only when all sixteen columns lie before column_end, so neither the load
      // nor the store leaves the row of either picture. The loop below takes the up to fifteen
      // left over.
      for (; column + 16 <= column_end; column += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + (column - x)));
        const __m128i empty = _mm_cmpeq_epi8(p, none);
        if (picture.bits == 1) {
          // Shifting by column & 7 spreads the sixteen bits over as many as three bytes: at column
          // 13 the shift is 5, and bits 5 to 20 fall in bytes 1, 2 and 3 of the row.
          const auto set = static_cast<std::uint32_t>(~_mm_movemask_epi8(empty) & 0xFFFF) << (column & 7);
          for (std::size_t k = 0; k < 3; ++k) {
            const auto bits = static_cast<std::uint8_t>(set >> (8 * k));
            // Bytes without a bit are not touched, since the third may lie past the end of the
            // row.
            if (bits != 0) to[(column >> 3) + static_cast<std::int64_t>(k)] |= bits;
          }
          continue;
        }
        __m128i* at = reinterpret_cast<__m128i*>(to + column);
        const __m128i old = _mm_loadu_si128(at);
        // A kept byte is 0xFF where the old pixel stays: where the piece is 0 and, when pasting
        // under, also where the picture already holds a pixel.
        const __m128i kept = over ? empty : _mm_or_si128(empty, _mm_xor_si128(_mm_cmpeq_epi8(old, none), _mm_set1_epi8(-1)));
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(kept, old), _mm_andnot_si128(kept, p)));
      }
#endif
      for (; column < column_end; ++column) {
        const std::uint8_t p = from[column - x];
        if (p == 0) continue;
        if (picture.bits == 1) {
          to[column >> 3] = static_cast<std::uint8_t>(to[column >> 3] | (1u << (column & 7)));
        } else if (over || to[column] == 0) {
          to[column] = p;
        }
      }
    }
    return;
  }
  // Other depths, such as a 1-bit piece, go pixel by pixel through the accessors, which handle the
  // bit layout.
  for (std::int64_t row = std::max(y, 0); row < row_end; ++row) {
    for (std::int64_t column = std::max(x, 0); column < column_end; ++column) {
      const auto tx = static_cast<std::int32_t>(column);
      const auto ty = static_cast<std::int32_t>(row);
      const std::uint8_t p = pixel(piece, tx - x, ty - y);
      if (p == 0) continue;
      if (over || pixel(picture, tx, ty) == 0) put(picture, tx, ty, p);
    }
  }
}

}  // namespace

ImgPicture blank_picture(std::uint8_t bits, std::uint16_t width, std::uint16_t height) {
  return blank_picture(bits, width, height, {});
}

ImgPicture blank_picture(std::uint8_t bits, std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> room) {
  ImgPicture picture;
  // The room is moved in first so that assign can reuse its capacity; assign then overwrites its
  // old bytes with zeros.
  picture.pixels = std::move(room);
  picture.format = bits;
  picture.bits = bits;
  picture.width = width;
  picture.height = height;
  // Rows are rounded up to whole bytes, then to a multiple of four: 111 pixels take 16 bytes at 1
  // bit and 112 at 8 bits.
  picture.stride = ((std::uint64_t{bits} * width + 7) / 8 + 3) & ~std::uint64_t{3};
  // The spare bytes let word-wide access run past the width of the last row and stay in the
  // buffer, which carve_hole relies on.
  picture.pixels.assign(static_cast<std::size_t>(picture.stride) * height + 32, 0);
  return picture;
}

void paste_under(ImgPicture& picture, std::int32_t x, std::int32_t y, const ImgPicture& piece) {
  paste<false>(picture, x, y, piece);
}

void paste_over(ImgPicture& picture, std::int32_t x, std::int32_t y, const ImgPicture& piece) {
  paste<true>(picture, x, y, piece);
}

void disc(ImgPicture& picture, std::uint8_t v, std::int32_t cx, std::int32_t cy, std::int32_t r) {
  for (std::int64_t e = 0; e < r; ++e) {
    // For r = 50, row 0 has limit 2550 and h = 50, so 99 pixels; row 49 has limit 100 and h = 10,
    // so 19 pixels.
    const std::int64_t limit = std::int64_t{r} * (r + 1) - e * (e + 1);
    std::int64_t h = 0;
    while ((h + 1) * (h + 1) <= limit) ++h;
    for (std::int64_t j = 0; j < h; ++j) {
      const auto left = static_cast<std::int32_t>(cx - j);
      const auto right = static_cast<std::int32_t>(cx + j);
      const auto up = static_cast<std::int32_t>(cy - e);
      const auto down = static_cast<std::int32_t>(cy + e);
      // The four mirrored writes coincide when e or j is 0, which is harmless because each stores
      // the same v.
      put(picture, left, up, v);
      put(picture, right, up, v);
      put(picture, left, down, v);
      put(picture, right, down, v);
    }
  }
}

}  // namespace pvr::assets
