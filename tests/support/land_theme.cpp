/// @file land_theme.cpp The synthetic land theme's IMG files.
#include "support/land_theme.h"

#include <vector>

#include "support/img_writer.h"

namespace pvr::test {
namespace {

using assets::Rgb;

const std::vector<Rgb> kColours{{120, 80, 40},  {130, 86, 44}, {140, 92, 48}, {150, 98, 52},  {160, 104, 56},
                                {170, 110, 60}, {180, 116, 64}, {190, 122, 68}, {90, 200, 60}, {40, 120, 30},
                                {30, 90, 20},   {230, 230, 120}, {150, 150, 160}};

/// A plain 8-bit picture with the theme's colours, rows of width values.
utils::Bytes plain(std::uint16_t width, std::uint16_t height, const std::vector<std::uint8_t>& values) {
  ImgFixture fixture;
  fixture.colours = kColours;
  fixture.width = width;
  fixture.height = height;
  for (const auto v : values) fixture.pixel_data.push_back(static_cast<std::byte>(v));
  return write_img(fixture);
}

}  // namespace

LandThemeFiles land_theme_files() {
  LandThemeFiles files;
  // Soil: diagonal bands of colours 1..8, rows repeating in fours.
  std::vector<std::uint8_t> soil(256 * 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) soil[y * 256 + x] = static_cast<std::uint8_t>(1 + ((x / 16 + y / 16 + ((y / 4) & 1)) & 7));
  }
  files.texture = write_packed_img(256, 256, kColours, soil);

  // Grass: top edge columns start at row 1..3 and run 5..11 rows (colours
  // 9 and 10); bottom edge columns end at row 13 or 14 (colour 11); the
  // ring colour 12 at (128, 0).
  std::vector<std::uint8_t> grass(136 * 16, 0);
  for (int c = 0; c < 64; ++c) {
    const int start = 1 + c % 3;
    const int depth = 5 + (c * 5) % 7;
    for (int y = start; y < start + depth && y < 16; ++y) grass[y * 136 + c] = y < start + 3 ? 9 : 10;
    const int end = 14 - c % 2;
    const int under = 2 + (c * 3) % 4;
    for (int y = end - under + 1; y <= end; ++y) grass[y * 136 + 64 + c] = 11;
  }
  grass[128] = 12;
  files.grass = plain(136, 16, grass);

  // Girder: a frame with diagonal struts (colour 13).
  std::vector<std::uint8_t> girder(64 * 12, 0);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (y < 2 || y > 9 || (x + y) % 12 < 2) girder[y * 64 + x] = 13;
    }
  }
  files.girder = plain(64, 12, girder);
  return files;
}

}  // namespace pvr::test
