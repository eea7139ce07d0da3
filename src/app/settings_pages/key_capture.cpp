/// @file key_capture.cpp The capture's presses, releases and binding.
#include "app/settings_pages/key_capture.h"

#include <algorithm>

#include "controls/control_rows.h"

namespace pvr::app {

namespace {

using controls::DeviceKind;
using controls::InputCode;

constexpr std::uint8_t kEscape = 41;

// Where this is false, in the gamepad column or on a row that takes no modifiers, press hands a
// modifier key to bind at once like any other key.
bool keyboard_chord(const KeyCapture& capture, InputCode code) {
  return capture.column == 0 && controls::takes_modifiers(capture.row) && controls::is_modifier_key(code);
}

/// The held mark of a chord modifier: 224 and 228 Ctrl, 225 and 229 Shift,
/// the others Alt.
bool& mark_of(KeyCapture& capture, InputCode code) {
  // Gives a reference so that callers can both read and set the mark. The default case relies on
  // keyboard_chord having let only modifier keys through.
  switch (code.index) {
    case 224: case 228: return capture.ctrl_held;
    case 225: case 229: return capture.shift_held;
    default: return capture.alt_held;
  }
}

bool any_held(const KeyCapture& capture) { return capture.shift_held || capture.ctrl_held || capture.alt_held; }

}  // namespace

void KeyCapture::start(std::uint64_t asked_row, std::uint8_t asked_column) {
  row = asked_row;
  column = asked_column;
  active = true;
  // The stick hold is left alone, so a stick still pushed from an earlier capture stays swallowed.
  shift_held = ctrl_held = alt_held = false;
  chord_used = false;
}

void KeyCapture::forget_modifiers() {
  shift_held = ctrl_held = alt_held = false;
  chord_used = false;
}

CaptureResult KeyCapture::press(InputCode code, const controls::ActionBindings& bindings) {
  if (!active) return {};
  if (code.kind == DeviceKind::axis_negative || code.kind == DeviceKind::axis_positive) {
    // Noted before the outcome is known, so the stick's further motion is swallowed even when the
    // row refuses it.
    held_axis = code.index;
    held = true;
  }
  if (keyboard_chord(*this, code)) {
    mark_of(*this, code) = true;
    return {};
  }
  // Set whether or not the key is then accepted, so that letting go of the modifiers after a
  // refused chord doesn't bind one of them.
  chord_used = any_held(*this);
  return bind(code, shift_held, ctrl_held, alt_held, bindings);
}

CaptureResult KeyCapture::release(InputCode code, const controls::ActionBindings& bindings) {
  // A release without a marked press is ignored, such as that of a modifier already down when the
  // capture started.
  if (!active || !keyboard_chord(*this, code) || !mark_of(*this, code)) return {};
  mark_of(*this, code) = false;
  if (chord_used) {
    // The chord lasts until its last modifier is up. After Ctrl+Shift+K, releasing Ctrl leaves
    // this true, so releasing Shift binds nothing either and then clears it.
    chord_used = any_held(*this);
    return {};
  }
  return bind(code, false, false, false, bindings);
}

// Works on a copy and doesn't touch active: the caller applies the bindings and calls end.
CaptureResult KeyCapture::bind(InputCode code, bool shift, bool ctrl, bool alt,
                               const controls::ActionBindings& bindings) const {
  const auto rows = controls::control_rows();
  const bool mouse = code.kind == DeviceKind::mouse_button;
  const bool left_click = mouse && code.index == 0;
  bool primary_row = false;
  if (row < rows.size()) {
    primary_row = std::ranges::find(rows[row].key_actions, controls::Action::pointer_primary) !=
                      rows[row].key_actions.end() ||
                  std::ranges::find(rows[row].pad_actions, controls::Action::pointer_primary) !=
                      rows[row].pad_actions.end();
  }
  // A left click elsewhere ends the capture, except on the row that binds
  // the primary pointer button.
  if ((code.kind == DeviceKind::key && code.index == kEscape) || (mouse && column == 1) ||
      (left_click && (column == 1 || row >= rows.size() || !primary_row))) {
    return {CaptureOutcome::given_up, std::nullopt};
  }
  const auto col = static_cast<controls::ControlColumn>(column);
  const controls::HeldModifiers mods{shift, ctrl, alt};
  // Pressing what the cell already has ends the capture as no change, and is tested first so that
  // it isn't reported as taken.
  if (controls::row_has_binding(bindings, row, col, code, mods)) return {CaptureOutcome::given_up, std::nullopt};
  controls::ActionBindings changed = bindings;
  if (!controls::bind_row(changed, row, col, code, mods)) return {CaptureOutcome::refused, std::nullopt};
  return {CaptureOutcome::taken, std::move(changed)};
}

// Doesn't depend on active, since the stick usually comes back after the capture has ended. The
// event that brings it back clears the hold and isn't swallowed itself; other axes pass
// throughout.
bool KeyCapture::swallow_held(std::uint8_t axis, bool pushed) {
  if (!held || axis != held_axis) return false;
  if (pushed) return true;
  held = false;
  return false;
}

}  // namespace pvr::app
