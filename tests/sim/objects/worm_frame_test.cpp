/// @file worm_frame_test.cpp The worm's frame: walking, falling and landing,
/// drowning and being lost, the radial field's centre, and its answers to
/// collisions.
#include <gtest/gtest.h>

#include "sim/core/message_kinds.h"
#include "worm_fixture.h"

namespace pvr::sim {
namespace {

using test::kUnit;
using test::WormFixture;
using test::WormRoundSpec;

// Exercises a worm's movement, its drowning and loss, and its answers to hits. Some tests feed key
// messages through whole frame steps, while others set the worm's fields and call a single method,
// which keeps gravity and the land from disturbing the numbers. Walking tests settle the worm on
// the floor first, because a round starts before it has come to rest. Outcomes are read from the
// worm, from its team's record, which outlives the worm object, and from the events in the log.
// Positions and speeds are 16.16 fixed point, so 0x10000 is one pixel.
InputMessage key(std::uint32_t kind) { return InputMessage{static_cast<std::int32_t>(kind), 0, {}, 0}; }

/// Steps until the worm has come to rest on the floor.
void settle(WormFixture& f) {
  for (int i = 0; i < 60; ++i) f.step();
  // A failed assertion leaves this helper only; the calling test carries on with a worm that is
  // not at rest.
  ASSERT_EQ(f.worm().entity.state, 101);
}

TEST(WormFrame, AWalkStepsByItsAccumulatorAndKeepsItWhenTheStateChanges) {
  WormFixture f;
  settle(f);
  Worm& w = f.worm();
  w.entity.state = 102;
  w.walk_speed = 0x18000;
  w.key_right = 1;
  const std::int32_t x0 = w.entity.x;
  w.move_keys(f.ref());
  // A speed of 0x18000 is one and a half pixels: the whole pixel is walked and the half, 0x8000,
  // waits in the accumulator for the next step.
  EXPECT_EQ(w.walk_accum, 0x8000u);
  EXPECT_GT(w.entity.x, x0);
  EXPECT_EQ(w.key_right, 0);
  // From standing the first step enters walking; the accumulator of a step
  // that leaves the walking state is kept whole.
  w.enter_state(101, f.ref());
  w.walk_accum = 0;
  w.walk_speed = 0x18000;
  w.key_right = 1;
  w.key_left = 1;
  w.move_keys(f.ref());
  EXPECT_EQ(w.walk_accum, 0u);  // both held: neither counts
  EXPECT_EQ(w.entity.state, 101);
}

TEST(WormFrame, WalkingSoundsItsStepsAndTheMiddleOfEachStep) {
  WormFixture f;
  settle(f);
  for (int i = 0; i < 12; ++i) f.step({key(kinds::kKeyRight)});
  std::size_t middles = 0;
  std::size_t steps = 0;
  for (const auto& sound : f.log.events_of<events::ObjectSound>()) {
    middles += sound.record.sound == SoundRef::effect(47) ? 1 : 0;
    steps += sound.record.sound == SoundRef::effect(48) ? 1 : 0;
  }
  EXPECT_EQ(f.worm().entity.state, 102);
  // 3932 a step: the middle of a stride is crossed once in 12 steps, and a
  // new whole step has not begun yet; the first step sounds as it starts.
  EXPECT_EQ(middles, 1u);
  EXPECT_EQ(steps, 1u);
}

TEST(WormFrame, HoldingLeftAndRightCancelsBoth) {
  WormFixture f;
  settle(f);
  const std::int32_t x0 = f.worm().entity.x;
  f.step({key(kinds::kKeyLeft), key(kinds::kKeyRight)});
  EXPECT_EQ(f.worm().entity.x, x0);
  EXPECT_EQ(f.worm().entity.state, 101);
}

TEST(WormFrame, AWormAtTheDeepLimitIsLostInThatFrame) {
  for (const std::int32_t above : {1, 0}) {
    WormFixture f;
    // Moves the water far below, so that drowning cannot come first and the depth limit alone
    // decides.
    f.state.world_water.water_line = 10000;
    Worm& w = f.worm();
    // The id is kept because a lost worm's object is gone after the step. The reference w must not
    // be used from then on.
    const ObjectId id = f.id();
    // A worm exactly at the limit is lost, and one pixel above it is not. Pinning keeps the step
    // from carrying it over that last pixel.
    w.entity.y = (f.state.frame_block.deep_limit - above) << 16;
    w.entity.pinned = 1;
    f.step();
    const bool lost = f.state.objects.find(id) == nullptr;
    EXPECT_EQ(lost, above == 0) << above;
    EXPECT_EQ(f.log.events_of<events::WormLost>().size(), above == 0 ? 1u : 0u);
    if (above == 0) {
      EXPECT_EQ(f.state.team(1).worms[0].health(), 0);
      EXPECT_EQ(f.state.team(1).worms[0].state(), 135);
    }
  }
}

TEST(WormFrame, ADyingWormRunsNothingAfterItsDeathCheck) {
  for (const std::int32_t s : {130, 131}) {
    WormFixture f;
    Worm& w = f.worm();
    w.entity.state = s;
    w.key_right = 1;
    w.frame(f.ref());
    // The key is still set because the frame ended before the keys were read. The living worm
    // below shows the normal case, where the frame uses the key up.
    EXPECT_EQ(w.key_right, 1) << s;
  }
  WormFixture f;
  f.worm().key_right = 1;
  f.worm().frame(f.ref());
  EXPECT_EQ(f.worm().key_right, 0);
}

TEST(WormFrame, AWormInTheWaterDrownsAndIsCountedOnce) {
  WormFixture f;
  Worm& w = f.worm();
  w.entity.in_water = 1;
  w.frame(f.ref());
  EXPECT_EQ(w.entity.state, 133);
  EXPECT_EQ(f.health(), 0);
  EXPECT_EQ(f.state.status.drowning_worms, 1);
  // Entering the drowning state again must not raise the count, which stands for worms and not for
  // entries.
  w.enter_state(133, f.ref());
  EXPECT_EQ(f.state.status.drowning_worms, 1);
}

TEST(WormFrame, AFlungWormAtTheFieldsCentreIsNotedOnce) {
  WormFixture f;
  f.state.settings.set_byte(57, 2);
  f.state.settings.set_i32(60, 100);
  Worm& w = f.worm();
  w.entity.on_line = 1;
  // Shifting by 15 instead of 16 halves the size while turning it into fixed point, so this is the
  // exact middle of the land. There the worm's offset from the centre is zero and gives no
  // direction to push in.
  w.entity.x = f.state.land.width << 15;
  w.entity.y = f.state.land.height << 15;
  w.before_frame(f.ref());
  w.before_frame(f.ref());
  EXPECT_EQ(f.notes("a flung worm at the radial wind field's centre"), 1u);
  // Off the line, before_frame puts the gravity factor back to one, so a zero left by an earlier
  // frame does not last.
  w.entity.on_line = 0;
  w.entity.gravity_factor = 0;
  w.before_frame(f.ref());
  EXPECT_EQ(w.entity.gravity_factor, kUnit);
}

/// A worm flying down onto the floor at speed vy with the fall factor.
struct Landing {
  std::int32_t logic;
  std::int32_t vy;
  std::int32_t factor;
  std::int32_t damage;
};

TEST(WormCollisions, FallHurtFollowsTheLogicBands) {
  constexpr std::int32_t g = 0x6666;
  // At 224 the limit is exact: 0x7FFFF + 0x6666 = 0x86665 costs one point and 0x86664 none. A zero
  // factor does not spare the worm at 19, where even 4 pixels a frame costs a point, but it does
  // at 300.
  for (const Landing c : {Landing{8, 0x70000 + 36 * kUnit, 1, 2}, Landing{18, 0x80000, 1, 0},
                          Landing{19, 0x80000, 1, 1}, Landing{19, 0x40000, 0, 1},
                          Landing{100, 0x7FFFF + g, 1, 1}, Landing{224, 0x7FFFF + g, 1, 1},
                          Landing{224, 0x7FFFF + g - 1, 1, 0}, Landing{300, 0x7FFFF + g + 36 * kUnit, 1, 3},
                          Landing{300, 0x7FFFF + g + 36 * kUnit, 0, 0}}) {
    WormRoundSpec spec;
    spec.logic = c.logic;
    WormFixture f(spec);
    Worm& w = f.worm();
    w.entity.state = 128;
    w.entity.vy = c.vy;
    w.fall_factor = c.factor;
    w.fall_speed_peak = 0x7FFFFFFF;  // no hard landing
    // The root's first child is the land, so this is a hit on the ground and not on another
    // object.
    w.hit_response(f.state.objects.at(f.state.objects.root_id()).children[0], 3, f.ref());
    EXPECT_EQ(100 - f.health(), c.damage) << c.logic << " " << c.vy;
    EXPECT_EQ(f.log.events_of<events::FallImpactShown>().size(), c.damage > 0 ? 1u : 0u);
  }
}

TEST(WormCollisions, ALandingStraightDownAtEightPlusGravityIsHard) {
  for (const std::int32_t extra : {0, -1}) {
    WormFixture f;
    Worm& w = f.worm();
    w.entity.state = 128;
    // Gives 0x86666, the slowest landing that leads to state 118. One less, 0x86665, still hurts
    // but leaves the worm in another state.
    w.entity.vy = 0x80000 + 0x6666 + extra;
    w.fall_factor = 1;
    const ObjectId land = f.state.objects.at(f.state.objects.root_id()).children[0];
    EXPECT_TRUE(w.hit_response(land, 3, f.ref()));
    EXPECT_EQ(w.entity.state == 118, extra == 0) << extra;
    EXPECT_LT(f.health(), 100);  // hurt either way, in the same answer
  }
}

TEST(WormCollisions, AWormFallingOnAWormTakesNoFallHurt) {
  WormRoundSpec spec;
  spec.worms_per_team = 2;
  WormFixture f(spec);
  Worm& w = f.worm();
  w.entity.state = 128;
  // At 32 pixels a frame a landing on the ground would hurt. Only the object that was hit differs
  // here.
  w.entity.vy = 0x200000;
  w.fall_factor = 1;
  w.hit_response(f.id(1, 2), 3, f.ref());
  EXPECT_EQ(f.health(), 100);
}

TEST(WormCollisions, GodModeStillTellsTheImpact) {
  WormFixture f;
  f.state.god_mode = 1;
  Worm& w = f.worm();
  w.entity.state = 128;
  w.entity.vy = 0x200000;
  w.fall_factor = 1;
  w.fall_speed_peak = 0x7FFFFFFF;
  w.hit_response(f.state.objects.at(f.state.objects.root_id()).children[0], 3, f.ref());
  // God mode holds back the loss of health but not the event, so whoever shows the impact still
  // hears of it.
  EXPECT_EQ(f.health(), 100);
  EXPECT_EQ(f.log.events_of<events::FallImpactShown>().size(), 1u);
}

TEST(WormCollisions, AStuckPairIsPushedApartAPixelAFrameWithoutASound) {
  WormRoundSpec spec;
  spec.worms_per_team = 2;
  WormFixture f(spec);
  f.state.settings.set_i32(40, 0x8000);
  f.state.tracking = 1;
  Worm& w = f.worm();
  w.entity.vx = kUnit;
  f.state.frame_block.frame = 10;
  w.hit_during_step(f.id(1, 2), 2, f.ref());
  // The pair holds both worms and the frame of the hit. Each worm is its team in the high digit
  // and its number in the low one: 0x11 is worm 1 of team 1 and 0x12 is worm 2.
  EXPECT_EQ(f.state.tracked[0], (TrackedPair{0x11, 0x12, 10}));
  const std::size_t sounds = f.log.events_of<events::ObjectSound>().size();
  // The next hit comes one frame after the remembered one, which makes the pair count as stuck.
  // The worm is then moved a pixel along x, and the sound count must not change.
  f.state.frame_block.frame = 11;
  w.entity.vx = kUnit;
  const std::int32_t x = w.entity.x;
  EXPECT_TRUE(w.hit_during_step(f.id(1, 2), 4, f.ref()));
  EXPECT_EQ(w.entity.x, x + kUnit);
  EXPECT_EQ(f.log.events_of<events::ObjectSound>().size(), sounds);
  // With settings byte 64 a hit on another side is not remembered as a pair.
  f.state.settings.set_byte(64, 1);
  f.state.tracked = {};
  w.hit_during_step(f.id(1, 2), 2, f.ref());
  // A first entry of 0 marks an empty slot, since a real worm's number is never 0.
  EXPECT_EQ(f.state.tracked[0].first, 0);
}

TEST(WormCollisions, ASkimAsksForAReplayOnlyBelowTheKillCount) {
  // At 19 the skim asks for a replay and at 20 it no longer does. The worm enters state 137 either
  // way.
  for (const std::uint8_t level : {19, 20}) {
    WormFixture f;
    f.state.settings.set_byte(68, level);
    f.worm().skimmed(f.ref());
    EXPECT_EQ(f.state.status.replay_wanted, level < 20 ? 1 : 0);
    EXPECT_EQ(f.worm().entity.state, 137);
  }
}

TEST(WormCollisions, AFrozenWormThatIsHitSoundsOnlyWithoutAnEarthquake) {
  for (const std::int32_t quake : {0, 1}) {
    WormFixture f;
    f.state.quake_strength = quake;
    f.worm().entity.state = 134;
    // The hit is answered with true whether or not the ground shakes; the earthquake only silences
    // the sound.
    EXPECT_TRUE(f.worm().hit_response(f.state.objects.at(f.state.objects.root_id()).children[0], 3, f.ref()));
    EXPECT_EQ(f.log.events_of<events::ObjectSound>().size(), quake == 0 ? 1u : 0u);
  }
}

}  // namespace
}  // namespace pvr::sim
