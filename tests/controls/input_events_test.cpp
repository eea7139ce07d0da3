/*
 * Hands platform events directly to the functions that log them and feed a KeyState, with no
 * window or SDL queue in between. The fixture tests compare the captured log lines, each made of a
 * level and a text, with the expected ones and then read the state back. The take calls empty what
 * they return, so each shows only what was fed since the one before. The remaining tests cover the
 * functions that turn a single event into an input code, and the call that drops pending input but
 * leaves keys held.
 */
#include "controls/input_events.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace pvr::controls {
namespace {

namespace ev = sdl::events;
using K = DeviceKind;

// By default a fresh event with no modifiers and all locks off. Feeding one therefore also reports
// a lock as switched off if the state last saw it on.
ev::Key key(std::uint32_t scancode, bool down, bool repeat = false, sdl::Modifiers modifiers = {}) {
  return ev::Key{scancode, 0, down, repeat, modifiers};
}

// The position is fixed, because these tests look only at the relative motion.
ev::MouseMotion move(float xrel, float yrel) { return ev::MouseMotion{10, 20, xrel, yrel, {}}; }

// Empties the typed queue, so a second call returns only what was typed after the first.
std::vector<std::uint32_t> typed(KeyState& keys) {
  std::vector<std::uint32_t> result;
  while (auto code_point = keys.take_typed()) result.push_back(*code_point);
  return result;
}

// GoogleTest builds a new fixture for each test, so every one starts with an empty log and an
// untouched key state.
class InputEventsTest : public ::testing::Test {
 protected:
  test::LogCapture log;
  KeyState keys;
};

TEST_F(InputEventsTest, PointerFractionsWaitForWholePixels) {
  log_pointer_move(keys, move(0.4f, 0));
  log_pointer_move(keys, move(0.4f, 0));
  // 0.4 + 0.4 = 0.8 is no whole pixel yet: nothing is fed and nothing is logged.
  EXPECT_EQ(keys.take_pointer_motion(), (Motion{0, 0}));
  EXPECT_EQ(log.text(), "");
  // The third move brings the sum to 1.2, so 1 pixel is fed and 0.2 stays. The rest is compared
  // with a tolerance, since 0.4 has no exact float form.
  log_pointer_move(keys, move(0.4f, 0));
  EXPECT_EQ(keys.take_pointer_motion(), (Motion{1, 0}));
  EXPECT_NEAR(keys.motion_rest_x, 0.2f, 1e-5f);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"trace|pointer moved 1 0"}));

  KeyState other;
  // Fractions are cut towards zero, not rounded down: -1.5 gives -1 with -0.5 left. The next -0.6
  // makes that -1.1, which gives another -1 and leaves -0.1.
  log_pointer_move(other, move(0, -1.5f));
  EXPECT_EQ(other.take_pointer_motion(), (Motion{0, -1}));
  EXPECT_NEAR(other.motion_rest_y, -0.5f, 1e-6f);
  log_pointer_move(other, move(0, -0.6f));
  EXPECT_EQ(other.take_pointer_motion(), (Motion{0, -1}));
  EXPECT_NEAR(other.motion_rest_y, -0.1f, 1e-5f);

  // A move past the 32-bit range feeds nothing and keeps no fraction.
  log_pointer_move(other, move(1e12f, 0));
  EXPECT_EQ(other.take_pointer_motion(), (Motion{0, 0}));
  EXPECT_EQ(other.motion_rest_x, 0.0f);
}

TEST_F(InputEventsTest, KeyLinesAndRecords) {
  log_key_event(keys, key(44, true));
  log_key_event(keys, key(44, true, true));
  log_key_event(keys, key(44, false));
  // 232 is E8 in hexadecimal. A key without a name is logged by its number, and is held like any
  // other.
  log_key_event(keys, key(232, true));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"debug|key Space down", "debug|key Space down (repeat)",
                                                   "debug|key Space up", "debug|key Key#E8 down"}));
  EXPECT_FALSE(keys.scancodes[44]);
  EXPECT_TRUE(keys.slots[232].held);
}

