#include "sim/core/drop_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "sim/core/drop_reference.h"

namespace pvr::sim {
namespace {

constexpr std::uint32_t kSeed = 77;

std::uint32_t lcg(std::uint32_t s) {
  return s * MatchState::kRandomMultiplier + MatchState::kRandomIncrement;
}

/// A land of width x height with its water level, empty, drawing from a
/// placement generator of kSeed.
struct DropLand {
  DropLand(std::int32_t width, std::int32_t height, std::int32_t water, std::int32_t logic = 500) {
    state.settings.set_i32(0, logic);
    state.land.width = width;
    state.land.height = height;
    state.land_bitmap = search_bitmap(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    state.frame_block.water_level = water;
    state.frame_block.deep_limit = height + 40;
    state.status.placement_random = kSeed;
    state.main_random = kSeed;
  }

  /// Land over [x0, x1) x [y0, y1).
  void fill(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    LandBitmap& b = state.land_bitmap;
    for (std::int32_t y = y0; y < y1; ++y) {
      for (std::int32_t x = x0; x < x1; ++x) {
        b.bits[static_cast<std::size_t>(y) * b.row_bytes + static_cast<std::size_t>(x) / 8] |=
            static_cast<std::uint8_t>(1u << (x & 7));
      }
    }
  }

  /// An object on a layer at whole pixel (x, y), listed as the entity
  /// lists keep it; solid with the given shape when one is set.
  ObjectId object(std::uint32_t layer, std::int32_t x, std::int32_t y) {
    if (state.objects.empty()) {
      state.objects.add_root(Manager{});
    }
    Mine body;
    body.entity.layer = layer;
    body.entity.x = x << 16;
    body.entity.y = y << 16;
    const ObjectId id = state.objects.add_child(state.objects.root_id(), body);
    state.entities.push(id);
    state.layers[layer].push(id);
    return id;
  }

  DropPoint drop(bool upward, bool away = false) {
    return drop_point(state, upward, away, kSmallDrop, DropRandom::Placement);
  }

  MatchState state;
};

constexpr std::int32_t px_of(std::int32_t v) { return v << 16; }

TEST(DropPoint, CoveredLandGivesNoneWithoutADraw) {
  DropLand land(64, 64, 60);
  land.fill(0, 64, 0, 64);
  EXPECT_EQ(land.drop(false, true), DropPoint{});
  EXPECT_EQ(land.drop(true, false), DropPoint{});
  EXPECT_EQ(land.state.status.placement_random, kSeed);
  EXPECT_TRUE(land.state.fidelity_notes.empty());
}

TEST(DropPoint, FallsBackWhenNothingFits) {
  // A bordered land: its middle above the deep limit from logic 43, below
  // it at 42 with the error mark.
  for (const std::int32_t logic : {43, 42}) {
    DropLand land(64, 64, 60, logic);
    land.fill(0, 64, 0, 64);
    land.state.land.border = 1;
    const DropPoint p = drop_point_or_fallback(land.state, DropRandom::Placement);
    const std::int32_t y = logic >= 43 ? px_of(104) - 0x10000 : px_of(104) + 0x400000;
    EXPECT_EQ(p, (DropPoint{px_of(32), y, 1})) << logic;
    EXPECT_EQ(land.state.status.error_mark, logic >= 43 ? 0 : 6);
    EXPECT_EQ(land.state.status.placement_random, kSeed);
  }
  // Without the border a random column above the top: one draw.
  for (const std::int32_t logic : {42, 41}) {
    DropLand land(64, 64, 60, logic);
    land.fill(0, 64, 0, 64);
    const DropPoint p = drop_point_or_fallback(land.state, DropRandom::Placement);
    const std::uint32_t draw = lcg(kSeed);
    const std::int32_t y = logic >= 42 ? -0x70000 : -px_of(64) / 4;
    EXPECT_EQ(p, (DropPoint{px_of(static_cast<std::int32_t>((draw & 0xFFFF) % 64)), y, 1}));
    EXPECT_EQ(land.state.status.placement_random, draw);
  }
}

TEST(DropPoint, TakesTheBottomOrTheTopOfTheFreeRun) {
  // One column of boxes (the land is as wide as the box); ground from row
  // 40, so the box of 16 fits at heights 0 to 24.
  DropLand land(9, 64, 64);
  land.fill(0, 9, 40, 64);
  const DropPoint down = land.drop(false);
  EXPECT_EQ(down, (DropPoint{px_of(4), px_of(24 + 9), 1}));
  EXPECT_EQ(land.state.status.placement_random, lcg(kSeed));
  // Upward the run's top is height 0: above the map without a border...
  EXPECT_EQ(land.drop(true), (DropPoint{px_of(4), px_of(-256 + 9), 1}));
  // ...and at the top with one.
  land.state.land.border = 1;
  EXPECT_EQ(land.drop(true), (DropPoint{px_of(4), px_of(9), 1}));
}

TEST(DropPoint, NeverTakesARunThatReachesTheWater) {
  // Column 0 is free down to the water; column 1 stands on a pillar at
  // pixel column 9 from row 30.
  DropLand land(10, 64, 64);
  land.fill(9, 10, 30, 64);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(land.drop(false), (DropPoint{px_of(1 + 4), px_of(14 + 9), 1}));
  }
  DropLand open(9, 64, 64);
  EXPECT_EQ(open.drop(false), DropPoint{});
}

TEST(DropPoint, AwayFromObjectsClearsTheRunUnderTheWindow) {
  // Only columns 0 and 1 have room (the land is solid from pixel column 10
  // on): column 0 reaches the water; column 1 has two runs, heights 0 to 4
  // above a ledge (rows 20 to 24 of pixel column 9) and 25 to 29 above the
  // ground from row 45.
  const auto ledge = [](std::int32_t logic) {
    DropLand land(32, 64, 64, logic);
    land.fill(10, 32, 0, 64);
    land.fill(9, 10, 20, 25);
    land.fill(9, 10, 45, 64);
    return land;
  };
  // An object whose window reaches column 1 ten columns from its edge: a
  // half-height of 10 from logic 44 covers the lower run only.
  for (const std::uint32_t layer : {2u, 10u, 11u, 12u, 17u, 5u, 6u}) {
    DropLand land = ledge(500);
    land.object(layer, -49, 30);
    EXPECT_EQ(land.drop(false, true), (DropPoint{px_of(5), px_of(4 + 9), 1})) << layer;
  }
  // Below 44 the window is 64 high everywhere and takes both runs, and
  // layers 5 and 6 don't count.
  DropLand old = ledge(43);
  old.object(2, -49, 30);
  EXPECT_EQ(old.drop(false, true), DropPoint{});
  DropLand old_layer = ledge(43);
  old_layer.object(5, -49, 30);
  EXPECT_EQ(old_layer.drop(false, true).found, 1);
  // Without the flag, or with the object far away, both runs stay.
  DropLand far = ledge(500);
  far.object(2, 300, 30);
  std::uint32_t s = kSeed;
  for (int k = 0; k < 6; ++k) {
    s = lcg(s);
    const std::int32_t y = s % 10 < 5 ? 4 : 29;
    EXPECT_EQ(far.drop(false, true), (DropPoint{px_of(5), px_of(y + 9), 1}));
  }
}

TEST(DropPoint, SolidObjectsOfTheDropLayersAreObstacles) {
  DropLand land(9, 64, 64);
  land.fill(0, 9, 40, 64);
  land.state.land.collision_shapes[4] = ShapeMask{0, 0, 0, search_bitmap(1, 1)};
  land.state.land.collision_shapes[4]->bits.bits[0] = 1;
  // A solid pixel at row 30 shortens the run to heights 0 to 14; a layer
  // outside the mask, or an object that isn't solid, changes nothing.
  const ObjectId stone = land.object(2, 4, 30);
  entity_of(land.state, stone)->shape = 4;
  EXPECT_EQ(land.drop(false).y, px_of(24 + 9));
  entity_of(land.state, stone)->solid = 1;
  EXPECT_EQ(land.drop(false).y, px_of(14 + 9));
  entity_of(land.state, stone)->layer = 3;
  land.state.layers[2] = {};
  land.state.layers[3].push(stone);
  EXPECT_EQ(land.drop(false).y, px_of(24 + 9));
}

TEST(DropPoint, BelowLogic56TheCandidateRowsShareBytes) {
  // 24 columns of boxes over ground from row 40 of a land 60 high: every
  // column fits heights 0 to 24. Below logic 56 a column's row is 7 bytes
  // long, so its blocked heights 56 to 59 are the next column's heights 0
  // to 3, which then hold no candidate.
  for (const std::int32_t logic : {55, 56}) {
    DropLand land(32, 60, 60, logic);
    land.fill(0, 32, 40, 60);
    const bool shared = logic < 56;
    const std::uint32_t count = shared ? 25 + 23 * 21 : 24 * 25;
    const std::uint32_t r = lcg(kSeed) % count;
    const std::int32_t column = !shared ? static_cast<std::int32_t>(r / 25)
                                : r < 25  ? 0
                                          : 1 + static_cast<std::int32_t>((r - 25) / 21);
    EXPECT_EQ(land.drop(false), (DropPoint{px_of(column + 4), px_of(24 + 9), 1})) << logic;
    const std::uint32_t r2 = lcg(lcg(kSeed)) % count;
    const std::int32_t column2 = !shared ? static_cast<std::int32_t>(r2 / 25)
                                 : r2 < 25 ? 0
                                           : 1 + static_cast<std::int32_t>((r2 - 25) / 21);
    // Upward: the run's top is height 0 (above the map) but where the
    // shared bytes took heights 0 to 3.
    const std::int32_t top = shared && column2 > 0 ? 4 : -256;
    EXPECT_EQ(land.drop(true), (DropPoint{px_of(column2 + 4), px_of(top + 9), 1})) << logic;
  }
}

TEST(DropPoint, RefusesAnUnusualMapOncePerSearch) {
  const auto refused = [](DropLand& land) {
    const DropPoint p = land.drop(false, true);
    return p == DropPoint{} && land.state.fidelity_notes.size() == 1 &&
           land.state.fidelity_notes[0] == kUnusualDropMapNote && land.state.status.placement_random == kSeed;
  };
  DropLand small(64, 64, 60);
  small.state.land_bitmap = search_bitmap(64, 63);
  EXPECT_TRUE(refused(small));
  EXPECT_TRUE(refused(small));
  DropLand wide(64, 64, 60);
  wide.state.land_bitmap = search_bitmap(65, 64);
  EXPECT_TRUE(refused(wide));
  DropLand shallow(64, 64, 15);
  EXPECT_TRUE(refused(shallow));
  DropLand flooded(64, 64, 65);
  EXPECT_TRUE(refused(flooded));
  DropLand narrow(8, 64, 60);
  EXPECT_TRUE(refused(narrow));
}

TEST(DropPoint, ALandOfNoWidthGivesNoneWithItsNote) {
  DropLand land(0, 64, 60);
  EXPECT_EQ(drop_point_or_fallback(land.state, DropRandom::Main), DropPoint{});
  EXPECT_EQ(land.state.fidelity_notes,
            (std::vector<std::string_view>{kUnusualDropMapNote, kNoWidthDivisionNote}));
  EXPECT_EQ(land.state.main_random, kSeed);
}

TEST(DropPoint, DrawsFromTheChosenGenerator) {
  DropLand land(9, 64, 64);
  land.fill(0, 9, 40, 64);
  land.state.frame_block.frame = 5;
  drop_point(land.state, false, false, kSmallDrop, DropRandom::Main);
  EXPECT_EQ(land.state.main_random, lcg(kSeed + 5));
  EXPECT_EQ(land.state.status.placement_random, kSeed);
}

TEST(DropPoint, EqualsTheStepByStepSearchOnRandomLands) {
  // Lands of blobs and ledges with objects on the drop layers, widths and
  // heights that are not whole bytes, under the logic versions where the
  // rules change; each search against the rules written out bit by bit.
  std::uint32_t s = 2024;
  const auto next = [&](std::uint32_t n) {
    s = lcg(s);
    return (s >> 8) % n;
  };
  int found = 0;
  for (int round = 0; round < 48; ++round) {
    const auto width = static_cast<std::int32_t>(40 + next(200));
    const auto height = static_cast<std::int32_t>(40 + next(90));
    const std::int32_t logic = std::array{43, 44, 55, 56, 500}[next(5)];
    DropLand land(width, height, height - static_cast<std::int32_t>(next(20)), logic);
    land.state.land.border = static_cast<std::uint8_t>(next(2));
    for (std::uint32_t blob = next(12); blob > 0; --blob) {
      const auto x = static_cast<std::int32_t>(next(static_cast<std::uint32_t>(width)));
      const auto y = static_cast<std::int32_t>(next(static_cast<std::uint32_t>(height)));
      land.fill(x, std::min(width, x + 1 + static_cast<std::int32_t>(next(40))), y,
                std::min(height, y + 1 + static_cast<std::int32_t>(next(30))));
    }
    land.fill(0, width, height - 1 - static_cast<std::int32_t>(next(10)), height);
    land.state.land.collision_shapes[4] = ShapeMask{0, 2, 3, search_bitmap(5, 4)};
    std::fill_n(land.state.land.collision_shapes[4]->bits.bits.begin(), 16, std::uint8_t{0x1F});
    for (std::uint32_t k = next(5); k > 0; --k) {
      const ObjectId id = land.object(std::array{2u, 5u, 6u, 10u, 11u, 12u, 17u, 3u}[next(8)],
                                      static_cast<std::int32_t>(next(static_cast<std::uint32_t>(width + 40))) - 20,
                                      static_cast<std::int32_t>(next(static_cast<std::uint32_t>(height))));
      entity_of(land.state, id)->shape = 4;
      entity_of(land.state, id)->solid = static_cast<std::int32_t>(next(2));
    }
    for (const DropSize size : {kSmallDrop, kLargeDrop}) {
      for (const bool upward : {false, true}) {
        for (const bool away : {false, true}) {
          MatchState copy = land.state;
          const DropPoint expected = test::reference_drop_point(copy, upward, away, size, DropRandom::Placement);
          const DropPoint p = drop_point(land.state, upward, away, size, DropRandom::Placement);
          ASSERT_EQ(p, expected) << round << " " << width << "x" << height << " logic " << logic;
          ASSERT_EQ(land.state.status.placement_random, copy.status.placement_random) << round;
          found += p.found;
        }
      }
    }
  }
  EXPECT_GT(found, 100);
}

TEST(SearchBitmap, RowsAreWholeWordsWithSpareBytes) {
  const LandBitmap b = search_bitmap(33, 3);
  EXPECT_EQ(b.row_bytes, 8u);
  EXPECT_EQ(b.bits.size(), 8u * 3 + 32);
}

TEST(LandChangeBudget, CountsTheRectangleUntilTheLimit) {
  MatchState state;
  state.land.width = 100;
  state.land.height = 50;
  state.note_land_change(3, 0, 13, 2);
  EXPECT_EQ(state.land_change_used, 0) << "unarmed";
  state.land_change_armed = 1;
  // 24, the area 10 x 2, then twice the bitmap bytes: columns 0 to 15 are
  // two bytes of each of two rows.
  state.note_land_change(3, 0, 13, 2);
  EXPECT_EQ(state.land_change_used, 24 + 20 + 4 + 4);
  // Clipped to the land; wholly outside it changes nothing.
  state.land_change_used = 0;
  state.note_land_change(-5, 48, 3, 60);
  EXPECT_EQ(state.land_change_used, 24 + 6 + 2 + 2);
  state.note_land_change(100, 0, 120, 10);
  state.note_land_change(5, 5, 5, 10);
  EXPECT_EQ(state.land_change_used, 34);
  EXPECT_EQ(state.land_change_over, 0);

  // The step that passes the limit sets the flag and the rest are not made.
  state.land_change_used = MatchState::kLandChangeLimit - 10;
  state.note_land_change(0, 0, 8, 1);
  EXPECT_EQ(state.land_change_used, MatchState::kLandChangeLimit + 14);
  EXPECT_EQ(state.land_change_over, 1);
  state.note_land_change(0, 0, 100, 50);
  EXPECT_EQ(state.land_change_used, MatchState::kLandChangeLimit + 14);
  state.land_change_over = 0;
  state.land_change_used = MatchState::kLandChangeLimit - 30;
  state.note_land_change(0, 0, 8, 1);  // 24, then 8 passes it
  EXPECT_EQ(state.land_change_used, MatchState::kLandChangeLimit + 2);
}

}  // namespace
}  // namespace pvr::sim
