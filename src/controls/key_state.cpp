/// @file key_state.cpp Feeding the key state, its slots, and the gamepad
/// stick scroll.
#include "controls/key_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace pvr::controls {
namespace {

// Applies input records to the state of keys, buttons, sticks and typed text, and turns a stick's
// position into pointer motion. KeyState::feed sends each record to the matching overload of
// Feeder, which mostly ignores input while the window lacks focus. Presses and releases end in
// press and release, gamepad input passing first through pad_input, which merges all pads. State
// is kept both for each physical input (raw slot) and for left and right keys together (shared
// slot). Motion, wheel steps and text gather until a take function removes them.
constexpr std::size_t mouse_buttons = 5;
constexpr std::size_t pad_buttons = 15;

// Half of an axis's travel; a side counts as held from this value on.
constexpr std::int16_t axis_hold = 16384;

// Pointer motion and wheel steps wrap at 32 bits.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  // The sum is made unsigned because signed overflow is undefined: 2147483647 plus 1 becomes
  // -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

struct Feeder {
  KeyState& keys;

  // Reads the scancodes, which follow every key record, and not the slots, which are emptied when
  // focus is lost.
  bool either(std::uint8_t left, std::uint8_t right) const { return keys.scancodes[left] || keys.scancodes[right]; }
  bool shift_down() const { return either(225, 229); }
  bool ctrl_down() const { return either(224, 228); }
  bool alt_down() const { return either(226, 230); }

  WindowRequest operator()(const record::Key& key) {
    // Stored before the focus test, so that restore_from_scancodes knows which keys are down when
    // focus returns.
    keys.scancodes[key.scancode] = key.down;
    if (!keys.focused) return {};
    const InputCode code{DeviceKind::key, key.scancode};
    if (!key.down) {
      keys.release(code);
      return {};
    }
    WindowRequest answer;
    switch (key.scancode) {
      case scancode::pause:
        // Shift is tested first, so with both Shift and Alt down the palette reset wins. The key
        // is still pressed as usual after the switch.
        answer.request = shift_down()  ? Request::palette_reset
                         : alt_down() ? Request::map_capture
                                      : Request::screenshot;
        break;
      case scancode::f4:
        // Alt+F4 closes the window; the press is the window's, not the match's.
        if (alt_down() && !ctrl_down()) return {Request::none, true};
        break;
      // Remembers whether Ctrl was down at the moment of the press, since it may be up by the time
      // the lock is looked at.
      case scancode::scroll_lock: keys.ctrl_at_scroll_lock = ctrl_down(); break;
      default: break;
    }
    keys.press(code);
    return answer;
  }

  WindowRequest operator()(const record::Lock& lock) {
    switch (lock.scancode) {
      case scancode::caps_lock: keys.caps_on = lock.on; break;
      case scancode::num_lock: keys.num_on = lock.on; break;
      case scancode::scroll_lock: keys.scroll_on = lock.on; break;
      default: break;
    }
    return {};
  }

  WindowRequest operator()(const record::Text& text) {
    // The queue is a ring whose index wraps from 255 to 0 in the cast. One place stays empty,
    // because equal read and write positions mean an empty queue; a character arriving when it is
    // full is dropped.
    const auto next = static_cast<std::uint8_t>(keys.typed_write + 1);
    if (keys.focused && text.code_point != 0 && next != keys.typed_read) {
      keys.typed[keys.typed_write] = static_cast<std::uint32_t>(text.code_point);
      keys.typed_write = next;
    }
    return {};
  }

  WindowRequest operator()(const record::PointerMotion& motion) {
    if (keys.focused) {
      keys.motion.dx = wrapping_add(keys.motion.dx, motion.dx);
      keys.motion.dy = wrapping_add(keys.motion.dy, motion.dy);
    }
    return {};
  }

  WindowRequest operator()(const record::MouseButton& button) {
    if (button.button >= mouse_buttons) return {};
    if (button.down && !keys.focused) {
      // The click that gives the focus back only does that.
      keys.focused = true;
      // Keys pressed or let go while unfocused are brought up to date here. The click itself is
      // never passed to press, so it cannot act in the match.
      keys.restore_from_scancodes();
      return {Request::capture_cursor, false};
    }
    const InputCode code{DeviceKind::mouse_button, button.button};
    if (button.down) {
      keys.press(code);
    } else {
      // Releases are taken without focus too, so a button held when focus was lost is not left
      // down.
      keys.release(code);
    }
    return {};
  }

  WindowRequest operator()(const record::Wheel& wheel) {
    if (keys.focused) {
      keys.wheel.x = wrapping_add(keys.wheel.x, wheel.x);
      keys.wheel.y = wrapping_add(keys.wheel.y, wheel.y);
    }
    return {};
  }

  WindowRequest operator()(const record::PadButton& button) {
    if (keys.focused && button.pad < KeyState::pads && button.button < pad_buttons) {
      keys.pad_input(button.pad, {DeviceKind::gamepad_button, button.button}, button.down);
    }
    return {};
  }

