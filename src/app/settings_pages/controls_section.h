/// @file controls_section.h The Controls section's fields of the model
/// "settings": its five groups of rows with their bindings' texts and
/// actions, the prompt of the input asked for, and the section's actions
/// "settings:controls:{row}:keys", ":pad" and "settings:controls:reset".
/// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/actions.h"
#include "rmlui/ui.h"

namespace pvr::app {

inline constexpr std::string_view kControlsAction = "settings:controls:";
inline constexpr std::string_view kControlsResetAction = "settings:controls:reset";
/// The row that lost an input to another takes that row's input before.
inline constexpr std::string_view kControlsSwapAction = "settings:controls:swap";
inline constexpr std::string_view kControlsSwapId = "controls-swap";

/// The cell whose input the application waits for.
struct ControlsAsked {
  std::uint64_t row = 0;
  std::uint8_t column = 0;  ///< 0 keys, 1 gamepad
  friend bool operator==(const ControlsAsked&, const ControlsAsked&) = default;
};

/// A row that lost its input in a column when another row was given it.
struct InputTaken {
  std::uint64_t row = 0;  ///< the row that lost the input
  std::uint8_t column = 0;
  std::uint64_t bound_row = 0;  ///< the row given it
  std::string input;  ///< what the row given it shows now
  std::string now;    ///< what the row that lost it shows now
  /// The inputs of the column the row given it had before, which the other
  /// can take: all of them, so that a swap drops none.
  std::vector<controls::Binding> swap;
  std::string swap_text;
  /// The inputs of the column the row that lost one had and lost: the input
  /// given and those that share its key (Keypad Enter goes with Enter).
  std::vector<controls::Binding> lost;
  friend bool operator==(const InputTaken&, const InputTaken&) = default;
};

/// The first other row of the column whose text the binding changed; none
/// when the binding took nothing from another row.
std::optional<InputTaken> input_taken(const controls::ActionBindings& before, const controls::ActionBindings& after,
                                      const ControlsAsked& asked);
/// The row that lost the input is given the other row's inputs before, in
/// their order (and takes them from that row), after those it still has;
/// the row given the input keeps every input the other lost, so that no
/// input of the two is dropped. False, with nothing changed, when a row
/// refuses one.
bool swap_taken_input(controls::ActionBindings& bindings, const InputTaken& taken);

/// The group rows, the prompt's flags, the asked row's name, and what a
/// binding took from another row with its swap.
rmlui::ModelContents controls_fields(const controls::ActionBindings& bindings,
                                     const std::optional<ControlsAsked>& asked,
                                     const std::optional<InputTaken>& taken = std::nullopt);
/// Sets every field of controls_fields ("the Controls section can't show
/// {}: {}").
void show_controls_section(rmlui::UI& ui, const controls::ActionBindings& bindings,
                           const std::optional<ControlsAsked>& asked,
                           const std::optional<InputTaken>& taken = std::nullopt);
/// "settings:controls:{row}:keys" or ":pad"; empty for a cell that can't be
/// re-bound.
std::string control_action(std::uint64_t row, std::uint8_t column);
/// The element id of a row's cell: "control-{row}-keys" or "-pad".
std::string control_cell_id(std::uint64_t row, std::uint8_t column);
/// The cell an action asks for; none for anything else, the reset included.
std::optional<ControlsAsked> parse_controls_action(std::string_view action);
bool is_controls_reset(std::string_view action);
bool is_controls_swap(std::string_view action);

}  // namespace pvr::app
