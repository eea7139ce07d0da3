/// @file pacing_clock_test.cpp Steps due at each speed, the catch-up caps,
/// stepping by hand, speed changes and the view's smoothing factors.
#include "game/pacing/pacing_clock.h"

#include <gtest/gtest.h>

namespace pvr::game {
namespace {

TEST(PacingClock, StartSpeedDefaultsToOne) {
  for (const std::int32_t start : {0, -5}) {
    const PacingClock clock = PacingClock::make(start);
    EXPECT_EQ(clock.speed, 0x10000) << start;
    EXPECT_EQ(clock.start_speed, 0x10000) << start;
    EXPECT_EQ(clock.budget(16), 48'000'000u) << start;
  }
  PacingClock twice = PacingClock::make(0x20000);
  EXPECT_EQ(twice.budget(16), 48'000'000u);  // its own speed
  EXPECT_EQ(twice.due(20), 2u);
}

TEST(PacingClock, CarriesWhatIsLeftOfAStep) {
  PacingClock clock = PacingClock::make(0x10000);
  EXPECT_EQ(clock.due(20), 1u);
  EXPECT_EQ(clock.due(19), 0u);
  EXPECT_EQ(clock.due(1), 1u);
  EXPECT_EQ(clock.carry, 0);
  // Only 250 ms count: 12 steps and 10 ms carried.
  EXPECT_EQ(clock.due(1000), 12u);
  EXPECT_EQ(clock.carry, 10 * 0x10000);
  EXPECT_EQ(clock.fraction(), 0x8000);
}

TEST(PacingClock, SlowSpeedCountsFourSteps) {
  PacingClock clock = PacingClock::make(0x10000);
  clock.set_speed(0x10000, 0x4000);
  EXPECT_EQ(clock.counted(1000), 320u);
  EXPECT_EQ(clock.due(1000), 4u);
  EXPECT_EQ(clock.budget(16), 160'000'000u);
  EXPECT_EQ(clock.elapsed_steps(20), 0x10000);
}

TEST(PacingClock, SteppingByHand) {
  PacingClock clock = PacingClock::make(0x10000);
  clock.step_once();
  EXPECT_EQ(clock.single_steps, 0);
  EXPECT_EQ(clock.due(100), 0u);
  clock.step_once();
  EXPECT_EQ(clock.due(100), 1u);
  EXPECT_EQ(clock.due(100), 0u);
  // While stepping by hand the speed is 1/1, not the match's own.
  EXPECT_EQ(clock.budget(16), 160'000'000u);
  clock.set_speed(0x10000, 0x10000);
  EXPECT_EQ(clock.single_steps, -1);
  EXPECT_EQ(clock.due(40), 2u);
}

TEST(PacingClock, SpeedChangeKeepsTheShareOfAStep) {
  PacingClock clock = PacingClock::make(0x10000);
  EXPECT_EQ(clock.due(10), 0u);  // half a step at 1.0
  clock.set_speed(0x10000, 0x20000);
  EXPECT_EQ(clock.fraction(), 0x8000);
  EXPECT_EQ(clock.due(5), 1u);  // 5 ms at 2.0 is the other half
  clock.set_speed(0, 0);
  EXPECT_EQ(clock.unit, 0x10000);
  EXPECT_EQ(clock.speed, 0x10000);
}

TEST(PacingClock, ElapsedStepsSaturate) {
  PacingClock clock = PacingClock::make(0x10000);
  clock.set_speed(0x7FFFFFFF, 1);  // a cap of over 10^9 ms
  EXPECT_EQ(clock.elapsed_steps(0xFFFFFFFFull), 0x7FFFFFFF);
}

TEST(ViewSmoothing, FactorsAtZeroAndOneStep) {
  EXPECT_EQ(view_smoothing(0), (ViewSmoothing{0, 0, 0, 0, 65536}));
  const ViewSmoothing step = view_smoothing(20);
  EXPECT_EQ(step.decay, 52428);
  EXPECT_EQ(step.elapsed, 65536);
  EXPECT_EQ(step.linear_small, 4915);
  EXPECT_EQ(step.linear_large, 9830);
  EXPECT_EQ(step.approach, 65536 - 58982);  // e^-0.10536 of 65536, truncated
  EXPECT_EQ(view_smoothing(10).linear_small, 2457);
}

}  // namespace
}  // namespace pvr::game
