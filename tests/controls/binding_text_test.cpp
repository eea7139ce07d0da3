/*
 * Checks both directions of the binding text: reading a written list into Binding values, and
 * writing a list back as text. Fixed tables pin the accepted spellings, the reason and column of a
 * failure, and the written form. The default bindings are then used as a larger sample: a few
 * lists are compared with their text and with hand-built values, and at the end every action in
 * the table goes through writing and reading again.
 */
#include "controls/binding_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pvr::controls {
namespace {

using K = DeviceKind;
using M = ModifierState;
using Reason = BindingTextError::Reason;

// Modifiers come in the order Shift, Ctrl, Alt, and one left at M::either is not written in the
// text. So key(44, M::down, M::up) is "Shift+NoCtrl+Space", with nothing said of Alt.
Binding key(std::uint8_t index, M shift = M::either, M ctrl = M::either, M alt = M::either) {
  return Binding{{K::key, index}, shift, ctrl, alt};
}

TEST(ParseBindings, ReadsListsAndModifiers) {
  struct Case {
    std::string_view text;
    std::vector<Binding> list;
  };
  // Blank text is a valid empty list, not an error. Names and modifiers are read without regard to
  // case, and a key without a name is given by its scancode in hex: E8 is 232.
  const Case cases[] = {
      {"", {}},
      {" \t ", {}},
      {"Return, Gamepad.South", {key(40), Binding{{K::gamepad_button, 0}}}},
      {"Return ,KpEnter", {key(40), key(88)}},
      {"\tReturn,KpEnter\t", {key(40), key(88)}},
      {"shift+noctrl+space", {key(44, M::down, M::up)}},
      {"Alt+Shift+F4", {key(61, M::down, M::either, M::down)}},
      {"NoAlt+NoCtrl+NoShift+Delete", {key(76, M::up, M::up, M::up)}},
      {"ctrl+Mouse.Right", {Binding{{K::mouse_button, 1}, M::either, M::down}}},
      {"Shift+Key#E8", {key(232, M::down)}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_bindings(c.text);
    ASSERT_TRUE(parsed) << '"' << c.text << '"';
    EXPECT_EQ(*parsed, c.list) << '"' << c.text << '"';
  }
}

TEST(ParseBindings, FailsWholeWithReasonAndColumn) {
  struct Case {
    std::string_view text;
    Reason reason;
    std::uint64_t column;
  };
  // Columns count from 1 and point at the part that failed. In "Return, ctrl+Alt+CTRL+A" the
  // second Ctrl starts at column 18. An empty entry is placed after its blanks, so "Return, "
  // gives 9, one past the text. Blanks are dropped around an entry but not around a plus, which is
  // why "Shift+ A" fails at 7.
  const Case cases[] = {
      {"Return,", Reason::empty_entry, 8},
      {"Return, ", Reason::empty_entry, 9},
      {",Return", Reason::empty_entry, 1},
      {"Return,,KpEnter", Reason::empty_entry, 8},
      {"Return, \t, KpEnter", Reason::empty_entry, 10},
      {"Shift+Shift+A", Reason::repeated_modifier, 7},
      {"Shift+NoShift+A", Reason::repeated_modifier, 7},
      {"Return, ctrl+Alt+CTRL+A", Reason::repeated_modifier, 18},
      {"Shift+ A", Reason::unknown_name, 7},
      {"Shift+", Reason::unknown_name, 7},
      {"Return, Bogus", Reason::unknown_name, 9},
      {"  Bogus, Return", Reason::unknown_name, 3},
      {"Shift +A", Reason::unknown_name, 1},
      {"Return KpEnter", Reason::unknown_name, 1},
      // The first failure ends the parse.
      {"Bogus, Return,", Reason::unknown_name, 1},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_bindings(c.text);
    ASSERT_FALSE(parsed) << '"' << c.text << '"';
    EXPECT_EQ(parsed.error(), (BindingTextError{c.reason, c.column})) << '"' << c.text << '"';
  }
}

TEST(BindingsText, WritesModifiersAsShiftCtrlAlt) {
  EXPECT_EQ(binding_text(key(44, M::down, M::up)), "Shift+NoCtrl+Space");
  EXPECT_EQ(binding_text(key(61, M::down, M::either, M::down)), "Shift+Alt+F4");
  EXPECT_EQ(binding_text(key(76, M::up, M::down, M::up)), "NoShift+Ctrl+NoAlt+Delete");
  const std::vector<Binding> list{key(40), Binding{{K::axis_positive, 1}}, key(232)};
  EXPECT_EQ(bindings_text(list), "Return, Gamepad.LeftY+, Key#E8");
  EXPECT_EQ(bindings_text({}), "");
  EXPECT_EQ(*parse_bindings("alt+SHIFT+f4, space"), (std::vector<Binding>{key(61, M::down, M::either, M::down), key(44)}));
  // The list keeps its order, while the modifiers inside an entry are put in the fixed order
  // whatever order they were read in.
  EXPECT_EQ(bindings_text(*parse_bindings("alt+SHIFT+f4, space")), "Shift+Alt+F4, Space");
}

TEST(DefaultBindings, KeepTheirListsInOrder) {
  const auto defaults = default_bindings();
  struct Row {
    Action action;
    std::string_view text;
  };
  const Row rows[] = {
      {Action::next_worm, "Tab, Gamepad.LeftShoulder"},
      {Action::jump, "Return, KpEnter, Gamepad.East"},
      {Action::aim_hold, "Up, Down, Gamepad.LeftY-, Gamepad.LeftY+"},
      {Action::weapon_setting_10, "Digit0"},
      {Action::replay_speed_7, "Digit7"},
      {Action::chat_target_12, "F12"},
      {Action::toggle_energy_bars, "Shift+NoAlt+Delete"},
      {Action::text_paste, "Shift+NoCtrl+NoAlt+Insert, NoShift+Ctrl+NoAlt+V"},
      {Action::pointer_primary, "Mouse.Left, Gamepad.RightShoulder"},
      {Action::move_view, "Gamepad.RightX+"},
  };
  for (const auto& row : rows) EXPECT_EQ(bindings_text(defaults.bindings(row.action)), row.text);
  // The same lists built without the text, so that a reader fault shows.
  const auto jump = defaults.bindings(Action::jump);
  // Stops the test here if the list is shorter, since the next lines index into it.
  ASSERT_EQ(jump.size(), 3u);
  EXPECT_EQ(jump[0], key(40));
  EXPECT_EQ(jump[2], (Binding{{K::gamepad_button, 1}}));
  const auto labels = defaults.bindings(Action::toggle_transparent_labels);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0], key(76, M::up, M::either, M::down));
  const auto zoom = defaults.bindings(Action::zoom_in);
  ASSERT_EQ(zoom.size(), 1u);
  EXPECT_EQ(zoom[0], (Binding{{K::axis_positive, 5}}));
}

TEST(DefaultBindings, EveryListReadsBackFromItsText) {
  const auto defaults = default_bindings();
  for (const auto& row : action_table()) {
    const auto action = static_cast<Action>(row.id);
    const auto list = defaults.bindings(action);
    // An empty list would pass the comparison below without proving anything, as it is written as
    // "" and "" reads back as empty.
    EXPECT_FALSE(list.empty()) << row.name;
    const auto parsed = parse_bindings(bindings_text(list));
    ASSERT_TRUE(parsed) << row.name;
    EXPECT_TRUE(std::ranges::equal(*parsed, list)) << row.name;
  }
}

}  // namespace
}  // namespace pvr::controls
