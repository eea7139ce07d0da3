/// @file input_names.h The text name of every input code, and reading a code
/// back from its name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "controls/actions.h"

namespace pvr::controls {

/// The code's name: a key name ("Space", "Key#E8" for a scancode without a
/// name), "Mouse.Left", "Gamepad.South", "Gamepad.LeftX-", "Gamepad.RightTrigger+".
/// An index without a name is named by its number as a key is: "Mouse.#05",
/// "Gamepad.#0F", "Gamepad.#06+"; every name reads back.
std::string input_code_name(InputCode code);

/// The code whose name the whole text is, comparing ASCII letters without
/// regard to case; none otherwise. The text is not trimmed.
std::optional<InputCode> parse_input_code(std::string_view text);

}  // namespace pvr::controls
