/// @file display_land_test.cpp The view's land: craters by size and logic
/// version, holes and rims, clips, cuts, the water, borders, landed pictures,
/// and the collision mask against the simulation's own cuts.
#include "renderer/match_view/display_land.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "land_fixture.h"

namespace pvr::renderer::match_view {
namespace {

using test::LandFixture;

constexpr std::array<std::optional<sim::ShapeMask>, kCutShapes> kNoShapes{};

sim::Event crater_event(std::int32_t size, std::int32_t x, std::int32_t y) {
  sim::events::ExplosionShown e;
  // The event carries 16.16 positions, so whole pixels are shifted up; the strength field is what
  // the land reads as the crater's size.
  e.x = x << 16;
  e.y = y << 16;
  e.factored_strength = size;
  e.message_type = 28;
  return e;
}

/// How far the cleared land reaches from (x, y) along the row.
std::int32_t cleared_reach(const DisplayLand& land, std::int32_t x, std::int32_t y) {
  // Counts clear collision pixels to the right, the start included, up to the first solid one or
  // the mask's edge. On a crater's centre row the count equals the radius, since offsets 0 to r -
  // 1 are cleared; an uncut start gives 0.
  std::int32_t n = 0;
  while (x + n < land.collision().width() && !land.collision().get(x + n, y)) ++n;
  return n;
}

TEST(DisplayLand, IsMadeFromTheArtWithOneWholeDirtyRectangle) {
  LandFixture f(40, 30, 9);
  DisplayLand land(f.art, f.rules, kNoShapes);
  EXPECT_EQ(land.surface().at(39, 29), 9);
  EXPECT_TRUE(land.collision().get(39, 29));
  // Forty pixels fill 5 bytes, padded to 8.
  EXPECT_EQ(land.collision().row_bytes(), 8);
  // Rectangles are left, top, right, bottom with the last two exclusive. Taking them empties the
  // list, so tests take once after construction to drop this first one.
  EXPECT_EQ(land.take_dirty(), (std::vector<Rect>{{0, 0, 40, 30}}));
  EXPECT_TRUE(land.take_dirty().empty());
}

TEST(DisplayLand, CraterRadiusBySizeAndLogicVersion) {
  struct Case {
    std::int32_t size;
    std::int32_t logic;
    std::int32_t radius;
  };
  // Sizes of 0 or less use the smallest radius, and 7 and 13 share the entry of radius 12. Above
  // 100, logic 5 stays at radius 100, while logic 6 uses the size itself, up to 200.
  for (const Case c : {Case{0, 500, 6}, Case{-5, 500, 6}, Case{7, 500, 12}, Case{13, 500, 12}, Case{100, 500, 100},
                       Case{150, 5, 100}, Case{150, 6, 150}, Case{300, 6, 200}}) {
    // The largest crater reaches 200 + 5 pixels from 230, so a side of 460 keeps its whole
    // rectangle inside the land.
    LandFixture f(460, 460);
    f.rules.logic_version = c.logic;
    f.rules.keeps_soil = true;
    DisplayLand land(f.art, f.rules, kNoShapes);
    land.take_dirty();
    land.hear(crater_event(c.size, 230, 230));
    // The centre row is cleared up to r - 1 pixels out.
    EXPECT_EQ(cleared_reach(land, 230, 230), c.radius) << c.size << " at logic " << c.logic;
    // The rectangle includes the five-pixel rim; its far sides are exclusive, hence 231 + e rather
    // than 230 + e.
    const std::int32_t e = c.radius + 5;
    EXPECT_EQ(land.take_dirty(), (std::vector<Rect>{{230 - e, 230 - e, 231 + e, 231 + e}}));
  }
}

TEST(DisplayLand, CratersShowSoilInsideRimsOnLandAndHolesUnlessSoilIsKept) {
  for (const bool keeps : {false, true}) {
    LandFixture f(300, 300);
    f.rules.keeps_soil = keeps;
    DisplayLand land(f.art, f.rules, kNoShapes);
    land.hear(crater_event(80, 150, 150));  // entry 12 (radius 81), hole of entry 9 (radius 62)
    // The expected soil repeats every 256 pixels and has values 1 to 200, so it can't be mistaken
    // for a hole (0) or the rim (250). At the two points used it gives 141 and 171, which also
    // differ from the land's 7.
    const auto soil_at = [](std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(1 + ((y & 255) + (x & 255)) % 200); };
    // Inside the hole: 0 and no soil left, unless soil is kept.
    EXPECT_EQ(land.surface().at(150 + 40, 150), keeps ? soil_at(190, 150) : 0);
    EXPECT_EQ(land.soil_mask().get(190, 150), keeps);
    // Between the hole and the crater's edge: the soil tiles.
    EXPECT_EQ(land.surface().at(150 + 70, 150), soil_at(220, 150));
    EXPECT_FALSE(land.collision().get(220, 150));
    // The rim on what is left of the land; untouched land beyond it.
    EXPECT_EQ(land.surface().at(150 + 83, 150), 250);
    EXPECT_TRUE(land.collision().get(233, 150));
    EXPECT_EQ(land.surface().at(150 + 87, 150), 7);
  }
  LandFixture f(460, 460);
  // Logic 6 is needed for a radius of 150; an older version would stop at 100 and move both edges
  // checked below.
  f.rules.logic_version = 6;
  DisplayLand big(f.art, f.rules, kNoShapes);
  big.hear(crater_event(150, 230, 230));
  EXPECT_EQ(big.surface().at(230 + 114, 230), 0);  // the hole of radius 150 x 10 / 13 = 115
  EXPECT_NE(big.surface().at(230 + 115, 230), 0);
  EXPECT_EQ(big.surface().at(230 + 152, 230), 250);
}

TEST(DisplayLand, RimIsPaintedOnlyWhereLandIs) {
  LandFixture f(100, 100);
  // Only the land bits are cleared and the picture keeps its colours, so this shows that the rim
  // goes by the bits and not by what is painted.
  std::fill(f.ones.begin(), f.ones.end(), 0);  // no land at all
  DisplayLand land(f.art, f.rules, kNoShapes);
  land.hear(crater_event(20, 50, 50));
  for (std::int32_t x = 0; x < 100; ++x) ASSERT_NE(land.surface().at(x, 50), 250);
}

TEST(DisplayLand, CraterCutsOnlyInsideTheClipButMarksItsWholeRectangle) {
  LandFixture f(100, 100);
  f.rules.crater_clip = {50, 0, 100, 100};
  DisplayLand land(f.art, f.rules, kNoShapes);
  land.take_dirty();
  land.hear(crater_event(20, 50, 50));  // radius 24
  EXPECT_TRUE(land.collision().get(49, 50));
  EXPECT_EQ(land.surface().at(45, 50), 7);
  EXPECT_FALSE(land.collision().get(50, 50));
  // Radius 24 plus the rim reaches 29 pixels: 50 - 29 = 21 and 50 + 29 + 1 = 80. Columns 21 to 49
  // are marked although the clip kept them unchanged.
  EXPECT_EQ(land.take_dirty(), (std::vector<Rect>{{21, 21, 80, 80}}));
}

TEST(DisplayLand, IndestructibleLandTakesNoCraterAndCutsOnlyMarkTheirRectangle) {
  LandFixture f(60, 60);
  f.rules.indestructible = true;
  std::array<std::optional<sim::ShapeMask>, kCutShapes> shapes{};
  // The anchor (2, 3) is the shape's point placed at the event's position, so a cut at (30, 30)
  // starts at (28, 27) and ends before (38, 33).
  shapes[4] = test::make_shape(10, 6, 2, 3, [](int, int) { return true; });
  DisplayLand land(f.art, f.rules, shapes);
  land.take_dirty();
  land.hear(crater_event(50, 30, 30));
  // A crater on such land returns without marking anything, unlike the shape cut below, which
  // marks its rectangle and clears nothing.
  EXPECT_TRUE(land.take_dirty().empty());
  land.hear(sim::events::LandCut{4, 30, 30});
  EXPECT_EQ(land.take_dirty(), (std::vector<Rect>{{28, 27, 38, 33}}));
  EXPECT_TRUE(land.collision().get(30, 30));
  EXPECT_EQ(land.surface().at(30, 30), 7);
}

TEST(DisplayLand, UnknownCutShapesAreIgnored) {
  LandFixture f(60, 60);
  DisplayLand land(f.art, f.rules, kNoShapes);
  land.take_dirty();
  // Index 0 is in range but has no shape; the others lie outside the table. None may mark a
  // rectangle.
  for (const std::int32_t i : {-1, 0, 16, 1000}) land.hear(sim::events::LandCut{i, 30, 30});
  EXPECT_TRUE(land.take_dirty().empty());
}

TEST(DisplayLand, WaterClearsThePassedRowsBottomFirstAndNeverRestores) {
  LandFixture f(20, 50);
  f.rules.water_line = 40;
  DisplayLand land(f.art, f.rules, kNoShapes);
  land.take_dirty();
  land.follow_water(37);
  EXPECT_EQ(land.take_dirty(), (std::vector<Rect>{{0, 39, 20, 40}, {0, 38, 20, 39}, {0, 37, 20, 38}}));
  for (std::int32_t x = 0; x < 20; ++x) {
    EXPECT_EQ(land.surface().at(x, 37), 0);
    EXPECT_FALSE(land.collision().get(x, 38));
    // Water takes the picture and the collision but leaves the soil mask as it was.
    EXPECT_TRUE(land.soil_mask().get(x, 38));
  }
  EXPECT_TRUE(land.collision().get(0, 36));
  // Falling water restores and marks nothing, yet the stored row follows it down. The next rise,
  // from 45 to 44, therefore clears row 44 alone instead of starting from the old level 37.
  land.follow_water(45);
  EXPECT_TRUE(land.take_dirty().empty());
  EXPECT_EQ(land.water_row(), 45);
  land.follow_water(44);
  EXPECT_EQ(land.take_dirty(), (std::vector<Rect>{{0, 44, 20, 45}}));
}

TEST(DisplayLand, BorderStripesAreSolidAndCavernsPaintOnlyTheTop) {
  LandFixture f(100, 50);
  // With no land and no picture, whatever is solid or coloured afterwards was put there by the
  // border.
  std::fill(f.ones.begin(), f.ones.end(), 0);
  std::fill(f.pixels.begin(), f.pixels.end(), 0);
  f.rules.border = true;
  DisplayLand border(f.art, f.rules, kNoShapes);
  for (std::int32_t y = 0; y < 50; ++y) {
    for (std::int32_t x = 0; x < 100; ++x) {
      const bool band = x < 8 || x >= 92 || y < 8 || y >= 42;
      ASSERT_EQ(border.collision().get(x, y), band) << x << "," << y;
      // The stripes are diagonal bands eight pixels wide. The remainder is compared with 0 and not
      // 1, because an odd negative band gives -1 in C++.
      const std::uint8_t stripe = ((x - y + 4) >> 3) % 2 == 0 ? 3 : 4;
      ASSERT_EQ(border.surface().at(x, y), band ? stripe : 0) << x << "," << y;
    }
  }
  // (0 - 49 + 4) >> 3 rounds down to -6, an even stripe; truncation would give -5.
  EXPECT_EQ(border.surface().at(0, 49), 3);
  f.rules.border = false;
  // A cavern gets the top eight rows only: row 8, the left side at column 3 and the bottom at row
  // 45 stay open.
  f.rules.cavern = true;
  DisplayLand cavern(f.art, f.rules, kNoShapes);
  EXPECT_TRUE(cavern.collision().get(50, 7));
  EXPECT_FALSE(cavern.collision().get(50, 8));
  EXPECT_FALSE(cavern.collision().get(3, 20));
  EXPECT_FALSE(cavern.collision().get(50, 45));
}

TEST(DisplayLand, LandedPicturesAreCentredAndLandOnlyTheirNonZeroPixels) {
  LandFixture f(40, 20);
  std::fill(f.ones.begin(), f.ones.end(), 0);
  std::fill(f.pixels.begin(), f.pixels.end(), 0);
  DisplayLand land(f.art, f.rules, kNoShapes);
  land.take_dirty();
  const std::vector<std::uint8_t> bytes = {5, 0, 5, 0, 5, 6, 6, 6, 6, 6};
  // Half the size, rounded down, is taken from the centre: 10 - 5 / 2 = 8 and 5 - 2 / 2 = 4. The
  // marked rectangle covers the whole picture, its zero pixels included.
  ASSERT_TRUE(land.land_picture({5, 2, 5, bytes}, 10, 5));
  EXPECT_EQ(land.take_dirty(), (std::vector<Rect>{{8, 4, 13, 6}}));
  EXPECT_TRUE(land.collision().get(8, 4));
  EXPECT_FALSE(land.collision().get(9, 4));
  EXPECT_EQ(land.surface().at(9, 4), 0);
  EXPECT_EQ(land.surface().at(12, 5), 6);
  EXPECT_FALSE(land.collision().get(7, 4));

  // Two rows of 4 need 8 bytes and there are 7. The picture is refused before anything is written,
  // not cut short, so even its first row leaves no land.
  const std::vector<std::uint8_t> short_bytes = {1, 1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(land.land_picture({4, 2, 4, short_bytes}, 30, 10));
  EXPECT_TRUE(land.take_dirty().empty());
  EXPECT_FALSE(land.collision().get(29, 9));
}

TEST(DisplayLand, CollisionMaskEqualsTheSimulationsLandAfterTheSameCuts) {
  // A land with holes and a border, cut by craters of every kind of size and
  // by two shapes, also across the clip and the land's edges.
  LandFixture f(333, 180);
  for (std::size_t i = 0; i < f.ones.size(); i += 7) f.ones[i] = 0x5A;
  f.rules.crater_clip = {8, 8, 325, 172};
  // Logic 6 gives sizes 150 and 260 radii of 150 and 200, so craters beyond the table are compared
  // too.
  f.rules.logic_version = 6;
  std::array<std::optional<sim::ShapeMask>, kCutShapes> shapes{};
  shapes[1] = test::make_shape(23, 17, 11, 8, [](int j, int i) { return (j * j + i) % 3 != 0; });
  shapes[9] = test::make_shape(40, 3, 0, 0, [](int, int) { return true; });
  DisplayLand land(f.art, f.rules, shapes);
  sim::LandBitmap sim_land = f.sim_land();

  struct Cut {
    bool crater;
    // The size for a crater, the shape's index for a cut.
    std::int32_t a;
    std::int32_t x;
    std::int32_t y;
  };
  // Several cuts cross the edges: the crater at x = -10 has its centre off the land, and shape 1
  // at (4, 4) starts at (-7, -4) because of its anchor (11, 8).
  const std::vector<Cut> cuts = {{true, 0, 40, 40},   {true, 13, 5, 90},   {true, 74, 160, 90}, {true, 80, 300, 170},
                                 {true, 150, 200, 60}, {true, 260, 30, 175}, {false, 1, 100, 20}, {false, 9, 310, 100},
                                 {false, 1, 4, 4},     {true, 100, 332, 0},  {true, 55, -10, 100}};
  for (const Cut& c : cuts) {
    if (c.crater) {
      land.hear(crater_event(c.a, c.x, c.y));
      test::sim_cut_crater(sim_land, f.rules.crater_clip, f.rules.logic_version, c.a, c.x, c.y);
    } else {
      land.hear(sim::events::LandCut{c.a, c.x, c.y});
      test::sim_cut_shape(sim_land, f.rules.crater_clip, *shapes[static_cast<std::size_t>(c.a)], c.x, c.y);
    }
    const CollisionView view = land.collision_view();
    // Cuts add up, so comparing after each one names the first that differs. The bytes are
    // compared whole, which requires equal row lengths and padding as well as equal land.
    ASSERT_EQ(std::vector<std::uint8_t>(view.bytes.begin(), view.bytes.end()), sim_land.bits)
        << "after the cut at " << c.x << ", " << c.y;
  }
}

}  // namespace
}  // namespace pvr::renderer::match_view
