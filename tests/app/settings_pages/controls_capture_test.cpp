/// @file controls_capture_test.cpp The Controls section's fields and
/// actions, and the capture of a control's new input, without a window.
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "app/settings_pages/controls_section.h"
#include "app/settings_pages/model_fields.h"
#include "app/settings_pages/key_capture.h"
#include "controls/binding_text.h"
#include "controls/control_rows.h"

namespace pvr::app {
namespace {

using controls::DeviceKind;
using controls::InputCode;

using Rows = std::vector<rmlui::ModelRow>;
using test::cell;
using test::cell_flag;
using test::flag;
using test::rows;

// The index is an SDL scancode: 4 is A, 9 is F, 10 is G, 40 is Enter, 41 is Escape, and the
// modifiers used below lie from 224 to 229.
constexpr InputCode scancode(std::uint8_t index) { return {DeviceKind::key, index}; }

TEST(ControlsSectionTest, TheGroupsHoldTheirRowsInOrder) {
  const auto fields = controls_fields(controls::default_bindings(), std::nullopt);
  const std::vector<std::pair<std::string_view, std::size_t>> sizes{
      {"match_controls", 19}, {"panel_controls", 6}, {"screen_controls", 5}, {"replay_controls", 12},
      {"chat_controls", 6}};
  // The running sum is each group's first row in control_rows(): 0, 19, 25, 30 and 42, with 48
  // rows in all. The actions name rows by this overall number, not by their place in a group.
  std::size_t first = 0;
  for (const auto& [name, size] : sizes) {
    const Rows& group = rows(fields, name);
    ASSERT_EQ(group.size(), size) << name;
    EXPECT_EQ(cell(group.front(), "name"), controls::control_rows()[first].label) << name;
    first += size;
  }
  const Rows& match = rows(fields, "match_controls");
  EXPECT_EQ(cell(match[10], "keys"), "1 to 5");
  // Row 10's keys are a fixed range, so that cell has no action to ask for a key, while its
  // gamepad cell can still be bound.
  EXPECT_EQ(cell(match[10], "keys_action"), "");
  EXPECT_EQ(cell(match[10], "pad_action"), "settings:controls:10:pad");
  EXPECT_FALSE(flag(fields, "controls_asked"));
  EXPECT_EQ(std::get<std::string>(fields.at("asked_name")), "");
}

TEST(ControlsSectionTest, TheAskedCellShowsItsPrompt) {
  const auto bindings = controls::default_bindings();
  auto asked = parse_controls_action("settings:controls:0:keys");
  // The pair is row, then column: 0 for keys, 1 for the gamepad. The extra parentheses keep the
  // macro from splitting the braces at the comma.
  ASSERT_EQ(asked, (ControlsAsked{0, 0}));
  auto fields = controls_fields(bindings, asked);
  EXPECT_EQ(cell(rows(fields, "match_controls")[0], "keys"), "Press a key");
  EXPECT_TRUE(cell_flag(rows(fields, "match_controls")[0], "keys_asked"));
  EXPECT_TRUE(flag(fields, "controls_asked"));
  EXPECT_FALSE(flag(fields, "asked_pad"));
  EXPECT_FALSE(flag(fields, "asked_held"));
  EXPECT_EQ(std::get<std::string>(fields.at("asked_name")), "Walk left");

  // The prompt follows the row as well as the column: row 18's gamepad cell wants a stick, row 0's
  // a button.
  fields = controls_fields(bindings, parse_controls_action("settings:controls:18:pad"));
  EXPECT_EQ(cell(rows(fields, "match_controls")[18], "pad"), "Push a stick");
  EXPECT_TRUE(flag(fields, "asked_stick"));
  EXPECT_TRUE(flag(fields, "asked_pad"));
  fields = controls_fields(bindings, parse_controls_action("settings:controls:0:pad"));
  EXPECT_EQ(cell(rows(fields, "match_controls")[0], "pad"), "Press a button");
  // Row 43 is the second chat row, since the chat group starts at 42.
  fields = controls_fields(bindings, parse_controls_action("settings:controls:43:keys"));
  EXPECT_TRUE(flag(fields, "asked_held"));
  EXPECT_EQ(cell(rows(fields, "chat_controls")[1], "keys"), "Press a key");
}

TEST(ControlsSectionTest, OnlyBindableCellsAreAskedFor) {
  // The refusals cover a fixed cell (10), one row past the last (48), wrong case, missing or extra
  // parts, signs and spaces. The long number is 2 to the power 64, which must not wrap round to
  // row 0.
  for (const char* refused :
       {"settings:controls:10:keys", "settings:controls:48:keys", "settings:controls:3:Keys", "settings:controls:3:keys:",
        "settings:controls::keys", "settings:controls:3", "settings:controls:-3:keys", "settings:controls:+3:keys",
        "settings:controls: 3:keys", "settings:controls:18446744073709551616:pad", "settings:controls:reset"}) {
    EXPECT_EQ(parse_controls_action(refused), std::nullopt) << refused;
  }
  // Leading zeros are no fault: 03 is read as row 3.
  EXPECT_EQ(parse_controls_action("settings:controls:03:pad"), (ControlsAsked{3, 1}));
  EXPECT_TRUE(is_controls_reset("settings:controls:reset"));
  EXPECT_FALSE(is_controls_reset("settings:controls:reset:"));
}

// A row given another row's input says so, and offers that row its own
// input before; a free input takes nothing and offers nothing.
TEST(ControlsSectionTest, AnInputTakenFromAnotherRowIsToldWithASwap) {
  constexpr std::size_t kJump = 4;
  constexpr std::size_t kFire = 6;
  constexpr InputCode kF = scancode(9);
  const auto keys = controls::ControlColumn::keys;
  controls::ActionBindings fire_on_f = controls::default_bindings();
  // Fire is put on F first, so that F is its only key and Jump's taking it leaves Fire with none.
  ASSERT_TRUE(controls::bind_row(fire_on_f, kFire, keys, kF, {}));
  const std::string jump_before = controls::row_text(fire_on_f, kJump, keys);
  ASSERT_NE(jump_before, "None");
  controls::ActionBindings jump_on_f = fire_on_f;
  ASSERT_TRUE(controls::bind_row(jump_on_f, kJump, keys, kF, {}));
  ASSERT_EQ(controls::row_text(jump_on_f, kFire, keys), "None");

  // What was taken is found by comparing the bindings before and after, given the cell that was
  // just bound. The same call with a free key finds nothing.
  const auto taken = input_taken(fire_on_f, jump_on_f, {kJump, 0});
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->row, kFire);
  EXPECT_EQ(taken->bound_row, kJump);
  EXPECT_EQ(taken->input, "F");
  // Jump had Enter and Keypad Enter: Fire is offered both, and the swap
  // drops neither.
  EXPECT_EQ(jump_before, "Enter / Keypad Enter");
  EXPECT_EQ(taken->swap_text, "Enter / Keypad Enter");
  const auto fields = controls_fields(jump_on_f, std::nullopt, taken);
  EXPECT_EQ(std::get<std::string>(fields.at("taken_note")), "F was Fire's: Fire has no key now.");
  EXPECT_EQ(std::get<std::string>(fields.at("swap_offer")), "GIVE FIRE ENTER / KEYPAD ENTER");

