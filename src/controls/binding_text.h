/// @file binding_text.h Bindings as text, as the settings file keeps them:
/// "Return, Gamepad.South", "Shift+NoAlt+Delete".
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls/actions.h"

namespace pvr::controls {

/// Why a binding text doesn't read, and where: the 1-based column in the
/// whole text of the unknown name, of the repeated modifier prefix, or, for
/// an empty entry, of the character just after it.
struct BindingTextError {
  enum class Reason : std::uint8_t { empty_entry, unknown_name, repeated_modifier };
  Reason reason;
  std::uint64_t column;
  friend bool operator==(const BindingTextError&, const BindingTextError&) = default;
};

/// One binding: its modifier prefixes, always Shift, Ctrl, Alt in that order
/// ("Shift+", "NoShift+", nothing for either), then the input's name.
std::string binding_text(const Binding& binding);
/// A list: the bindings' texts joined by ", "; the empty list is "".
std::string bindings_text(std::span<const Binding> bindings);
/// Reads a list written by bindings_text; prefixes and names in any letter
/// case, spaces and tabs around entries ignored. Nothing of a failed text is
/// used.
std::expected<std::vector<Binding>, BindingTextError> parse_bindings(std::string_view text);

}  // namespace pvr::controls
