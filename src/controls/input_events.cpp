/// @file input_events.cpp The application's input events as input records,
/// with their log lines.
#include "controls/input_events.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <string_view>

#include "controls/input_names.h"

namespace pvr::controls {
namespace {

// Turns window, mouse, keyboard and gamepad events into input records and hands them to the
// KeyState through feed_key_state. Device numbers are checked against the limits below before they
// are narrowed to a byte, and an event out of range is dropped. What must last between events, the
// previous lock states and the unfinished fractions of a pixel, is kept in the KeyState. The
// functions that return an InputCode use the same checks but leave the key state alone, so a
// binding can be captured without feeding the press.
constexpr std::uint32_t scancode_count = 256;
constexpr std::uint32_t pad_button_count = 15;
constexpr std::uint32_t pad_axes = 6;
// Half of an axis's travel, equal to axis_hold in the key state, so a push strong enough to be
// captured as a binding is also strong enough to hold it.
constexpr std::int16_t axis_press = 0x4000;

std::string_view up_or_down(bool down) { return down ? "down" : "up"; }

std::string_view request_name(Request request) {
  switch (request) {
    case Request::screenshot: return "screenshot";
    case Request::map_capture: return "map capture";
    case Request::palette_reset: return "palette reset";
    case Request::cursor_grab: return "cursor grab";
    case Request::capture_cursor: return "capture cursor";
    default: return "none";
  }
}

// The whole pixels of the fraction carried plus the new motion; the rest is
// carried on. A sum past the 32-bit range (or not a number) gives none of it.
std::int32_t whole_pixels(float& rest, float motion) {
  const float sum = rest + motion;
  // Truncation goes toward zero, so the fraction keeps the sign of the motion: 0.6 carried plus
  // 0.7 gives 1 and carries about 0.3, and -0.6 plus -0.7 gives -1 and carries about -0.3.
  const float whole = std::trunc(sum);
  constexpr float limit = 2147483520.0f;  // the largest float below 2^31
  // Written as a negated comparison because every comparison with NaN is false, so NaN lands here
  // too. The fraction is reset, or a NaN would stay in every later sum.
  if (!(std::fabs(whole) <= limit)) {
    rest = 0;
    return 0;
  }
  rest = sum - whole;
  return static_cast<std::int32_t>(whole);
}

}  // namespace

void log_lock_change(KeyState& keys, std::uint8_t scancode, bool now, bool before) {
  if (now == before) return;
  spdlog::debug("lock {} {}", input_code_name({DeviceKind::key, scancode}), now ? "on" : "off");
  feed_key_state(keys, record::Lock{scancode, now});
}

// Every record built here goes through this function, so each window request the key state answers
// gets its log line.
void feed_key_state(KeyState& keys, const InputRecord& input) {
  const WindowRequest answer = keys.feed(input);
  if (answer.request != Request::none) spdlog::debug("window request {}", request_name(answer.request));
}

void log_key_event(KeyState& keys, const sdl::events::Key& event) {
  // Lock keys toggled while the window had no focus show at the next key.
  const sdl::Modifiers& mods = event.modifiers;
  // The three comparisons need the lock states of the previous key event, so they come before
  // last_locks is overwritten. Their lock records also reach the key state ahead of the key
  // itself.
  log_lock_change(keys, scancode::caps_lock, mods.caps_lock, keys.last_locks.caps);
  log_lock_change(keys, scancode::num_lock, mods.num_lock, keys.last_locks.num);
  log_lock_change(keys, scancode::scroll_lock, mods.scroll_lock, keys.last_locks.scroll);
  keys.last_modifiers = {mods.shift, mods.ctrl, mods.alt, mods.gui};
  keys.last_locks = {mods.caps_lock, mods.num_lock, mods.scroll_lock};
  // Tested after the modifiers and locks are stored, so a key out of range still updates those.
  // Without the test the cast would turn scancode 260 into 4, the A key.
  if (event.scancode >= scancode_count) return;
  const auto key = static_cast<std::uint8_t>(event.scancode);
  // The keys typed into a text field (a password among them) stay out of the
  // log; they are still fed, so no key stays held.
  if (!keys.text_field_focused) {
    spdlog::debug("key {} {}", input_code_name({DeviceKind::key, key}),
                  event.down ? (event.repeat ? "down (repeat)" : "down") : "up");
  }
  feed_key_state(keys, record::Key{key, event.down});
  // 13 is the carriage return character. Repeats are not excluded, so holding Return types one for
  // each repeated press.
  if (event.down && (key == scancode::return_key || key == scancode::keypad_enter)) {
    feed_key_state(keys, record::Text{13});
  }
}

void log_text_event(KeyState& keys, const sdl::events::Text& event) {
  if (!keys.text_field_focused) spdlog::debug("text \"{}\"", event.text);
  for (const char32_t code_point : sdl::code_points(event.text)) {
    feed_key_state(keys, record::Text{static_cast<std::int32_t>(code_point)});
  }
}

void log_button_event(KeyState& keys, const sdl::events::MouseButton& event) {
  const auto button = mouse_button_index(event.button);
  if (!button) return;
  spdlog::debug("button {} {}", input_code_name({DeviceKind::mouse_button, *button}), up_or_down(event.down));
  feed_key_state(keys, record::MouseButton{*button, event.down});
}

void log_pointer_move(KeyState& keys, const sdl::events::MouseMotion& event) {
  // Both fractions are updated before the early return, so slow motion is not lost: four moves of
  // 0.25 feed nothing three times and then one pixel.
  const std::int32_t x = whole_pixels(keys.motion_rest_x, event.xrel);
  const std::int32_t y = whole_pixels(keys.motion_rest_y, event.yrel);
  if (x == 0 && y == 0) return;
  spdlog::trace("pointer moved {} {}", x, y);
  feed_key_state(keys, record::PointerMotion{x, y});
}

void log_wheel_event(KeyState& keys, const sdl::events::MouseWheel& event) {
  if (event.integer_x == 0 && event.integer_y == 0) return;
  spdlog::debug("wheel {} {}", event.integer_x, event.integer_y);
  feed_key_state(keys, record::Wheel{event.integer_x, event.integer_y});
}

void log_pointer_left(KeyState& /*keys*/, const sdl::events::MouseLeft& /*event*/) {
  spdlog::debug("pointer left the window");
}

void feed_pad_presence(KeyState& keys, const sdl::events::GamepadConnection& event) {
  // Connections are fed as well as removals, though the key state changes something only on a
  // removal.
  feed_key_state(keys, record::PadPresence{event.slot, event.connected});
}

void log_pad_button_event(KeyState& keys, const sdl::events::GamepadButton& event) {
  const auto button = pad_button_index(event.button);
  if (!button) return;
  spdlog::debug("gamepad {} {} {}", event.slot, input_code_name({DeviceKind::gamepad_button, *button}),
                up_or_down(event.down));
  feed_key_state(keys, record::PadButton{event.slot, *button, event.down});
}

void log_pad_axis_event(KeyState& keys, const sdl::events::GamepadAxis& event) {
  const auto axis = pad_axis_index(event);
  if (!axis) return;
  spdlog::trace("gamepad {} axis {} {}", event.slot, *axis, event.value);
  // The raw value is fed, not a press; the key state decides from it which side of the axis is
  // held.
  feed_key_state(keys, record::PadAxis{event.slot, *axis, event.value});
}

std::optional<InputCode> key_press_code(const sdl::events::Key& event) {
  // Repeats are refused so that a key kept down answers only for its first press. The range test
  // guards the narrowing cast below.
  if (!event.down || event.repeat || event.scancode >= scancode_count) return std::nullopt;
  return InputCode{DeviceKind::key, static_cast<std::uint8_t>(event.scancode)};
}

std::optional<InputCode> key_release_code(const sdl::events::Key& event) {
  if (event.down || event.scancode >= scancode_count) return std::nullopt;
  return InputCode{DeviceKind::key, static_cast<std::uint8_t>(event.scancode)};
}

std::optional<InputCode> mouse_press_code(const sdl::events::MouseButton& event) {
  if (!event.down) return std::nullopt;
  const auto button = mouse_button_index(event.button);
  if (!button) return std::nullopt;
  return InputCode{DeviceKind::mouse_button, *button};
}

std::optional<InputCode> pad_button_press_code(const sdl::events::GamepadButton& event) {
  const auto button = pad_button_index(event.button);
  if (!event.down || !button) return std::nullopt;
  return InputCode{DeviceKind::gamepad_button, *button};
}

// Judges each event by itself with no memory of the last, so a stick kept past the threshold
// answers again at each new value. An x axis at -20000 gives the negative side of axis 0, while
// 16383 gives none.
std::optional<InputCode> pad_axis_code(const sdl::events::GamepadAxis& event) {
  const auto axis = pad_axis_index(event);
  if (!axis) return std::nullopt;
  if (event.value <= -axis_press) return InputCode{DeviceKind::axis_negative, *axis};
  if (event.value >= axis_press) return InputCode{DeviceKind::axis_positive, *axis};
  return std::nullopt;
}

std::optional<std::uint8_t> pad_axis_index(const sdl::events::GamepadAxis& event) {
  // Checked before the cast, which would otherwise turn axis 256 into axis 0.
  if (event.axis >= pad_axes) return std::nullopt;
  return static_cast<std::uint8_t>(event.axis);
}

std::optional<std::uint8_t> pad_button_index(std::uint32_t button) {
  if (button >= pad_button_count) return std::nullopt;
  return static_cast<std::uint8_t>(button);
}

std::optional<std::uint8_t> mouse_button_index(std::uint8_t platform_button) {
  // Middle and right trade places: the platform counts middle as 2 and right as 3, while the
  // indices here put right at 1 and middle at 2, the order of mouse_names.
  switch (platform_button) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 1;
    case 4: return 3;
    case 5: return 4;
    default: return std::nullopt;
  }
}

// Keys still down stay held, because only gathered input and taps are dropped, not the slots.
void drop_pending_input(KeyState& keys) {
  keys.take_pointer_motion();
  keys.take_wheel();
  // Each call removes one code point, so the loop ends when the queue is empty.
  while (keys.take_typed()) {
  }
  // The fractions are stored apart from the gathered motion, so take_pointer_motion does not clear
  // them.
  keys.motion_rest_x = 0;
  keys.motion_rest_y = 0;
  keys.forget_taps();
}

}  // namespace pvr::controls
