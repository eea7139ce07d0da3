/// @file key_state.h The program's one record of held inputs, typed text,
/// pointer motion and wheel steps, the input records that feed it, and the
/// gamepad stick scroll. Main thread only; nothing here allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "controls/actions.h"

namespace pvr::controls {

/// Every input code has a raw slot (the exact input) and a shared slot
/// (keypad Enter shares Return's, the right Ctrl, Shift and Alt share the
/// left ones'). Keys take 0..255, mouse buttons 256.., gamepad buttons 261..,
/// negative axis sides 276.., positive axis sides 282..287.
inline constexpr std::size_t slot_count = 288;
/// What raw_slot and shared_slot give for a code whose index is past its
/// device's inputs; such a code holds nothing and is never held.
inline constexpr std::size_t no_slot = slot_count;

std::size_t raw_slot(InputCode code);
std::size_t shared_slot(InputCode code);

/// Scancodes the key state and its feeding treat specially (USB HID keyboard
/// usage numbers).
namespace scancode {
inline constexpr std::uint8_t return_key = 40;
inline constexpr std::uint8_t caps_lock = 57;
inline constexpr std::uint8_t f4 = 61;
inline constexpr std::uint8_t scroll_lock = 71;
inline constexpr std::uint8_t pause = 72;
inline constexpr std::uint8_t num_lock = 83;
inline constexpr std::uint8_t keypad_enter = 88;
}  // namespace scancode

/// The inputs the key state takes, one alternative per kind of event.
namespace record {
struct Key {
  std::uint8_t scancode = 0;
  bool down = false;
};
/// A lock key's new state: 57 Caps Lock, 83 Num Lock, 71 Scroll Lock.
struct Lock {
  std::uint8_t scancode = 0;
  bool on = false;
};
struct Text {
  std::int32_t code_point = 0;
};
/// Whole pixels.
struct PointerMotion {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};
/// 0 left, 1 right, 2 middle, 3 first extra, 4 second extra.
struct MouseButton {
  std::uint8_t button = 0;
  bool down = false;
};
struct Wheel {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
/// A gamepad slot 0..7 and a button 0..14 in the platform's gamepad order.
struct PadButton {
  std::uint8_t pad = 0;
  std::uint8_t button = 0;
  bool down = false;
};
/// A gamepad slot 0..7 and an axis 0..5.
struct PadAxis {
  std::uint8_t pad = 0;
  std::uint8_t axis = 0;
  std::int16_t value = 0;
};
struct PadPresence {
  std::uint8_t pad = 0;
  bool added = false;
};
}  // namespace record

using InputRecord = std::variant<record::Key, record::Lock, record::Text, record::PointerMotion,
                                 record::MouseButton, record::Wheel, record::PadButton, record::PadAxis,
                                 record::PadPresence>;

/// What the key state asks of the window after an input.
enum class Request : std::uint8_t {
  none = 0,
  screenshot = 1,
  map_capture = 2,
  palette_reset = 3,
  cursor_grab = 4,
  capture_cursor = 5,
};

/// A request, and whether the key state claimed the input (Alt+F4: the
/// window must not close on it).
struct WindowRequest {
  Request request = Request::none;
  bool claimed = false;
  friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
};

/// Who took the press of a slot.
enum class PressTag : std::uint8_t {
  held = 0,       ///< true while held and nobody took it; takes nothing
  repeating = 1,  ///< takes the press until the input's next down event
  pressed = 2,    ///< takes the press until the input is released
  taken = 255,    ///< asks whether somebody took the press; takes nothing
};

struct Motion {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  friend bool operator==(const Motion&, const Motion&) = default;
};

struct WheelSteps {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const WheelSteps&, const WheelSteps&) = default;
};

/// The program's input as the match reads it. The application feeds it every
/// input event; the match asks it, through a KeyTable, which actions are on.
struct KeyState {
  static constexpr std::size_t pads = 8;
  static constexpr std::size_t pad_axes = 6;
  static constexpr std::size_t ring_size = 256;

  struct Slot {
    bool held = false;
    std::uint8_t tag = 0;  ///< the PressTag of whoever took the press; 0: nobody
    friend bool operator==(const Slot&, const Slot&) = default;
  };

