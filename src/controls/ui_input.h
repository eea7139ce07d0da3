/// @file ui_input.h The interface's input events, made from the platform's:
/// a small set of interface keys, pointer and wheel events with their
/// modifiers, typed text and gamepad keys. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sdl/events.h"

namespace pvr::controls {

/// The keys the interface knows.
enum class UiKey : std::uint8_t {
  up = 0, down = 1, left = 2, right = 3, home = 4, end = 5, page_up = 6, page_down = 7,
  enter = 8, tab = 9, space = 10, backspace = 11, delete_key = 12, escape = 13,
  a = 14, c = 15, v = 16, x = 17, q = 18, e = 19, f5 = 20, f6 = 21, f7 = 22,
};

/// The gamepad keys: the D-pad and left stick as directions, buttons,
/// triggers and the right stick's sides.
enum class PadKey : std::uint8_t {
  up = 0, down = 1, left = 2, right = 3, south = 4, east = 5,
  left_shoulder = 6, right_shoulder = 7, left_trigger = 8, right_trigger = 9,
  north = 10, west = 11, start = 12, right_stick_left = 13, right_stick_right = 14,
};

namespace ui_input {
struct Key {
  UiKey key = UiKey::up;
  bool down = false;
  bool repeat = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  friend bool operator==(const Key&, const Key&) = default;
};
struct Pad {
  PadKey key = PadKey::up;
  bool down = false;
  friend bool operator==(const Pad&, const Pad&) = default;
};
/// UTF-8.
struct Text {
  std::string text;
  friend bool operator==(const Text&, const Text&) = default;
};
/// The position in the window's pixels.
struct PointerMove {
  float x = 0;
  float y = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  friend bool operator==(const PointerMove&, const PointerMove&) = default;
};
/// 0 left, 1 right, 2 middle, 3 first extra, 4 second extra; the position in
/// the window's pixels.
struct PointerButton {
  std::uint8_t button = 0;
  bool down = false;
  float x = 0;
  float y = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  friend bool operator==(const PointerButton&, const PointerButton&) = default;
};
/// The amounts as the platform reports them.
struct Wheel {
  float x = 0;
  float y = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  friend bool operator==(const Wheel&, const Wheel&) = default;
};
struct PointerLeft {
  friend bool operator==(const PointerLeft&, const PointerLeft&) = default;
};
}  // namespace ui_input

/// One input event for the menus, the screens and the interface toolkit.
using UiInput = std::variant<ui_input::Key, ui_input::Pad, ui_input::Text, ui_input::PointerMove,
                             ui_input::PointerButton, ui_input::Wheel, ui_input::PointerLeft>;

/// The interface key of a key event, by the key it types (its layout's key
/// code, not its position); the keypad's arrows, Home, End, Page Up, Page
/// Down and period count only while Num Lock is off.
std::optional<UiKey> ui_key_of(const sdl::events::Key& event);

/// A key event of an interface key; none for any other key.
std::vector<UiInput> ui_inputs_of_key(const sdl::events::Key& event);
/// Platform buttons 1 to 5 as the pointer buttons 0, 2, 1, 3, 4; none for
/// any other.
std::vector<UiInput> ui_inputs_of_button(const sdl::events::MouseButton& event);
std::vector<UiInput> ui_inputs_of_motion(const sdl::events::MouseMotion& event);
std::vector<UiInput> ui_inputs_of_wheel(const sdl::events::MouseWheel& event);
std::vector<UiInput> ui_inputs_of_text(const sdl::events::Text& event);
std::vector<UiInput> ui_inputs_of_pointer_left(const sdl::events::MouseLeft& event);

}  // namespace pvr::controls
