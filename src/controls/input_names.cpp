/// @file input_names.cpp Key, mouse button and gamepad names.
#include "controls/input_names.h"
#include "utils/ascii.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace pvr::controls {
namespace {

// Converts input codes to text names and back, using one set of tables for both directions so the
// two cannot disagree. Keys are looked up by the scancode stored in their row, while mouse
// buttons, gamepad buttons and axes are looked up by their position in a list. Codes without a
// name are written as a hexadecimal number, which the parser accepts in the same place. Parsing
// tries the mouse and gamepad prefixes first and the key names last.
struct KeyName {
  std::uint8_t index;
  std::string_view name;
};

// Scancodes without a row (1 to 3, 102 to 223, 232 to 255) are named "Key#XX".
constexpr std::array<KeyName, 107> key_names{{
    {0, "None"},
    {4, "A"}, {5, "B"}, {6, "C"}, {7, "D"}, {8, "E"}, {9, "F"}, {10, "G"}, {11, "H"},
    {12, "I"}, {13, "J"}, {14, "K"}, {15, "L"}, {16, "M"}, {17, "N"}, {18, "O"}, {19, "P"},
    {20, "Q"}, {21, "R"}, {22, "S"}, {23, "T"}, {24, "U"}, {25, "V"}, {26, "W"}, {27, "X"},
    {28, "Y"}, {29, "Z"},
    {30, "Digit1"}, {31, "Digit2"}, {32, "Digit3"}, {33, "Digit4"}, {34, "Digit5"},
    {35, "Digit6"}, {36, "Digit7"}, {37, "Digit8"}, {38, "Digit9"}, {39, "Digit0"},
    {40, "Return"}, {41, "Escape"}, {42, "Backspace"}, {43, "Tab"}, {44, "Space"},
    {45, "Minus"}, {46, "Equals"}, {47, "LeftBracket"}, {48, "RightBracket"},
    {49, "Backslash"}, {50, "NonUsHash"}, {51, "Semicolon"}, {52, "Apostrophe"},
    {53, "Grave"}, {54, "Comma"}, {55, "Period"}, {56, "Slash"}, {57, "CapsLock"},
    {58, "F1"}, {59, "F2"}, {60, "F3"}, {61, "F4"}, {62, "F5"}, {63, "F6"},
    {64, "F7"}, {65, "F8"}, {66, "F9"}, {67, "F10"}, {68, "F11"}, {69, "F12"},
    {70, "PrintScreen"}, {71, "ScrollLock"}, {72, "Pause"}, {73, "Insert"}, {74, "Home"},
    {75, "PageUp"}, {76, "Delete"}, {77, "End"}, {78, "PageDown"}, {79, "Right"},
    {80, "Left"}, {81, "Down"}, {82, "Up"}, {83, "NumLock"}, {84, "KpDivide"},
    {85, "KpMultiply"}, {86, "KpMinus"}, {87, "KpPlus"}, {88, "KpEnter"},
    {89, "Kp1"}, {90, "Kp2"}, {91, "Kp3"}, {92, "Kp4"}, {93, "Kp5"}, {94, "Kp6"},
    {95, "Kp7"}, {96, "Kp8"}, {97, "Kp9"}, {98, "Kp0"}, {99, "KpPeriod"},
    {100, "NonUsBackslash"}, {101, "Application"},
    {224, "LeftCtrl"}, {225, "LeftShift"}, {226, "LeftAlt"}, {227, "LeftGui"},
    {228, "RightCtrl"}, {229, "RightShift"}, {230, "RightAlt"}, {231, "RightGui"},
}};

// The position in the list is the button index, so reordering these names would change which
// button an already written name means. The two lists below follow the same rule.
constexpr std::array<std::string_view, 5> mouse_names{"Left", "Right", "Middle", "Back", "Forward"};
constexpr std::array<std::string_view, 15> button_names{
    "South", "East", "West", "North", "Back", "Guide", "Start", "LeftStick", "RightStick",
    "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};
// Stored without a sign; input_code_name appends "-" or "+" and parse_input_code strips it before
// searching here.
constexpr std::array<std::string_view, 6> axis_names{"LeftX", "LeftY", "RightX", "RightY",
                                                     "LeftTrigger", "RightTrigger"};

constexpr std::string_view mouse_prefix = "Mouse.";
constexpr std::string_view gamepad_prefix = "Gamepad.";

// Only the ASCII letters A to Z fold; every other byte must be equal.
bool same_letters(std::string_view a, std::string_view b) { return pvr::utils::equals_ignoring_ascii_case(a, b); }

// The result is a byte, so a list may hold at most 256 names.
template <std::size_t N>
std::optional<std::uint8_t> position_of(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (same_letters(names[i], text)) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// The name lists are short (a gamepad has buttons past the named ones); an
// index past their end is named by its number, "#" and two hexadecimal
// digits as a key without a name is, so that naming never reads outside a
// list and every name reads back.
template <std::size_t N>
std::string name_in(const std::array<std::string_view, N>& names, std::uint8_t index) {
  return index < N ? std::string(names[index]) : fmt::format("#{:02X}", index);
}

// Both letter cases are read, although names are written with capitals.
std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// "#" and two hexadecimal digits: the number they make.
std::optional<std::uint8_t> hex_number(std::string_view text) {
  // Exactly two digits are required, so the result always fits a byte; "#5" and "#005" are both
  // refused.
  if (text.size() != 3 || text[0] != '#') return std::nullopt;
  const auto high = hex_digit(text[1]);
  const auto low = hex_digit(text[2]);
  if (!high || !low) return std::nullopt;
  // "#1A" gives 1 * 16 + 10 = 26.
  return static_cast<std::uint8_t>(*high * 16 + *low);
}

// A name of the list or a number past its end.
template <std::size_t N>
std::optional<std::uint8_t> index_named(const std::array<std::string_view, N>& names, std::string_view text) {
  if (auto index = position_of(names, text)) return index;
  // A number that has a name in the list is refused, so an index is read only in the form name_in
  // writes. With five mouse names "#02" gives none and "#05" gives 5.
  if (auto number = hex_number(text); number && *number >= N) return number;
  return std::nullopt;
}

}  // namespace

std::string input_code_name(InputCode code) {
  switch (code.kind) {
    case DeviceKind::key:
      // A linear search, because the scancodes in the table have gaps and cannot serve as
      // positions.
      for (const auto& row : key_names) {
        if (row.index == code.index) return std::string(row.name);
      }
      return fmt::format("Key#{:02X}", code.index);
    case DeviceKind::mouse_button:
      return fmt::format("{}{}", mouse_prefix, name_in(mouse_names, code.index));
    case DeviceKind::gamepad_button:
      return fmt::format("{}{}", gamepad_prefix, name_in(button_names, code.index));
    case DeviceKind::axis_negative:
      return fmt::format("{}{}-", gamepad_prefix, name_in(axis_names, code.index));
    // The positive side of an axis is handled as the default, so every value of the kind returns a
    // name.
    default:
      return fmt::format("{}{}+", gamepad_prefix, name_in(axis_names, code.index));
  }
}

// Each prefix branch returns by itself: a text that starts with "Mouse." or "Gamepad." but names
// nothing there is never tried as a key name.
std::optional<InputCode> parse_input_code(std::string_view text) {
  if (pvr::utils::starts_with_ignoring_ascii_case(text, mouse_prefix)) {
    if (auto index = index_named(mouse_names, text.substr(mouse_prefix.size()))) {
      return InputCode{DeviceKind::mouse_button, *index};
    }
    return std::nullopt;
  }
  if (pvr::utils::starts_with_ignoring_ascii_case(text, gamepad_prefix)) {
    const auto rest = text.substr(gamepad_prefix.size());
    // Buttons can be tried before axes without confusion, because no button name ends in a sign.
    // "#06+" has four characters, so it fails as a button number and goes on to the axis branch,
    // which strips the sign and reads 6.
    if (auto index = index_named(button_names, rest)) return InputCode{DeviceKind::gamepad_button, *index};
    // The text "Gamepad." alone leaves nothing after the prefix, and back() must not be called on
    // an empty view.
    if (!rest.empty() && (rest.back() == '+' || rest.back() == '-')) {
      if (auto axis = index_named(axis_names, rest.substr(0, rest.size() - 1))) {
        return InputCode{rest.back() == '+' ? DeviceKind::axis_positive : DeviceKind::axis_negative, *axis};
      }
    }
    return std::nullopt;
  }
  for (const auto& row : key_names) {
    // The entry "None" is matched like the others and gives key 0, which is a code and not the
    // empty result.
    if (same_letters(row.name, text)) return InputCode{DeviceKind::key, row.index};
  }
  if (pvr::utils::starts_with_ignoring_ascii_case(text, "Key#")) {
    // Cutting three characters keeps the "#" that hex_number expects: "Key#E8" becomes "#E8",
    // which is 232. Unlike the lists above, numbers of named keys are accepted too, so "Key#04"
    // reads as the key whose written name is "A".
    if (auto number = hex_number(text.substr(3))) return InputCode{DeviceKind::key, *number};
  }
  return std::nullopt;
}

}  // namespace pvr::controls
