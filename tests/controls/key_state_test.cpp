/*
 * Feeds records straight into a KeyState and checks what it holds afterwards. Each input has a raw
 * slot of its own and a shared slot that some keys have in common; scancodes are remembered even
 * without the focus, and gamepad inputs also keep track of which pads hold them. Motion, wheel and
 * text gather until a take call empties them. The last tests drive StickScroll, which turns a
 * stick's deflection and the elapsed microseconds into whole pixels and carries the remainder to
 * the next step.
 */
#include "controls/key_state.h"
#include "controls/scancodes.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace pvr::controls {
namespace {

using namespace scancodes;

using K = DeviceKind;


record::Key down(std::uint8_t scancode) { return {scancode, true}; }
record::Key up(std::uint8_t scancode) { return {scancode, false}; }

// The slot here may belong to several keys, such as both Shift keys, while the raw flag below
// belongs to exactly one input.
const KeyState::Slot& slot_of(const KeyState& keys, InputCode code) { return keys.slots[shared_slot(code)]; }
bool raw(const KeyState& keys, InputCode code) { return keys.raw_down[raw_slot(code)]; }

TEST(InputSlots, RawAndSharedSlotsOfEveryDeviceKind) {
  struct Case {
    InputCode code;
    std::size_t raw;
    std::size_t shared;
  };
  // The slots lie end to end: 256 keys, 5 mouse buttons from 256, 15 gamepad buttons from 261, 6
  // negative axis sides from 276 and 6 positive ones from 282, so 287 is the last. Only the shared
  // column merges keys.
  const Case cases[] = {
      {{K::key, 0}, 0, 0},
      {{K::key, 40}, 40, 40},
      {{K::key, 88}, 88, 40},    // keypad Enter shares Return's
      {{K::key, 228}, 228, 224}, // right Ctrl
      {{K::key, 229}, 229, 225}, // right Shift
      {{K::key, 230}, 230, 226}, // right Alt
      {{K::key, 231}, 231, 231}, // the GUI keys stay apart
      {{K::key, 255}, 255, 255},
      {{K::mouse_button, 0}, 256, 256},
      {{K::mouse_button, 4}, 260, 260},
      {{K::gamepad_button, 0}, 261, 261},
      {{K::gamepad_button, 14}, 275, 275},
      {{K::axis_negative, 0}, 276, 276},
      {{K::axis_negative, 5}, 281, 281},
      {{K::axis_positive, 0}, 282, 282},
      {{K::axis_positive, 5}, 287, 287},
      // Indices past a device's inputs never alias another device's slots.
      {{K::mouse_button, 5}, no_slot, no_slot},
      {{K::gamepad_button, 15}, no_slot, no_slot},
      {{K::axis_negative, 6}, no_slot, no_slot},
      {{K::axis_positive, 200}, no_slot, no_slot},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(raw_slot(c.code), c.raw) << c.code.number();
    EXPECT_EQ(shared_slot(c.code), c.shared) << c.code.number();
  }
}

TEST(KeyStateFeed, KeysSharingASlotReleaseItTogether) {
  KeyState keys;
  keys.feed(down(left_shift));
  keys.feed(down(right_shift));
  EXPECT_TRUE(slot_of(keys, {K::key, left_shift}).held);
  keys.feed(up(right_shift));
  // Shift counts as up until left Shift sends another down event.
  EXPECT_FALSE(slot_of(keys, {K::key, left_shift}).held);
  // The raw flags still tell the two keys apart: the left one was not released, whatever the
  // shared slot says.
  EXPECT_TRUE(raw(keys, {K::key, left_shift}));
  EXPECT_FALSE(raw(keys, {K::key, right_shift}));
  EXPECT_TRUE(keys.scancodes[left_shift]);
  keys.feed(down(left_shift));
  EXPECT_TRUE(slot_of(keys, {K::key, left_shift}).held);
}

TEST(KeyStateFeed, APressFreesATakeUntilTheNextDownOnly) {
  KeyState keys;
  keys.feed(down(space));
  // A reference, so the tags written below land in the key state itself and each feed shows up in
  // it.
  KeyState::Slot& slot = keys.slots[space];
  slot.tag = static_cast<std::uint8_t>(PressTag::repeating);
  keys.feed(down(space));  // an auto-repeat
  EXPECT_EQ(slot, (KeyState::Slot{true, 0}));
  // A down event clears the repeating tag but not this one: the slot comes out with tag 2. The
  // release then resets both fields.
  slot.tag = static_cast<std::uint8_t>(PressTag::pressed);
  keys.feed(down(space));
  EXPECT_EQ(slot, (KeyState::Slot{true, 2}));
  keys.feed(up(space));
  EXPECT_EQ(slot, (KeyState::Slot{false, 0}));
}

TEST(KeyStateFeed, WindowRequestsOfPauseAndAltF4) {
  constexpr std::uint8_t pause = 72;
  constexpr std::uint8_t f4 = 61;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> held;
    std::uint8_t key;
    WindowRequest answer;
    bool pressed;
  };
  // The keys in held go down first, then key. An answer is the request and whether the press was
  // claimed. A claimed press, Alt+F4 here, sets neither its slot nor its raw flag, but its
  // scancode is still remembered. Shift wins over Alt for Pause, and Ctrl turns Alt+F4 into an
  // ordinary press.
  const Case cases[] = {
      {"Pause", {}, pause, {Request::screenshot, false}, true},
      {"Shift+Pause", {right_shift}, pause, {Request::palette_reset, false}, true},
      {"Shift+Alt+Pause", {left_shift, left_alt}, pause, {Request::palette_reset, false}, true},
      {"Alt+Pause", {right_alt}, pause, {Request::map_capture, false}, true},
      {"Alt+F4", {left_alt}, f4, {Request::none, true}, false},
      {"Ctrl+Alt+F4", {left_ctrl, right_alt}, f4, {Request::none, false}, true},
      {"F4", {}, f4, {Request::none, false}, true},
  };
  for (const auto& c : cases) {
    KeyState keys;
    for (std::uint8_t held : c.held) keys.feed(down(held));
    EXPECT_EQ(keys.feed(down(c.key)), c.answer) << c.what;
    EXPECT_EQ(keys.slots[c.key].held, c.pressed) << c.what;
    EXPECT_EQ(keys.raw_down[c.key], c.pressed) << c.what;
    EXPECT_TRUE(keys.scancodes[c.key]) << c.what;
  }
}

