/// @file land_places_test.cpp Masks, the cell map and the spawn places.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "assets/maps/land_generator.h"
#include "assets/maps/land_picture.h"
#include "assets/maps/picture_rows.h"

namespace pvr::assets {
namespace {

using Rows = std::vector<std::string>;
using test::picture_from_rows;
using test::picture_rows;

std::uint32_t lcg(std::uint32_t s) {
  return s * 1664525u + 1013904223u;
}

void fill(ImgPicture& p, std::uint8_t v) {
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) put(p, x, y, v);
  }
}

TEST(LandMasks, CopyWholeBytesOfColumns) {
  // 21 columns: (21 / 8) x 8 = 16 are copied, the mask's 16..20 stay.
  LandGenerator g = make_land_generator(21, 2, 0, 0);
  g.land = picture_from_rows(8, {"1.3......9.......5..7", "..........2.....1...."});
  fill(g.land_mask, 1);
  copy_mask(g, g.land_mask);
  EXPECT_EQ(picture_rows(g.land_mask), (Rows{"1.1......1......11111", "..........1.....11111"}));

  // A land narrower than the generator reads 0 past its edge; rows past
  // the generator's height stay.
  LandGenerator narrow = make_land_generator(24, 2, 0, 0);
  narrow.land = picture_from_rows(8, {"5555555555", "5.5.5.5.5."});
  narrow.solid_mask = blank_picture(1, 24, 3);
  fill(narrow.solid_mask, 1);
  copy_mask(narrow, narrow.solid_mask);
  EXPECT_EQ(picture_rows(narrow.solid_mask),
            (Rows{"1111111111..............", "1.1.1.1.1...............", "111111111111111111111111"}));
}

// Both masks at once are both masks one after the other: whole bytes of
// columns copied, what lies past them kept, in masks alike and unlike.
TEST(LandMasks, BothAtOnceAsOneAfterTheOther) {
  const auto both_ways = [](LandGenerator g) {
    LandGenerator each = g;
    copy_mask(each, each.land_mask);
    copy_mask(each, each.solid_mask);
    copy_masks(g);
    EXPECT_EQ(picture_rows(g.land_mask), picture_rows(each.land_mask));
    EXPECT_EQ(picture_rows(g.solid_mask), picture_rows(each.solid_mask));
    EXPECT_EQ(g.solid_mask.pixels, each.solid_mask.pixels);
  };
  LandGenerator g = make_land_generator(21, 3, 0, 0);
  g.land = picture_from_rows(8, {"1.3......9.......5..7", "..........2.....1....", "77777777777777777777."});
  fill(g.solid_mask, 1);  // bits past the copied columns differ between the masks
  both_ways(g);
  LandGenerator taller = g;
  taller.solid_mask = blank_picture(1, 21, 4);
  fill(taller.solid_mask, 1);
  both_ways(taller);
  LandGenerator deep = g;
  deep.solid_mask = blank_picture(8, 21, 3);
  both_ways(deep);
}

TEST(LandCells, CountsBlocksInTheGivenRange) {
  LandGenerator g = make_land_generator(24, 16, 0, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 16; x < 24; ++x) put(g.land, x, y, 4);  // cell (2, 0) full
    for (int x = 0; x < 8; ++x) put(g.land, x, y + 8, 4);  // cell (0, 1) full
    for (int x = 8; x < 16; ++x) put(g.land, x, y + 8, x == 15 && y == 7 ? 0 : 4);  // 63 of 64
  }
  put(g.land, 12, 3, 200);  // cell (1, 0): one pixel
  fill(g.cells, kCellTaken);
  count_cells(g, 0, 1, 3, 2);  // columns 1 and 2 only
  EXPECT_EQ(picture_rows(g.cells), (Rows{"312", "31."}));
  count_cells(g, -5, -5, 1000, 1000);  // clipped to the map
  EXPECT_EQ(picture_rows(g.cells), (Rows{".12", "21."}));
}

TEST(LandCells, CountsTheMarkedCellsAgain) {
  LandGenerator g = make_land_generator(96, 16, 0, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 64; x < 96; ++x) put(g.land, x, y, 4);  // cells 8..11 of row 0 full
  }
  put(g.land, 66, 12, 7);  // cell (8, 1): one pixel
  // Taken and covered cells are counted; the others are left as they read,
  // right or not.
  g.cells = picture_from_rows(8, {"3.1.....3222", "...2....3.21"});
  put(g.cells, 9, 0, kCellFull | kCellCovered);
  put(g.cells, 11, 1, kCellEmpty | kCellCovered);
  count_marked_cells(g);
  EXPECT_EQ(picture_rows(g.cells), (Rows{"..1.....2222", "...2....1.2."}));
}

