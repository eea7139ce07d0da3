/// @file camera_test.cpp Camera reason boxes, the hold, the worm's and the
/// flyer's reasons, the set box and the focus word.
#include "sim/core/camera.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "sim/core/observer_log.h"

namespace pvr::sim {
namespace {

constexpr std::int32_t kPixel = 0x10000;

const CameraBox& box(const MatchState& state, std::size_t reason) {
  return state.status.camera_reason_boxes[reason];
}

/// The reasons whose box is in use.
std::vector<std::size_t> used_reasons(const MatchState& state) {
  std::vector<std::size_t> used;
  for (std::size_t r = 0; r < kCameraReasons; ++r) {
    if (box(state, r).used != 0) {
      used.push_back(r);
    }
  }
  return used;
}

/// A map whose limits are x 0 to 100 pixels and y from 8 pixels down, the
/// deep limit at 700 pixels, team 2 played by this machine's player 1.
MatchState mapped_state() {
  MatchState state;
  state.land.left_limit = 0;
  state.land.right_limit = 100 * kPixel;
  state.land.top_limit = 8 * kPixel;
  state.frame_block.deep_limit = 700;
  state.settings.set_byte(289, 1);
  state.settings.set_byte(100 + 16 * 1, 1);
  state.settings.set_byte(100 + 16 * 2, 3);
  return state;
}

TEST(CameraBox, FirstPointMakesAPointThenTheBoxGrows) {
  CameraBox b;
  b.extend(5, -7);
  EXPECT_EQ(b, (CameraBox{1, 5, -7, 5, -7}));
  b.extend(-3, 2);
  EXPECT_EQ(b, (CameraBox{1, -3, -7, 5, 2}));
  b.extend(0, 0);  // inside: unchanged
  EXPECT_EQ(b, (CameraBox{1, -3, -7, 5, 2}));
  b.used = 0;  // a cleared box starts again from the next point
  b.extend(40, 41);
  EXPECT_EQ(b, (CameraBox{1, 40, 41, 40, 41}));
}

TEST(CameraReasons, ReasonsPastTheFourteenAreNotedOnceAndChangeNoBox) {
  MatchState state;
  camera_reason(state, 1, 2, 13);
  camera_reason(state, 3, 4, 14);
  camera_reason(state, 3, 4, 255);
  EXPECT_EQ(used_reasons(state), (std::vector<std::size_t>{13}));
  EXPECT_EQ(state.fidelity_notes, (std::vector<std::string_view>{"a camera reason past the fourteen"}));
  // The reason is read as an unsigned byte: 256 is reason 0.
  camera_reason(state, 9, 9, 256);
  EXPECT_EQ(box(state, 0), (CameraBox{1, 9, 9, 9, 9}));
}

TEST(CameraReasons, TheHoldKeepsEveryBoxEvenTheWormsDirectOnes) {
  MatchState state = mapped_state();
  state.camera_hold = 1;
  camera_reason(state, 1, 1, 4);
  camera_reason(state, 1, 1, 20);  // not even noted
  state.follow_flyer(kPixel, 20 * kPixel, true);
  follow_worm_with_camera(state, WormSighting{kPixel, 20 * kPixel, 2, 133, false, false});
  follow_worm_with_camera(state, WormSighting{kPixel, 20 * kPixel, 2, 101, false, true});
  EXPECT_TRUE(used_reasons(state).empty());
  EXPECT_TRUE(state.fidelity_notes.empty());
}

TEST(CameraReasons, FlyersAreFollowedInsideOrOutsideTheLimits) {
  struct Case {
    std::int32_t x;
    std::int32_t y;
    bool followed;
    std::size_t reason;
  };
  const Case cases[] = {
      {50 * kPixel, 20 * kPixel, true, 10},
      {-kPixel, -kPixel, true, 10},         // followed anywhere
      {0, 8 * kPixel, false, 5},            // on the left and top limits: inside
      {100 * kPixel, 900 * kPixel, false, 5},  // no bottom limit
      {-1, 20 * kPixel, false, 8},
      {100 * kPixel + 1, 20 * kPixel, false, 8},
      {50 * kPixel, 8 * kPixel - 1, false, 8},
  };
  for (const Case& c : cases) {
    MatchState state = mapped_state();
    state.follow_flyer(c.x, c.y, c.followed);
    EXPECT_EQ(used_reasons(state), (std::vector<std::size_t>{c.reason})) << c.x << ", " << c.y;
    EXPECT_EQ(box(state, c.reason), (CameraBox{1, c.x, c.y, c.x, c.y}));
  }
}

TEST(CameraReasons, TheWormsReasonByItsPlayAndPlace) {
  constexpr std::int32_t kTop = -0x270F0000;  // -9999.0
  struct Case {
    const char* what;
    WormSighting worm;
    std::int32_t sync_replaying;
    std::vector<std::size_t> reasons;
  };
  const Case cases[] = {
      {"in play, its team played here", {kPixel, 20 * kPixel, 2, 101, true, false}, 0, {1}},
      {"in play during a sync replay", {kPixel, 20 * kPixel, 2, 101, true, false}, 1, {11}},
      {"in play, played elsewhere", {kPixel, 20 * kPixel, 3, 101, true, false}, 0, {11}},
      {"in play, team past the six", {kPixel, 20 * kPixel, 7, 101, true, false}, 0, {11}},
      {"in play at -9999.0", {kPixel, kTop, 2, 101, true, false}, 0, {1}},
      {"above -9999.0", {kPixel, kTop - 1, 2, 101, true, false}, 0, {}},
      {"at the deep limit", {kPixel, 700 * kPixel, 2, 101, true, false}, 0, {}},
      {"just above the deep limit", {kPixel, 700 * kPixel - 1, 2, 101, true, false}, 0, {1}},
      {"dying", {kPixel, 20 * kPixel, 2, 133, false, true}, 0, {9}},
      {"moving", {kPixel, 20 * kPixel, 2, 101, false, true}, 0, {2}},
      {"resting inside", {kPixel, 20 * kPixel, 2, 101, false, false}, 0, {4}},
      {"resting outside", {-kPixel, 20 * kPixel, 2, 101, false, false}, 0, {3}},
  };
  for (const Case& c : cases) {
    MatchState state = mapped_state();
    state.status.sync_replaying = c.sync_replaying;
    follow_worm_with_camera(state, c.worm);
    EXPECT_EQ(used_reasons(state), c.reasons) << c.what;
  }
}

TEST(CameraFocus, StoresTheWordClearsTheBoxesAndTellsIt) {
  MatchState state = mapped_state();
  state.objects.add_root(Manager{});
  camera_reason(state, 1, 2, 4);
  aim_camera_at(state, 3 * kPixel, 4 * kPixel);
  EXPECT_EQ(state.status.camera_set_box, (CameraBox{1, 3 * kPixel, 4 * kPixel, 3 * kPixel, 4 * kPixel}));

  test::ObserverLog observer;
  StepContext context(state, &observer);
  ObjectRef{context, 1}.focus_camera(14);
  EXPECT_EQ(state.status.camera_focus, 14);
  EXPECT_TRUE(used_reasons(state).empty());  // reasons added before it are lost
  EXPECT_EQ(state.status.camera_set_box.used, 0u);
  EXPECT_EQ(state.status.camera_set_box.left, 3 * kPixel);  // only `used` is cleared
  ASSERT_EQ(observer.events.size(), 1u);
  EXPECT_EQ(observer.events[0], Event{events::CameraFocus{14}});

  camera_reason(state, 5, 6, 4);  // later reasons of the frame count again
  EXPECT_EQ(box(state, 4), (CameraBox{1, 5, 6, 5, 6}));
  StepContext silent(state, nullptr);
  ObjectRef{silent, 1}.focus_camera(9);
  EXPECT_EQ(state.status.camera_focus, 9);
}

TEST(CameraFocus, HalfAPixelLengthAsFixedPoint) {
  EXPECT_EQ(half_as_fixed(1920), 960 * kPixel);
  EXPECT_EQ(half_as_fixed(1921), 960 * kPixel + 0x8000);
  EXPECT_EQ(half_as_fixed(0xFFFF), -0x8000);        // a signed 16-bit value
  EXPECT_EQ(half_as_fixed(0x18000), -0x8000 * 0x8000);  // the high bits go
}

}  // namespace
}  // namespace pvr::sim
