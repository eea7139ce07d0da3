/// @file control_rows.h The 48 rows of the settings' Controls section: which
/// actions each row binds from its keyboard-and-mouse and gamepad columns,
/// the text each column shows, and the rules by which a captured input
/// becomes a row's binding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "controls/actions.h"

namespace pvr::controls {

/// The two columns of a row.
enum class ControlColumn : std::uint8_t { keys = 0, pad = 1 };

/// Which rows clear inputs from one another.
enum class RowGroup : std::uint8_t { ordinary = 0, panel = 1, chat_keys = 2 };

/// One row of the Controls section; a constant.
struct ControlRow {
  std::string_view label;
  /// Bound from the keyboard-and-mouse column.
  std::span<const Action> key_actions;
  /// Bound from the gamepad column.
  std::span<const Action> pad_actions;
  /// Shown in the keyboard column when key_actions is empty.
  std::string_view key_text;
  /// Shown first in the keyboard column.
  std::string_view extra_text;
  RowGroup group = RowGroup::ordinary;
  /// The gamepad column takes a whole stick.
  bool stick_row = false;
  bool screen_section = false;
  bool replay_section = false;
  bool chat_section = false;

  /// Whether the row's key binding records Shift, Ctrl and Alt.
  bool takes_modifiers() const { return screen_section || chat_section; }
  std::span<const Action> actions(ControlColumn column) const {
    return column == ControlColumn::keys ? key_actions : pad_actions;
  }
};

inline constexpr std::size_t control_row_count = 48;

/// The modifier keys held while an input was captured.
struct HeldModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  friend bool operator==(const HeldModifiers&, const HeldModifiers&) = default;
};

/// The 48 rows in the section's order.
std::span<const ControlRow, control_row_count> control_rows();

/// The friendlier name a column shows for an input: "Page Up", "Keypad 7",
/// "Left mouse button", "A", "Left stick left", "RT".
std::string display_name(InputCode code);

/// A column's text: its bindings' display names joined by " / ", with
/// "Ctrl+", "Shift+" and "Alt+" for modifiers that must be down; the row's
/// fixed text for a column without actions; "None" for a row past the last
/// and a column bound to nothing.
std::string row_text(const ActionBindings& bindings, std::size_t row, ControlColumn column);

/// A row of the screen or chat sections (rows past the last take none).
bool takes_modifiers(std::size_t row);
/// Left and right Ctrl, Shift and Alt; the Windows keys are not.
bool is_modifier_key(InputCode code);

/// Whether the row's first action of the column already has a binding that
/// the captured input would make (for the stick row's gamepad column: one of
/// the same stick).
bool row_has_binding(const ActionBindings& bindings, std::size_t row, ControlColumn column, InputCode code,
                     HeldModifiers held);
/// Binds a captured input to every action of the row's column, taking it
/// from the rows of the same group; false, with nothing changed, when the
/// row refuses it.
bool bind_row(ActionBindings& bindings, std::size_t row, ControlColumn column, InputCode code, HeldModifiers held);
/// Gives the row the input after those its column has, taking it from the
/// rows of the same group as bind_row does; false, with nothing changed,
/// when the row refuses it (the stick row's gamepad column, which holds one
/// stick, takes none this way).
bool add_row_binding(ActionBindings& bindings, std::size_t row, ControlColumn column, InputCode code,
                     HeldModifiers held);

}  // namespace pvr::controls
