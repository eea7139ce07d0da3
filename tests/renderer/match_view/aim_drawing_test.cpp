/// @file aim_drawing_test.cpp The aim's crosshair, power blobs and sight
/// dots, the rope and the rope shot, and the worm icon's box.
#include "renderer/match_view/aim_drawing.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "sim/core/fixed_math.h"

namespace pvr::renderer::match_view {
namespace {

class NoLand final : public LandProbe {
 public:
  bool is_land(std::int32_t, std::int32_t) const override { return false; }
};

/// A worm aiming level to the right, from (100, 100).
AimView level_aim() {
  AimView v;
  v.x = 100 * kPx;
  v.y = 100 * kPx;
  v.aiming = 1;
  v.crosshair = 1;
  v.state = 103;
  v.blend = 0x10000;
  v.shown_angle = 0x8000;
  v.target_angle = 0x8000;
  v.facing = 1;
  v.fraction = 0;
  v.logic_version = 500;
  v.water_line = 1000;
  v.core = 9;
  v.outline = 7;
  return v;
}

TEST(DrawAim, CrosshairSitsEightyPixelsOutAtFullBlend) {
  AimView v = level_aim();
  v.colour = 3;
  AimMemory memory;
  DrawList list;
  draw_aim(v, memory, NoLand{}, list);
  const auto sprites = requests_of<WorldSpriteRequest>(list);
  ASSERT_EQ(sprites.size(), 1u);
  // Angle 0x4000 points right: base 14 pixels, reach 80 more.
  EXPECT_EQ(sprites[0].x, 194 * kPx);
  EXPECT_EQ(sprites[0].y, 100 * kPx);
  // The crosshair sprite faces left: facing right mirrors it.
  EXPECT_EQ(sprites[0].sprite, 5u | 0x2000000u | 0x40000u);
  EXPECT_EQ(sprites[0].layer, 1 << 16);
  EXPECT_EQ(memory.mark, 0);  // the fraction mark took the step fraction
  v.facing = -1;
  DrawList left;
  draw_aim(v, memory, NoLand{}, left);
  const auto plain = requests_of<WorldSpriteRequest>(left).at(0);
  EXPECT_EQ(plain.sprite, 5u | 0x2000000u);
  EXPECT_EQ(plain.x, 6 * kPx);
}

TEST(DrawAim, ChargingDrawsItsBlobsAlongTheReach) {
  AimView v = level_aim();
  v.state = 104;
  v.roster = 1;
  v.charge = 0x3000;
  AimMemory memory;
  DrawList list;
  draw_aim(v, memory, NoLand{}, list);
  const auto sprites = requests_of<WorldSpriteRequest>(list);
  ASSERT_EQ(sprites.size(), 4u);  // three blobs and the crosshair
  const std::int32_t phases[] = {0, 4300, 8601};
  for (std::int32_t i = 0; i < 3; ++i) {
    const auto& blob = sprites[static_cast<std::size_t>(i)];
    EXPECT_EQ(blob.sprite, 619u);
    EXPECT_EQ(blob.layer, (12 << 16) + i + 1);
    EXPECT_EQ(blob.time, i * 4096);
    const std::int32_t expected = ((static_cast<std::int64_t>(phases[i]) * 80 * kPx) >> 16) + 114 * kPx + 0x8000;
    EXPECT_EQ(blob.x, expected & ~0xFFFF) << i;
  }
  // Without a blend nothing of the aim's sprites is drawn.
  v.blend = 0;
  DrawList none;
  draw_aim(v, memory, NoLand{}, none);
  EXPECT_TRUE(none.requests().empty());
}

TEST(DrawAim, SightDotsStopAtTheWaterAndAtTheirLimitAndMoveWithTheFrames) {
  AimView v = level_aim();
  v.sight = 1;
  v.team_shown = 1;
  v.sight_kind = 1;
  v.sight_group = 2;
  v.blend = 0;  // the line is drawn all the same
  v.shown_angle = 0;  // straight down
  AimMemory memory;
  const auto dots = [&](std::int32_t counter, std::int32_t water) {
    v.counter = counter;
    v.water_line = water;
    DrawList list;
    draw_aim(v, memory, NoLand{}, list);
    EXPECT_TRUE(requests_of<WorldSpriteRequest>(list).empty());
    return requests_of<DotRequest>(list);
  };
  const auto far = dots(0, 10000);
  ASSERT_EQ(far.size(), 21u);  // 0, 20, .. 400
  EXPECT_EQ(far.back().y, 500 * kPx);
  EXPECT_EQ(far[0].layer, 22 << 16);
  const auto shifted = dots(21, 10000);
  EXPECT_EQ(shifted.at(0).y, 101 * kPx);
  EXPECT_EQ(shifted.size(), 20u);
  const auto wet = dots(0, 150);
  ASSERT_EQ(wet.size(), 3u);  // 100, 120, 140; 160 is in the water
  EXPECT_EQ(wet.back().y, 140 * kPx);
}

TEST(DrawRope, StraightOneColourRopeIsOneSegment) {
  const std::vector<std::int32_t> bends(5, 0);
  RopeView v{1, 10 * kPx, 20 * kPx, bends, 5, 10 * kPx, 60 * kPx, 9, 0};
  DrawList list;
  draw_rope(v, list);
  const auto cuff = requests_of<WorldSpriteRequest>(list).at(0);
  EXPECT_EQ(cuff.sprite, 69u);
  EXPECT_EQ(cuff.layer, 0xDFFFF);
  EXPECT_EQ(cuff.time, 0x8100);
  const auto line = requests_of<LineStripRequest>(list).at(0);
  ASSERT_EQ(line.points.size(), 2u);
  EXPECT_EQ(line.points[0].y, 20 * kPx);
  EXPECT_EQ(line.points[1].y, 60 * kPx);
  // Two colours keep every point; a bend turns the line.
  const std::vector<std::int32_t> bent = {0, 0x4000, 0};
  RopeView two{1, 0, 0, bent, 3, 5 * kPx, 5 * kPx, 9, 7};
  DrawList list2;
  draw_rope(two, list2);
  const auto outlined = requests_of<OutlinedStripRequest>(list2).at(0);
  ASSERT_EQ(outlined.points.size(), 4u);
  EXPECT_EQ(outlined.points[1].y, -8 * kPx);  // the first segment goes up
  EXPECT_EQ(outlined.points[2].x, 8 * kPx);   // then right
}

TEST(DrawRopeShot, EndNearTheRangeLimitIsPulledBackWithoutATip) {
  RopeShotView v;
  v.shown = 1;
  v.x = 0x7FF00000;
  v.y = 0;
  v.angle = 0x4000;  // right
  v.length = 0x200000;
  v.first = 9;
  v.second = 7;
  for (const std::int32_t logic : {287, 286}) {
    v.logic_version = logic;
    DrawList list;
    draw_rope_shot(v, list);
    const auto line = requests_of<OutlinedStripRequest>(list).at(0);
    if (logic >= 287) {
      EXPECT_EQ(line.points[1].x, 0x7FFF0000);
      EXPECT_TRUE(requests_of<WorldSpriteRequest>(list).empty());
    } else {
      EXPECT_LT(line.points[1].x, 0);  // wrapped
      EXPECT_EQ(requests_of<WorldSpriteRequest>(list).size(), 1u);
    }
  }
  // An ordinary shot ends in its tip.
  v.x = 0;
  v.logic_version = 500;
  DrawList list;
  draw_rope_shot(v, list);
  const auto tip = requests_of<WorldSpriteRequest>(list).at(0);
  EXPECT_EQ(tip.sprite, 68u);
  EXPECT_EQ(tip.x, 32 * kPx);
  EXPECT_EQ(tip.time, 0x4000);
}

TEST(DrawWormIcon, ShrinksAtLeastATenthAndRepaintsOnlyForANewEvenSize) {
  std::vector<std::uint8_t> bytes(32 * 32, 4);
  WormIconView v;
  v.shown = 1;
  v.present = 1;
  v.icon = {32, 32, 32, bytes};
  v.number = 3;
  v.scale = 0x10000;
  v.scale_target = 0;
  v.fraction = 0x10000;
  v.fill = 1;
  v.blink_a = 2;
  v.blink_b = 3;
  v.x = 50 * kPx;
  v.y = 50 * kPx;
  WormIconCache cache;
  DrawList list;
  ASSERT_TRUE(draw_worm_icon(v, cache, list));
  // 0.9 of 28 is 25.2, cut to 24.
  EXPECT_EQ(cache.width, 24);
  const auto box = requests_of<WorldPictureRequest>(list).at(0);
  EXPECT_EQ(box.width, 26);
  EXPECT_EQ(box.y, ((50 << 16) - 20 * 58983 - 8 * kPx) & ~0xFFFF);
  EXPECT_EQ(cache.pixels.at(1), 3u);   // the border, blink counter 0
  EXPECT_EQ(cache.pixels.at(0), 0u);   // a corner
  EXPECT_EQ(cache.pixels.at(27), 4u);  // the icon from (1, 1)
  // The worm's own picture takes the box at its top left.
  IndexedSurface own(30, 30);
  DrawList shown;
  ASSERT_TRUE(draw_worm_icon(v, cache, shown, &own));
  for (std::int32_t y = 0; y < 30; ++y) {
    for (std::int32_t x = 0; x < 30; ++x) {
      const std::uint8_t painted = x < 26 && y < 26 ? cache.pixels.at(static_cast<std::size_t>(y * 26 + x)) : 0;
      ASSERT_EQ(own.pixels()[static_cast<std::size_t>(y * 30 + x)], painted) << x << ", " << y;
    }
  }
  cache.pixels[27] = 99;
  v.scale = 0xE800;  // 0.906: the same even size, so no repaint
  v.fraction = 0;
  ASSERT_TRUE(draw_worm_icon(v, cache, list));
  EXPECT_EQ(cache.pixels.at(27), 99u);
  v.scale = 0;
  DrawList none;
  ASSERT_TRUE(draw_worm_icon(v, cache, none));
  EXPECT_TRUE(none.requests().empty());
}

TEST(RememberAim, ResetsTheMarkOnlyWithoutABlend) {
  AimMemory m;
  m.mark = 100;
  remember_aim(m, 5, 6, 1, 1);
  EXPECT_EQ(m.mark, 100);
  EXPECT_EQ(m.shown, 6);
  remember_aim(m, 0, 6, 1, 1);
  EXPECT_EQ(m.mark, 0x10000);
}

}  // namespace
}  // namespace pvr::renderer::match_view
