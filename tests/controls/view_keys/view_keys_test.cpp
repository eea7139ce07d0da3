/// @file view_keys_test.cpp The view and replay keys on the default
/// bindings: replay speeds by digit pairs and the modifier, marks and steps,
/// instant replays and skips, the pointer's view drag, the camera lock and
/// the display toggles.
#include "controls/view_keys/view_keys.h"

#include <gtest/gtest.h>

#include "controls/scancodes.h"

namespace pvr::controls {
namespace {

using namespace scancodes;
using Kind = ViewRequest::Kind;

constexpr std::uint8_t digit0 = 39;
constexpr std::uint8_t key_m = 16;
constexpr std::uint8_t key_r = 21;
constexpr std::uint8_t key_s = 22;
constexpr std::uint8_t insert = 73;

std::uint8_t digit(int n) { return static_cast<std::uint8_t>(n == 0 ? digit0 : 29 + n); }

class ViewKeysTest : public ::testing::Test {
 protected:
  void press(std::uint8_t scancode) { keys.feed(record::Key{scancode, true}); }
  void release(std::uint8_t scancode) { keys.feed(record::Key{scancode, false}); }
  std::vector<ViewRequest> replay(const ReplayFlags& flags, const ReplayState& state) {
    std::vector<ViewRequest> out;
    replay_keys(table, keys, flags, state, marks, out);
    return out;
  }
  std::vector<ViewRequest> drag(const PointerRead& pointer, const DragFlags& flags = {}) {
    std::vector<ViewRequest> out;
    view_keys(table, keys, pointer, {&claims, viewer, chat}, flags, marks, out);
    return out;
  }