  WindowRequest operator()(const record::PadAxis& axis) {
    if (keys.focused && axis.pad < KeyState::pads && axis.axis < KeyState::pad_axes) {
      keys.axes[axis.pad][axis.axis] = axis.value;
      // Both sides are updated from every value, so a jump from -20000 to 20000 lets go of the
      // negative side and presses the positive one in a single record.
      keys.pad_input(axis.pad, {DeviceKind::axis_negative, axis.axis}, axis.value <= -axis_hold);
      keys.pad_input(axis.pad, {DeviceKind::axis_positive, axis.axis}, axis.value >= axis_hold);
    }
    return {};
  }

  WindowRequest operator()(const record::PadPresence& presence) {
    // A removed gamepad lets go of everything, focused or not.
    if (presence.added || presence.pad >= KeyState::pads) return {};
    // Goes through pad_input, so an input that another gamepad also holds stays held.
    for (std::uint8_t b = 0; b < pad_buttons; ++b) keys.pad_input(presence.pad, {DeviceKind::gamepad_button, b}, false);
    // Without this strongest_axis would go on reporting the removed pad's last stick position.
    keys.axes[presence.pad].fill(0);
    for (std::uint8_t a = 0; a < KeyState::pad_axes; ++a) {
      keys.pad_input(presence.pad, {DeviceKind::axis_negative, a}, false);
      keys.pad_input(presence.pad, {DeviceKind::axis_positive, a}, false);
    }
    return {};
  }
};

std::int64_t clamped(std::int64_t value, std::int64_t low, std::int64_t high) { return std::clamp(value, low, high); }

}  // namespace

// Gives every input its own place in one array: keys from 0, mouse buttons from 256, gamepad
// buttons from 256 + 5 = 261, negative axis sides from 261 + 15 = 276 and positive sides from 282.
// An index past its range gives no_slot, which callers must test before indexing.
std::size_t raw_slot(InputCode code) {
  const std::size_t index = code.index;
  switch (code.kind) {
    case DeviceKind::key: return index;
    case DeviceKind::mouse_button: return index < mouse_buttons ? 256 + index : no_slot;
    case DeviceKind::gamepad_button: return index < pad_buttons ? 261 + index : no_slot;
    case DeviceKind::axis_negative: return index < KeyState::pad_axes ? 276 + index : no_slot;
    default: return index < KeyState::pad_axes ? 282 + index : no_slot;
  }
}

std::size_t shared_slot(InputCode code) {
  const std::size_t raw = raw_slot(code);
  switch (raw) {
    case 88: return 40;    // keypad Enter: Return
    case 228: return 224;  // right Ctrl: left Ctrl
    case 229: return 225;  // right Shift: left Shift
    case 230: return 226;  // right Alt: left Alt
    default: return raw;
  }
}

WindowRequest KeyState::feed(const InputRecord& input) { return std::visit(Feeder{*this}, input); }

std::optional<std::uint32_t> KeyState::take_typed() {
  if (typed_read == typed_write) return std::nullopt;
  const std::uint32_t code_point = typed[typed_read];
  ++typed_read;
  return code_point;
}

Motion KeyState::take_pointer_motion() {
  // The flag describes the motion being taken, so it is cleared along with it.
  motion_from_stick = false;
  return std::exchange(motion, {});
}

WheelSteps KeyState::take_wheel() { return std::exchange(wheel, {}); }

void KeyState::lose_focus() {
  focused = false;
  // The scancodes are left alone; they keep following the keyboard and are the source for
  // restoring the slots later.
  slots.fill({});
  forget_taps();
}

void KeyState::restore_from_scancodes() {
  // Only the 256 key slots are rebuilt; mouse and gamepad slots have no scancode to restore them
  // from.
  std::fill(slots.begin(), slots.begin() + 256, Slot{});
  forget_taps();
  for (std::size_t s = 0; s < scancodes.size(); ++s) {
    raw_down[s] = scancodes[s];
    // The tag 1 marks the slot as already taken: release counts a shared tap only for tag 0.
    if (scancodes[s]) slots[shared_slot({DeviceKind::key, static_cast<std::uint8_t>(s)})] = {true, 1};
  }
}

void KeyState::forget_taps() {
  tapped.fill(false);
  raw_tapped.fill(false);
  // Clearing this as well means that a key held now gives no tap when let go, unless another down
  // record arrives first.
  pressed_since.fill(false);
}

bool KeyState::lock_on(std::uint8_t scancode) const {
  switch (scancode) {
    case scancode::caps_lock: return caps_on;
    case scancode::scroll_lock: return scroll_on;
    case scancode::num_lock: return num_on;
    default: return false;
  }
}

std::int16_t KeyState::strongest_axis(std::uint8_t axis) const {
  if (axis >= pad_axes) return 0;
  std::int16_t strongest = 0;
  for (const auto& pad : axes) {
    // Compares sizes but keeps the sign: 5000 on one pad and -12000 on another give -12000. The
    // widening to int leaves room for the size of -32768.
    if (std::abs(int{pad[axis]}) > std::abs(int{strongest})) strongest = pad[axis];
  }
  return strongest;
}

