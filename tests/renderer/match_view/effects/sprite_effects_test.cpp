/// @file sprite_effects_test.cpp The sprite effects' limit, step and draw,
/// and the makers of the events: explosions by size, spark lines, cases and
/// exhaust.
#include "renderer/match_view/effects/sprite_effects.h"

#include <gtest/gtest.h>

#include "effects_fixture.h"
#include "renderer/match_view/effects/effect_random.h"

namespace pvr::renderer::match_view {
namespace {

// Checks the short-lived sprite effects in two halves: sprite_effects_of, which turns one
// simulation event into a batch of effects, and SpriteEffects, which holds at most 64 of them,
// moves them and draws them. The batch tests need no container, since they read count and items
// directly; items at or past count are not part of the result. Random values are rebuilt from the
// event's seed, so the order of draws is part of what is checked.
std::vector<std::uint32_t> sprites_of(const SpriteEffectBatch& batch) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < batch.count; ++i) out.push_back(batch.items[i].sprite);
  return out;
}

TEST(SpriteEffects, The65thIsDropped) {
  SpriteEffects effects;
  // A default effect is enough here, because the container counts places and does not look at the
  // contents.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(effects.add({}));
  EXPECT_FALSE(effects.add({}));
  EXPECT_EQ(effects.count(), 64u);
}

TEST(SpriteEffects, StepMovesWithTheOldSpeedAndDropsFinishedOnes) {
  SpriteEffects effects;
  SpriteEffect moving;
  moving.vx = 2 * kPixel;
  moving.ay = kPixel;
  moving.time_step = kPixel / 2;
  effects.add(moving);
  // An exhaust of duration 0 ends at 0: never drawn, gone in its first step.
  effects.hear(sim::events::SkidSound{0, 0, 0, 0});
  DrawList list;
  effects.draw(kPixel / 2, list);
  const auto drawn = pushed<WorldSpriteRequest>(list);
  ASSERT_EQ(drawn.size(), 1u);
  // Draw looks half a step ahead, 2 pixels x 0.5 = 1, without changing the effect: the step below
  // still starts from x 0.
  EXPECT_EQ(drawn[0].x, kPixel);
  EXPECT_EQ(drawn[0].time, kPixel / 4);
  effects.step();
  ASSERT_EQ(effects.count(), 1u);
  EXPECT_EQ(effects[0].x, 2 * kPixel);
  // y is still 0 because the position is moved before the acceleration of 1.0 is added to vy. The
  // other order would give y = 1 pixel.
  EXPECT_EQ(effects[0].y, 0);
  EXPECT_EQ(effects[0].vy, kPixel);
  effects.step();
  EXPECT_EQ(effects.count(), 0u);  // time 1.0 reached its end
}

TEST(SpriteEffects, ExplosionsBySizeAndKind) {
  struct Case {
    std::int32_t kind, size, word;
    std::vector<std::uint32_t> sprites;
  };
  // Kind 1 picks a pair of sprites by size, changing at 40 and again at 80. The word adds a third
  // sprite, 596 + word, so 2 gives 598; it is left out for -1 and also at size 39, whatever the
  // word. Kinds 2 and 4 have one fixed sprite, and kind 6 makes nothing.
  for (const Case& c : {Case{1, 39, 2, {600, 604}}, Case{1, 40, 2, {601, 605, 598}}, Case{1, 40, -1, {601, 605}},
                        Case{1, 79, 0, {602, 606, 596}}, Case{1, 80, 3, {603, 607, 599}}, Case{2, 50, 0, {116}},
                        Case{4, 50, 0, {114}}, Case{6, 50, 0, {}}}) {
    const auto made = sprite_effects_of(sim::events::CraterPicture{c.kind, 0, 0, c.size, 0, c.word});
    EXPECT_EQ(sprites_of(made), c.sprites) << c.kind << " " << c.size;
    for (std::size_t i = 0; i < made.count; ++i) EXPECT_EQ(made.items[i].layer, 0x80000);
  }
}

sim::events::Dirt spark_line(std::int32_t n, bool scatter) {
  // Point (100, 200), direction (1, 0), speed 10, seed 5, addend 3.
  return {{100 * kPixel, 200 * kPixel, kPixel, 0, 10, n, scatter ? 1 : 0, 1, 0, 7, 5, 3}};
}

