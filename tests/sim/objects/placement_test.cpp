/// @file placement_test.cpp Spot searches, the offset table, cursor areas
/// and the motion preview.
#include "sim/objects/placement.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "worm_fixture.h"

namespace pvr::sim {
namespace {

using test::kUnit;
using test::WormFixture;
using test::WormRoundSpec;

constexpr std::uint32_t kDot = 2;

/// A round whose worm is a single pixel, so that spots are single pixels.
WormFixture dot_round(std::int32_t logic = 500) {
  // The logic number has to be in the spec before the fixture is built from it. The default of 500
  // lies past the limit of 31 that the spot search test probes.
  WormRoundSpec spec;
  spec.logic = logic;
  WormFixture f(spec);
  LandBitmap dot = test::blank_land(1, 1);
  test::set_land_pixel(dot, 0, 0, true);
  f.state.land.collision_shapes[kDot] = ShapeMask{0, 0, 0, dot};
  f.worm().entity.shape = kDot;
  f.worm().teleport_mask = 2;
  return f;
}

TEST(SpotOffsets, HoldTheCountAndOrderOfTheSort) {
  const std::span<const SpotOffset> table = spot_offsets();
  ASSERT_EQ(table.size(), 866u);
  // The order is not by distance alone: (2, 0), with a square of 4, stands before (-1, 1), with a
  // square of 2. Sorting the table afresh by distance would break this.
  const SpotOffset first[] = {{0, 0},  {0, -1}, {0, 1},  {1, 0},   {-1, 0}, {1, 1},  {2, 0},  {0, -2}, {-1, 1},
                              {0, 2},  {1, -1}, {-1, -1}, {-2, 0}, {-3, 0}, {-1, -2}, {3, 0}, {0, -3}, {-1, 2},
                              {1, -2}, {1, 2},  {-2, 1}, {-2, -1}, {2, 1},  {2, -1}, {0, 3}};
  for (std::size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(table[i], first[i]) << i;
  // The limit alone would not fix the table. The square from -15 to 15 already has 961 points with
  // a sum of at most 450, more than the 866 entries here.
  for (const SpotOffset& d : table) EXPECT_LE(d.dx * d.dx + d.dy * d.dy, 512);
}

TEST(Placement, NearestSpotPrefersGroundAtThreeToAFloatAtOne) {
  WormFixture f = dot_round();
  const std::uint32_t px = 40;
  const std::uint32_t py = 30;
  // Land covers (40, 28) to (40, 30). The point itself is taken, (41, 30) is free at distance 1
  // but has nothing under it, and (40, 27) stands on the land at distance 3 and wins.
  for (std::uint32_t y = py - 2; y <= py; ++y) test::set_land_pixel(f.state.land_bitmap, px, y, true);
  const std::optional<Spot> spot =
      nearest_spot(f.state, f.id(), f.worm(), static_cast<std::int32_t>(px) << 16, static_cast<std::int32_t>(py) << 16);
  ASSERT_TRUE(spot);
  EXPECT_EQ(*spot, (Spot{static_cast<std::int32_t>(px) << 16, static_cast<std::int32_t>(py - 3) << 16}));
  // Taken after the direct search, since testing spots may move the worm. The search on a copy
  // must give the same spot and leave this state untouched; for an id that is no worm it gives
  // nullopt.
  const MatchState before = f.state;
  EXPECT_EQ(nearest_spot_on_copy(f.state, {f.id(), static_cast<std::int32_t>(px) << 16,
                                           static_cast<std::int32_t>(py) << 16}),
            spot);
  EXPECT_EQ(f.state, before);
  EXPECT_EQ(nearest_spot_on_copy(f.state, {f.state.objects.root_id(), 0, 0}), std::nullopt);
}

TEST(Placement, FindWormSpotTriesOnlyThePointFromLogic31) {
  // The asked point is covered by land. Logic 30 goes on to other points and finds one, while 31
  // stops after the first and returns nothing.
  for (const std::int32_t logic : {30, 31}) {
    WormFixture f = dot_round(logic);
    test::set_land_pixel(f.state.land_bitmap, 40, 30, true);
    const std::optional<Spot> spot = find_worm_spot(f.state, f.id(), 40 << 16, 30 << 16);
    EXPECT_EQ(spot.has_value(), logic < 31) << logic;
  }
}

TEST(Placement, TestingASpotMovesTheWormAndAFailedMoveBackLeavesIt) {
  WormFixture f = dot_round();
  Worm& w = f.worm();
  w.entity.x = 40 << 16;
  w.entity.y = 30 << 16;
  EXPECT_TRUE(test_worm_spot(f.state, f.id(), w, 50, 30));
  EXPECT_EQ(w.entity.x, 40 << 16);  // moved there and back
  test::set_land_pixel(f.state.land_bitmap, 40, 30, true);  // the old place is now taken
  // The test still reports the spot as free although the way back is blocked, so a caller cannot
  // count on the worm being where it was.
  EXPECT_TRUE(test_worm_spot(f.state, f.id(), w, 50, 30));
  EXPECT_EQ(w.entity.x, 50 << 16);
  EXPECT_EQ(w.entity.collision_mask, 0x400002u);
}

TEST(Placement, SpotSearchesThrowForIdsThatAreNoWorms) {
  WormFixture f;
  // The two failures differ: an unknown id fails in the object lookup, while the root exists but
  // its body holds no Worm.
  EXPECT_THROW(find_worm_spot(f.state, 999, 0, 0), std::out_of_range);
  EXPECT_THROW(find_worm_spot(f.state, f.state.objects.root_id(), 0, 0), std::bad_variant_access);
}

CursorArea open_area() {
  CursorArea a;
  a.image_width = 4;
  a.image_height = 4;
  a.map_width = 400;
  a.map_height = 300;
  a.right = 400;
  a.bottom = 300;
  a.valid = 1;
  return a;
}

TEST(CursorAreas, TheImageIsKeptInsideTheLimits) {
  const CursorArea a = open_area();
  // Half of the 4 pixel image is 2, so x stops at 2 and y at 300 - 2 = 298.
  EXPECT_EQ(clamp_to_area(a, Spot{-5 * kUnit, 299 * kUnit}), (Spot{2 * kUnit, 298 * kUnit}));
  CursorArea wide = a;
  wide.image_width = 400;
  // An image as wide as the map leaves no room for its margins. The point is then held to the bare
  // limits on both axes, so y ends at 300 and not 298.
  EXPECT_EQ(clamp_to_area(wide, Spot{-5 * kUnit, 500 * kUnit}), (Spot{0, 300 * kUnit}));
}

TEST(CursorAreas, AReachWalksThePointTowardTheWormXFirst) {
  CursorArea a = open_area();
  a.reach = 10;
  a.worm_x = 100 * kUnit;
  a.worm_y = 100 * kUnit;
  // The offset from the worm ends at 4 and 6. Its square, 52, is under 100, so the walk may stop
  // short of the full reach; on a straight line, as below, it ends exactly 10 away.
  EXPECT_EQ(clamp_to_area(a, Spot{120 * kUnit, 121 * kUnit}), (Spot{104 * kUnit, 106 * kUnit}));
  EXPECT_EQ(clamp_to_area(a, Spot{80 * kUnit, 100 * kUnit}), (Spot{90 * kUnit, 100 * kUnit}));
}

TEST(CursorAreas, OnlyPointWeaponsWithAPresentImageHaveOne) {
  WormFixture f;
  // Entry 0 stays as resize makes it, while entry 1 is a present image 8 pixels wide, hence the x
  // of 4 at the end.
  f.state.land.girder_images.resize(2);
  f.state.land.girder_images[1] = TargetImage{8, 6, 1, std::vector<std::uint8_t>(6, 0xFF), 1};
  Spot point{-30 * kUnit, 10 * kUnit};
  EXPECT_TRUE(clamp_cursor(f.state, TeamCursor{1, 15, 1, 1}, point));
  EXPECT_EQ(point.x, -30 * kUnit);
  EXPECT_FALSE(clamp_cursor(f.state, TeamCursor{1, 34, 0, 1}, point));
  EXPECT_TRUE(clamp_cursor(f.state, TeamCursor{1, 36, 1, 1}, point));
  EXPECT_EQ(point, (Spot{4 * kUnit, 10 * kUnit}));
}

TEST(MotionPreview, ShowsTheFallAndLeavesTheStateAsItWas) {
  WormFixture f;
  const MatchState before = f.state;
  const std::optional<Entity> half = preview_motion(f.state, f.id(), 0x8000, false);
  ASSERT_TRUE(half);
  EXPECT_GT(half->vy, 0);
  EXPECT_EQ(f.state, before);
  f.worm().entity.on_line = 1;
  f.worm().entity.line_length = 40 * kUnit;
  f.worm().entity.line_anchor_x = f.worm().entity.x;
  // The anchor lies exactly one line length above the worm, so it hangs straight down with the
  // line taut. The preview must put back this state too.
  f.worm().entity.line_anchor_y = f.worm().entity.y - 40 * kUnit;
  const MatchState hanging = f.state;
  ASSERT_TRUE(preview_motion(f.state, f.id(), 0x10000, false));
  EXPECT_EQ(f.state, hanging);
  // Unlike find_worm_spot, the preview answers a wrong or unknown id with nullopt and does not
  // throw.
  EXPECT_EQ(preview_motion(f.state, f.state.objects.root_id(), 0x8000, false), std::nullopt);
  EXPECT_EQ(preview_motion(f.state, 999, 0x8000, false), std::nullopt);
}

}  // namespace
}  // namespace pvr::sim
