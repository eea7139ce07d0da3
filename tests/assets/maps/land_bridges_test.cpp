/// @file land_bridges_test.cpp The theme's optional pieces and the bridges
/// across gaps of the cell map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/maps/land_bridges.h"
#include "assets/maps/land_picture.h"
#include "support/dir_writer.h"
#include "support/land_theme.h"

namespace pvr::assets {
namespace {

const test::LandThemeFiles& files() {
  static const test::LandThemeFiles f = test::land_theme_files();
  return f;
}

DirArchive archive_of(const std::vector<test::DirFile>& entries) {
  auto archive = read_dir_archive(test::write_dir_archive(entries));
  EXPECT_TRUE(archive);
  return std::move(*archive);
}

TEST(ThemePieces, LoadsWhatTheThemeHas) {
  const DirArchive theme = archive_of(test::land_theme_archive_files(files()));
  Palette palette(1, 255);
  const auto pieces = load_theme_pieces(theme, 18, palette);
  ASSERT_TRUE(pieces);
  EXPECT_FALSE(pieces->soil);  // the synthetic theme has none
  ASSERT_TRUE(pieces->grass && pieces->bridge_left && pieces->bridge_middle && pieces->bridge_right);
  EXPECT_EQ(pieces->grass->width, 136);
  EXPECT_EQ(pieces->bridge_middle->width, 64);

  // No bridge pieces without carved places.
  Palette fresh(1, 255);
  const auto plain = load_theme_pieces(theme, 0, fresh);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->grass);
  EXPECT_FALSE(plain->bridge_left || plain->bridge_middle || plain->bridge_right);
}

TEST(ThemePieces, FullPaletteWithoutCarvingGetsBlankStandIns) {
  const DirArchive theme = archive_of(test::land_theme_archive_files(files()));
  Palette palette(1, 255);
  for (int i = 0; i < 66; ++i) palette.index_of(Rgb{static_cast<std::uint8_t>(i), 1, 2});
  const auto pieces = load_theme_pieces(theme, 0, palette);
  ASSERT_TRUE(pieces && pieces->soil && pieces->grass);
  EXPECT_EQ(pieces->soil->width, 256);
  EXPECT_EQ(pieces->grass->width, 136);
  EXPECT_EQ(pieces->grass->height, 16);
  EXPECT_EQ(pieces->grass->pixel(128, 0), 1);
  EXPECT_EQ(pieces->grass->pixel(127, 0), 0);
  EXPECT_FALSE(pieces->bridge_middle);
}

TEST(ThemePieces, AnUnreadablePieceNamesItself) {
  for (const std::string name : {"grass.img", "bridge-l.img", "bridge.img", "bridge-r.img"}) {
    auto entries = test::land_theme_archive_files(files());
    for (auto& entry : entries) {
      if (entry.name == name) entry.data = test::text_bytes("not a picture");
    }
    const DirArchive theme = archive_of(entries);
    Palette palette(1, 255);
    const auto pieces = load_theme_pieces(theme, 18, palette);
    ASSERT_FALSE(pieces) << name;
    EXPECT_EQ(pieces.error(), (LandError{LandErrorKind::theme_file, name, {}}));
  }
}

struct BridgeLand {
  LandGenerator generator;
  ImgPicture left = blank_picture(8, 64, 24);
  ImgPicture middle = blank_picture(8, 64, 12);
  ImgPicture right = blank_picture(8, 64, 24);
};

/// Two pillars of full land from the pixel row top down, cells 0..9 and
/// from first_right on, with nothing between them; pieces of colour 5, 6
/// and 7.
void make_pillars(BridgeLand& b, std::int32_t first_right, std::int32_t top = 0) {
  b.generator = make_land_generator(kLandWidth, kLandHeight, 0, 0);
  LandGenerator& g = b.generator;
  for (int y = 0; y < kLandHeight; ++y) {
    for (int x = 0; x < kLandWidth; ++x) {
      if (y >= top && (x < 80 || x >= 8 * first_right)) put(g.land, x, y, 1);
    }
  }
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 64; ++x) {
      put(b.left, x, y, 5);
      put(b.middle, x, y, 6);
      put(b.right, x, y, 7);
    }
  }
  copy_mask(g, g.land_mask);
  g.bridge_left = &b.left;
  g.bridge_middle = &b.middle;
  g.bridge_right = &b.right;
  g.seed = 12345;
}

TEST(Bridges, SpanAWideGap) {
  BridgeLand b;
  make_pillars(b, 50);
  LandGenerator& g = b.generator;
  const auto mask_before = g.land_mask.pixels;
  place_bridges(g, 1);
  int middle = 0;
  int row = -1;
  for (int y = 0; y < kLandHeight; ++y) {
    if (pixel(g.land, 200, y) == 6) {
      ++middle;
      if (row < 0) row = y;
    }
  }
  EXPECT_EQ(middle, 12);  // one middle piece's rows across the gap
  ASSERT_GE(row, 0);
  EXPECT_EQ(row % 8, 0);
  EXPECT_EQ(pixel(g.solid_mask, 200, row), 1);
  EXPECT_TRUE(g.land_mask.pixels == mask_before);  // the land mask is not touched
  EXPECT_EQ(pixel(g.cells, 25, row / 8), kCellTaken);
  EXPECT_EQ(pixel(g.land, 40, row), 1);  // pieces go only into empty land
}

TEST(Bridges, NarrowGapsGetNone) {
  // A gap of 21 cells is a span of at most three middle pieces.
  BridgeLand b;
  make_pillars(b, 31);
  LandGenerator& g = b.generator;
  const auto before = g.land.pixels;
  place_bridges(g, 32);
  EXPECT_TRUE(g.land.pixels == before);
  EXPECT_EQ(pixel(g.cells, 20, 40), kCellEmpty);  // the cell map was counted
  EXPECT_EQ(pixel(g.cells, 5, 40), kCellFull);
}

TEST(Bridges, LandInTheClearanceTriangleRefusesTheSpan) {
  // Pillars from cell row 50 down give ground to decks at cell rows 47 and
  // below; land filling the gap from cell row 60 down leaves the deck's own
  // rows clear for decks down to row 56, but lies within the triangle of
  // clearance under the middle (16 cells deep for four middle pieces).
  for (const bool floor : {false, true}) {
    BridgeLand b;
    make_pillars(b, 50, 400);
    LandGenerator& g = b.generator;
    if (floor) {
      for (int y = 480; y < kLandHeight; ++y) {
        for (int x = 80; x < 400; ++x) put(g.land, x, y, 1);
      }
    }
    const auto before = g.land.pixels;
    place_bridges(g, 8);
    EXPECT_EQ(g.land.pixels == before, floor);
  }
}

}  // namespace
}  // namespace pvr::assets
