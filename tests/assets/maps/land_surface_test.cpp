/// @file land_surface_test.cpp Texture and grass edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "assets/maps/land_generator.h"
#include "assets/maps/land_picture.h"
#include "assets/maps/picture_rows.h"

namespace pvr::assets {
namespace {

using test::pixel_char;

/// A texture whose byte k is a value that names k.
ImgPicture numbered_texture(std::uint16_t width, std::uint16_t height) {
  ImgPicture t = blank_picture(8, width, height);
  for (std::size_t k = 0; k < t.pixels.size(); ++k) t.pixels[k] = static_cast<std::uint8_t>(k * 7 % 251 + 1);
  return t;
}

std::uint8_t numbered(std::size_t k) {
  return static_cast<std::uint8_t>(k * 7 % 251 + 1);
}

LandGenerator land_with_holes(std::int32_t width, std::int32_t height) {
  LandGenerator g = make_land_generator(width, height, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) put(g.land, x, y, (x + y) % 5 == 0 ? 0 : 1);
  }
  return g;
}

TEST(LandTexture, BytesByRowAndColumnOfTheBlock) {
  // 300 columns: the second block of 256 textures (300 - 256) / 8 x 8 = 40
  // columns, so 296..299 keep their value.
  for (const bool wide : {false, true}) {
    LandGenerator g = land_with_holes(300, 260);
    // A texture 260 wide: its bytes are still taken as rows of 256.
    const ImgPicture t = numbered_texture(wide ? 260 : 256, 256);
    g.texture = &t;
    texture(g);
    int wrong = 0;
    for (int y = 0; y < 260; ++y) {
      for (int x = 0; x < 300; ++x) {
        const std::uint8_t want = (x + y) % 5 == 0   ? 0
                                  : x >= 296         ? 1
                                                     : numbered(static_cast<std::size_t>(y & 255) * 256 + (x & 255));
        wrong += pixel(g.land, x, y) != want;
      }
    }
    EXPECT_EQ(wrong, 0) << wide;
  }
}

TEST(LandTexture, ShortOrMissingTextureReadsZero) {
  // 16 x 16 holds 16 x 16 + 32 bytes; the bytes past them read 0.
  LandGenerator g = land_with_holes(64, 40);
  const ImgPicture t = numbered_texture(16, 16);
  g.texture = &t;
  texture(g);
  EXPECT_EQ(pixel(g.land, 1, 0), numbered(1));
  EXPECT_EQ(pixel(g.land, 31, 1), numbered(256 + 31));
  EXPECT_EQ(pixel(g.land, 33, 1), 0);  // byte 289
  EXPECT_EQ(pixel(g.land, 1, 2), 0);   // byte 513

  LandGenerator bare = land_with_holes(16, 4);
  texture(bare);
  EXPECT_EQ(std::count(bare.land.pixels.begin(), bare.land.pixels.end(), 0),
            static_cast<std::ptrdiff_t>(bare.land.pixels.size()));
}

/// Grass of 6 rows. Top edge: column 0 has rows 1..3 (values 11, 12, 13),
/// the others rows 2..4 (value 14), so the top starts at row 1. Bottom edge:
/// column 64 has rows 2..4 (21, 22, 23), the others rows 1..3 (24), so the
/// bottom ends at row 4.
ImgPicture test_grass() {
  ImgPicture grass = blank_picture(8, 136, 6);
  for (int c = 0; c < 64; ++c) {
    for (int y = 1; y <= 4; ++y) {
      if (c == 0 && y <= 3) put(grass, c, y, static_cast<std::uint8_t>(10 + y));
      if (c != 0 && y >= 2) put(grass, c, y, 14);
    }
    for (int y = 1; y <= 4; ++y) {
      if (c == 0 && y >= 2) put(grass, 64, y, static_cast<std::uint8_t>(19 + y));
      if (c != 0 && y <= 3) put(grass, 64 + c, y, 24);
    }
  }
  return grass;
}

/// One land column as text, top row first.
std::string column(const ImgPicture& land, int x) {
  std::string out;
  for (int y = 0; y < land.height; ++y) out += pixel_char(pixel(land, x, y));
  return out;
}

TEST(LandGrass, EdgesOfEveryRunByLogicVersion) {
  // Columns of a 40-row land, given as the rows that are land (value 5).
  struct Column {
    std::string land;
    std::string newer;  ///< logic version -1 and above
    std::string older;  ///< below -1
  };
  const auto rows = [](int from, int to, char c = '5') {
    std::string s(40, '.');
    for (int y = from; y <= to; ++y) s[y] = c;
    return s;
  };
  const auto with = [](std::string s, std::initializer_list<std::pair<int, char>> changes) {
    for (const auto& [y, c] : changes) s[y] = c;
    return s;
  };
  const std::vector<Column> columns{
      // x 0: a closed run 10..29. Newer: top offset 1, column 0 now rows
      // 0..2 (i < last writes rows 1 and 2 of the grass); the bottom edge
      // risen by 1 (rows 3..5) writes grass rows 4 and 3 under the run.
      // Older: no offset, so i = 0 erases; the bottom edge's rows drop by
      // one (1..3) and start from grass row 5.
      {rows(10, 29), with(rows(10, 29), {{10, 'b'}, {11, 'c'}, {28, 'm'}, {29, 'n'}}),
       with(rows(10, 29), {{10, '.'}, {11, 'b'}, {12, 'c'}, {26, 'l'}, {27, 'm'}, {28, '.'}, {29, '.'}})},
      // x 1: land from the top row to the bottom row: no edges at all.
      {rows(0, 39), rows(0, 39), rows(0, 39)},
      // x 2: land from the top: no top edge (the run is open), a bottom edge.
      {rows(0, 20), with(rows(0, 20), {{18, 'o'}, {19, 'o'}, {20, '.'}}),
       with(rows(0, 20), {{16, 'o'}, {17, 'o'}, {18, '.'}, {19, '.'}, {20, '.'}})},
      // x 3: three rows: two get the top edge (the older one erases both),
      // the last the bottom edge (erased).
      {rows(5, 7), with(rows(5, 7), {{5, '.'}, {6, 'e'}, {7, '.'}}), rows(5, 7, '.')},
      // x 4: the bottom row only: its top edge erases it; above it row 0
      // alone is land and open.
      {with(rows(39, 39), {{0, '5'}}), rows(0, 0), rows(0, 0)},
      // x 5: a run touching row 1 under an empty row 0 gets no top edge.
      {rows(1, 9), with(rows(1, 9), {{7, 'o'}, {8, 'o'}, {9, '.'}}),
       with(rows(1, 9), {{6, 'o'}, {7, '.'}, {8, '.'}, {9, '.'}})},
  };
  const ImgPicture grass = test_grass();
  for (const std::int32_t logic : {-1, 500, -2, -4}) {
    LandGenerator g = make_land_generator(static_cast<std::int32_t>(columns.size()), 40, 0, 0);
    for (int x = 0; x < static_cast<int>(columns.size()); ++x) {
      for (int y = 0; y < 40; ++y) put(g.land, x, y, columns[x].land[y] == '5' ? 5 : 0);
    }
    g.grass = &grass;
    grass_edges(g, logic);
    for (int x = 0; x < static_cast<int>(columns.size()); ++x) {
      EXPECT_EQ(column(g.land, x), logic < -1 ? columns[x].older : columns[x].newer) << "column " << x << " logic "
                                                                                      << logic;
    }
  }
}

TEST(LandGrass, PicturesOfAnyShapeAreReadInside) {
  // A grass picture narrower than 128 columns, a 1-bit one and none at all.
  LandGenerator g = make_land_generator(130, 30, 0, 0);
  for (int x = 0; x < 130; ++x) {
    for (int y = 10; y < 30; ++y) put(g.land, x, y, 5);
  }
  const ImgPicture narrow = blank_picture(8, 3, 2);
  ImgPicture mono = blank_picture(1, 128, 4);
  for (int c = 0; c < 128; ++c) put(mono, c, 1, 1);
  for (const ImgPicture* grass : std::vector<const ImgPicture*>{&narrow, &mono, nullptr}) {
    LandGenerator copy = g;
    copy.grass = grass;
    grass_edges(copy, -1);
    EXPECT_EQ(copy.land.pixels.size(), g.land.pixels.size());
  }
  LandGenerator copy = g;
  copy.grass = &mono;
  grass_edges(copy, -1);
  // Top: first 0 after the offset 1, last 0: nothing written or erased.
  EXPECT_EQ(pixel(copy.land, 0, 10), 5);
  // Narrow: every column empty; the older edges erase as many rows as the
  // grass has.
  copy = g;
  copy.grass = &narrow;
  grass_edges(copy, -2);
  EXPECT_EQ(pixel(copy.land, 0, 10), 0);
  EXPECT_EQ(pixel(copy.land, 0, 11), 0);
  EXPECT_EQ(pixel(copy.land, 0, 12), 5);
}

}  // namespace
}  // namespace pvr::assets