TEST(KeyStateFeed, ScrollLockRemembersCtrlAndLocksAreTakenUnfocused) {
  constexpr std::uint8_t scroll_lock = 71;
  KeyState keys;
  keys.feed(down(228));
  keys.feed(down(scroll_lock));
  // Noted when Scroll Lock goes down, and either Ctrl counts: 228 is the right one. The next press
  // without Ctrl clears it again.
  EXPECT_TRUE(keys.ctrl_at_scroll_lock);
  keys.feed(up(228));
  keys.feed(up(scroll_lock));
  keys.feed(down(scroll_lock));
  EXPECT_FALSE(keys.ctrl_at_scroll_lock);

  keys.lose_focus();
  // Locks are named by the scancode of their key: 57 is Caps Lock, 83 Num Lock and 71 Scroll Lock.
  // They are fed without the focus here, and have to be taken all the same.
  keys.feed(record::Lock{57, true});
  keys.feed(record::Lock{83, true});
  keys.feed(record::Lock{71, true});
  keys.feed(record::Lock{70, true});  // not a lock key
  EXPECT_TRUE(keys.lock_on(57));
  EXPECT_TRUE(keys.lock_on(83));
  EXPECT_TRUE(keys.lock_on(71));
  EXPECT_FALSE(keys.lock_on(70));
  keys.feed(record::Lock{83, false});
  EXPECT_FALSE(keys.num_on);
}

TEST(KeyStateFeed, UnfocusedStateTakesOnlyScancodesLocksAndReleases) {
  KeyState keys;
  keys.feed(down(space));
  keys.lose_focus();
  // Losing the focus clears the slots at once. The raw flags stay as they were until the focus
  // returns.
  EXPECT_FALSE(keys.slots[space].held);
  EXPECT_TRUE(keys.raw_down[space]);

  keys.feed(down(20));
  // This release reaches only scancodes, so raw_down for the space bar is out of date until the
  // state is rebuilt.
  keys.feed(up(space));
  keys.feed(record::Text{'q'});
  keys.feed(record::PointerMotion{3, 4});
  keys.feed(record::Wheel{1, 1});
  keys.feed(record::PadButton{0, 0, true});
  keys.feed(record::PadAxis{0, 0, 30000});
  EXPECT_TRUE(keys.scancodes[20]);
  EXPECT_FALSE(keys.scancodes[space]);
  EXPECT_FALSE(keys.slots[20].held);
  EXPECT_FALSE(keys.take_typed().has_value());
  EXPECT_EQ(keys.take_pointer_motion(), (Motion{0, 0}));
  EXPECT_EQ(keys.take_wheel(), (WheelSteps{0, 0}));
  EXPECT_EQ(keys.pad_holders[raw_slot({K::gamepad_button, 0})], 0u);
  EXPECT_EQ(keys.axes[0][0], 0);
  EXPECT_FALSE(keys.feed(record::MouseButton{0, false}).claimed);  // a release gives no focus
  EXPECT_FALSE(keys.focused);

  // The click into the window gives the focus back and presses nothing.
  EXPECT_EQ(keys.feed(record::MouseButton{0, true}), (WindowRequest{Request::capture_cursor, false}));
  EXPECT_TRUE(keys.focused);
  EXPECT_FALSE(raw(keys, {K::mouse_button, 0}));
  // Keys down meanwhile are held, taken until their next down event.
  EXPECT_EQ(keys.slots[20], (KeyState::Slot{true, 1}));
  EXPECT_TRUE(keys.raw_down[20]);
  EXPECT_FALSE(keys.raw_down[space]);
  EXPECT_EQ(keys.feed(record::MouseButton{0, true}), WindowRequest{});
  EXPECT_TRUE(raw(keys, {K::mouse_button, 0}));
  EXPECT_TRUE(slot_of(keys, {K::mouse_button, 0}).held);
}

