/// @file pad_navigator.h Gamepads as the interface's pad keys: any of eight
/// gamepads, by button or stick, holds a key without duplicate presses, and a
/// held direction repeats. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "controls/ui_input.h"
#include "sdl/events.h"

namespace pvr::controls {

class PadNavigator {
 public:
  /// A mapped button's press or release; gamepad slots of 8 and above give
  /// nothing.
  std::vector<UiInput> on_pad_button(const sdl::events::GamepadButton& event);
  /// The left stick as the directions, the right stick's horizontal axis as
  /// its two keys and the triggers as theirs, past 0x3fff either way; the
  /// release of a side comes before the press of the other.
  std::vector<UiInput> on_pad_axis(const sdl::events::GamepadAxis& event);
  /// A removed gamepad lets go of everything it held.
  std::vector<UiInput> on_pad_presence(const sdl::events::GamepadConnection& event);
  /// Called every turn while the interface takes input, with the millisecond
  /// clock: the held direction again 400 ms after the first turn that sees it
  /// held, then every 100 ms.
  std::optional<UiInput> repeat(std::uint64_t now_ms);
  /// Ends the repeat until a direction is pressed again.
  void stop_repeat();

 private:
  /// Bit p (0..7): gamepad p holds the key by a button; bit p + 8: by a stick
  /// or trigger. Throws std::out_of_range for a bit of 16 or more.
  std::vector<UiInput> set_holder(PadKey key, std::uint32_t bit, bool holding);

  std::map<std::uint8_t, std::uint16_t> holders_;
  PadKey held_ = PadKey::up;
  bool repeating_ = false;
  std::optional<std::uint64_t> next_repeat_;
};

}  // namespace pvr::controls
