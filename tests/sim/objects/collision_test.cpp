#include "sim/objects/collision.h"

#include <gtest/gtest.h>

#include "round_fixture.h"

namespace pvr::sim {
namespace {

using test::kDot;
using test::kSquare;
using test::Round;

TEST(Collision, Bits32ReadsNothingOutsideThePicture) {
  const LandBitmap b = test::filled_bitmap(40, 2);
  EXPECT_EQ(b.bits32(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(b.bits32(0, -4), 0xFFFFFFF0u);
  EXPECT_EQ(b.bits32(1, 20), 0x000FFFFFu);
  EXPECT_EQ(b.bits32(2, 0), 0u);
  LandBitmap short_vector = b;
  short_vector.bits.resize(3);
  EXPECT_EQ(short_vector.bits32(0, 0), 0x00FFFFFFu);
}

TEST(Collision, BitmapsOverlapAcrossWordEdges) {
  LandBitmap big = test::filled_bitmap(64, 4);
  big.bits.assign(big.bits.size(), 0);
  test::set_pixel(big, 33, 2, true);
  const LandBitmap dot = test::filled_bitmap(1, 1);
  struct Case {
    std::int32_t x, y;
    bool hit;
  };
  for (const Case c : {Case{33, 2, true}, Case{32, 2, false}, Case{33, 1, false}, Case{-1, 2, false},
                       Case{64, 2, false}, Case{33, 4, false}}) {
    EXPECT_EQ(bitmaps_overlap(big, dot, c.x & 31, c.x & ~31, c.y), c.hit) << c.x << "," << c.y;
  }
}

TEST(Collision, ShapesOverlapTheLandAndAbsentShapesNothing) {
  Round round;
  EXPECT_TRUE(shapes_overlap(round.state, kSquare, 50, 97, 1, 0, 0));
  EXPECT_FALSE(shapes_overlap(round.state, kSquare, 50, 95, 1, 0, 0));
  EXPECT_TRUE(shapes_overlap(round.state, 1, 0, 0, kSquare, 50, 97));
  EXPECT_FALSE(shapes_overlap(round.state, 1, 0, 0, 1, 0, 0));
  EXPECT_FALSE(shapes_overlap(round.state, 7, 50, 120, 1, 0, 0));
  EXPECT_FALSE(shapes_overlap(round.state, 42, 50, 120, 1, 0, 0));
}

TEST(Collision, AnEntityAlreadyOverlappingAMinePassesThroughIt) {
  Round round;
  const ObjectId crate = round.add(Crate{}, 11, kSquare);
  const ObjectId mine = round.add(Mine{}, 10, kSquare);
  round.entity(crate).collision_mask = 1u << 10;
  round.entity(crate).x = round.entity(mine).x = 50 * kOne;
  round.entity(crate).y = round.entity(mine).y = 50 * kOne;
  EXPECT_EQ(entity_hits_at(round.state, crate, 51 * kOne, 50 * kOne), 0u);
  EXPECT_EQ(round.entity(mine).overlapping, 1);
  // Moved away and marked afresh, the mine stops it again.
  round.entity(crate).x = 70 * kOne;
  EXPECT_EQ(entity_hits_at(round.state, crate, 52 * kOne, 50 * kOne), mine);
  // A marking that does not look at layer 10 leaves the old mark.
  round.entity(mine).overlapping = 1;
  round.entity(crate).collision_mask = 2;
  refresh_overlaps(round.state, crate);
  EXPECT_EQ(round.entity(mine).overlapping, 1);
}

TEST(Collision, TeamRulesLetAlliesPassInTheLowLayers) {
  struct Case {
    std::uint32_t other_layer;
    std::uint8_t ally, enemy;
    std::int32_t other_alliance;
    bool hit;
  };
  for (const Case c : {Case{4, 1, 0, 0, false}, Case{9, 1, 0, 0, true}, Case{9, 2, 0, 0, false},
                       Case{4, 1, 0, 1, true}, Case{4, 0, 1, 1, false}, Case{4, 0, 0, 0, true}}) {
    Round round;
    round.state.settings.set_byte(21, c.ally);
    round.state.settings.set_byte(22, c.enemy);
    round.state.team(2).alliance = c.other_alliance;
    const ObjectId worm = round.add(Worm{.tag = {}, .entity = {}, .team = 1}, 2, kSquare);
    const ObjectId other = round.add(Worm{.tag = {}, .entity = {}, .team = 2}, c.other_layer, kSquare);
    round.entity(worm).collision_mask = (1u << 4) | (1u << 9);
    round.entity(other).x = 40 * kOne;
    round.entity(other).y = 40 * kOne;
    const ObjectId expected = c.hit ? other : 0;
    EXPECT_EQ(entity_hits_at(round.state, worm, 41 * kOne, 40 * kOne), expected)
        << c.other_layer << " " << int(c.ally) << " " << int(c.enemy) << " " << c.other_alliance;
  }
}

TEST(Collision, RoofRuleAtTheLandsEdge) {
  struct Case {
    std::uint8_t rule;
    std::int32_t x, y;
    bool hit;
  };
  const std::int32_t width = 256;
  for (const Case c : {Case{1, (width + 3) * kOne, 16 * kOne + 0xE666, true},
                       Case{1, (width + 4) * kOne, 16 * kOne + 0xE666, false},
                       Case{1, -4 * kOne, 0, true}, Case{1, -5 * kOne, 0, false},
                       Case{2, (width + 40) * kOne, 0, true}, Case{1, 20 * kOne, 17 * kOne, false},
                       Case{0, 20 * kOne, 0, false}}) {
    Round round;
    round.state.settings.set_byte(23, c.rule);
    round.state.land.border = 1;
    const ObjectId worm = round.add(Worm{}, 2, kDot);
    EXPECT_EQ(entity_hits_at(round.state, worm, c.x, c.y), c.hit ? round.landscape : 0)
        << int(c.rule) << " " << c.x << " " << c.y;
  }
}

TEST(Collision, PlacingAndFittingByLogicVersion) {
  for (const std::int32_t logic : {23, 24}) {
    Round round(256, 128, 100, logic);
    const ObjectId crate = round.add(Crate{}, 11, kSquare);
    round.entity(crate).x = 20 * kOne;
    round.entity(crate).y = 20 * kOne;
    round.entity(crate).resting = 1;
    EXPECT_FALSE(fits_at(round.state, crate, 20 * kOne, 99 * kOne));
    EXPECT_TRUE(fits_at(round.state, crate, 30 * kOne, 50 * kOne));
    EXPECT_EQ(round.entity(crate).x, 20 * kOne);
    EXPECT_EQ(round.entity(crate).resting, 0);
    EXPECT_TRUE(place_entity(round.state, crate, 30 * kOne, 50 * kOne));
    EXPECT_EQ(round.entity(crate).x, 30 * kOne);
  }
}

TEST(Collision, ShapeHitsAtIgnoresMarks) {
  Round round;
  EXPECT_EQ(shape_hits_at(round.state, kSquare, 10 * kOne, 97 * kOne, 2), round.landscape);
  EXPECT_EQ(shape_hits_at(round.state, kSquare, 10 * kOne, 50 * kOne, 2), 0u);
  EXPECT_EQ(shape_hits_at(round.state, kSquare, 10 * kOne, 97 * kOne, 1), 0u);
}

TEST(Collision, LandOnRayCountsPoints) {
  Round round;
  EXPECT_EQ(land_on_ray(round.state, 5 * kOne, 99 * kOne, 0, kOne, 0), 0xFFFFFFFFu);
  EXPECT_EQ(land_on_ray(round.state, 5 * kOne, 100 * kOne, 0, kOne, 0), 0u);
  EXPECT_EQ(land_on_ray(round.state, 5 * kOne, 90 * kOne, 0, kOne, 20), 10u);
  EXPECT_EQ(land_on_ray(round.state, -kOne, 110 * kOne, 0, 0, 3), 0xFFFFFFFFu);
}

TEST(Collision, WalkGroundClimbsDescendsOrGivesUp) {
  Round round;
  // A wall of 5 pixels at x 60..63 and a step of 2 at x 40..59.
  for (int x = 40; x < 64; ++x) {
    for (int y = x < 60 ? 98 : 95; y < 100; ++y) {
      test::set_pixel(round.state.land_bitmap, x, y, true);
    }
  }
  const ObjectId worm = round.add(Worm{}, 2, kDot);
  struct Case {
    std::int32_t x, y, dx, count;
    GroundStep result;
    std::int32_t new_x, new_y;
  };
  for (const Case c : {Case{39, 99, 1, 4, GroundStep::Walked, 40, 97},
                       Case{59, 97, 1, 2, GroundStep::TooSteep, 59, 97},
                       Case{59, 97, 1, 3, GroundStep::Walked, 60, 94},
                       Case{40, 97, -1, 4, GroundStep::Walked, 39, 99},
                       Case{30, 80, 1, 5, GroundStep::NoGround, 31, 80},
                       Case{30, 80, 1, 0, GroundStep::NoGround, 31, 80},
                       Case{39, 99, 1, 0, GroundStep::TooSteep, 39, 99}}) {
    std::int32_t x = c.x * kOne;
    std::int32_t y = c.y * kOne;
    EXPECT_EQ(walk_ground(round.state, worm, c.dx * kOne, x, y, c.count), c.result) << c.x << " " << c.count;
    EXPECT_EQ(x, c.new_x * kOne) << c.x << " " << c.count;
    EXPECT_EQ(y, c.new_y * kOne) << c.x << " " << c.count;
  }
}

TEST(Collision, WalkGroundSumsSaturateFromLogic196) {
  for (const std::int32_t logic : {195, 196}) {
    Round round(256, 128, 100, logic);
    const ObjectId worm = round.add(Worm{}, 2, kDot);
    round.entity(worm).collision_mask = 0;
    std::int32_t x = 0x7FFF0000;
    std::int32_t y = 0;
    walk_ground(round.state, worm, 2 * kOne, x, y, 0);
    EXPECT_EQ(x, logic == 195 ? static_cast<std::int32_t>(0x80010000u) : 0x7FFFFFFF);
  }
}

TEST(Collision, GroundSlopeOfASlopeAndOfTheAir) {
  Round round;
  // Ground that falls one pixel per pixel to the right around x 50.
  for (int x = 40; x < 60; ++x) {
    for (int y = 50 + x - 40; y < 100; ++y) {
      test::set_pixel(round.state.land_bitmap, x, y, true);
    }
  }
  const ObjectId worm = round.add(Worm{}, 2, kDot);
  round.entity(worm).collision_mask = 1u << 9;
  EXPECT_EQ(ground_slope(round.state, worm, 50 * kOne, 59 * kOne, 4), kOne);
  EXPECT_EQ(round.entity(worm).collision_mask, 1u << 9);
  EXPECT_EQ(ground_slope(round.state, worm, 50 * kOne, 30 * kOne, 4), std::nullopt);
}

}  // namespace
}  // namespace pvr::sim
