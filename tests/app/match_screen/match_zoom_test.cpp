/// @file match_zoom_test.cpp The match's zoom without a match: pressing and
/// holding the zoom controls, whole steps, the shown level's easing, the
/// wheel's steps and the input record's indexes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/match_screen/match_screen.h"

namespace pvr::app {
namespace {

// Drives MatchZoom, wheel_steps and input_index by hand, with times passed as plain numbers so
// that nothing waits on a real clock. hold and step_by move the level, step moves time on, and the
// shown level follows the level over later steps. Direction 0 raises the level and 1 lowers it,
// within 0 to 12.
TEST(MatchZoom, APressGoesToTheNextWholeLevelAtOnceWithinTheRange) {
  MatchZoom zoom;
  zoom.level = 11.6;
  zoom.hold(0, true);
  EXPECT_EQ(zoom.level, 12);
  zoom.hold(0, false);
  EXPECT_EQ(zoom.level, 12);
  EXPECT_FALSE(zoom.held);

  zoom.level = 0.4;
  zoom.hold(1, true);
  EXPECT_EQ(zoom.level, 0);
  // Releasing the other direction changes nothing.
  zoom.hold(0, false);
  EXPECT_TRUE(zoom.held);

  zoom.level = 3.5;
  zoom.step_by(2);
  EXPECT_EQ(zoom.level, 6);
  zoom.step_by(-40);
  EXPECT_EQ(zoom.level, 0);
  zoom.step_by(40);
  EXPECT_EQ(zoom.level, 12);
}

// Holding zoom out from 8 for one second: one level at the press, then
// (1000 - 250) x 8 / 1000 = 6 more, whatever the length of a turn.
TEST(MatchZoom, AControlHeldForASecondMovesSevenLevels) {
  for (const std::uint64_t turn : {10u, 16u}) {
    MatchZoom zoom;
    zoom.level = 8;
    zoom.shown = 8;
    // hold takes no time of its own, so a step sets the clock to 1000 before the press.
    zoom.step(1'000);
    zoom.hold(1, true);
    EXPECT_EQ(zoom.level, 7) << turn;
    std::uint64_t now = 1'000;
    for (; now + turn <= 1'250; now += turn) zoom.step(now + turn);
    EXPECT_EQ(zoom.level, 7) << turn << " ms turns: no move in the first 250 ms";
    for (; now + turn <= 2'000; now += turn) zoom.step(now + turn);
    // At 16 ms turns the last step is at 1992: 742 x 8 / 1000 = 5.936 levels below 7 is about
    // 1.06, so the release has to settle the level on 1.
    zoom.hold(1, false);
    EXPECT_EQ(zoom.level, 1) << turn;
  }
}

TEST(MatchZoom, TheShownLevelReachesTheLevelExactlyOnce) {
  MatchZoom zoom;
  zoom.step(0);
  zoom.step_by(12);
  int reached = 0;
  double before = zoom.shown;
  for (std::uint64_t now = 16; now < 2'000; now += 16) {
    zoom.step(now);
    EXPECT_GE(zoom.shown, before);
    EXPECT_LE(zoom.shown, zoom.level);
    if (zoom.shown == zoom.level && before != zoom.level) ++reached;
    if (zoom.shown != zoom.level) {
      // Short of the level the gap stays above 0.01, so the end is a jump onto 12 and not an
      // endless creep.
      EXPECT_GT(zoom.level - zoom.shown, 0.01);
    }
    before = zoom.shown;
  }
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(zoom.scale(), 8);
}

TEST(WheelSteps, FractionsAddUpToWholeSteps) {
  float rest = 0;
  EXPECT_EQ(wheel_steps(rest, 0.4f), 0);
  EXPECT_EQ(wheel_steps(rest, 0.4f), 0);
  EXPECT_EQ(wheel_steps(rest, 0.4f), 1);
  EXPECT_NEAR(rest, 0.2f, 1e-6);
  EXPECT_EQ(wheel_steps(rest, -0.6f), 0);
  EXPECT_EQ(wheel_steps(rest, -0.6f), -1);
  const float kept = rest;
  // NaN or infinity added to rest would stay there for good, so both give 0 steps and leave rest
  // alone.
  EXPECT_EQ(wheel_steps(rest, std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(wheel_steps(rest, std::numeric_limits<float>::infinity()), 0);
  EXPECT_EQ(rest, kept);
  rest = 0;
  // One call gives at most 64 steps, and the surplus is dropped, not kept for later calls.
  EXPECT_EQ(wheel_steps(rest, 1e9f), 64);
  EXPECT_EQ(rest, 0);
}

TEST(InputIndex, EachDeviceHasItsRangeOfTheRecord) {
  using controls::DeviceKind;
  EXPECT_EQ(input_index({DeviceKind::key, 44}), 44u);
  EXPECT_EQ(input_index({DeviceKind::mouse_button, 1}), 257u);
  EXPECT_EQ(input_index({DeviceKind::gamepad_button, 3}), 264u);
  EXPECT_EQ(input_index({DeviceKind::axis_negative, 2}), 278u);
  EXPECT_EQ(input_index({DeviceKind::axis_positive, 5}), 287u);
  controls::KeyState keys;
  keys.press({DeviceKind::axis_positive, 5});
  EXPECT_TRUE(input_held(keys, 287));
  // 286 and 288 are the direct neighbours of 287, so an index off by one would show here.
  EXPECT_FALSE(input_held(keys, 286));
  EXPECT_FALSE(input_held(keys, 288));
}

}  // namespace
}  // namespace pvr::app