  KeyState keys;
  KeyTable table{default_bindings(), default_contexts()};
  ViewMarks marks;
  ClaimList claims;
  std::int32_t viewer = claims.acquire(0);
  std::int32_t chat = -1;
};

TEST_F(ViewKeysTest, DigitPairsAndTheModifierSetTheReplaySpeed) {
  const ReplayState base{100, 0x10000, false, false};
  struct Case {
    bool zero, modifier;
    int digit;
    ViewRequest expected;
  };
  for (const Case& c : {Case{false, false, 1, {Kind::replay_speed, 0x10000, 0x10000}},
                        Case{false, false, 9, {Kind::replay_speed, 0x10000, 16 * 0x10000}},
                        Case{true, false, 9, {Kind::replay_speed, 0x10000, 384 * 0x10000}},
                        Case{true, false, 1, {Kind::replay_speed, 0x10000, 24 * 0x10000}},
                        Case{false, true, 3, {Kind::replay_speed, 4 * 32768, 0x10000}},
                        // Entry 18 (768) with the modifier: a time scale of 384.0.
                        Case{true, true, 9, {Kind::replay_speed, 768 * 32768, 0x10000}}}) {
    keys = KeyState{};
    if (c.zero) press(digit0);
    if (c.modifier) press(left_shift);
    press(digit(c.digit));
    EXPECT_EQ(replay({}, base), (std::vector<ViewRequest>{c.expected})) << c.digit << c.zero << c.modifier;
  }
  // A very large base speed is cut to 0x7FFFFFFF.
  keys = KeyState{};
  press(digit0);
  press(digit(9));
  EXPECT_EQ(replay({}, {0, 0x7FFFFFFF, false, false}),
            (std::vector<ViewRequest>{{Kind::replay_speed, 0x10000, 0x7FFFFFFF}}));
  // Digit0 alone asks for nothing.
  keys = KeyState{};
  press(digit0);
  EXPECT_TRUE(replay({}, base).empty());
}

TEST_F(ViewKeysTest, MarkAndFrameStep) {
  press(key_m);
  press(key_s);
  EXPECT_EQ(replay({}, {321, 0x10000, false, false}),
            (std::vector<ViewRequest>{{Kind::mark_frame, 321}, {Kind::frame_step}}));
}

TEST_F(ViewKeysTest, InstantReplayAndSkipInARecording) {
  const ReplayFlags recording{true, false, false};
  press(left_shift);
  press(key_r);
  EXPECT_EQ(replay(recording, {}), (std::vector<ViewRequest>{{Kind::clear_mark}, {Kind::replay_recording}}));
  press(space);
  EXPECT_EQ(replay(recording, {}), (std::vector<ViewRequest>{{Kind::skip_recording}}));
  EXPECT_FALSE(marks.skip_mark.set);
}

TEST_F(ViewKeysTest, TwoSkipsInOneFrameOfAnInstantReplayAskOnce) {
  const ReplayState running{50, 0x20000, true, false};
  press(key_r);
  EXPECT_EQ(replay({}, running), (std::vector<ViewRequest>{{Kind::instant_replay}}));
  press(space);
  EXPECT_EQ(replay({}, running), (std::vector<ViewRequest>{{Kind::skip_instant_replay, 0x20000}}));
  EXPECT_EQ(marks.skip_mark, (SkipMark{50, true}));
  release(space);
  press(space);
  EXPECT_TRUE(replay({}, running).empty());
  // The second press stays for others; the next frame may skip again.
  EXPECT_FALSE(table.is_active(keys, Action::skip_replay, PressTag::taken));
  EXPECT_EQ(replay({}, {51, 0x20000, true, false}), (std::vector<ViewRequest>{{Kind::skip_instant_replay, 0x20000}}));
}

TEST_F(ViewKeysTest, ReplayKeysAskNothingWithoutAReplay) {
  press(key_r);
  press(space);
  // A live round recorded by this machine, an online round, a skip under way.
  EXPECT_TRUE(replay({true, true, false}, {}).empty());
  EXPECT_TRUE(replay({true, false, true}, {}).empty());
  EXPECT_TRUE(replay({}, {0, 0x10000, true, true}).empty());
  EXPECT_TRUE(table.is_active(keys, Action::skip_replay, PressTag::pressed));
  EXPECT_TRUE(table.is_active(keys, Action::instant_replay, PressTag::pressed));
}

TEST_F(ViewKeysTest, MouseDragScrollsPastItsThresholdAndStickMotionAtOnce) {
  keys.feed(record::PointerMotion{10, 10});
  EXPECT_TRUE(drag({10, 10, 0}).empty());  // 200 < 256
  EXPECT_EQ(keys.motion.dx, 0);            // used up all the same
  EXPECT_EQ(drag({12, 12, 0}), (std::vector<ViewRequest>{{Kind::view_scroll, 12, 12}}));
  EXPECT_EQ(drag({1, 0, 0}, {0, 0}), (std::vector<ViewRequest>{{Kind::view_scroll, 1, 0}}));
  EXPECT_TRUE(drag({0, 0, 0}, {0, 0}).empty());
  // A camera hold below 0 keeps the view still; one above 0 lets small moves through.
  EXPECT_TRUE(drag({30, 0, 0}, {-1, 256}).empty());
  EXPECT_EQ(drag({2, 0, 0}, {5, 256}), (std::vector<ViewRequest>{{Kind::view_scroll, 2, 0}}));
  EXPECT_FALSE(marks.view_held);
}

TEST_F(ViewKeysTest, HeldButtonsAndScrollLockHoldTheView) {
  // The primary button follows every motion, even with the camera locked.
  marks.camera_lock_held = true;
  EXPECT_EQ(drag({1, 1, 1}), (std::vector<ViewRequest>{{Kind::view_scroll, 1, 1}}));
  EXPECT_TRUE(marks.view_held);
  EXPECT_TRUE(drag({1, 1, 0}).empty());  // locked, no button
  marks.camera_lock_held = false;
  // The tertiary button and cursor_fast each scale the motion by four.
  press(left_shift);
  EXPECT_EQ(drag({1, -1, 1 | 4}), (std::vector<ViewRequest>{{Kind::view_scroll, 16, -16}}));
  release(left_shift);

  press(scroll_lock);
  keys.feed(record::Lock{scroll_lock, true});
  EXPECT_EQ(drag({1, 0, 0}), (std::vector<ViewRequest>{{Kind::view_scroll, 1, 0}}));
  EXPECT_TRUE(marks.view_held);
  // Scroll Lock switched on with Ctrl held holds the view still.
  keys.ctrl_at_scroll_lock = true;
  keys.feed(record::PointerMotion{5, 5});
  EXPECT_TRUE(drag({5, 5, 0}).empty());
  EXPECT_EQ(keys.motion.dx, 0);
  EXPECT_TRUE(marks.view_held);
}

TEST_F(ViewKeysTest, MotionOfAnotherOwnerIsLeftAlone) {
  std::int32_t panel = claims.acquire(4);
  keys.feed(record::PointerMotion{40, 0});
  EXPECT_TRUE(drag({40, 0, 0}).empty());
  EXPECT_EQ(keys.motion.dx, 40);
  // The open chat line's claim on top lends the pointer to the view.
  claims.release(panel);
  chat = claims.acquire(3);
  EXPECT_EQ(drag({40, 0, 0}), (std::vector<ViewRequest>{{Kind::view_scroll, 40, 0}}));
  EXPECT_EQ(keys.motion.dx, 0);
}

TEST_F(ViewKeysTest, CameraLockKeepsItsValueWhileTheChatLineIsOpen) {
  press(home);
  camera_lock_key(table, keys, false, marks);
  EXPECT_TRUE(marks.camera_lock_held);
  release(home);
  camera_lock_key(table, keys, true, marks);
  EXPECT_TRUE(marks.camera_lock_held);
  camera_lock_key(table, keys, false, marks);
  EXPECT_FALSE(marks.camera_lock_held);
}

TEST_F(ViewKeysTest, DisplayTogglesAndEnergyBars) {
  struct Case {
    std::vector<std::uint8_t> modifiers;
    std::uint8_t key;
    std::vector<ViewRequest> expected;
  };
  for (const Case& c : {Case{{}, insert, {{Kind::display_toggle, 0}}}, Case{{}, del, {{Kind::display_toggle, 1}}},
                        Case{{left_alt}, del, {{Kind::display_toggle, 2}}},
                        Case{{left_shift, left_alt}, del, {{Kind::display_toggle, 3}}}}) {
    keys = KeyState{};
    for (const std::uint8_t m : c.modifiers) press(m);
    press(c.key);
    std::vector<ViewRequest> out;
    display_keys(table, keys, out);
    EXPECT_EQ(out, c.expected) << int{c.key};
  }
  keys = KeyState{};
  press(left_shift);
  press(del);
  std::vector<ViewRequest> out;
  energy_key(table, keys, false, out);
  EXPECT_TRUE(out.empty());
  energy_key(table, keys, true, out);
  EXPECT_EQ(out, (std::vector<ViewRequest>{{Kind::energy_bars}}));
}

}  // namespace
}  // namespace pvr::controls