TEST(KeyStateFeed, MouseButtonsPastTheFifthAreIgnored) {
  KeyState keys;
  keys.feed(record::MouseButton{4, true});
  // Without a range check, button 5 would land on 256 + 5 = 261, the first gamepad button.
  keys.feed(record::MouseButton{5, true});
  EXPECT_TRUE(raw(keys, {K::mouse_button, 4}));
  EXPECT_FALSE(keys.raw_down[261]);  // gamepad button 0's slot
}

TEST(KeyStateFeed, TypedRingKeepsOrderAndHoldsAtMost255) {
  KeyState keys;
  // Code point 0 is not stored.
  keys.feed(record::Text{0});
  EXPECT_FALSE(keys.take_typed().has_value());
  // 45 more than fit. The ring keeps the first 255 and drops the later ones instead of overwriting
  // the oldest.
  for (std::int32_t i = 1; i <= 300; ++i) keys.feed(record::Text{i});
  for (std::uint32_t i = 1; i <= 255; ++i) ASSERT_EQ(keys.take_typed(), i);
  EXPECT_FALSE(keys.take_typed().has_value());
  // The indices wrap around the ring.
  keys.feed(record::Text{0x1F600});
  keys.feed(record::Text{233});
  EXPECT_EQ(keys.take_typed(), 0x1F600u);
  EXPECT_EQ(keys.take_typed(), 233u);
  EXPECT_FALSE(keys.take_typed().has_value());
}

TEST(KeyStateFeed, MotionAndWheelGatherWrapAndClearWhenTaken) {
  KeyState keys;
  keys.feed(record::PointerMotion{5, -3});
  // The sums wrap at 32 bits: 5 + 2147483647 becomes -2147483644, and -3 - 2147483648 becomes
  // 2147483645.
  keys.feed(record::PointerMotion{2147483647, -2147483647 - 1});
  // Set by hand to show that taking the motion clears the flag along with the sums.
  keys.motion_from_stick = true;
  EXPECT_EQ(keys.take_pointer_motion(), (Motion{-2147483644, 2147483645}));
  EXPECT_FALSE(keys.motion_from_stick);
  EXPECT_EQ(keys.take_pointer_motion(), (Motion{0, 0}));
  keys.feed(record::Wheel{0, 1});
  keys.feed(record::Wheel{-1, 2});
  EXPECT_EQ(keys.take_wheel(), (WheelSteps{-1, 3}));
  EXPECT_EQ(keys.take_wheel(), (WheelSteps{0, 0}));
}

TEST(KeyStateFeed, GamepadSidesHeldPastHalfAndUntilEveryPadLetsGo) {
  const InputCode left_x_minus{K::axis_negative, 0};
  const InputCode left_x_plus{K::axis_positive, 0};
  struct Step {
    record::PadAxis axis;
    bool minus;
    bool plus;
  };
  // Each step feeds one axis value and the state carries on to the next. A side is held from a
  // magnitude of 16384 and let go of when the last pad on it drops below: pad 0 going back to 0
  // changes nothing while pad 1 is at -32768, and 16383 from pad 1 then frees the side.
  const Step steps[] = {
      {{0, 0, -16383}, false, false},
      {{0, 0, -16384}, true, false},
      {{1, 0, -32768}, true, false},  // a second pad on the same side
      {{0, 0, 0}, true, false},       // pad 1 still holds it
      {{1, 0, 16383}, false, false},
      {{1, 0, 16384}, false, true},
      {{1, 0, 32767}, false, true},
  };
  KeyState keys;
  for (const auto& step : steps) {
    keys.feed(step.axis);
    EXPECT_EQ(slot_of(keys, left_x_minus).held, step.minus) << step.axis.value;
    EXPECT_EQ(raw(keys, left_x_minus), step.minus) << step.axis.value;
    EXPECT_EQ(slot_of(keys, left_x_plus).held, step.plus) << step.axis.value;
  }
  EXPECT_EQ(keys.axes[1][0], 32767);
  // One bit for each pad, so 0b10 is pad 1 alone.
  EXPECT_EQ(keys.pad_holders[raw_slot(left_x_plus)], 0b10u);
}