  /// While false the match has no input: text, pointer motion, wheel and
  /// gamepad records are ignored and key presses stay out of the slots.
  bool focused = true;
  std::array<bool, slot_count> raw_down{};  ///< by raw slot
  std::array<Slot, slot_count> slots{};     ///< by shared slot
  /// By shared slot: a press released before any question took it; the
  /// first question that takes presses answers it once, a held question
  /// never. Kept until forget_taps.
  std::array<bool, slot_count> tapped{};
  /// By raw slot: the input went down and up again since forget_taps.
  std::array<bool, slot_count> raw_tapped{};
  /// By raw slot: the input went down since forget_taps. Only such a press
  /// leaves a tap at its release: one held through a turn was there to ask.
  std::array<bool, slot_count> pressed_since{};
  /// The keys as last reported, kept also while not focused.
  std::array<bool, 256> scancodes{};
  /// By raw slot: bit p while gamepad p holds that button or axis side.
  std::array<std::uint32_t, slot_count> pad_holders{};
  std::array<std::array<std::int16_t, pad_axes>, pads> axes{};
  /// Typed code points; holds at most ring_size - 1.
  std::array<std::uint32_t, ring_size> typed{};
  std::uint8_t typed_write = 0;
  std::uint8_t typed_read = 0;
  Motion motion;
  bool motion_from_stick = false;
  WheelSteps wheel;
  bool caps_on = false;
  bool num_on = false;
  bool scroll_on = false;
  bool ctrl_at_scroll_lock = false;

  // Kept by the feeding of the application's events (input_events.h).
  struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool gui = false;
  };
  struct Locks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
  };
  KeyModifiers last_modifiers;  ///< of the last key event
  Locks last_locks;             ///< as last seen in a key event
  float motion_rest_x = 0;      ///< fractions of a pixel not yet fed
  float motion_rest_y = 0;
  /// Set by the application while a text field of the interface has the
  /// focus: key names and typed text are then kept out of the log, so that a
  /// password typed there never reaches the log files.
  bool text_field_focused = false;

  /// Takes one input record.
  WindowRequest feed(const InputRecord& input);
  /// The oldest typed code point, removed.
  std::optional<std::uint32_t> take_typed();
  /// The gathered motion; it and motion_from_stick are cleared.
  Motion take_pointer_motion();
  WheelSteps take_wheel();
  /// Not focused, every shared slot cleared; raw states, scancodes and
  /// gamepad holders stay.
  void lose_focus();
  /// The key slots from the scancodes: keys down are held but count as taken
  /// until their next down event.
  void restore_from_scancodes();
  /// Forgets the presses released before anyone asked: the match calls it
  /// once a turn's frames have asked their questions.
  void forget_taps();
  /// Caps Lock (57), Scroll Lock (71), Num Lock (83); false for any other.
  bool lock_on(std::uint8_t scancode) const;
  /// The value of the axis over the eight gamepads with the largest
  /// magnitude, the earliest on a tie; 0 for an axis of 6 or above.
  std::int16_t strongest_axis(std::uint8_t axis) const;

  /// Presses, releases, or (for a gamepad) adds or removes one holder of the
  /// code; the key table and the feeding use these.
  void press(InputCode code);
  void release(InputCode code);
  void pad_input(std::uint8_t pad, InputCode code, bool down);
};

/// A gamepad stick's scroll settings and the motion it has not yet given in
/// whole pixels.
struct StickScroll {
  std::uint8_t x_axis = 0;
  std::uint8_t y_axis = 0;
  std::int32_t dead_zone = 0;
  std::int32_t speed = 0;  ///< pixels a second at full deflection
  std::int64_t x_rest = 0;
  std::int64_t y_rest = 0;
  friend bool operator==(const StickScroll&, const StickScroll&) = default;
};

/// The stick of a gamepad axis code of the left (axis 0, 1) or right (2, 3)
/// stick with the default dead zone and speed; none for any other code.
std::optional<StickScroll> stick_of(InputCode code);
/// The whole pixels the stick moves in the elapsed microseconds (at most
/// 100000 count), growing with the square of the deflection past the dead
/// zone; fractions wait in the remainders.
Motion stick_step(StickScroll& stick, const KeyState& keys, std::int64_t elapsed_us);
/// stick_step, fed to a focused key state as pointer motion.
Motion stick_to_pointer(StickScroll& stick, KeyState& keys, std::int64_t elapsed_us);

}  // namespace pvr::controls