void KeyState::press(InputCode code) {
  const std::size_t raw = raw_slot(code);
  if (raw == no_slot) return;
  raw_down[raw] = true;
  pressed_since[raw] = true;
  const std::size_t shared = shared_slot(code);
  // A new press replaces a tap of the same slot that was never asked about.
  tapped[shared] = false;
  Slot& slot = slots[shared];
  // A slot taken "until the next down event" is free again.
  if (slot.tag == static_cast<std::uint8_t>(PressTag::repeating)) {
    slot = {true, 0};
  } else {
    // The tag is left as it is, so a repeated down record does not free a slot that was taken with
    // another tag.
    slot.held = true;
  }
}

void KeyState::release(InputCode code) {
  const std::size_t raw = raw_slot(code);
  if (raw == no_slot) return;
  // A press released before a turn asked about it is still answered once.
  const bool fresh = raw_down[raw] && pressed_since[raw];
  if (fresh) raw_tapped[raw] = true;
  raw_down[raw] = false;
  const std::size_t shared = shared_slot(code);
  const Slot slot = std::exchange(slots[shared], {});
  tapped[shared] = fresh && slot.held && slot.tag == 0;
}

// Keeps one bit for each pad holding the input, so pads must not exceed 32. If pads 0 and 1 both
// hold it the value is 3; pad 0 letting go leaves 2 and changes nothing, and pad 1 letting go
// leaves 0 and releases it.
void KeyState::pad_input(std::uint8_t pad, InputCode code, bool down) {
  const std::size_t raw = raw_slot(code);
  if (raw == no_slot || pad >= pads) return;
  std::uint32_t& holders = pad_holders[raw];
  const bool was_held = holders != 0;
  const std::uint32_t bit = std::uint32_t{1} << pad;
  holders = down ? holders | bit : holders & ~bit;
  // Only the change from no holder to some holder presses, so a stream of axis values past the
  // threshold counts as one press.
  if (!was_held && holders != 0) press(code);
  if (was_held && holders == 0) release(code);
}

std::optional<StickScroll> stick_of(InputCode code) {
  if (code.kind != DeviceKind::axis_negative && code.kind != DeviceKind::axis_positive) return std::nullopt;
  constexpr std::int32_t dead_zone = 8689;
  constexpr std::int32_t speed = 960;
  // Either direction of either axis names the whole stick: axes 0 and 1 are the left one, 2 and 3
  // the right. The triggers, 4 and 5, belong to none.
  if (code.index <= 1) return StickScroll{0, 1, dead_zone, speed, 0, 0};
  if (code.index <= 3) return StickScroll{2, 3, dead_zone, speed, 0, 0};
  return std::nullopt;
}

Motion stick_step(StickScroll& stick, const KeyState& keys, std::int64_t elapsed_us) {
  const std::int64_t x = keys.strongest_axis(stick.x_axis);
  const std::int64_t y = keys.strongest_axis(stick.y_axis);
  const auto m = static_cast<std::int64_t>(std::sqrt(static_cast<double>(x * x + y * y)));
  // The upper limit of 32766 keeps range at 1 or more, so the division below is never by zero.
  const std::int64_t dz = clamped(stick.dead_zone, 0, 32766);
  if (m <= dz) {
    // Leftover fractions are dropped at rest, so they do not leak into the next push.
    stick.x_rest = 0;
    stick.y_rest = 0;
    return {};
  }
  const std::int64_t sp = clamped(stick.speed, 0, 100000);
  // A diagonal push can be longer than 32767, so the length is capped for the speed; the full m
  // still divides x and y below to give the direction.
  const std::int64_t d = std::min<std::int64_t>(m, 32767) - dz;
  const std::int64_t range = 32767 - dz;
  const std::int64_t v = d * sp * d * 1000 / (range * range);
  // A long gap between calls counts as at most a tenth of a second, and a negative one as nothing.
  // With the limit on speed this also keeps the products within 64 bits.
  const std::int64_t t = clamped(elapsed_us, 0, 100000);
  stick.x_rest += t * v * x / m;
  stick.y_rest += t * v * y / m;
  // The remainders are in 1/10^9 pixels.
  constexpr std::int64_t unit = 1'000'000'000;
  // Division truncates toward zero, so the remainder keeps its sign and slow motion adds up evenly
  // both ways.
  const std::int64_t dx = stick.x_rest / unit;
  const std::int64_t dy = stick.y_rest / unit;
  stick.x_rest -= dx * unit;
  stick.y_rest -= dy * unit;
  return {static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)};
}

Motion stick_to_pointer(StickScroll& stick, KeyState& keys, std::int64_t elapsed_us) {
  const Motion step = stick_step(stick, keys, elapsed_us);
  // Without focus the step is still returned to the caller, but it does not join the gathered
  // pointer motion.
  if (keys.focused && step != Motion{}) {
    keys.feed(record::PointerMotion{step.dx, step.dy});
    keys.motion_from_stick = true;
  }
  return step;
}

}  // namespace pvr::controls