TEST_F(InputEventsTest, LockChangesComeBeforeTheKey) {
  sdl::Modifiers mods;
  mods.num_lock = true;
  log_key_event(keys, key(4, true, false, mods));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"debug|lock NumLock on", "debug|key A down"}));
  EXPECT_TRUE(keys.num_on);
  log.clear();
  // Unchanged locks feed nothing; Caps Lock and Scroll Lock off again do.
  keys.caps_on = true;
  // A change is found by comparing the event's modifiers with last_locks. For Scroll Lock nothing
  // but that field is set here, and its "off" line still comes. Num Lock is on in both, so it
  // gives no line.
  keys.last_locks.caps = true;
  keys.last_locks.scroll = true;
  log_key_event(keys, key(4, false, false, mods));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"debug|lock CapsLock off", "debug|lock ScrollLock off",
                                                   "debug|key A up"}));
  EXPECT_FALSE(keys.caps_on);
  EXPECT_TRUE(keys.num_on);
}

TEST_F(InputEventsTest, ReturnAndKeypadEnterTypeACarriageReturnOnEveryPress) {
  log_key_event(keys, key(40, true));
  log_key_event(keys, key(40, true, true));
  log_key_event(keys, key(40, false));
  log_key_event(keys, key(88, true));
  // Two presses and a repeat make three carriage returns, and the release in between adds none.
  EXPECT_EQ(typed(keys), (std::vector<std::uint32_t>{13, 13, 13}));
  // Scancode 40 itself was released. The slot is held again because keypad Enter, 88, shares it.
  EXPECT_TRUE(keys.slots[40].held);
}

TEST_F(InputEventsTest, ScancodesPastTheKeyboardOnlyUpdateModifiersAndLocks) {
  sdl::Modifiers mods;
  mods.shift = true;
  mods.gui = true;
  mods.caps_lock = true;
  // 300 is past the 256 keyboard codes. Cut to eight bits it would become 44, the space bar, so
  // the loop at the end checks that no raw slot at all was set.
  log_key_event(keys, key(300, true, false, mods));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"debug|lock CapsLock on"}));
  EXPECT_TRUE(keys.last_modifiers.shift);
  EXPECT_TRUE(keys.last_modifiers.gui);
  EXPECT_FALSE(keys.last_modifiers.ctrl);
  EXPECT_TRUE(keys.last_locks.caps);
  EXPECT_TRUE(keys.caps_on);
  for (bool held : keys.raw_down) ASSERT_FALSE(held);
}

TEST_F(InputEventsTest, WindowRequestsAreLoggedByName) {
  log_key_event(keys, key(72, true));
  log_key_event(keys, key(72, false));
  log_key_event(keys, key(226, true));
  log_key_event(keys, key(61, true));  // Alt+F4: claimed, no request
  // Without the focus, a click into the window gives it back and asks for the cursor to be
  // captured. With the focus it would be a plain button press and no request would be logged.
  keys.lose_focus();
  log_button_event(keys, ev::MouseButton{1, true, 0, 0, {}});
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"debug|key Pause down", "debug|window request screenshot",
                                                   "debug|key Pause up", "debug|key LeftAlt down", "debug|key F4 down",
                                                   "debug|button Mouse.Left down",
                                                   "debug|window request capture cursor"}));
}

TEST_F(InputEventsTest, TextBecomesCodePoints) {
  log_text_event(keys, ev::Text{"\xC3\xA9"});
  log_text_event(keys, ev::Text{"a\xF0\x9F\x98\x80"});
  // Two bytes become the single code point 233 and the four-byte sequence becomes 0x1F600. The log
  // keeps the original bytes.
  EXPECT_EQ(typed(keys), (std::vector<std::uint32_t>{233, 'a', 0x1F600}));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"debug|text \"\xC3\xA9\"", "debug|text \"a\xF0\x9F\x98\x80\""}));
}

