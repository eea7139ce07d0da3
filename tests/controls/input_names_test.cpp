/*
 * Checks that input codes and their text names turn into each other without loss. Tables pin
 * chosen names and parser answers, and loops send each keyboard code and each named mouse and
 * gamepad input through both directions. An index without a name is written by its number in
 * hexadecimal, so it can be read back too. A text that is no valid name gives an empty optional.
 */
#include "controls/input_names.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace pvr::controls {
namespace {

using K = DeviceKind;

TEST(InputCodeName, NamesEveryDeviceKind) {
  struct Case {
    InputCode code;
    std::string_view name;
  };
  // Numbers are two hexadecimal digits: key 102 is 66, key 232 is E8 and axis 200 is C8. Axis
  // names end in the sign of their side.
  const Case cases[] = {
      {{K::key, 0}, "None"},
      {{K::key, 4}, "A"},
      {{K::key, 29}, "Z"},
      {{K::key, 30}, "Digit1"},
      {{K::key, 39}, "Digit0"},
      {{K::key, 50}, "NonUsHash"},
      {{K::key, 69}, "F12"},
      {{K::key, 98}, "Kp0"},
      {{K::key, 101}, "Application"},
      {{K::key, 231}, "RightGui"},
      {{K::key, 1}, "Key#01"},
      {{K::key, 102}, "Key#66"},
      {{K::key, 232}, "Key#E8"},
      {{K::key, 255}, "Key#FF"},
      {{K::mouse_button, 0}, "Mouse.Left"},
      {{K::mouse_button, 1}, "Mouse.Right"},
      {{K::mouse_button, 4}, "Mouse.Forward"},
      {{K::gamepad_button, 0}, "Gamepad.South"},
      {{K::gamepad_button, 14}, "Gamepad.DpadRight"},
      {{K::axis_negative, 0}, "Gamepad.LeftX-"},
      {{K::axis_positive, 5}, "Gamepad.RightTrigger+"},
      // Indices past the names: by their number, and they read back.
      {{K::mouse_button, 5}, "Mouse.#05"},
      {{K::mouse_button, 255}, "Mouse.#FF"},
      {{K::gamepad_button, 15}, "Gamepad.#0F"},
      {{K::axis_negative, 6}, "Gamepad.#06-"},
      {{K::axis_positive, 200}, "Gamepad.#C8+"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(input_code_name(c.code), c.name);
    EXPECT_EQ(parse_input_code(c.name), c.code) << c.name;
  }
}

TEST(InputCodeName, HasOneHundredAndSevenKeyNamesThatReadBack) {
  int named = 0;
  // The index is an int because an eight-bit counter would wrap from 255 to 0 and the loop would
  // not end.
  for (int index = 0; index < 256; ++index) {
    const InputCode code{K::key, static_cast<std::uint8_t>(index)};
    const auto name = input_code_name(code);
    named += !name.starts_with("Key#");
    EXPECT_EQ(parse_input_code(name), code) << name;
  }
  // The round trip alone would miss a lost name, since the number form reads back just as well.
  // The count catches it: 1 + 98 + 8 = 107 fits None, codes 4 to 101 and the modifiers 224 to 231.
  EXPECT_EQ(named, 107);
  for (std::uint8_t i = 0; i < 5; ++i) {
    const InputCode code{K::mouse_button, i};
    EXPECT_EQ(parse_input_code(input_code_name(code)), code);
  }
  for (std::uint8_t i = 0; i < 15; ++i) {
    const InputCode code{K::gamepad_button, i};
    EXPECT_EQ(parse_input_code(input_code_name(code)), code);
  }
  for (std::uint8_t i = 0; i < 6; ++i) {
    for (auto kind : {K::axis_negative, K::axis_positive}) {
      const InputCode code{kind, i};
      EXPECT_EQ(parse_input_code(input_code_name(code)), code);
    }
  }
}

TEST(ParseInputCode, ReadsNamesInAnyLetterCaseAndNothingElse) {
  struct Case {
    std::string_view text;
    std::optional<InputCode> code;
  };
  // The number form needs exactly two hexadecimal digits in either case: #0a is 10, but #5 and
  // #0E8 are refused. Keys accept it even where a name exists, as in Key#04; mouse and gamepad
  // inputs do not. An axis needs exactly one sign at its end, and a button may have none.
  const Case cases[] = {
      {"space", InputCode{K::key, 44}},
      {"SPACE", InputCode{K::key, 44}},
      {"Space", InputCode{K::key, 44}},
      {" Space", std::nullopt},
      {"Space ", std::nullopt},
      {"None", InputCode{K::key, 0}},
      {"kpenter", InputCode{K::key, 88}},
      {"mouse.left", InputCode{K::mouse_button, 0}},
      {"MOUSE.MIDDLE", InputCode{K::mouse_button, 2}},
      {"Mouse.Button4", std::nullopt},
      {"Mouse.", std::nullopt},
      {"Mouse.Space", std::nullopt},  // no fall-back to the key names
      {"mouse.#0a", InputCode{K::mouse_button, 10}},
      {"Mouse.#04", std::nullopt},  // a named index has only its name
      {"Mouse.#5", std::nullopt},
      {"Mouse.05", std::nullopt},
      {"Gamepad.#0e", std::nullopt},
      {"Gamepad.#05+", std::nullopt},
      {"Gamepad.south", InputCode{K::gamepad_button, 0}},
      {"Gamepad.Back", InputCode{K::gamepad_button, 4}},
      {"Gamepad.leftx-", InputCode{K::axis_negative, 0}},
      {"Gamepad.RightTrigger+", InputCode{K::axis_positive, 5}},
      {"Gamepad.LeftX", std::nullopt},
      {"Gamepad.LeftX*", std::nullopt},
      {"Gamepad.LeftX+-", std::nullopt},
      {"Gamepad.South+", std::nullopt},
      {"Gamepad.", std::nullopt},
      {"Gamepad.+", std::nullopt},
      {"Key#e8", InputCode{K::key, 232}},
      {"key#FF", InputCode{K::key, 255}},
      {"Key#04", InputCode{K::key, 4}},
      {"Key#E", std::nullopt},
      {"Key#0E8", std::nullopt},
      {"Key#G1", std::nullopt},
      {"Key#", std::nullopt},
      {"", std::nullopt},
      {"Spacebar", std::nullopt},
      // Only A to Z fold: a byte beyond ASCII must be equal.
      {"\xC3\x81", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_input_code(c.text), c.code) << '"' << c.text << '"';
  // Names are canonical only after a round trip through naming.
  EXPECT_EQ(input_code_name(*parse_input_code("Key#04")), "A");
}

}  // namespace
}  // namespace pvr::controls
