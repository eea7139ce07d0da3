/// @file camera_test.cpp Scrolling and holding, fitting boxes, choosing
/// reasons, snapping, and the frame step's clamps.
#include "renderer/match_view/camera.h"

#include <gtest/gtest.h>

namespace pvr::renderer::match_view {
namespace {

// Whole pixels as 16.16 fixed point, the unit of the camera's positions.
constexpr std::int32_t px(std::int32_t v) { return v * 65536; }

TEST(Camera, ScrollMovesTheTargetAndHoldsForOneHundredTicks) {
  Camera camera({px(500), px(400)});
  camera.scroll_by(10, 0);
  EXPECT_EQ(camera.target(), (Point{px(510), px(400)}));
  EXPECT_EQ(camera.hold(), 100);
  CameraHints hints;
  hints.reasons[0] = {px(0), px(0), px(1), px(1), true};
  // Each follow during a hold only counts it down by one, 100 to 70, though reason 0 offers a
  // valid box far away.
  for (int i = 0; i < 30; ++i) camera.follow(hints, 640, 480, false);
  EXPECT_EQ(camera.hold(), 70);
  EXPECT_EQ(camera.target(), (Point{px(510), px(400)}));  // held: no following
  camera.scroll_by(-3, 2);
  EXPECT_EQ(camera.hold(), 100);
  EXPECT_EQ(camera.target(), (Point{px(507), px(402)}));
  camera.scroll_by(0x10001, 0);  // only the low 16 bits count
  EXPECT_EQ(camera.target().x, px(508));
}

TEST(Camera, ScrollSaturatesAtTheEndsOfTheRange) {
  // The start is less than a pixel below the top of the range and one pixel above its bottom;
  // plain addition of ten pixels would wrap to the other side.
  Camera high({0x7FFF0000, static_cast<std::int32_t>(0x80010000u)});
  high.scroll_by(10, -10);
  EXPECT_EQ(high.target(), (Point{0x7FFFFFFF, static_cast<std::int32_t>(0x80000000u)}));
}

TEST(Camera, BoxWiderThanTheWindowIsHalvedAboutTheTargetBeforeTheMove) {
  Camera camera({px(1000), px(1000)});
  CameraHints hints;
  // The edges 100 and 740 pixels right of the target are halved to 50 and 370. The window ends at
  // 1160, so it moves 1370 - 1160 = 210 to take in the box.
  hints.reasons[0] = {px(1100), px(1000), px(1740), px(1000), true};
  camera.follow(hints, 640, 480, false);
  // The window is 320 wide about 1000; the box becomes 1050..1370.
  EXPECT_EQ(camera.target(), (Point{px(1210), px(1000)}));
  EXPECT_EQ(camera.reason(), 0);
}

TEST(Camera, SetBoxIsCentredAndTakesPrecedence) {
  Camera camera({px(1000), px(1000)});
  CameraHints hints;
  hints.set_box = {px(200), px(300), px(210), px(320), true};
  hints.reasons[0] = {px(5000), px(5000), px(5001), px(5001), true};
  camera.follow(hints, 640, 480, false);
  EXPECT_EQ(camera.target(), (Point{px(205), px(310)}));
}

TEST(Camera, LowerPriorityReasonWaitsFiftyFramesAfterTheLastFollowed) {
  Camera camera({px(1000), px(1000)});
  // A larger index means lower priority, so reason 9 can't replace 5 until 50 frames after the
  // stamp, which is still 0 here.
  camera.set_reason(5);
  CameraHints hints;
  hints.reasons[9] = {px(3000), px(1000), px(3001), px(1001), true};
  for (const std::int32_t frame : {10, 49}) {
    hints.frame = frame;
    camera.follow(hints, 640, 480, false);
    EXPECT_EQ(camera.target(), (Point{px(1000), px(1000)})) << frame;
  }
  hints.frame = 50;
  camera.follow(hints, 640, 480, false);
  EXPECT_EQ(camera.reason(), 9);
  EXPECT_EQ(camera.stamp(), 50);
  EXPECT_NE(camera.target().x, px(1000));
}

TEST(Camera, ApproachSnapsWithinAFifthOfAPixel) {
  // The goal is cut to a whole pixel first, so x = 5.5 counts as 5. Both coordinates are then 1/16
  // pixel away and snap.
  Point near{px(5) + 0x1000, px(5) - 0x1000};
  EXPECT_TRUE(approach(near, {px(5) + 0x8000, px(5)}, 0xCCCC));
  EXPECT_EQ(near, (Point{px(5), px(5)}));
  Point far{px(0), px(0)};
  EXPECT_FALSE(approach(far, {px(10), px(0)}, 0xCCCC));
  // The weight is the share of the distance that stays: 0x10000 - 0xCCCC = 0x3334, so about 2 of
  // the 10 pixels are covered.
  EXPECT_EQ(far.x, (0x3334 * static_cast<std::int64_t>(px(10))) >> 16);
  EXPECT_EQ(frame_weight(0), 65536);
  EXPECT_EQ(frame_weight(65536), 52428);
}

TEST(Camera, MapAsWideAsTheViewKeepsTheCameraAtItsCentre) {
  Camera camera({px(320), px(240)});
  // A 640-pixel view on a 640-pixel map fits only with its centre at 320. The target is clamped
  // too, so scrolling can't build up distance beyond the edge.
  camera.scroll_by(900, 0);
  const CameraView view{640, 480, 0, px(640), 0, px(480)};
  EXPECT_EQ(camera.frame(0, view).x, px(320));
  EXPECT_EQ(camera.target().x, px(320));
  camera.scroll_by(-2000, 0);
  EXPECT_EQ(camera.frame(30000, view).x, px(320));
}

TEST(Camera, HeldStepEasesTowardTheScrolledTargetOnlyWhileHeld) {
  Camera camera({px(100), px(100)});
  camera.held_step(0x8000, false);
  EXPECT_EQ(camera.shown(), (Point{px(100), px(100)}));
  // Scrolling starts the hold that held_step needs; half a step (0x8000) then covers half the way
  // from 100 to 200.
  camera.scroll_by(100, 0);
  camera.held_step(0x8000, false);
  EXPECT_EQ(camera.shown().x, px(150));
  EXPECT_EQ(camera.smoothed().x, px(150));
}

}  // namespace
}  // namespace pvr::renderer::match_view
