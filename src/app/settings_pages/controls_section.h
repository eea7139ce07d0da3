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

#include "controls/actions.h"
#include "rmlui/ui.h"

namespace pvr::app {

inline constexpr std::string_view kControlsAction = "settings:controls:";
inline constexpr std::string_view kControlsResetAction = "settings:controls:reset";

/// The cell whose input the application waits for.
struct ControlsAsked {
  std::uint64_t row = 0;
  std::uint8_t column = 0;  ///< 0 keys, 1 gamepad
  friend bool operator==(const ControlsAsked&, const ControlsAsked&) = default;
};

/// The group rows, the prompt's flags and the asked row's name.
rmlui::ModelContents controls_fields(const controls::ActionBindings& bindings,
                                     const std::optional<ControlsAsked>& asked);
/// Sets every field of controls_fields ("the Controls section can't show
/// {}: {}").
void show_controls_section(rmlui::UI& ui, const controls::ActionBindings& bindings,
                           const std::optional<ControlsAsked>& asked);
/// "settings:controls:{row}:keys" or ":pad"; empty for a cell that can't be
/// re-bound.
std::string control_action(std::uint64_t row, std::uint8_t column);
/// The cell an action asks for; none for anything else, the reset included.
std::optional<ControlsAsked> parse_controls_action(std::string_view action);
bool is_controls_reset(std::string_view action);

}  // namespace pvr::app
