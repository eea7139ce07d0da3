/// @file input_events.h The application's input events into the key state,
/// each written to the log at debug level (trace for pointer motion and
/// gamepad axes), and the input codes of fresh presses for capturing a
/// binding. Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "controls/actions.h"
#include "controls/key_state.h"
#include "sdl/events.h"

namespace pvr::controls {

/// Lock records for the lock keys whose state changed since the last key
/// event, the key record, and the text 13 after a press of Return or keypad
/// Enter. Logs "key {name} {down|down (repeat)|up}", except while a text
/// field has the focus (KeyState::text_field_focused).
void log_key_event(KeyState& keys, const sdl::events::Key& event);
/// One text record per code point. Logs "text \"{}\"", except while a text
/// field has the focus.
void log_text_event(KeyState& keys, const sdl::events::Text& event);
/// Platform buttons 1 to 5 as the mouse buttons 0, 2, 1, 3, 4; any other is
/// ignored.
void log_button_event(KeyState& keys, const sdl::events::MouseButton& event);
/// The relative motion in whole pixels; the fractions wait for the next move.
void log_pointer_move(KeyState& keys, const sdl::events::MouseMotion& event);
/// The whole wheel steps, when one is not 0.
void log_wheel_event(KeyState& keys, const sdl::events::MouseWheel& event);
/// Feeds nothing.
void log_pointer_left(KeyState& keys, const sdl::events::MouseLeft& event);
/// Not logged.
void feed_pad_presence(KeyState& keys, const sdl::events::GamepadConnection& event);
/// Buttons 15 and above are ignored.
void log_pad_button_event(KeyState& keys, const sdl::events::GamepadButton& event);
/// Axes 6 and above are ignored.
void log_pad_axis_event(KeyState& keys, const sdl::events::GamepadAxis& event);

/// Feeds a lock record, with a log line, when the lock key's state changed.
void log_lock_change(KeyState& keys, std::uint8_t scancode, bool now, bool before);
/// Feeds one record; a window request it answers is logged, not acted on.
void feed_key_state(KeyState& keys, const InputRecord& input);

// The input codes of fresh presses, for the settings page's binding capture.
/// A press that is not a repeat, of a scancode below 256.
std::optional<InputCode> key_press_code(const sdl::events::Key& event);
/// A release of a scancode below 256.
std::optional<InputCode> key_release_code(const sdl::events::Key& event);
/// A press of platform button 1 to 5.
std::optional<InputCode> mouse_press_code(const sdl::events::MouseButton& event);
/// A press of gamepad button 0 to 14.
std::optional<InputCode> pad_button_press_code(const sdl::events::GamepadButton& event);
/// An axis 0 to 5 pushed to -0x4000 or beyond (negative side) or to 0x4000
/// or beyond (positive side).
std::optional<InputCode> pad_axis_code(const sdl::events::GamepadAxis& event);
std::optional<std::uint8_t> pad_axis_index(const sdl::events::GamepadAxis& event);
std::optional<std::uint8_t> pad_button_index(std::uint32_t button);
/// The mouse button (0 left, 1 right, 2 middle, 3 and 4 extra) of a platform
/// button (1 left, 2 middle, 3 right, 4 and 5 extra).
std::optional<std::uint8_t> mouse_button_index(std::uint8_t platform_button);

/// Drops the pointer motion, wheel steps, typed text and released presses
/// gathered so far and the pointer's fractions of a pixel: nothing done
/// during a load reaches the match.
void drop_pending_input(KeyState& keys);

}  // namespace pvr::controls