TEST(KeyStateFeed, RemovedGamepadLetsGoOfItsButtonsAndAxes) {
  const InputCode south{K::gamepad_button, 0};
  const InputCode right_trigger{K::axis_positive, 5};
  KeyState keys;
  // Pads 0 and 2 both hold the first button, so removing pad 2 must not release it.
  keys.feed(record::PadButton{2, 0, true});
  keys.feed(record::PadButton{0, 0, true});
  keys.feed(record::PadButton{2, 14, true});
  keys.feed(record::PadAxis{2, 5, 32767});
  keys.feed(record::PadButton{8, 1, true});   // no such slot
  keys.feed(record::PadButton{0, 15, true});  // no such button
  keys.feed(record::PadAxis{0, 6, 32767});    // no such axis
  EXPECT_TRUE(slot_of(keys, {K::gamepad_button, 14}).held);
  EXPECT_TRUE(slot_of(keys, right_trigger).held);
  EXPECT_FALSE(raw(keys, {K::gamepad_button, 1}));

  // A removal has to be taken without the focus as well. Otherwise the holder bits of pad 2 would
  // stay set after it is gone.
  keys.lose_focus();
  keys.feed(record::PadPresence{2, true});  // an added pad changes nothing
  keys.feed(record::PadPresence{2, false});
  EXPECT_EQ(keys.pad_holders[raw_slot(south)], 0b1u);
  EXPECT_TRUE(raw(keys, south));  // gamepad 0 still holds it
  EXPECT_FALSE(raw(keys, {K::gamepad_button, 14}));
  EXPECT_FALSE(raw(keys, right_trigger));
  EXPECT_EQ(keys.axes[2][5], 0);
  // Out of range, like pad 8 above: it must be ignored and not used as an index.
  keys.feed(record::PadPresence{9, false});
}

TEST(KeyStateFeed, StrongestAxisOverTheGamepads) {
  KeyState keys;
  EXPECT_EQ(keys.strongest_axis(0), 0);
  keys.feed(record::PadAxis{1, 0, 2000});
  keys.feed(record::PadAxis{3, 0, -2000});  // as strong, later: not taken
  EXPECT_EQ(keys.strongest_axis(0), 2000);
  // Strength is the magnitude with the sign kept in the answer, and -32768 must win although it
  // has no positive counterpart in 16 bits.
  keys.feed(record::PadAxis{7, 0, -32768});
  EXPECT_EQ(keys.strongest_axis(0), -32768);
  EXPECT_EQ(keys.strongest_axis(1), 0);
  EXPECT_EQ(keys.strongest_axis(6), 0);
}

TEST(KeyStateFeed, LosingFocusClearsTheSlotsAndKeepsTheRest) {
  KeyState keys;
  keys.feed(down(left_shift));
  keys.feed(record::PadButton{0, 3, true});
  keys.lose_focus();
  EXPECT_FALSE(keys.focused);
  for (const auto& slot : keys.slots) EXPECT_EQ(slot, KeyState::Slot{});
  EXPECT_TRUE(keys.raw_down[left_shift]);
  EXPECT_TRUE(keys.scancodes[left_shift]);
  EXPECT_NE(keys.pad_holders[raw_slot({K::gamepad_button, 3})], 0u);

  keys.feed(down(right_shift));  // only remembered
  // Sets the focus and rebuilds directly, without the click that does so in use, to test the
  // rebuilding alone.
  keys.focused = true;
  keys.restore_from_scancodes();
  // Both Shift keys are down in scancodes and share this slot. It comes back with tag 1, so it
  // counts as taken until its next down event.
  EXPECT_EQ(keys.slots[left_shift], (KeyState::Slot{true, 1}));
  EXPECT_TRUE(keys.raw_down[right_shift]);
  // The gamepad's slot is no key slot: it stays clear.
  EXPECT_FALSE(slot_of(keys, {K::gamepad_button, 3}).held);
}

