/*
 * Drives the movement code on small rounds with a flat floor, from whole physics passes down to
 * single helpers. A pass steps the entities; step_entity moves one of them and deals with water
 * and the deep limit, sweep moves it up to its first hit, and rebound, bounce and exchange_speed
 * work out the speeds after a hit. The expected values are exact 16.16 numbers, so a changed
 * rounding or order of operations fails here. Several tests run the same setup on both sides of a
 * logic version, because old versions must keep their old results.
 */
#include "sim/objects/physics.h"

#include <gtest/gtest.h>

#include "round_fixture.h"
#include "sim/objects/collision.h"

namespace pvr::sim {
namespace {

using test::kSquare;
using test::Round;

constexpr std::int32_t kGravity = 0x6666;  // 0.4 a frame

ObjectId falling_crate(Round& round, std::int32_t x, std::int32_t y) {
  // Gravity belongs to the round, not to the crate. A test that wants none has to clear it after
  // this call, since the call sets it again.
  round.state.world_water.gravity = kGravity;
  const ObjectId crate = round.add(Crate{}, 11, kSquare);
  Entity& e = round.entity(crate);
  e.x = x;
  e.y = y;
  // Bounce keeps about 0.6 of the speed and friction about 0.8.
  e.bounce_y = 0x9999;
  e.friction = 0xCCCC;
  e.collision_mask = 2 | 0x400000;
  return crate;
}

// The frame number rises after the pass, so the first pass still sees the number the test has set.
void run_frames(Round& round, int frames) {
  for (int f = 0; f < frames; ++f) {
    physics_pass(round.ref(round.root));
    ++round.state.frame_block.frame;
  }
}

TEST(Physics, ADroppedCrateFallsBouncesAndRests) {
  Round round;
  const ObjectId crate = falling_crate(round, 50 * kOne, 40 * kOne);
  std::int32_t lowest = 0;
  bool bounced = false;
  int rested_at = -1;
  // The limit of 300 frames ends the loop if the crate never rests; the ASSERT after it then
  // fails.
  for (int f = 0; f < 300 && rested_at < 0; ++f) {
    run_frames(round, 1);
    const Entity& e = round.entity(crate);
    // y grows downwards, so the lowest point is the largest value.
    lowest = std::max(lowest, e.y);
    bounced = bounced || e.vy < 0;
    if (e.resting == 1) {
      rested_at = f;
    }
  }
  ASSERT_GE(rested_at, 0);
  EXPECT_TRUE(bounced);
  const Entity& e = round.entity(crate);
  // Resting on the floor at row 100: the square's bottom row is 99.
  EXPECT_EQ(e.y >> 16, 96);
  EXPECT_EQ(lowest >> 16, 96);
  EXPECT_EQ(e.vx, 0);
  EXPECT_EQ(e.vy, 0);
  // At rest it is stepped only when (frame + index) is a multiple of 13.
  const std::int32_t y = e.y;
  // Lifted by hand with its resting flag still set. It hangs in the air until its turn comes,
  // which makes the skipped frames visible.
  round.entity(crate).y -= 3 * kOne;
  const std::uint32_t index = 2;  // second in the list, after the landscape
  // With index 2, frame 24 is a turn because 26 is twice 13. The loop stops before such a frame,
  // and the next call runs it.
  while ((round.state.frame_block.frame + index) % 13 != 0) {
    run_frames(round, 1);
    EXPECT_EQ(round.entity(crate).y, y - 3 * kOne);
  }
  run_frames(round, 1);
  EXPECT_NE(round.entity(crate).y, y - 3 * kOne);
}

TEST(Physics, AnEarthquakeShakesARestingEntityEveryFrame) {
  Round round;
  const ObjectId crate = falling_crate(round, 50 * kOne, 95 * kOne);
  round.entity(crate).resting = 1;
  round.state.frame_block.frame = 1;  // (1 + 2) is no multiple of 13
  round.state.quake_strength = 2 * kOne;
  // The quake takes its shaking from the main generator, so a changed generator value shows that
  // it reached the resting crate.
  const std::uint32_t seed = round.state.main_random;
  run_frames(round, 1);
  EXPECT_NE(round.state.main_random, seed);
  EXPECT_NE(round.entity(crate).vx | round.entity(crate).vy, 0);
}

TEST(Physics, SkimAndSinkAtTheWaterLine) {
  struct Case {
    std::int32_t vx, vy;
    bool skims;
  };
  // Skimming needs enough sideways speed and not too much downward speed: 10 by 2 skims in both
  // directions, 6 by 1 is too slow, and 10 by 4 and 30 by 8 go down too fast.
  for (const Case c : {Case{10 * kOne, 2 * kOne, true}, Case{6 * kOne, kOne, false},
                       Case{10 * kOne, 4 * kOne, false}, Case{-10 * kOne, 2 * kOne, true},
                       Case{30 * kOne, 8 * kOne, false}}) {
    Round round(256, 128, 120);
    round.state.world_water.water_line = 60;
    const ObjectId crate = falling_crate(round, 100 * kOne, 61 * kOne);
    // Cleared after falling_crate has set it; otherwise gravity would be added to vy and the exact
    // speeds below would not match.
    round.state.world_water.gravity = 0;
    round.entity(crate).vx = c.vx;
    round.entity(crate).vy = c.vy;
    step_entity(round.ref(round.root), crate, 2);
    const Entity& e = round.entity(crate);
    if (c.skims) {
      EXPECT_EQ(e.in_water, 0) << c.vx << " " << c.vy;
      EXPECT_EQ(e.vy, -c.vy);
      EXPECT_EQ(e.vx, fixed_mul(c.vx, 0xCCCC));
      EXPECT_EQ(round.log.events_of<events::SoundPlay>().at(0).sound.id, 58);
    } else {
      EXPECT_EQ(e.in_water, 1) << c.vx << " " << c.vy;
      // Sinking keeps 0.8 of the speed and adds about 0.3: a vy of 1.0 becomes 0.8 + 0.3 = 1.1.
      EXPECT_EQ(e.vy, fixed_mul(c.vy, 0xCCCC) + 0x4CCC);
      EXPECT_EQ(round.log.events_of<events::SoundPlay>().at(0).sound.id, 57);
    }
  }
}

TEST(Physics, PositionSumsWrapBelowLogic60AndSaturateFrom60) {
  for (const std::int32_t logic : {59, 60}) {
    Round round(256, 128, 100, logic);
    const ObjectId crate = falling_crate(round, 0x7FFF0000, 20 * kOne);
    // Nothing can be hit without a mask, so the sweep makes the whole move and only the sum is
    // tested.
    round.entity(crate).collision_mask = 0;
    round.entity(crate).vx = 2 * kOne;
    // The share of this frame's movement still to be made: kOne is all of it, and 0 means the move
    // is complete.
    std::int32_t progress = kOne;
    sweep(round.state, crate, progress);
    // 0x7FFF0000 plus two pixels is 0x80010000, which is negative as a signed number. Below
    // version 60 the entity jumps to the far side; from 60 on it is held at the largest value.
    EXPECT_EQ(round.entity(crate).x, logic == 59 ? static_cast<std::int32_t>(0x80010000u) : 0x7FFFFFFF);
    EXPECT_EQ(progress, 0);
  }
}

TEST(Physics, SweepStopsAtTheFirstHitWithItsSide) {
  Round round;
  const ObjectId crate = falling_crate(round, 50 * kOne, 90 * kOne);
  round.entity(crate).vy = 10 * kOne;
  std::int32_t progress = kOne;
  const SweepHit hit = sweep(round.state, crate, progress);
  EXPECT_EQ(hit, (SweepHit{round.landscape, 3}));
  // The square's bottom row meets the floor at row 100 from y 97 on.
  EXPECT_EQ(round.entity(crate).y, 96 * kOne + 0xFFFF);
  // Six of the ten pixels were made: 1.0 - 0x9999.
  EXPECT_EQ(progress, 0x6667);
  // Inside one pixel nothing is tested, even in the land.
  round.entity(crate).y = 99 * kOne;
  round.entity(crate).vy = 0x8000;
  progress = kOne;
  EXPECT_EQ(sweep(round.state, crate, progress), SweepHit{});
  EXPECT_EQ(round.entity(crate).y, 99 * kOne + 0x8000);
}

TEST(Physics, HeldAtTheDeepLimitFromLogic224) {
  for (const std::int32_t logic : {223, 224}) {
    Round round(256, 128, 128, logic);
    // The water line is far below the crate, so only the deep limit can put it in water.
    round.state.world_water.water_line = 1000;
    round.state.frame_block.deep_limit = 60;
    const ObjectId crate = falling_crate(round, 50 * kOne, 61 * kOne);
    step_entity(round.ref(round.root), crate, 2);
    EXPECT_EQ(round.entity(crate).in_water, logic == 224 ? 1 : 0);
    if (logic == 224) {
      EXPECT_EQ(round.entity(crate).y, 60 * kOne);
    }
  }
}

TEST(Physics, BounceStopsTable) {
  struct Case {
    std::int32_t v, b, p;
    bool stops;
  };
  // Only the first case stops: a small speed of 0.05 towards the surface with a bounce between 0
  // and 1.0. The others change one value each: too fast, no bounce, full bounce, moving away, and
  // no speed.
  for (const Case c : {Case{0x0CCC, 0x9999, kGravity, true}, Case{4 * kOne, 0x9999, kGravity, false},
                       Case{0x0CCC, 0, kGravity, false}, Case{0x0CCC, 0x10000, kGravity, false},
                       Case{-0x0CCC, 0x9999, kGravity, false}, Case{0, 0x9999, kGravity, false}}) {
    EXPECT_EQ(bounce_stops(c.v, c.b, c.p), c.stops) << c.v << " " << c.b;
  }
}

TEST(Physics, RollTurnsByTheCircumference) {
  Round round;
  Entity e;
  // 0x6487E is 2 pi in 16.16, so this speed is exactly one turn, and a turn is kOne in spin and
  // angle.
  e.vx = 0x6487E;  // one circumference of a 1.0 radius
  e.roll_radius = kOne;
  roll(round.state, e);
  EXPECT_EQ(e.spin, kOne);
  EXPECT_EQ(e.angle, kOne);
  // A radius of 1/65536 would mean 65536 turns, which does not fit into 16.16. The division is
  // noted and the spin keeps its former value.
  e.roll_radius = 1;
  roll(round.state, e);
  EXPECT_TRUE(round.noted("a division WA.exe faults on (an entity's roll)"));
  EXPECT_EQ(e.spin, kOne);
}

TEST(Physics, ExchangeSpeedGivesHalfTheMomentumDifference) {
  Round round;
  const ObjectId stone = round.add(Gravestone{}, 13, kSquare);
  const ObjectId crate = round.add(Crate{}, 11, kSquare);
  // Full friction, so the stone's share arrives without loss: half of the difference between 4 and
  // 0 is 2 for each.
  round.entity(stone).friction = kOne;
  round.entity(crate).vy = 4 * kOne;
  EXPECT_EQ(take_hit(round.ref(round.root), stone, crate, 3), 1);
  EXPECT_EQ(round.entity(stone).vy, 2 * kOne);
  EXPECT_EQ(round.entity(crate).vy, 2 * kOne);
  // A missing mover ends it.
  EXPECT_EQ(exchange_speed(round.ref(stone), round.entity(stone), 999, 3), 0);
}

TEST(Physics, ReboundPassesSpeedToLayerFiveAtCollisionLevelTwo) {
  Round round;
  const ObjectId crate = round.add(Crate{}, 11, kSquare);
  const ObjectId other = round.add(Worm{}, 5, kSquare);
  Entity& e = round.entity(crate);
  e.vx = kOne;
  rebound(round.state, e, other);
  EXPECT_EQ(e.vx, -fixed_mul(kOne, 0x9999));
  round.state.land.object_collision_level = 2;
  // Set again because the first rebound has reversed it. At level 2 the crate stops dead and the
  // other entity receives the 0.6 that the crate would have kept.
  e.vx = kOne;
  rebound(round.state, e, other);
  EXPECT_EQ(e.vx, 0);
  EXPECT_EQ(round.entity(other).vx, fixed_mul(kOne, 0x9999));
}

TEST(Physics, AClimbingBounceStepsUpAndItsRetestsAreBounded) {
  Round round(256, 128, 100, 500);
  const ObjectId worm = round.add(Worm{}, 2, kSquare);
  Entity& w = round.entity(worm);
  w.climbs = 1;
  w.x = 50 * kOne;
  w.y = 95 * kOne;
  w.vx = kOne;
  w.friction = kOne;
  // A one-pixel step in front of it.
  for (int x = 55; x < 60; ++x) {
    // Land pixels in the row above the floor, forming the step.
    test::set_pixel(round.state.land_bitmap, x, 99, true);
  }
  bounce(round.ref(worm), w, round.landscape, 2);
  // The climb moves the worm one pixel forward and one up, and costs 2/32 of its speed: 1.0
  // becomes 0.9375.
  EXPECT_EQ(w.x, 51 * kOne);
  EXPECT_EQ(w.y, 94 * kOne);
  EXPECT_EQ(w.vx, fixed_mul(kOne * 30 / 32, kOne));
  // A gravestone moved into layer 3 answers every retest and never moves
  // out of the way: the retests end at their limit with a plain bounce.
  const ObjectId stone = round.add(Gravestone{}, 13, kSquare);
  set_layer(round.state, stone, 3);
  round.entity(stone).x = 60 * kOne;
  round.entity(stone).y = 90 * kOne;
  round.entity(stone).friction = kOne;
  Entity& again = round.entity(worm);
  // Bit 3 adds the stone's new layer to the land, so each retest of the climb can meet it.
  again.collision_mask = 2 | 8;
  again.x = 52 * kOne;
  again.y = 90 * kOne;
  again.vx = kOne;
  // Half a bounce: of the 1.0 the stone takes 0.5, and the remaining 0.5 comes back as -0.25.
  again.bounce_x = 0x8000;
  bounce(round.ref(worm), again, round.landscape, 2);
  // The climb has failed, so the worm must be back at its starting position and not at one of the
  // retested ones.
  EXPECT_EQ(again.x, 52 * kOne);
  EXPECT_EQ(again.y, 90 * kOne);
  // The first answer took half its speed; the plain bounce halves the rest.
  EXPECT_EQ(round.entity(stone).vx, kOne / 2);
  EXPECT_EQ(again.vx, -kOne / 4);
}

}  // namespace
}  // namespace pvr::sim