TEST(SpawnSort, EqualXSwapOnEveryPass) {
  using Places = std::vector<LandSpawn>;
  struct Case {
    Places in;
    Places out;
  };
  const std::vector<Case> cases{
      {{{9, 0}, {5, 1}, {7, 2}}, {{5, 1}, {7, 2}, {9, 0}}},
      // Two passes swap an equal pair back; three leave it swapped.
      {{{5, 1}, {5, 2}}, {{5, 1}, {5, 2}}},
      {{{5, 1}, {5, 2}, {9, 0}}, {{5, 2}, {5, 1}, {9, 0}}},
      // Three equal rotate once a pass: three passes come round.
      {{{5, 1}, {5, 2}, {5, 3}}, {{5, 1}, {5, 2}, {5, 3}}},
      {{{5, 1}, {5, 2}, {5, 3}, {5, 4}}, {{5, 1}, {5, 2}, {5, 3}, {5, 4}}},
      {{}, {}},
  };
  for (auto c : cases) {
    sort_spawn_places(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

/// A 640 x 240 land whose solid mask is set from row 150 down.
LandGenerator flat_land() {
  LandGenerator g = make_land_generator(640, 240, 0, 0);
  for (int y = 150; y < 240; ++y) {
    for (int x = 0; x < 640; ++x) {
      put(g.land, x, y, 7);
      put(g.solid_mask, x, y, 1);
      put(g.land_mask, x, y, 1);
    }
  }
  return g;
}

TEST(SpawnSearch, FirstSurfacePlaceAndItsCells) {
  // The first draw of seed 0 gives x = 15,470, then x = (640 / 70 - 20 +
  // x) mod 560 + 20 = 359. w = 240, mid = 120: the mask is set at
  // (379, 180), so (359, 120) is found and (379, 140) added.
  LandGenerator g = flat_land();
  const auto places = find_spawn_places(g, 18, 1);
  ASSERT_TRUE(places);
  EXPECT_EQ(*places, (std::vector<LandSpawn>{{379, 140}}));
  EXPECT_EQ(g.seed, lcg(0));
  // Cells of rows (120 - 30) / 8 .. 197 / 8 - 1 and columns 41 .. 53 are taken.
  for (const auto& [c, r, v] : std::vector<std::tuple<int, int, int>>{
           {41, 11, 3}, {53, 23, 3}, {47, 17, 3}, {40, 11, 0}, {54, 11, 0}, {41, 10, 0}, {41, 24, 0}}) {
    EXPECT_EQ(pixel(g.cells, c, r), v) << c << "," << r;
  }

  // More places are found further along, never on taken cells.
  LandGenerator many = flat_land();
  const auto more = find_spawn_places(many, 18, 6);
  ASSERT_TRUE(more);
  ASSERT_EQ(more->size(), 6u);
  for (std::size_t i = 1; i < more->size(); ++i) {
    EXPECT_LE((*more)[i - 1].x, (*more)[i].x);
    EXPECT_GE((*more)[i].x - (*more)[i - 1].x, 48);
  }
}

TEST(SpawnSearch, FailuresAndEmptyResults) {
  // Width 80 leaves no columns to search.
  LandGenerator thin = make_land_generator(80, 240, 0, 0);
  EXPECT_EQ(find_spawn_places(thin, 18, 1), std::unexpected(SpawnFailure::no_room));
  // Nothing wanted: no search, no failure, but the first draw is made.
  thin.seed = 0;
  EXPECT_EQ(find_spawn_places(thin, 18, 0), (std::vector<LandSpawn>{}));
  EXPECT_EQ(thin.seed, lcg(0));

  // A negative water level probes below the land: rows mid = 110 up to
  // 159 read the mask at rows up to 219 of 200.
  LandGenerator deep = make_land_generator(400, 200, 0, -10);
  EXPECT_EQ(find_spawn_places(deep, 18, 1), std::unexpected(SpawnFailure::no_room));

  // All under water: no row is probed and no hole carved.
  LandGenerator flooded = flat_land();
  flooded.water_level = 100;
  EXPECT_EQ(find_spawn_places(flooded, 18, 5), (std::vector<LandSpawn>{}));
}

/// A land that is full everywhere (cells 2): the surface gives no place.
LandGenerator full_land(std::int32_t width, std::int32_t height) {
  LandGenerator g = make_land_generator(width, height, 0, 0);
  fill(g.land, 7);
  fill(g.solid_mask, 1);
  fill(g.land_mask, 1);
  fill(g.cells, kCellFull);
  return g;
}

TEST(SpawnSearch, RowsPastBlockedCellsAreProbedInTurn) {
  // Solid everywhere, cell rows 15 to 19 full: the worms of rows 120 to
  // 159 meet them, row 160's doesn't, and its probe pixel (379, 220) is set.
  LandGenerator band = full_land(640, 240);
  fill(band.cells, kCellEmpty);
  for (int r = 15; r < 20; ++r) {
    for (int c = 0; c < 80; ++c) put(band.cells, c, r, kCellFull);
  }
  EXPECT_EQ(find_spawn_places(band, 0, 1), (std::vector<LandSpawn>{{379, 180}}));

  // Every cell full: no row fits, and none is found.
  LandGenerator full = full_land(640, 240);
  EXPECT_EQ(find_spawn_places(full, 0, 3), (std::vector<LandSpawn>{}));
  // Probing below the land still fails at the first pixel past the mask,
  // however many blocked rows come before it.
  full.water_level = -10;
  EXPECT_EQ(find_spawn_places(full, 0, 1), std::unexpected(SpawnFailure::no_room));
}

TEST(SpawnCarving, HolesWithGrassRingAndGirder) {
  ImgPicture grass = blank_picture(8, 136, 4);
  put(grass, 128, 0, 9);
  ImgPicture girder = blank_picture(8, 64, 12);
  fill(girder, 4);

  LandGenerator g = full_land(640, 400);
  g.grass = &grass;
  g.bridge_middle = &girder;
  // Where the solid mask is clear, the brush keeps the land (but clears the
  // land mask) and the ring paints nothing.
  put(g.solid_mask, 420, 94, 0);
  put(g.solid_mask, 411 + 52, 94, 0);
  const auto places = find_spawn_places(g, 3, 5);
  ASSERT_TRUE(places);
  ASSERT_EQ(places->size(), 3u);  // carved up to the limit
  // The first hole: short draws 2 and 3 of seed 0 give (411, 94).
  EXPECT_NE(std::find(places->begin(), places->end(), LandSpawn{411, 94}), places->end());
  for (std::size_t i = 0; i < places->size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const int dx = (*places)[i].x - (*places)[j].x;
      const int dy = (*places)[i].y - (*places)[j].y;
      EXPECT_GE(dx * dx + dy * dy, 16900);
    }
    if (i > 0) {
      EXPECT_LE((*places)[i - 1].x, (*places)[i].x);
    }
  }
  // The hole: brush radius 50 cleared from land and masks, the ring out to
  // 55 painted with the grass's (128, 0), the girder at (411 - 32, 94 + 18)
  // over land and solid mask but not the land mask.
  EXPECT_EQ(pixel(g.land, 411, 94), 0);
  EXPECT_EQ(pixel(g.solid_mask, 411, 94), 0);
  EXPECT_EQ(pixel(g.land_mask, 411, 94), 0);
  EXPECT_EQ(pixel(g.land, 411 + 49, 94), 0);
  EXPECT_EQ(pixel(g.land, 411 + 50, 94), 9);
  EXPECT_EQ(pixel(g.land, 411 - 54, 94), 9);
  EXPECT_EQ(pixel(g.land, 411 + 55, 94), 7);
  EXPECT_EQ(pixel(g.solid_mask, 411 + 50, 94), 1);
  EXPECT_EQ(pixel(g.land, 420, 94), 7);
  EXPECT_EQ(pixel(g.land_mask, 420, 94), 0);
  EXPECT_EQ(pixel(g.land, 411 + 52, 94), 7);
  EXPECT_EQ(pixel(g.land, 379, 112), 4);
  EXPECT_EQ(pixel(g.land, 378, 112), 0);
  EXPECT_EQ(pixel(g.land, 379, 111), 0);
  EXPECT_EQ(pixel(g.solid_mask, 379 + 63, 112 + 11), 1);
  EXPECT_EQ(pixel(g.land_mask, 379, 112), 0);

  // Without grass nothing is carved; without a girder the first hole is.
  LandGenerator bare = full_land(640, 400);
  bare.bridge_middle = &girder;
  EXPECT_EQ(find_spawn_places(bare, 3, 5), std::unexpected(SpawnFailure::no_grass));
  EXPECT_EQ(pixel(bare.land, 411, 94), 7);
  LandGenerator no_girder = full_land(640, 400);
  no_girder.grass = &grass;
  EXPECT_EQ(find_spawn_places(no_girder, 3, 5), std::unexpected(SpawnFailure::no_girder));
  EXPECT_EQ(pixel(no_girder.land, 411, 94), 0);

  // Carving needs fewer places than wanted and than the limit.
  LandGenerator enough = full_land(640, 400);
  EXPECT_EQ(find_spawn_places(enough, 0, 5), (std::vector<LandSpawn>{}));
  // A land too narrow for a hole.
  LandGenerator narrow = full_land(130, 400);
  narrow.grass = &grass;
  narrow.bridge_middle = &girder;
  EXPECT_EQ(find_spawn_places(narrow, 3, 5), (std::vector<LandSpawn>{}));
}

}  // namespace
}  // namespace pvr::assets
