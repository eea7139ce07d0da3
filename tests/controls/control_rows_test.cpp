/// @file control_rows_test.cpp The Controls section's rows on the default
/// bindings: the groups, the columns' texts, and the rules of re-binding.
#include "controls/control_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/binding_text.h"

namespace pvr::controls {
namespace {

constexpr InputCode row_key(std::uint8_t scancode) { return {DeviceKind::key, scancode}; }

// An unknown label only records a failure, and the index returned is then one past the last row.
// Rows are looked up by label so that these tests don't depend on their numbers.
std::size_t control_row_named(std::string_view label) {
  const auto rows = control_rows();
  const auto found = std::ranges::find(rows, label, &ControlRow::label);
  EXPECT_NE(found, rows.end()) << label;
  return static_cast<std::size_t>(found - rows.begin());
}

std::string list_text(const ActionBindings& bindings, Action action) { return bindings_text(bindings.bindings(action)); }

// The numbers matter here because the row functions take a row by its index. Moving or adding a
// row shifts these checks and the calls that use a bare number.
TEST(ControlRowsTest, TheRowsLieInTheirSectionsInOrder) {
  const auto rows = control_rows();
  EXPECT_EQ(rows[0].label, "Walk left");
  EXPECT_EQ(rows[18].label, "Move the view");
  EXPECT_TRUE(rows[18].stick_row);
  for (std::size_t n = 19; n <= 24; ++n) EXPECT_EQ(rows[n].group, RowGroup::panel) << n;
  EXPECT_EQ(rows[25].label, "Detail level");
  EXPECT_EQ(rows[30].label, "Speed 1x");
  EXPECT_EQ(rows[41].label, "Mark the frame");
  EXPECT_EQ(rows[42].label, "Open the chat line");
  EXPECT_EQ(rows[42].group, RowGroup::ordinary);
  EXPECT_EQ(rows[47].group, RowGroup::chat_keys);
  // Of the rows asked, 25 and 42 take modifiers, while the first row and the speed row 30 do not.
  // The answer for 48 has to be a plain no.
  EXPECT_TRUE(takes_modifiers(25));
  EXPECT_TRUE(takes_modifiers(42));
  EXPECT_FALSE(takes_modifiers(30));
  EXPECT_FALSE(takes_modifiers(0));
  EXPECT_FALSE(takes_modifiers(48));
  // This row shows a fixed text and has no key actions behind it, which is why binding a key to it
  // is refused further down.
  EXPECT_TRUE(rows[10].key_actions.empty());
  EXPECT_EQ(rows[10].key_text, "1 to 5");
}

TEST(ControlRowsTest, DisplayNamesAreFriendlierThanTheFilesNames) {
  // These are the names the player sees, not those in the binding text, where scancode 40 is
  // "Return" and mouse button 0 is "Mouse.Left". A trigger has one name for its axis: 5 reads "RT"
  // here for the negative side, and the default zoom on the positive side reads the same.
  const std::vector<std::pair<InputCode, std::string>> cases{
      {row_key(30), "1"},
      {row_key(39), "0"},
      {row_key(40), "Enter"},
      {row_key(88), "Keypad Enter"},
      {row_key(75), "Page Up"},
      {row_key(95), "Keypad 7"},
      {row_key(69), "F12"},
      {row_key(224), "Left Ctrl"},
      {row_key(227), "Left Windows"},
      {row_key(100), "\\ (left)"},
      {row_key(44), "Space"},
      {{DeviceKind::mouse_button, 0}, "Left mouse button"},
      {{DeviceKind::mouse_button, 4}, "Mouse forward"},
      {{DeviceKind::gamepad_button, 0}, "A"},
      {{DeviceKind::gamepad_button, 14}, "D-pad right"},
      {{DeviceKind::axis_negative, 1}, "Left stick up"},
      {{DeviceKind::axis_positive, 2}, "Right stick right"},
      {{DeviceKind::axis_negative, 5}, "RT"},
      {{DeviceKind::axis_positive, 4}, "LT"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(display_name(code), name) << code.number();
}

TEST(ControlRowsTest, RowTextsOfTheDefaults) {
  const ActionBindings b = default_bindings();
  EXPECT_EQ(row_text(b, control_row_named("Zoom in"), ControlColumn::keys), "Mouse wheel up");
  EXPECT_EQ(row_text(b, control_row_named("Zoom in"), ControlColumn::pad), "RT");
  EXPECT_EQ(row_text(b, control_row_named("Move the view"), ControlColumn::keys), "Mouse");
  // The list holds only "Gamepad.RightX+"; one direction stands for the whole stick.
  EXPECT_EQ(row_text(b, control_row_named("Move the view"), ControlColumn::pad), "Right stick");
  EXPECT_EQ(row_text(b, control_row_named("Next fuse or count"), ControlColumn::keys), "1 to 5");
  EXPECT_EQ(row_text(b, control_row_named("Jump"), ControlColumn::keys), "Enter / Keypad Enter");
  // The list says Shift+NoAlt+Delete. The column shows only the modifiers to hold down and leaves
  // out those that must be up.
  EXPECT_EQ(row_text(b, control_row_named("Energy bars"), ControlColumn::keys), "Shift+Delete");
  EXPECT_EQ(row_text(b, 48, ControlColumn::keys), "None");
  // Emptied in a copy, so that b keeps the defaults.
  ActionBindings empty = b;
  empty.set_bindings(Action::fire, {});
  EXPECT_EQ(row_text(empty, control_row_named("Fire"), ControlColumn::pad), "None");
}

TEST(ControlRowsTest, SpaceForInstantReplayLeavesTheFireRowAndKeepsTheGamepad) {
  ActionBindings b = default_bindings();
  const std::string pad_before = list_text(b, Action::instant_replay);
  ASSERT_TRUE(bind_row(b, control_row_named("Instant replay"), ControlColumn::keys, row_key(44), {}));
  // A key bound to one row is taken from the actions it would clash with, and that includes
  // actions other than the one the Fire row is named for.
  for (const Action action : {Action::fire, Action::unknown_wa_15, Action::skip_replay}) {
    EXPECT_EQ(list_text(b, action).find("Space"), std::string::npos) << list_text(b, action);
  }
  const auto list = b.bindings(Action::instant_replay);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), Binding{row_key(44)});
  // The old gamepad bindings follow the new key.
  std::vector<Binding> pad_old;
  // The expected gamepad bindings come from a fresh set of defaults, because b has already been
  // changed by bind_row.
  const ActionBindings defaults = default_bindings();
  for (const Binding& old : defaults.bindings(Action::instant_replay)) {
    if (old.code.kind != DeviceKind::key && old.code.kind != DeviceKind::mouse_button) pad_old.push_back(old);
  }
  // The new key goes to the front of the list, and what was on the gamepad follows in its old
  // order.
  EXPECT_EQ(std::vector<Binding>(list.begin() + 1, list.end()), pad_old) << pad_before;
}

TEST(ControlRowsTest, ReservedKeysAreRefusedExceptOnTheReplayRows) {
  ActionBindings b = default_bindings();
  // Compared as a whole after the refusals, so a refused call that had already removed or added
  // something would show up.
  const ActionBindings before = b;
  EXPECT_FALSE(bind_row(b, control_row_named("Jump"), ControlColumn::keys, row_key(30), {}));
  EXPECT_FALSE(bind_row(b, control_row_named("Fire"), ControlColumn::keys, row_key(41), {}));  // Escape
  EXPECT_FALSE(bind_row(b, control_row_named("Fire"), ControlColumn::pad, {DeviceKind::gamepad_button, 5}, {}));
  // The device has to suit the column: a key is refused for the gamepad, and a gamepad button for
  // the keys.
  EXPECT_FALSE(bind_row(b, control_row_named("Fire"), ControlColumn::pad, row_key(4), {}));
  EXPECT_FALSE(bind_row(b, control_row_named("Fire"), ControlColumn::keys, {DeviceKind::gamepad_button, 0}, {}));
  EXPECT_FALSE(bind_row(b, control_row_named("Next fuse or count"), ControlColumn::keys, row_key(4), {}));
  EXPECT_FALSE(bind_row(b, 48, ControlColumn::keys, row_key(4), {}));
  EXPECT_EQ(b, before);
  // The same key that Jump was refused. It comes after the comparison because this call does
  // change the bindings.
  EXPECT_TRUE(bind_row(b, control_row_named("Speed 1x"), ControlColumn::keys, row_key(30), {}));
}

TEST(ControlRowsTest, TheLeftStickForMoveTheViewLeavesEveryOtherRow) {
  ActionBindings b = default_bindings();
  // One direction is enough to choose a stick. Pushing it up gives LeftY-, yet the list records
  // LeftX+, the form that stands for the whole left stick.
  ASSERT_TRUE(bind_row(b, control_row_named("Move the view"), ControlColumn::pad, {DeviceKind::axis_negative, 1}, {}));
  for (std::size_t n = 0; n < action_count; ++n) {
    const auto action = static_cast<Action>(n);
    if (action == Action::move_view) continue;
    for (const Binding& held : b.bindings(action)) {
      // Axes 0 and 1 are the left stick's two axes, so either direction of both must be gone from
      // the other actions.
      const bool left_stick = (held.code.kind == DeviceKind::axis_negative ||
                               held.code.kind == DeviceKind::axis_positive) && held.code.index <= 1;
      EXPECT_FALSE(left_stick) << action_name(action) << ": " << list_text(b, action);
    }
  }
  EXPECT_EQ(list_text(b, Action::move_view), "Gamepad.LeftX+");
  EXPECT_EQ(row_text(b, control_row_named("Move the view"), ControlColumn::pad), "Left stick");
  // Any direction of the chosen stick counts as the row's binding, even one the list does not
  // name.
  EXPECT_TRUE(row_has_binding(b, control_row_named("Move the view"), ControlColumn::pad, {DeviceKind::axis_positive, 1}, {}));
  // This row takes a stick only, so a button is refused.
  EXPECT_FALSE(bind_row(b, control_row_named("Move the view"), ControlColumn::pad, {DeviceKind::gamepad_button, 0}, {}));
}

TEST(ControlRowsTest, TheChatKeysTakeCharactersOnlyWithCtrlOrAlt) {
  ActionBindings b = default_bindings();
  const std::size_t close = control_row_named("Close the chat line");
  EXPECT_FALSE(bind_row(b, close, ControlColumn::keys, row_key(4), {}));
  // Ctrl and Alt held together are refused just like the bare key; it has to be one of them.
  EXPECT_FALSE(bind_row(b, close, ControlColumn::keys, row_key(4), {.ctrl = true, .alt = true}));
  ASSERT_TRUE(bind_row(b, close, ControlColumn::keys, row_key(4), {.ctrl = true}));
  // The modifiers that were not held are recorded as having to be up, so Ctrl+Shift+A does not
  // close the line.
  EXPECT_TRUE(list_text(b, Action::close_chat).starts_with("NoShift+Ctrl+NoAlt+A")) << list_text(b, Action::close_chat);
}

TEST(ControlRowsTest, TheDisplayRowsRecordTheExactModifiers) {
  ActionBindings b = default_bindings();
  ASSERT_TRUE(bind_row(b, control_row_named("Detail level"), ControlColumn::keys, row_key(76), {.shift = true}));
  EXPECT_EQ(list_text(b, Action::cycle_background), "Shift+NoCtrl+NoAlt+Delete");
  // Energy bars' Shift+NoAlt+Delete overlaps it and goes.
  EXPECT_EQ(list_text(b, Action::toggle_energy_bars).find("Delete"), std::string::npos);
  // Worm tags' NoShift+NoAlt+Delete doesn't.
  EXPECT_NE(list_text(b, Action::cycle_worm_labels).find("Delete"), std::string::npos);
  EXPECT_TRUE(row_has_binding(b, control_row_named("Detail level"), ControlColumn::keys, row_key(76), {.shift = true}));
  // The same key without Shift is not the same binding on a row that takes modifiers.
  EXPECT_FALSE(row_has_binding(b, control_row_named("Detail level"), ControlColumn::keys, row_key(76), {}));
  ASSERT_TRUE(bind_row(b, control_row_named("Precise clocks"), ControlColumn::keys, row_key(225), {.shift = true}));
  // A modifier key bound as the key itself is stored without modifiers, although Shift is reported
  // as held while it is pressed.
  EXPECT_EQ(b.bindings(Action::toggle_precise_clocks).front(), Binding{row_key(225)});
  EXPECT_TRUE(is_modifier_key(row_key(229)));
  EXPECT_FALSE(is_modifier_key(row_key(227)));
  // The number 224 is Left Ctrl only for a key; the device kind has to be checked as well.
  EXPECT_FALSE(is_modifier_key({DeviceKind::mouse_button, 224}));
}

TEST(ControlRowsTest, ReturnForJumpReplacesReturnAndKeypadEnter) {
  ActionBindings b = default_bindings();
  const std::size_t jump = control_row_named("Jump");
  // Any entry of the row's list counts, not just the first: Keypad Enter comes second.
  EXPECT_TRUE(row_has_binding(b, jump, ControlColumn::keys, row_key(88), {}));
  ASSERT_TRUE(bind_row(b, jump, ControlColumn::keys, row_key(40), {}));
  // Binding replaces all the keys of the row, so Keypad Enter goes too, while the gamepad button
  // stays.
  EXPECT_EQ(list_text(b, Action::jump), "Return, Gamepad.East");
}

TEST(ControlRowsTest, AimHoldFollowsAimUpAndDown) {
  ActionBindings b = default_bindings();
  ASSERT_TRUE(bind_row(b, control_row_named("Aim up"), ControlColumn::keys, row_key(26), {}));  // W
  const std::string hold = list_text(b, Action::aim_hold);
  // The default list starts with "Up, Down". Only the aim-up key is replaced, in its place, so
  // holding either aim key still counts after the change.
  EXPECT_TRUE(hold.starts_with("W, Down")) << hold;
}

}  // namespace
}  // namespace pvr::controls
