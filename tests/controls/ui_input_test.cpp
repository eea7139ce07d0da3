/*
 * Checks how SDL key, mouse and text events turn into the inputs the user interface reads. Key
 * codes are first mapped on their own through a table of cases, then whole events are converted
 * and compared with the exact list expected. Conversions return a list, so an event that means
 * nothing to the interface shows up as an empty one.
 */
#include "controls/ui_input.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace pvr::controls {
namespace {

namespace ev = sdl::events;

// SDL's code for a key that types no character is its scancode with bit 30 set: 82 becomes
// 0x40000052, which cannot collide with a character code.
constexpr std::uint32_t scancode_key(std::uint32_t scancode) { return scancode | (1u << 30); }

// The scancode field stays 0, so a case can pass only on its key code and Num Lock.
ev::Key key_typing(std::uint32_t key_code, bool num_lock = false) {
  sdl::Modifiers mods;
  mods.num_lock = num_lock;
  return ev::Key{0, key_code, true, false, mods};
}

TEST(UiKeyOf, KeysByWhatTheyTypeAndTheKeypadWithoutNumLock) {
  struct Case {
    std::uint32_t key;
    bool num_lock;
    std::optional<UiKey> ui_key;
  };
  // Keypad digits count as navigation keys only while Num Lock is off: 96 gives up without it and
  // nullopt with it. The arrow keys and keypad Enter ignore Num Lock.
  const Case cases[] = {
      {scancode_key(82), false, UiKey::up},
      {scancode_key(81), true, UiKey::down},
      {scancode_key(80), false, UiKey::left},
      {scancode_key(79), false, UiKey::right},
      {scancode_key(74), false, UiKey::home},
      {scancode_key(77), false, UiKey::end},
      {scancode_key(75), false, UiKey::page_up},
      {scancode_key(78), false, UiKey::page_down},
      {'\r', false, UiKey::enter},
      {scancode_key(88), true, UiKey::enter},  // keypad Enter, whatever Num Lock says
      {'\t', false, UiKey::tab},
      {' ', false, UiKey::space},
      {'\b', false, UiKey::backspace},
      {0x7F, false, UiKey::delete_key},
      {0x1B, false, UiKey::escape},
      {'a', false, UiKey::a},
      {'A', false, UiKey::a},
      {'c', false, UiKey::c},
      {'v', false, UiKey::v},
      {'X', false, UiKey::x},
      {'q', false, UiKey::q},
      {'e', false, UiKey::e},
      {scancode_key(62), false, UiKey::f5},
      {scancode_key(63), false, UiKey::f6},
      {scancode_key(64), false, UiKey::f7},
      {scancode_key(96), false, UiKey::up},
      {scancode_key(96), true, std::nullopt},
      {scancode_key(90), false, UiKey::down},
      {scancode_key(92), false, UiKey::left},
      {scancode_key(94), false, UiKey::right},
      {scancode_key(95), false, UiKey::home},
      {scancode_key(89), false, UiKey::end},
      {scancode_key(97), false, UiKey::page_up},
      {scancode_key(91), false, UiKey::page_down},
      {scancode_key(99), false, UiKey::delete_key},
      {scancode_key(99), true, std::nullopt},
      {scancode_key(93), false, std::nullopt},  // keypad 5
      {scancode_key(58), false, std::nullopt},  // F1
      {'b', false, std::nullopt},
      {'4', false, std::nullopt},  // the letter keys, not their positions
      {4, false, std::nullopt},
  };
  for (const auto& c : cases) {
    // Hex output keeps bit 30 readable in a failure: scancode 96 prints as 40000060.
    EXPECT_EQ(ui_key_of(key_typing(c.key, c.num_lock)), c.ui_key) << std::hex << c.key << " " << c.num_lock;
  }
}

TEST(UiInputs, KeysCarryTheirStateAndModifiers) {
  sdl::Modifiers mods;
  mods.ctrl = true;
  // The gui modifier leaves no trace in the expected key, whose last three flags are shift, ctrl
  // and alt in that order.
  mods.gui = true;
  EXPECT_EQ(ui_inputs_of_key(ev::Key{25, 'v', true, true, mods}),
            (std::vector<UiInput>{ui_input::Key{UiKey::v, true, true, false, true, false}}));
  mods = {};
  mods.shift = true;
  mods.alt = true;
  EXPECT_EQ(ui_inputs_of_key(ev::Key{43, '\t', false, false, mods}),
            (std::vector<UiInput>{ui_input::Key{UiKey::tab, false, false, true, false, true}}));
  EXPECT_TRUE(ui_inputs_of_key(ev::Key{58, scancode_key(58), true, false, {}}).empty());
}

TEST(UiInputs, PointerWheelTextAndPointerLeft) {
  sdl::Modifiers mods;
  mods.shift = true;
  EXPECT_EQ(ui_inputs_of_button(ev::MouseButton{3, true, 12.5f, 40, mods}),
            (std::vector<UiInput>{ui_input::PointerButton{1, true, 12.5f, 40, true, false, false}}));
  // Platform buttons count from 1 as left, middle, right, while the interface counts from 0 with
  // right before middle. So 3 becomes 1, 2 stays 2, and the others drop by one.
  const std::pair<std::uint8_t, std::uint8_t> buttons[] = {{1, 0}, {2, 2}, {4, 3}, {5, 4}};
  for (const auto& [platform, button] : buttons) {
    const auto inputs = ui_inputs_of_button(ev::MouseButton{platform, false, 0, 0, {}});
    // Stops here on an empty list, since the next line reads the first element.
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(std::get<ui_input::PointerButton>(inputs[0]).button, button);
  }
  EXPECT_TRUE(ui_inputs_of_button(ev::MouseButton{6, true, 0, 0, {}}).empty());
  EXPECT_TRUE(ui_inputs_of_button(ev::MouseButton{0, true, 0, 0, {}}).empty());

  mods = {};
  mods.alt = true;
  // Only the absolute position is carried over; the relative motion of -3, 4 is dropped.
  EXPECT_EQ(ui_inputs_of_motion(ev::MouseMotion{100, 50.25f, -3, 4, mods}),
            (std::vector<UiInput>{ui_input::PointerMove{100, 50.25f, false, false, true}}));
  mods = {};
  mods.ctrl = true;
  // The fractional amounts are kept and the whole steps 0, -1 are dropped.
  EXPECT_EQ(ui_inputs_of_wheel(ev::MouseWheel{0.5f, -1.25f, 0, -1, mods}),
            (std::vector<UiInput>{ui_input::Wheel{0.5f, -1.25f, false, true, false}}));
  EXPECT_EQ(ui_inputs_of_text(ev::Text{"\xC3\xA9t\xC3\xA9"}), (std::vector<UiInput>{ui_input::Text{"\xC3\xA9t\xC3\xA9"}}));
  EXPECT_EQ(ui_inputs_of_pointer_left(ev::MouseLeft{}), (std::vector<UiInput>{ui_input::PointerLeft{}}));
}

}  // namespace
}  // namespace pvr::controls
