/// @file key_capture.h The capture of the key, button or stick a control of
/// the Controls section is re-bound to: chord modifiers held while a key is
/// pressed, a modifier bound alone on its release, and a stick whose further
/// motion is swallowed until it comes back. Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "controls/actions.h"

namespace pvr::app {

/// What a press, release or bind did.
enum class CaptureOutcome : std::uint8_t {
  nothing = 0,  ///< the capture goes on
  refused = 1,  ///< the row refuses the input; the capture goes on
  given_up = 2, ///< the capture ended without a change
  taken = 3,    ///< the input was bound and the capture ended
};

/// An outcome with the bindings a taken input made.
struct CaptureResult {
  CaptureOutcome outcome = CaptureOutcome::nothing;
  std::optional<controls::ActionBindings> bindings;
};

/// The control being re-bound.
struct KeyCapture {
  std::uint64_t row = 0;
  std::uint8_t column = 0;  ///< 0 keys, 1 gamepad
  bool active = false;
  std::uint8_t held_axis = 0;
  bool held = false;
  bool shift_held = false;
  bool ctrl_held = false;
  bool alt_held = false;
  bool chord_used = false;

  /// Starts a capture of the cell with no modifier marked held.
  void start(std::uint64_t asked_row, std::uint8_t asked_column);
  /// Ends it; a stick still pushed stays swallowed.
  void end() { active = false; }
  /// Forgets the modifiers marked held, whose releases the window won't
  /// report once it lost the focus.
  void forget_modifiers();
  /// A pressed code; a chord modifier on a row that takes modifiers is only
  /// marked held.
  CaptureResult press(controls::InputCode code, const controls::ActionBindings& bindings);
  /// A released code; a chord modifier released without a chord binds itself.
  CaptureResult release(controls::InputCode code, const controls::ActionBindings& bindings);
  /// Binds the code with the modifiers given.
  CaptureResult bind(controls::InputCode code, bool shift, bool ctrl, bool alt,
                     const controls::ActionBindings& bindings) const;
  /// Whether an axis event is still part of the stick that was bound: true
  /// while it stays pushed; its coming back forgets the hold.
  bool swallow_held(std::uint8_t axis, bool pushed);
};

}  // namespace pvr::app