TEST_F(InputEventsTest, MouseButtonsWheelAndPointerLeft) {
  log_button_event(keys, ev::MouseButton{3, true, 0, 0, {}});
  log_button_event(keys, ev::MouseButton{2, true, 0, 0, {}});
  log_button_event(keys, ev::MouseButton{5, false, 0, 0, {}});
  // Platform buttons run from 1 to 5. Neither 6 nor 0 may be logged or fed, and the check of index
  // 0 below makes sure platform button 0 is not taken for the left one.
  log_button_event(keys, ev::MouseButton{6, true, 0, 0, {}});
  log_button_event(keys, ev::MouseButton{0, true, 0, 0, {}});
  // The first two fields are fractions and the next two whole steps. With no whole step in either
  // direction there is neither a log line nor a record.
  log_wheel_event(keys, ev::MouseWheel{0.3f, 0.2f, 0, 0, {}});
  log_wheel_event(keys, ev::MouseWheel{1.0f, -2.0f, 1, -2, {}});
  log_pointer_left(keys, ev::MouseLeft{});
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"debug|button Mouse.Right down", "debug|button Mouse.Middle down",
                                      "debug|button Mouse.Forward up", "debug|wheel 1 -2",
                                      "debug|pointer left the window"}));
  EXPECT_TRUE(keys.raw_down[raw_slot({K::mouse_button, 1})]);
  EXPECT_TRUE(keys.raw_down[raw_slot({K::mouse_button, 2})]);
  EXPECT_FALSE(keys.raw_down[raw_slot({K::mouse_button, 0})]);
  EXPECT_EQ(keys.take_wheel(), (WheelSteps{1, -2}));
}

TEST_F(InputEventsTest, GamepadButtonsAxesAndPresence) {
  log_pad_button_event(keys, ev::GamepadButton{1, 3, true});
  log_pad_button_event(keys, ev::GamepadButton{1, 20, true});
  // -20000 is beyond -16384, so the negative side of axis 1 counts as held, while the exact value
  // is kept in axes. Button 20 and axis 6 are out of range and leave no trace in the log.
  log_pad_axis_event(keys, ev::GamepadAxis{0, 1, -20000});
  log_pad_axis_event(keys, ev::GamepadAxis{0, 6, 20000});
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"debug|gamepad 1 Gamepad.North down", "trace|gamepad 0 axis 1 -20000"}));
  EXPECT_TRUE(keys.raw_down[raw_slot({K::gamepad_button, 3})]);
  EXPECT_TRUE(keys.raw_down[raw_slot({K::axis_negative, 1})]);
  EXPECT_EQ(keys.axes[0][1], -20000);

  log.clear();
  // The record of a pad going away adds no log line here. Once both pads are gone, no one holds
  // the button or the axis side any more.
  feed_pad_presence(keys, ev::GamepadConnection{1, false});
  feed_pad_presence(keys, ev::GamepadConnection{0, false});
  EXPECT_EQ(log.text(), "");
  EXPECT_FALSE(keys.raw_down[raw_slot({K::gamepad_button, 3})]);
  EXPECT_FALSE(keys.raw_down[raw_slot({K::axis_negative, 1})]);
}

// Keys typed into a text field (a password) never reach the log, and the
// releases that are still fed leave no key held.
TEST_F(InputEventsTest, NoKeyNamesOrTextLoggedWhileATextFieldHasTheFocus) {
  log_key_event(keys, key(19, true));  // P, before the field takes the focus
  log.clear();
  keys.text_field_focused = true;
  sdl::Modifiers mods;
  mods.caps_lock = true;
  // The release is still fed, or P would stay held after the field took the focus. The lock change
  // is logged, as it tells nothing about what was typed.
  log_key_event(keys, key(19, false, false, mods));
  log_text_event(keys, ev::Text{"secret"});
  // The Pause key line is held back like any other key's, but the window request it causes is
  // logged.
  log_key_event(keys, key(72, true, false, mods));
  EXPECT_FALSE(keys.slots[19].held);
  EXPECT_FALSE(keys.raw_down[19]);
  EXPECT_EQ(typed(keys), (std::vector<std::uint32_t>{'s', 'e', 'c', 'r', 'e', 't'}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"debug|lock CapsLock on", "debug|window request screenshot"}));
  EXPECT_EQ(log.text().find("secret"), std::string::npos);

  keys.text_field_focused = false;
  log_key_event(keys, key(19, true));
  EXPECT_TRUE(log.has("debug|key P down"));
}