  controls::ActionBindings swapped = jump_on_f;
  // The swap works on the bindings after the change: Fire gets what Jump had before, and Jump
  // keeps the F it took.
  ASSERT_TRUE(swap_taken_input(swapped, *taken));
  EXPECT_EQ(controls::row_text(swapped, kFire, keys), "Enter / Keypad Enter");
  EXPECT_EQ(controls::row_text(swapped, kJump, keys), "F");

  // Fire given Enter the other way: Enter takes Keypad Enter, which shares
  // its key, from Jump too. The swap gives Jump Space and keeps Keypad Enter
  // with Fire, so that every key of both rows is still bound.
  controls::ActionBindings fire_on_enter = controls::default_bindings();
  // Fire's own key before this is Space, which is what the swap then offers to Jump.
  ASSERT_TRUE(controls::bind_row(fire_on_enter, kFire, keys, scancode(40), {}));
  const auto enter_taken = input_taken(controls::default_bindings(), fire_on_enter, {kFire, 0});
  ASSERT_TRUE(enter_taken);
  EXPECT_EQ(enter_taken->row, kJump);
  EXPECT_EQ(enter_taken->swap_text, "Space");
  ASSERT_TRUE(swap_taken_input(fire_on_enter, *enter_taken));
  EXPECT_EQ(controls::row_text(fire_on_enter, kFire, keys), "Enter / Keypad Enter");
  EXPECT_EQ(controls::row_text(fire_on_enter, kJump, keys), "Space");

