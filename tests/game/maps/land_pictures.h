/// @file land_pictures.h Land pictures and masks for the map tests, laid out
/// as the IMG reader gives them: rows of stride bytes, then 32 more.
#pragma once

#include <cstdint>
#include <functional>

#include "assets/pictures/img.h"

namespace pvr::test {

/// An 8-bit (palette indices) or 1-bit (non-zero values set) picture.
inline assets::ImgPicture land_picture(std::uint8_t bits, std::uint16_t width, std::uint16_t height,
                                       const std::function<std::uint8_t(int, int)>& value) {
  assets::ImgPicture p;
  p.bits = bits;
  p.format = bits;
  p.width = width;
  p.height = height;
  p.stride = (std::uint64_t{bits} * width + 31) / 32 * 4;
  p.pixels.assign(p.stride * height + 32, 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = p.pixels.data() + static_cast<std::size_t>(y) * p.stride;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t v = value(x, y);
      if (bits == 8) row[x] = v;
      else if (v != 0) row[x / 8] |= static_cast<std::uint8_t>(1 << (x % 8));
    }
  }
  return p;
}

}  // namespace pvr::test