TEST(SpriteEffects, SparkLinesStandAcrossTheDirection) {
  const auto line = sprite_effects_of(spark_line(40, false));
  // n = 40 asks for i = -40 to 40, which is 81 sparks; the batch stops at 64, so the far end of
  // the line is cut, not both ends.
  ASSERT_EQ(line.count, 64u);  // i = -40 to 23
  const SpriteEffect& first = line.items[0];
  const SpriteEffect& last = line.items[63];
  // Sparks stand 2 pixels apart: 200 + 2 x -40 = 120 for the first and 200 + 2 x 23 = 246 for the
  // last, each with up to half a pixel of jitter either way.
  EXPECT_GE(first.y, 120 * kPixel - kPixel / 2);
  EXPECT_LT(first.y, 120 * kPixel + kPixel / 2);
  EXPECT_GE(last.y, 246 * kPixel - kPixel / 2);
  EXPECT_LT(last.y, 246 * kPixel + kPixel / 2);
  EXPECT_EQ(first.vx, 3 * kPixel);  // along the direction at 10 / 10 + 2.0
  EXPECT_EQ(first.vy, 0);
  EXPECT_EQ(first.ay, 7);
  EXPECT_EQ(first.sprite, 119u);
  EXPECT_EQ(first.layer, 0x80000);

  const auto one = sprite_effects_of(spark_line(0, false));
  ASSERT_EQ(one.count, 1u);
  std::uint32_t s = 5;
  // The event's addend of 3 goes in before each draw. The lambda changes s, so the draws below are
  // taken in separate statements to keep their order fixed.
  const auto next = [&] { return s = effect_next(s + 3); };
  EXPECT_EQ(one.items[0].time_step, effect_fraction(next()) / 100 + 3276);
  const std::int32_t a = effect_fraction(next());
  const std::int32_t b = effect_fraction(next());
  // The draws go to time, then y, then x: the second jitter belongs to x.
  EXPECT_EQ(one.items[0].x, 100 * kPixel + b - kPixel / 2);
  EXPECT_EQ(one.items[0].y, 200 * kPixel + a - kPixel / 2);

  const auto scattered = sprite_effects_of(spark_line(0, true));
  s = 5;
  // Scattering changes the order: the two speed jitters, each from -1.0 up to about 1.0, are drawn
  // first and the time step last. Its smaller base, 1966 against 3276, makes these sparks last
  // longer.
  const std::int32_t j1 = 2 * effect_fraction(next()) - kPixel;
  const std::int32_t j2 = 2 * effect_fraction(next()) - kPixel;
  EXPECT_EQ(scattered.items[0].time_step, effect_fraction(next()) / 100 + 1966);
  EXPECT_EQ(scattered.items[0].vx, 3 * kPixel + j2);
  EXPECT_EQ(scattered.items[0].vy, j1);

  // n = 0 still makes the one spark at i = 0; a negative n gives an empty range and an empty
  // batch.
  EXPECT_EQ(sprite_effects_of(spark_line(-1, false)).count, 0u);
}

TEST(SpriteEffects, CasesFlyAgainstTheirFacing) {
  for (const std::int32_t facing : {-3, 3}) {
    // The seeds include both ends of the 32-bit range, so a sign slip in the random part would
    // push the speed out of its bounds.
    for (const std::uint32_t seed : {0u, 1u, 0x12345678u, 0xFFFFFFFFu}) {
      const auto made = sprite_effects_of(sim::events::WeaponFired{0, 0, facing, 0, {}, 500, seed});
      ASSERT_EQ(made.count, 1u);
      const SpriteEffect& e = made.items[0];
      if (facing < 0) {
        // The speed lies between 1.5 and 4.5 pixels a step, to the right for a negative facing.
        // For a positive facing the range is negated and the mirror flag is set within the sprite
        // number.
        EXPECT_GE(e.vx, 3 * kPixel / 2);
        EXPECT_LE(e.vx, 9 * kPixel / 2);
        EXPECT_EQ(e.sprite, 115u);
      } else {
        EXPECT_GE(e.vx, -9 * kPixel / 2);
        EXPECT_LE(e.vx, -3 * kPixel / 2);
        EXPECT_EQ(e.sprite, 115u | kSpriteMirrored);
      }
      EXPECT_EQ(e.ay, 500);
      SpriteEffects effects;
      effects.add(e);
      for (int i = 0; i < 100; ++i) effects.step();
      EXPECT_EQ(effects.count(), 1u);  // still there after 100 steps
    }
  }
  // The fourth field chooses the case's picture: 1 gives 117 in place of 115.
  EXPECT_EQ(sprite_effects_of(sim::events::WeaponFired{0, 0, 1, 1, {}, 0, 0}).items[0].sprite, 117u | kSpriteMirrored);
}

// Holding the event as sim::Event lets one table carry many event types. The events sit at y 0, so
// dy is the offset that the maker itself adds.
TEST(SpriteEffects, SmallEventsMakeOneEffect) {
  struct Case {
    sim::Event event;
    std::int32_t layer, dy, time_step;
    std::uint32_t sprite;
  };
  namespace ev = sim::events;
  for (const Case& c :
       {Case{ev::FallImpactShown{0, 0, 1}, 0xE0000, 7 * kPixel, 6553, 119},
        Case{ev::Teleported{0, 0}, 0x80000, 0, 6553, 600}, Case{ev::WeaponRain{0, 0}, 0x10000, 0, 6553, 600},
        Case{ev::TargetShown{0, 0, 5}, 0, 0, 3276, 13}, Case{ev::StrikeShown{0, 0, 79}, 0x80000, 0, 6553, 79},
        Case{ev::SkidSound{1, 0, 0, 0}, 0xDFFFF, 8 * kPixel, 2621, 132},
        Case{ev::SkidSound{0, 0, 0, 40 * kPixel}, 0xE0000, 7 * kPixel, 2 * kPixel, 507},
        Case{ev::Trail{0, 0, 0, 609, 100, 0, 0}, 0x80000, 0, 5242, 609}}) {
    const auto made = sprite_effects_of(c.event);
    ASSERT_EQ(made.count, 1u) << c.sprite;
    EXPECT_EQ(made.items[0].layer, c.layer) << c.sprite;
    EXPECT_EQ(made.items[0].y, c.dy) << c.sprite;
    EXPECT_EQ(made.items[0].time_step, c.time_step) << c.sprite;
    EXPECT_EQ(made.items[0].sprite, c.sprite) << c.sprite;
  }
  // A trail with its flag set is a bubble of the floating effects.
  EXPECT_EQ(sprite_effects_of(ev::Trail{1, 0, 0, 609, 100, 0, 0}).count, 0u);
  const auto back = sprite_effects_of(ev::ShotFuseShown{10 * kPixel, 10 * kPixel, 9});
  ASSERT_EQ(back.count, 1u);
  EXPECT_EQ(back.items[0].sprite, 80u);
  EXPECT_EQ(back.items[0].layer, 0xE0000);
  EXPECT_GE(back.items[0].x, 8 * kPixel);  // up to four pixels off, less the offset of two
  EXPECT_LT(back.items[0].x, 12 * kPixel);
}

}  // namespace
}  // namespace pvr::renderer::match_view