  // A row left with an input of its own keeps it beside the swapped ones.
  controls::ActionBindings two_keys = controls::default_bindings();
  // bind_row replaces the row's keys, while add_row_binding puts another beside them, so Jump now
  // holds F and G. Fire then takes only G, and the swap must add Space to the F that is left.
  ASSERT_TRUE(controls::bind_row(two_keys, kJump, keys, kF, {}));
  ASSERT_TRUE(controls::add_row_binding(two_keys, kJump, keys, scancode(10), {}));
  controls::ActionBindings fire_on_g = two_keys;
  ASSERT_TRUE(controls::bind_row(fire_on_g, kFire, keys, scancode(10), {}));
  const auto g_taken = input_taken(two_keys, fire_on_g, {kFire, 0});
  ASSERT_TRUE(g_taken);
  ASSERT_TRUE(swap_taken_input(fire_on_g, *g_taken));
  EXPECT_EQ(controls::row_text(fire_on_g, kFire, keys), "G");
  EXPECT_EQ(controls::row_text(fire_on_g, kJump, keys), "F / Space");

  // Nothing is told of a binding that took nothing, nor shown without one.
  controls::ActionBindings free_key = controls::default_bindings();
  // G belongs to no row by default, so nobody loses it.
  ASSERT_TRUE(controls::bind_row(free_key, kJump, keys, scancode(10), {}));
  EXPECT_FALSE(input_taken(controls::default_bindings(), free_key, {kJump, 0}));
  const auto quiet = controls_fields(free_key, std::nullopt);
  EXPECT_EQ(std::get<std::string>(quiet.at("taken_note")), "");
  EXPECT_EQ(std::get<std::string>(quiet.at("swap_offer")), "");
  EXPECT_TRUE(is_controls_swap("settings:controls:swap"));
  // The swap action has its own test and must not be read as a request for a cell.
  EXPECT_FALSE(parse_controls_action("settings:controls:swap"));
}

// Each test gets a fresh capture and the default bindings. A press that is taken hands back the
// changed bindings in its result, and the tests read them there.
class KeyCaptureTest : public ::testing::Test {
 protected:
  KeyCapture capture;
  controls::ActionBindings bindings = controls::default_bindings();
};

TEST_F(KeyCaptureTest, EscapeGivesUpAndARepeatOfTheBindingChangesNothing) {
  capture.start(0, 0);
  EXPECT_EQ(capture.press(scancode(41), bindings).outcome, CaptureOutcome::given_up);
  capture.start(0, 0);
  // Giving up here doesn't mean cancelling by Escape: the key is already the row's own, so there
  // is nothing to change.
  EXPECT_EQ(capture.press(scancode(80), bindings).outcome, CaptureOutcome::given_up);  // Left already walks left
  capture.start(0, 0);
  const auto taken = capture.press(scancode(4), bindings);
  ASSERT_EQ(taken.outcome, CaptureOutcome::taken);
  // Only the first letter is compared, so whatever else walk_left is bound to doesn't matter.
  EXPECT_EQ(controls::bindings_text(taken.bindings->bindings(controls::Action::walk_left)).substr(0, 1), "A");
  capture.end();
  // After end() the same key that was taken before is ignored, because no cell is being asked for.
  EXPECT_EQ(capture.press(scancode(4), bindings).outcome, CaptureOutcome::nothing);
}

TEST_F(KeyCaptureTest, ChordsOnRowsThatTakeModifiers) {
  // Detail level: Ctrl held, then A, binds Ctrl+A; releasing Ctrl binds nothing more.
  capture.start(25, 0);
  // On a row that takes modifiers, a Ctrl press alone decides nothing: it may be the start of a
  // chord or the whole binding, and only the next key or the release tells.
  EXPECT_EQ(capture.press(scancode(224), bindings).outcome, CaptureOutcome::nothing);
  const auto chord = capture.press(scancode(4), bindings);
  ASSERT_EQ(chord.outcome, CaptureOutcome::taken);
  // The modifier states are exact: the one that was held must be down and the other two up.
  EXPECT_EQ(chord.bindings->bindings(controls::Action::cycle_background).front(),
            (controls::Binding{scancode(4), controls::ModifierState::up, controls::ModifierState::down,
                               controls::ModifierState::up}));
  EXPECT_TRUE(capture.chord_used);
  // Ctrl pressed and released alone binds Ctrl.
  capture.start(25, 0);
  // This is the right Ctrl, where the chord above used the left one; the binding keeps the very
  // key that was pressed.
  EXPECT_EQ(capture.press(scancode(228), bindings).outcome, CaptureOutcome::nothing);
  const auto alone = capture.release(scancode(228), bindings);
  ASSERT_EQ(alone.outcome, CaptureOutcome::taken);
  EXPECT_EQ(alone.bindings->bindings(controls::Action::cycle_background).front(), controls::Binding{scancode(228)});
  // A release of a modifier not marked held does nothing.
  capture.start(25, 0);
  // Such a release comes when a modifier was already down as the capture started. Binding it would
  // take a key the player never pressed for this cell.
  EXPECT_EQ(capture.release(scancode(225), bindings).outcome, CaptureOutcome::nothing);
  // A window that lost the focus forgets the held Shift: the next key binds
  // without it.
  capture.start(25, 0);
  EXPECT_EQ(capture.press(scancode(229), bindings).outcome, CaptureOutcome::nothing);
  // The release of Shift may go to another window and never arrive here. Without this call the
  // next key would be bound as a chord with Shift.
  capture.forget_modifiers();
  const auto plain = capture.press(scancode(5), bindings);
  ASSERT_EQ(plain.outcome, CaptureOutcome::taken);
  EXPECT_EQ(plain.bindings->bindings(controls::Action::cycle_background).front().shift, controls::ModifierState::up);
}

TEST_F(KeyCaptureTest, ARowWithoutModifiersBindsCtrlAtOnce) {
  capture.start(6, 0);  // Fire
  // Fire takes no modifiers, so Ctrl can't begin a chord and is bound on the press, without
  // waiting for its release as row 25 does.
  const auto taken = capture.press(scancode(224), bindings);
  ASSERT_EQ(taken.outcome, CaptureOutcome::taken);
  EXPECT_EQ(taken.bindings->bindings(controls::Action::fire).front(), controls::Binding{scancode(224)});
}

TEST_F(KeyCaptureTest, ALeftClickEndsTheCaptureExceptOnPickAndAimAt) {
  const InputCode left{DeviceKind::mouse_button, 0};
  capture.start(0, 0);
  EXPECT_EQ(capture.press(left, bindings).outcome, CaptureOutcome::given_up);
  capture.start(9, 0);  // Pick and aim at, already the left button
  // The outcome is the same as on row 0 but for another reason: the left button is already this
  // row's own input.
  EXPECT_EQ(capture.press(left, bindings).outcome, CaptureOutcome::given_up);
  capture.start(9, 0);
  EXPECT_EQ(capture.press({DeviceKind::mouse_button, 1}, bindings).outcome, CaptureOutcome::taken);
  auto moved = bindings;
  // With the button removed from the action, the same click is a new input for row 9 and is taken.
  // This shows that the row does accept the left button.
  moved.set_bindings(controls::Action::pointer_primary, {});
  capture.start(9, 0);
  EXPECT_EQ(capture.press(left, moved).outcome, CaptureOutcome::taken);
  capture.start(0, 1);
  // In the gamepad column a mouse button gives up the capture, even one that row 9's key column
  // accepts.
  EXPECT_EQ(capture.press({DeviceKind::mouse_button, 1}, bindings).outcome, CaptureOutcome::given_up);
  // A key in the gamepad column is refused and the capture goes on.
  capture.start(0, 1);
  // Refused differs from given up: the cell is still asked for, so the player can go on to press a
  // gamepad button.
  EXPECT_EQ(capture.press(scancode(4), bindings).outcome, CaptureOutcome::refused);
  EXPECT_TRUE(capture.active);
}

TEST_F(KeyCaptureTest, AStickPushedToBindIsSwallowedUntilItComesBack) {
  capture.start(18, 1);
  const auto taken = capture.press({DeviceKind::axis_negative, 1}, bindings);
  ASSERT_EQ(taken.outcome, CaptureOutcome::taken);
  capture.end();
  // The swallowing outlasts end(), since the stick is still pushed when the capture closes and
  // would otherwise act at once on its new binding.
  EXPECT_TRUE(capture.swallow_held(1, true));
  // Only the axis that was bound is swallowed; axis 0 works as usual.
  EXPECT_FALSE(capture.swallow_held(0, true));
  // The stick's return clears the mark, so the next push of axis 1 counts as ordinary input.
  EXPECT_FALSE(capture.swallow_held(1, false));
  EXPECT_FALSE(capture.swallow_held(1, true));
}

}  // namespace
}  // namespace pvr::app