TEST(StickScroll, SticksOfTheAxisCodes) {
  // The fields are the x and y axis, the dead zone, the speed in pixels a second and the two
  // rests. Either side of either axis of a stick gives the same value; axes 4 and 5, buttons and
  // keys belong to no stick.
  const StickScroll left{0, 1, 8689, 960, 0, 0};
  const StickScroll right{2, 3, 8689, 960, 0, 0};
  EXPECT_EQ(stick_of({K::axis_negative, 0}), left);
  EXPECT_EQ(stick_of({K::axis_positive, 1}), left);
  EXPECT_EQ(stick_of({K::axis_positive, 2}), right);
  EXPECT_EQ(stick_of({K::axis_negative, 3}), right);
  EXPECT_FALSE(stick_of({K::axis_positive, 4}).has_value());
  EXPECT_FALSE(stick_of({K::axis_negative, 5}).has_value());
  EXPECT_FALSE(stick_of({K::gamepad_button, 0}).has_value());
  EXPECT_FALSE(stick_of({K::key, 0}).has_value());
}

TEST(StickScroll, FullDeflectionForASecondMoves960Pixels) {
  KeyState keys;
  keys.feed(record::PadAxis{0, 0, 32767});
  StickScroll stick = *stick_of({K::axis_positive, 0});
  std::int32_t moved = 0;
  // Ten steps of 100000 microseconds make one second, and each gives 960 / 10 = 96 pixels.
  for (int i = 0; i < 10; ++i) {
    const Motion step = stick_step(stick, keys, 100000);
    EXPECT_EQ(step.dy, 0);
    moved += step.dx;
  }
  EXPECT_EQ(moved, 960);
  // No more than 100000 microseconds count in one step.
  EXPECT_EQ(stick_step(stick, keys, 1000000).dx, 96);
  EXPECT_EQ(stick_step(stick, keys, -5).dx, 0);

  keys.feed(record::PadAxis{0, 0, -32768});  // the full negative side
  EXPECT_EQ(stick_step(stick, keys, 100000).dx, -96);
}

TEST(StickScroll, SmallDeflectionsGatherUntilAWholePixelAndTheDeadZoneClears) {
  KeyState keys;
  // The dead zone is taken off first: 12000 - 8689 = 3311, out of 32767 - 8689 = 24078 at full
  // deflection. The share is squared, so a slight push moves slowly.
  keys.feed(record::PadAxis{0, 1, 12000});  // just past the dead zone, downwards
  StickScroll stick = *stick_of({K::axis_positive, 1});
  // v = 3311 * 960 * 3311 * 1000 / 24078^2 = 18153 (in 1/1000 pixels a
  // second); 16 ms gives 290448000, so four steps make the first pixel.
  std::vector<std::int32_t> moves;
  for (int i = 0; i < 4; ++i) moves.push_back(stick_step(stick, keys, 16000).dy);
  EXPECT_EQ(moves, (std::vector<std::int32_t>{0, 0, 0, 1}));
  // Rests are in thousandths of a pixel times microseconds, so 1000000000 make one pixel. After
  // four steps 1161792000 have gathered, one pixel is taken off and 161792000 stay.
  EXPECT_EQ(stick.y_rest, 4 * 290448000 - 1000000000);
  EXPECT_EQ(stick.x_rest, 0);

  // The limit itself still belongs to the dead zone. Coming to rest drops the gathered fraction,
  // so it can't add to a later push.
  keys.feed(record::PadAxis{0, 1, 8689});  // at the dead zone
  EXPECT_EQ(stick_step(stick, keys, 100000), (Motion{0, 0}));
  EXPECT_EQ(stick.y_rest, 0);
}

TEST(StickScroll, ToPointerFeedsAFocusedKeyState) {
  KeyState keys;
  keys.feed(record::PadAxis{0, 2, -32767});
  StickScroll stick = *stick_of({K::axis_negative, 2});
  EXPECT_EQ(stick_to_pointer(stick, keys, 100000), (Motion{-96, 0}));
  EXPECT_TRUE(keys.motion_from_stick);
  EXPECT_EQ(keys.take_pointer_motion(), (Motion{-96, 0}));

  keys.lose_focus();
  // The step is still worked out and returned without the focus, but the key state does not take
  // it: the flag, cleared by the take above, stays off and no motion gathers.
  EXPECT_EQ(stick_to_pointer(stick, keys, 100000), (Motion{-96, 0}));
  EXPECT_FALSE(keys.motion_from_stick);
  keys.focused = true;
  EXPECT_EQ(keys.take_pointer_motion(), (Motion{0, 0}));
}

}  // namespace
}  // namespace pvr::controls
