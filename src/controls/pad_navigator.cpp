/// @file pad_navigator.cpp Holders of the pad keys and the repeat of a held
/// direction.
#include "controls/pad_navigator.h"

#include <stdexcept>

namespace pvr::controls {
namespace {

// Turns gamepad events into presses and releases of pad keys. Button, axis and removal events end
// in set_holder, which keeps a bit mask of holders for each key and reports a change only when the
// mask goes from empty to non-empty or back. The same method starts and ends the repeat of a
// direction, which repeat then times from the caller's clock.
constexpr std::uint8_t slots = 8;
// The comparisons are strict: an axis value of 16383 holds nothing, 16384 does, and on the
// negative side -16384.
constexpr std::int16_t navigation_axis_press = 0x3fff;
constexpr std::uint64_t first_repeat_ms = 400;
constexpr std::uint64_t repeat_every_ms = 100;

// Relies on up, down, left and right being the values 0 to 3 of PadKey.
bool is_direction(PadKey key) { return static_cast<std::uint8_t>(key) <= static_cast<std::uint8_t>(PadKey::right); }

// The platform's gamepad buttons in its order: south, east, west, north,
// back, guide, start, left stick, right stick, left shoulder, right
// shoulder, D-pad up, down, left, right.
std::optional<PadKey> pad_key_of_button(std::uint32_t button) {
  switch (button) {
    case 0: return PadKey::south;
    case 1: return PadKey::east;
    case 2: return PadKey::west;
    case 3: return PadKey::north;
    case 6: return PadKey::start;
    case 9: return PadKey::left_shoulder;
    case 10: return PadKey::right_shoulder;
    case 11: return PadKey::up;
    case 12: return PadKey::down;
    case 13: return PadKey::left;
    case 14: return PadKey::right;
    default: return std::nullopt;
  }
}

void append(std::vector<UiInput>& to, std::vector<UiInput> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

// Gamepad 2 holding left by its D-pad sets 0x0004 and by its stick 0x0400. Letting go of one
// leaves the other bit, so no release is reported yet.
std::vector<UiInput> PadNavigator::set_holder(PadKey key, std::uint32_t bit, bool holding) {
  if (bit >= 16) throw std::out_of_range("a pad key's holder bit is 0 to 15");
  std::uint16_t& holders = holders_[static_cast<std::uint8_t>(key)];
  const bool was_held = holders != 0;
  const auto mask = static_cast<std::uint16_t>(1u << bit);
  holders = holding ? static_cast<std::uint16_t>(holders | mask) : static_cast<std::uint16_t>(holders & ~mask);
  if (!was_held && holders != 0) {
    // The newest direction is the one repeated.
    if (is_direction(key)) {
      held_ = key;
      repeating_ = true;
      // An empty time makes the next repeat call start the full first delay, even if another
      // direction was already repeating.
      next_repeat_.reset();
    }
    return {ui_input::Pad{key, true}};
  }
  if (was_held && holders == 0) {
    // Releasing a direction other than the repeated one leaves the repeat running. When the
    // repeated one goes, an older direction still held does not take over.
    if (repeating_ && held_ == key) {
      repeating_ = false;
      next_repeat_.reset();
    }
    return {ui_input::Pad{key, false}};
  }
  return {};
}

std::vector<UiInput> PadNavigator::on_pad_button(const sdl::events::GamepadButton& event) {
  const auto key = pad_key_of_button(event.button);
  if (!key || event.slot >= slots) return {};
  return set_holder(*key, event.slot, event.down);
}

std::vector<UiInput> PadNavigator::on_pad_axis(const sdl::events::GamepadAxis& event) {
  if (event.slot >= slots) return {};
  const std::uint32_t bit = event.slot + 8u;
  const auto pair = [&](PadKey negative, PadKey positive) {
    const bool negative_held = event.value < -navigation_axis_press;
    const bool positive_held = event.value > navigation_axis_press;
    std::vector<UiInput> result;
    // Both releases come first, so a stick thrown from left to right in one event never shows both
    // keys held by it.
    if (!negative_held) append(result, set_holder(negative, bit, false));
    if (!positive_held) append(result, set_holder(positive, bit, false));
    if (negative_held) append(result, set_holder(negative, bit, true));
    if (positive_held) append(result, set_holder(positive, bit, true));
    return result;
  };
  switch (event.axis) {
    case 0: return pair(PadKey::left, PadKey::right);
    case 1: return pair(PadKey::up, PadKey::down);
    case 2: return pair(PadKey::right_stick_left, PadKey::right_stick_right);
    case 4: return set_holder(PadKey::left_trigger, bit, event.value > navigation_axis_press);
    case 5: return set_holder(PadKey::right_trigger, bit, event.value > navigation_axis_press);
    default: return {};
  }
}

std::vector<UiInput> PadNavigator::on_pad_presence(const sdl::events::GamepadConnection& event) {
  if (event.connected || event.slot >= slots) return {};
  std::vector<UiInput> result;
  // set_holder indexes the map being walked, but only with keys already in it, so nothing is
  // inserted.
  for (const auto& [key, holders] : holders_) {
    append(result, set_holder(static_cast<PadKey>(key), event.slot, false));
    append(result, set_holder(static_cast<PadKey>(key), event.slot + 8u, false));
  }
  return result;
}

std::optional<UiInput> PadNavigator::repeat(std::uint64_t now_ms) {
  if (!repeating_) return std::nullopt;
  // Arms on the first call: seen at 1000, the direction is due at 1400.
  if (!next_repeat_) {
    next_repeat_ = now_ms + first_repeat_ms;
    return std::nullopt;
  }
  if (now_ms < *next_repeat_) return std::nullopt;
  // Counted from now, not from the missed time, so a call at 1450 sets 1550 and a late turn causes
  // no burst.
  next_repeat_ = now_ms + repeat_every_ms;
  return ui_input::Pad{held_, true};
}

// The holder bits stay, so a direction still held does not restart the repeat; it must first be
// let go by all its holders.
void PadNavigator::stop_repeat() {
  repeating_ = false;
  next_repeat_.reset();
}

}  // namespace pvr::controls