// Press codes come only from a fresh down event: repeats and releases give none. Keyboard codes
// end at 255, so 256 and 400 give none either.
TEST(InputCodes, OfFreshPresses) {
  EXPECT_EQ(key_press_code(key(44, true)), (InputCode{K::key, 44}));
  EXPECT_EQ(key_press_code(key(44, true, true)), std::nullopt);
  EXPECT_EQ(key_press_code(key(44, false)), std::nullopt);
  EXPECT_EQ(key_press_code(key(256, true)), std::nullopt);
  EXPECT_EQ(key_release_code(key(255, false)), (InputCode{K::key, 255}));
  EXPECT_EQ(key_release_code(key(44, true)), std::nullopt);
  EXPECT_EQ(key_release_code(key(400, false)), std::nullopt);

  // Platform number, then index. The order differs for the second and third button: 2 is the
  // middle one and keeps index 2, while 3 is the right one and becomes 1.
  const std::pair<std::uint8_t, std::optional<std::uint8_t>> buttons[] = {
      {0, std::nullopt}, {1, 0}, {2, 2}, {3, 1}, {4, 3}, {5, 4}, {6, std::nullopt}};
  for (const auto& [platform, index] : buttons) {
    EXPECT_EQ(mouse_button_index(platform), index) << int{platform};
    const std::optional<InputCode> code =
        index ? std::optional{InputCode{K::mouse_button, *index}} : std::nullopt;
    EXPECT_EQ(mouse_press_code(ev::MouseButton{platform, true, 0, 0, {}}), code) << int{platform};
  }
  EXPECT_EQ(mouse_press_code(ev::MouseButton{1, false, 0, 0, {}}), std::nullopt);

  EXPECT_EQ(pad_button_press_code(ev::GamepadButton{0, 14, true}), (InputCode{K::gamepad_button, 14}));
  EXPECT_EQ(pad_button_press_code(ev::GamepadButton{0, 15, true}), std::nullopt);
  EXPECT_EQ(pad_button_press_code(ev::GamepadButton{0, 0, false}), std::nullopt);
  EXPECT_EQ(pad_button_index(0), 0);
  EXPECT_EQ(pad_button_index(25), std::nullopt);

  struct AxisCase {
    std::uint32_t axis;
    std::int16_t value;
    std::optional<InputCode> code;
  };
  // A side counts from 0x4000, which is 16384 and about half the range, with the limit included.
  // One less gives no code, the full -32768 is still the negative side, and axis 6 is none of the
  // six.
  const AxisCase axes[] = {
      {0, -0x4000, InputCode{K::axis_negative, 0}}, {0, -0x3fff, std::nullopt},
      {5, 0x4000, InputCode{K::axis_positive, 5}},  {5, 0x3fff, std::nullopt},
      {3, -32768, InputCode{K::axis_negative, 3}},  {6, 32767, std::nullopt},
  };
  for (const auto& c : axes) {
    EXPECT_EQ(pad_axis_code(ev::GamepadAxis{0, c.axis, c.value}), c.code) << c.axis << " " << c.value;
  }
  // The index depends on the axis number alone, so an axis at rest still has one.
  EXPECT_EQ(pad_axis_index(ev::GamepadAxis{0, 5, 0}), 5);
  EXPECT_EQ(pad_axis_index(ev::GamepadAxis{0, 6, 0}), std::nullopt);
}

TEST(DropPendingInput, ForgetsMotionWheelTextAndFractions) {
  KeyState keys;
  // Leaves 3 and -1 whole pixels waiting and 0.7 and -0.25 as rests. Both parts must go, or the
  // first move afterwards could come out a pixel too far.
  log_pointer_move(keys, move(3.7f, -1.25f));
  log_wheel_event(keys, ev::MouseWheel{0, 2, 0, 2, {}});
  log_text_event(keys, ev::Text{"load"});
  log_key_event(keys, key(44, true));
  drop_pending_input(keys);
  EXPECT_EQ(keys.take_pointer_motion(), (Motion{0, 0}));
  EXPECT_EQ(keys.take_wheel(), (WheelSteps{0, 0}));
  EXPECT_FALSE(keys.take_typed().has_value());
  EXPECT_EQ(keys.motion_rest_x, 0.0f);
  EXPECT_EQ(keys.motion_rest_y, 0.0f);
  EXPECT_TRUE(keys.slots[44].held);  // held keys are no pending input
}

}  // namespace
}  // namespace pvr::controls
