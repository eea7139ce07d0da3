/// @file land_picture.h The picture operations every land phase uses on IMG
/// pictures: bounds-tested put and read, eight pixels tested at once,
/// pasting a piece under or over a picture, blank pictures, filled discs,
/// the pixels of 8 x 8 blocks counted, and bits kept 64 a word read from
/// any bit or turned over their diagonal 8 x 8 at a time.
///
/// Nothing here fails: a write outside the picture is dropped and a read
/// outside gives 0. Pictures are 1-bit (bit x & 7 of byte x >> 3 of a row is
/// pixel x) or 8-bit, and hold height x stride pixel bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "assets/pictures/img.h"
#include "utils/byte_words.h"

namespace pvr::assets {

/// Whether (x, y) lies inside the picture.
inline bool inside(const ImgPicture& picture, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < picture.width && y < picture.height;
}

/// The pixel at (x, y), 0 outside.
inline std::uint8_t pixel(const ImgPicture& picture, std::int32_t x, std::int32_t y) { return picture.pixel(x, y); }

/// Writes v at (x, y); nothing outside. A 1-bit picture sets the pixel's bit
/// when v is not 0 and clears it otherwise; an 8-bit one stores v.
inline void put(ImgPicture& picture, std::int32_t x, std::int32_t y, std::uint8_t v) {
  if (!inside(picture, x, y)) return;
  const std::size_t row = static_cast<std::size_t>(y) * picture.stride;
  if (picture.bits == 1) {
    std::uint8_t& byte = picture.pixels[row + (static_cast<std::size_t>(x) >> 3)];
    const auto bit = static_cast<std::uint8_t>(1u << (x & 7));
    byte = v != 0 ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
    return;
  }
  picture.pixels[row + static_cast<std::size_t>(x)] = v;
}

/// The 1-bit row byte of eight 8-bit pixels: bit i set where pixel i is not 0.
inline std::uint8_t mask_byte(const std::uint8_t* p) {
  // Bit 8i + 7 of the flags moves to bit 56 + i; no two products meet.
  return static_cast<std::uint8_t>(((utils::non_zero_bytes(utils::load_word(p)) >> 7) * 0x0102040810204080ull) >> 56);
}

/// The 1-bit row bytes of sixteen 8-bit pixels as one number: bit i set
/// where pixel i is not 0.
inline std::uint16_t mask_bits16(const std::uint8_t* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<std::uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
#else
  return static_cast<std::uint16_t>(mask_byte(p) | mask_byte(p + 8) << 8);
#endif
}

/// The 1-bit row bytes of 64 8-bit pixels as one number: bit i set where
/// pixel i is not 0.
inline std::uint64_t mask_bits64(const std::uint8_t* p) {
  return std::uint64_t{mask_bits16(p)} | std::uint64_t{mask_bits16(p + 16)} << 16 |
         std::uint64_t{mask_bits16(p + 32)} << 32 | std::uint64_t{mask_bits16(p + 48)} << 48;
}

/// An 8 x 8 block of bits turned over its diagonal: bit c of byte r moves
/// to bit r of byte c.
inline std::uint64_t transpose_bits(std::uint64_t x) {
  x = (x & 0xAA55AA55AA55AA55ull) | ((x & 0x00AA00AA00AA00AAull) << 7) | ((x >> 7) & 0x00AA00AA00AA00AAull);
  x = (x & 0xCCCC3333CCCC3333ull) | ((x & 0x0000CCCC0000CCCCull) << 14) | ((x >> 14) & 0x0000CCCC0000CCCCull);
  x = (x & 0xF0F0F0F00F0F0F0Full) | ((x & 0x00000000F0F0F0F0ull) << 28) | ((x >> 28) & 0x00000000F0F0F0F0ull);
  return x;
}

/// The count of non-zero pixels of the 8 x 8 block at cell (c, r): pixels
/// 8 c .. 8 c + 7 of rows 8 r .. 8 r + 7, those outside reading 0.
inline std::int32_t block_count(const ImgPicture& picture, std::int32_t c, std::int32_t r) {
  const std::int64_t x0 = std::int64_t{c} * 8;
  const std::int64_t y0 = std::int64_t{r} * 8;
  if (picture.bits == 8 && x0 >= 0 && y0 >= 0 && x0 + 8 <= picture.width && y0 + 8 <= picture.height) {
    // A byte of the sum per column: at most 8, so none carries.
    std::uint64_t sum = 0;
    for (std::int64_t y = y0; y < y0 + 8; ++y) {
      sum += utils::non_zero_bytes(
                 utils::load_word(picture.pixels.data() + static_cast<std::size_t>(y) * picture.stride + x0)) >>
             7;
    }
    return static_cast<std::int32_t>((sum * 0x0101010101010101ull) >> 56);
  }
  std::int32_t k = 0;
  for (std::int64_t y = y0; y < y0 + 8; ++y) {
    for (std::int64_t x = x0; x < x0 + 8; ++x) {
      k += pixel(picture, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) != 0;
    }
  }
  return k;
}

/// The 64 bits from bit n on of bits kept 64 a word (bit n of word n / 64
/// is bit n & 63): n must lie in a word that has another after it.
inline std::uint64_t bits_from(const std::uint64_t* words, std::int32_t n) {
  const auto w = static_cast<std::size_t>(n) >> 6;
  const auto shift = static_cast<unsigned>(n & 63);
  return shift == 0 ? words[w] : (words[w] >> shift) | (words[w + 1] << (64 - shift));
}

/// A picture of the given depth (1 or 8) and size with every pixel 0: stride
/// ((bits x width + 7) / 8 + 3) & ~3, and 32 spare zero bytes after the last row.
ImgPicture blank_picture(std::uint8_t bits, std::uint16_t width, std::uint16_t height);
/// The same picture made in the room of the given bytes (their values don't
/// matter), so that memory in hand is used again.
ImgPicture blank_picture(std::uint8_t bits, std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> room);

/// Writes every non-zero pixel of the piece, placed with its top left corner
/// at (x, y), where the picture's pixel is 0 (1-bit pictures get the bit set).
/// Rows and columns outside the picture are skipped.
void paste_under(ImgPicture& picture, std::int32_t x, std::int32_t y, const ImgPicture& piece);
/// paste_under without the test of the picture's pixel.
void paste_over(ImgPicture& picture, std::int32_t x, std::int32_t y, const ImgPicture& piece);

/// A filled disc of value v around (cx, cy): rows cy - e and cy + e for e in
/// 0 .. r - 1, each with the 2h - 1 pixels cx - h + 1 .. cx + h - 1, where h
/// is the largest number with h x h <= r (r + 1) - e (e + 1).
void disc(ImgPicture& picture, std::uint8_t v, std::int32_t cx, std::int32_t cy, std::int32_t r);

}  // namespace pvr::assets
