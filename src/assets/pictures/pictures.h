/// @file pictures.h Colours and the plain picture records that picture
/// import, picture fitting, colour cutting and the map readers hand around.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pvr::assets {

/// One colour: red, green, blue.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// A 24-bit picture: width x height x 3 bytes, rows top to bottom with
/// nothing between rows, each pixel red, green, blue.
struct RgbPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  friend bool operator==(const RgbPicture&, const RgbPicture&) = default;
};

/// An 8-bit picture with its palette: width x height palette indices, rows
/// top to bottom with nothing between rows; colour_count colours are used. A
/// fresh picture has an all-black palette, colour 0 alone and no pixels.
struct PalettedPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::array<Rgb, 256> palette{};
  std::uint16_t colour_count = 1;
  std::vector<std::uint8_t> pixels;
  friend bool operator==(const PalettedPicture&, const PalettedPicture&) = default;
};

}  // namespace pvr::assets
