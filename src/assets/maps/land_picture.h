/// @file land_picture.h The picture operations every land phase uses on IMG
/// pictures: bounds-tested put and read, pasting a piece under or over a
/// picture, blank pictures and filled discs.
///
/// Nothing here fails: a write outside the picture is dropped and a read
/// outside gives 0. Pictures are 1-bit (bit x & 7 of byte x >> 3 of a row is
/// pixel x) or 8-bit, and hold height x stride pixel bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/pictures/img.h"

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

/// A picture of the given depth (1 or 8) and size with every pixel 0: stride
/// ((bits x width + 7) / 8 + 3) & ~3, and 32 spare zero bytes after the last row.
ImgPicture blank_picture(std::uint8_t bits, std::uint16_t width, std::uint16_t height);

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
