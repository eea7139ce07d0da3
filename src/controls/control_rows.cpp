/// @file control_rows.cpp The Controls section's row table, its texts and its
/// binding rules.
#include "controls/control_rows.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "controls/input_names.h"
#include "controls/key_state.h"

namespace pvr::controls {

namespace {

using A = Action;

template <std::size_t N>
using Actions = std::array<Action, N>;

// The first action of a list speaks for its row: row_text and row_has_binding read only that one,
// while bind_input gives the new input to every action in the list. Reordering a list therefore
// changes which bindings the row shows.
constexpr Actions<3> kWalkLeft{A::walk_left, A::direction_left, A::shape_previous};
constexpr Actions<3> kWalkRight{A::walk_right, A::direction_right, A::shape_next};
constexpr Actions<1> kAimUp{A::aim_up};
constexpr Actions<1> kAimDown{A::aim_down};
constexpr Actions<1> kJumpKeys{A::jump};
// Binding Jump on the gamepad moves menu_back along with it. The key column uses kJumpKeys, so a
// new jump key leaves menu_back's keys alone.
constexpr Actions<2> kJumpPad{A::jump, A::menu_back};
constexpr Actions<1> kBackflip{A::backflip};
constexpr Actions<3> kFireKeys{A::fire, A::unknown_wa_15, A::skip_replay};
constexpr Actions<2> kFirePad{A::fire, A::skip_replay};
constexpr Actions<1> kNextWorm{A::next_worm};
constexpr Actions<1> kWeaponPanel{A::pointer_secondary};
constexpr Actions<1> kPick{A::pointer_primary};
constexpr Actions<1> kFuse{A::weapon_setting_next};
constexpr Actions<1> kBounce{A::bounce_toggle};
constexpr Actions<3> kFacingKeys{A::lock_facing, A::speed_modifier, A::cursor_fast};
constexpr Actions<1> kFacingPad{A::lock_facing};
// camera_lock stands first, so the key column shows and tests its bindings; centre_camera is
// written alongside it.
constexpr Actions<2> kCentreKeys{A::camera_lock, A::centre_camera};
constexpr Actions<1> kCentrePad{A::centre_camera};
constexpr Actions<1> kInstantReplay{A::instant_replay};
constexpr Actions<1> kPause{A::pause_menu};
constexpr Actions<1> kZoomIn{A::zoom_in};
constexpr Actions<1> kZoomOut{A::zoom_out};
constexpr Actions<1> kMoveView{A::move_view};
constexpr Actions<1> kPanelLeft{A::panel_left};
constexpr Actions<1> kPanelRight{A::panel_right};
constexpr Actions<1> kPanelUp{A::panel_up};
constexpr Actions<1> kPanelDown{A::panel_down};
constexpr Actions<1> kPanelPick{A::panel_pick};
constexpr Actions<1> kPanelClose{A::panel_close};
constexpr Actions<1> kDetail{A::cycle_background};
constexpr Actions<1> kTags{A::cycle_worm_labels};
constexpr Actions<1> kSeeThrough{A::toggle_transparent_labels};
constexpr Actions<1> kEnergy{A::toggle_energy_bars};
constexpr Actions<1> kClocks{A::toggle_precise_clocks};
constexpr Actions<1> kSpeed1{A::replay_speed_1};
constexpr Actions<1> kSpeed2{A::replay_speed_2};
constexpr Actions<1> kSpeed3{A::replay_speed_3};
constexpr Actions<1> kSpeed4{A::replay_speed_4};
constexpr Actions<1> kSpeed5{A::replay_speed_5};
constexpr Actions<1> kSpeed6{A::replay_speed_6};
constexpr Actions<1> kSpeed7{A::replay_speed_7};
constexpr Actions<1> kSpeed8{A::replay_speed_8};
constexpr Actions<1> kSpeed9{A::replay_speed_9};
constexpr Actions<1> kSpeed0{A::replay_speed_0};
constexpr Actions<1> kFrameStep{A::frame_step};
constexpr Actions<1> kMarkFrame{A::mark_frame};
constexpr Actions<1> kOpenChat{A::open_chat};
constexpr Actions<1> kCloseChat{A::close_chat};
constexpr Actions<1> kHistoryOpen{A::chat_history_open};
constexpr Actions<1> kHistoryClose{A::chat_history_close};
constexpr Actions<1> kMoreLines{A::chat_more_lines};
constexpr Actions<1> kFewerLines{A::chat_fewer_lines};

// An empty list marks a column with nothing to bind: row_text shows the row's key_text there, and
// binding or testing an input answers false.
constexpr std::span<const Action> kNone{};

// Both columns share one action list, yet binding one column keeps the other's inputs, because
// bind_input sorts each action's bindings by device.
constexpr ControlRow both(std::string_view label, std::span<const Action> actions) {
  return {label, actions, actions, {}, {}};
}
// For rows whose key drives other actions than their gamepad button does.
constexpr ControlRow split(std::string_view label, std::span<const Action> keys, std::span<const Action> pad) {
  return {label, keys, pad, {}, {}};
}
// The key column is fixed text, such as "1 to 5", and can't be rebound.
constexpr ControlRow pad_only(std::string_view label, std::string_view key_text, std::span<const Action> pad) {
  return {label, kNone, pad, key_text, {}};
}
// The text stands in front of the key column's bindings, for an input that works besides them.
constexpr ControlRow extra(std::string_view label, std::span<const Action> actions, std::string_view text) {
  return {label, actions, actions, {}, text};
}
// Rows give up inputs only to rows of their own group, so a panel row may share a key with a
// walking row. The panel group also skips the reserved check in bind_input.
constexpr ControlRow panel(std::string_view label, std::span<const Action> actions) {
  ControlRow row = both(label, actions);
  row.group = RowGroup::panel;
  return row;
}
constexpr ControlRow screen(std::string_view label, std::span<const Action> actions) {
  ControlRow row = both(label, actions);
  row.screen_section = true;
  return row;
}
// The replay flag lifts the reserved check in bind_input. The group stays the one that both()
// gives, so these rows still take inputs from the other rows of that group.
constexpr ControlRow replay(std::string_view label, std::span<const Action> actions) {
  ControlRow row = both(label, actions);
  row.replay_section = true;
  return row;
}
// The group is a parameter because opening the line competes with the ordinary rows, while the
// other chat rows work beside typing and get the stricter chat_keys rules.
constexpr ControlRow chat(std::string_view label, std::span<const Action> actions, RowGroup group) {
  ControlRow row = both(label, actions);
  row.chat_section = true;
  row.group = group;
  return row;
}
// The gamepad column of such a row holds a whole stick. It goes through bind_stick, and it gives
// its input up to rows of any group.
constexpr ControlRow stick(std::string_view label, std::string_view key_text, std::span<const Action> pad) {
  ControlRow row = pad_only(label, key_text, pad);
  row.stick_row = true;
  return row;
}

// A row's number is its index here, and every function below takes that number, so moving an entry
// changes what a caller's number means. More entries than control_row_count don't compile; fewer
// leave blank rows at the end.
constexpr std::array<ControlRow, control_row_count> kRows{
    both("Walk left", kWalkLeft),
    both("Walk right", kWalkRight),
    both("Aim up", kAimUp),
    both("Aim down", kAimDown),
    split("Jump", kJumpKeys, kJumpPad),
    both("Backflip", kBackflip),
    split("Fire", kFireKeys, kFirePad),
    both("Next worm", kNextWorm),
    both("Weapon panel", kWeaponPanel),
    both("Pick and aim at", kPick),
    pad_only("Next fuse or count", "1 to 5", kFuse),
    pad_only("Switch the bounce", "- / +", kBounce),
    split("Keep facing", kFacingKeys, kFacingPad),
    split("Centre the camera", kCentreKeys, kCentrePad),
    both("Instant replay", kInstantReplay),
    both("Pause menu", kPause),
    extra("Zoom in", kZoomIn, "Mouse wheel up"),
    extra("Zoom out", kZoomOut, "Mouse wheel down"),
    stick("Move the view", "Mouse", kMoveView),
    panel("Weapon panel left", kPanelLeft),
    panel("Weapon panel right", kPanelRight),
    panel("Weapon panel up", kPanelUp),
    panel("Weapon panel down", kPanelDown),
    panel("Weapon panel pick", kPanelPick),
    panel("Weapon panel close", kPanelClose),
    screen("Detail level", kDetail),
    screen("Worm tags", kTags),
    screen("See-through tags", kSeeThrough),
    screen("Energy bars", kEnergy),
    screen("Precise clocks", kClocks),
    replay("Speed 1x", kSpeed1),
    replay("Speed 1.5x", kSpeed2),
    replay("Speed 2x", kSpeed3),
    replay("Speed 3x", kSpeed4),
    replay("Speed 4x", kSpeed5),
    replay("Speed 6x", kSpeed6),
    replay("Speed 8x", kSpeed7),
    replay("Speed 12x", kSpeed8),
    replay("Speed 16x", kSpeed9),
    replay("Faster speeds", kSpeed0),
    replay("Pause and step", kFrameStep),
    replay("Mark the frame", kMarkFrame),
    chat("Open the chat line", kOpenChat, RowGroup::ordinary),
    chat("Close the chat line", kCloseChat, RowGroup::chat_keys),
    chat("Show chat history", kHistoryOpen, RowGroup::chat_keys),
    chat("Hide chat history", kHistoryClose, RowGroup::chat_keys),
    chat("More chat lines", kMoreLines, RowGroup::chat_keys),
    chat("Fewer chat lines", kFewerLines, RowGroup::chat_keys),
};

// Actions no row shows whose bindings no row may take: besides the global,
// panel and text contexts and aim_hold.
bool is_reserved(Action action) {
  // The range test relies on the order of the Action enumerators: one inserted between
  // weapon_setting_0 and weapon_group_12 becomes reserved too.
  const auto n = static_cast<std::uint8_t>(action);
  return action == A::position_lock || (n >= static_cast<std::uint8_t>(A::weapon_setting_0) &&
                                        n <= static_cast<std::uint8_t>(A::weapon_group_12)) ||
         action == A::camera_scroll_lock || action == A::minimize || action == A::pointer_tertiary;
}

// The text actions no row shows, and the chat targets.
bool is_chat_guarded(Action action) {
  // Two ranges of enumerators, again dependent on their order in Action. Only rows of the
  // chat_keys group are tested against them.
  const auto n = static_cast<std::uint8_t>(action);
  return (n >= static_cast<std::uint8_t>(A::text_left) && n <= static_cast<std::uint8_t>(A::text_backspace_word)) ||
         (n >= static_cast<std::uint8_t>(A::chat_target_1) && n <= static_cast<std::uint8_t>(A::chat_target_modifier));
}

// Keyboard and mouse together make up the key column; gamepad buttons and both axis directions
// belong to the other one.
bool is_key_device(InputCode code) {
  return code.kind == DeviceKind::key || code.kind == DeviceKind::mouse_button;
}
// True when both sides agree: a key device for the key column, or any other device for the gamepad
// column.
bool in_column(InputCode code, ControlColumn column) { return is_key_device(code) == (column == ControlColumn::keys); }

// Only up against down keeps two bindings apart; either meets both.
bool modifier_overlaps(ModifierState a, ModifierState b) {
  return a == ModifierState::either || b == ModifierState::either || a == b;
}

// Two bindings collide when one press could set off both: the same slot, and all three modifiers
// compatible. Ctrl down and Ctrl up on one key don't collide, but Ctrl either collides with each
// of them. A code without a slot collides with nothing, not even itself.
bool overlaps(const Binding& a, const Binding& b) {
  const std::size_t slot = shared_slot(a.code);
  return slot != no_slot && slot == shared_slot(b.code) && modifier_overlaps(a.shift, b.shift) &&
         modifier_overlaps(a.ctrl, b.ctrl) && modifier_overlaps(a.alt, b.alt);
}

// Scans the bindings of each action the predicate accepts, whether or not a row shows that action.
template <typename Pred>
bool any_binding_of(const ActionBindings& bindings, Pred is_action, const Binding& b) {
  for (std::size_t n = 0; n < action_count; ++n) {
    const auto action = static_cast<Action>(n);
    if (!is_action(action)) continue;
    for (const Binding& held : bindings.bindings(action)) {
      if (overlaps(held, b)) return true;
    }
  }
  return false;
}

// A captured modifier is always down or up, never either, so P caught without Ctrl and Ctrl+P can
// stand on different rows.
ModifierState state_of(bool down) { return down ? ModifierState::down : ModifierState::up; }

Binding make_binding(std::size_t row, InputCode code, HeldModifiers held) {
  // With Ctrl held, P becomes Ctrl down, Shift up, Alt up. A modifier key caught as the input
  // itself keeps the default states, so that it doesn't ask for itself to be held as well.
  if (takes_modifiers(row) && code.kind == DeviceKind::key && !is_modifier_key(code)) {
    return {code, state_of(held.shift), state_of(held.ctrl), state_of(held.alt)};
  }
  return {code};
}

// A key that types a character in the chat line.
bool types_character(InputCode code) {
  if (code.kind != DeviceKind::key) return false;
  const std::uint8_t s = code.index;
  // The ranges follow the scancodes named in own_key_name: 39 is "0", 45 is "-" and 100 is the
  // left backslash. Enter (40) falls in the gap between the first two ranges, and Keypad Enter
  // (88) is taken out of the last, as neither types a character.
  return ((s >= 4 && s <= 39) || (s >= 44 && s <= 56) || (s >= 84 && s <= 100)) && s != 88;
}

// Returns a copy in the original order, so a caller can build an action's new list from the old
// one before setting it.
std::vector<Binding> of_column(std::span<const Binding> list, bool keys) {
  std::vector<Binding> kept;
  for (const Binding& b : list) {
    if (is_key_device(b.code) == keys) kept.push_back(b);
  }
  return kept;
}

// Rebuilds aim_hold from scratch as the keys of aim_up, then those of aim_down, then their gamepad
// inputs in the same order. It has to run after any change to the two aim actions, including
// inputs taken away by another row; otherwise aim_hold would still answer to the old inputs.
void sync_aim_hold(ActionBindings& bindings) {
  std::vector<Binding> list = of_column(bindings.bindings(A::aim_up), true);
  const auto append = [&list](std::vector<Binding> more) { list.insert(list.end(), more.begin(), more.end()); };
  append(of_column(bindings.bindings(A::aim_down), true));
  append(of_column(bindings.bindings(A::aim_up), false));
  append(of_column(bindings.bindings(A::aim_down), false));
  bindings.set_bindings(A::aim_hold, std::move(list));
}

// A stick is known by its x axis alone; a code for which stick_of gives nothing matches no stick.
bool same_stick(InputCode a, const StickScroll& stick) {
  const auto other = stick_of(a);
  return other && other->x_axis == stick.x_axis;
}

// Gives a whole stick to the row and takes it from every other row, whatever its group. False
// means that nothing was changed.
bool bind_stick(ActionBindings& bindings, std::size_t row, const StickScroll& stick) {
  // The order matters: sides[1], the positive x direction, is the one stored further down.
  const std::array<Binding, 4> sides{Binding{{DeviceKind::axis_negative, stick.x_axis}},
                                     Binding{{DeviceKind::axis_positive, stick.x_axis}},
                                     Binding{{DeviceKind::axis_negative, stick.y_axis}},
                                     Binding{{DeviceKind::axis_positive, stick.y_axis}}};
  // All four directions are checked before the first write, so a refusal can't leave the stick
  // half moved.
  for (const Binding& side : sides) {
    if (any_binding_of(bindings, is_reserved, side)) return false;
  }
  for (std::size_t other = 0; other < control_row_count; ++other) {
    if (other == row) continue;
    // Both lists are cleared because a split row may name an action in one column only. An action
    // found in both is filtered twice, and the second pass finds nothing left to remove.
    for (const auto list : {kRows[other].key_actions, kRows[other].pad_actions}) {
      for (const Action action : list) {
        std::vector<Binding> kept;
        for (const Binding& b : bindings.bindings(action)) {
          if (is_key_device(b.code) || !same_stick(b.code, stick)) kept.push_back(b);
        }
        bindings.set_bindings(action, std::move(kept));
      }
    }
  }
  for (const Action action : kRows[row].pad_actions) {
    std::vector<Binding> list = of_column(bindings.bindings(action), true);
    // One direction stands for the whole stick; row_text and row_has_binding get the stick back
    // from it through stick_of. The action's keys stay, and its earlier gamepad inputs are
    // dropped.
    list.push_back(sides[1]);
    bindings.set_bindings(action, std::move(list));
  }
  // The aim actions may just have lost their stick directions.
  sync_aim_hold(bindings);
  return true;
}

// Turns a joined name into words: "KpEnter" becomes "KeypadEnter" and then "Keypad Enter".
std::string spaced_key_name(std::string name) {
  if (name.starts_with("Kp")) name = "Keypad" + name.substr(2);
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool capital_or_digit = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // A space goes in only after a small letter, so "PageUp" is split while "F12" stays whole.
    if (i > 0 && capital_or_digit && name[i - 1] >= 'a' && name[i - 1] <= 'z') out += ' ';
    out += c;
  }
  return out;
}

// Gives nothing for a key without a name of its own, which sends display_name on to the spaced
// code name.
std::optional<std::string_view> own_key_name(std::uint8_t scancode) {
  static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 24> kNames{{
      {40, "Enter"},        {88, "Keypad Enter"}, {45, "-"},        {46, "="},        {47, "["},
      {48, "]"},            {49, "\\"},           {51, ";"},        {52, "'"},        {53, "`"},
      {54, ","},            {55, "."},            {56, "/"},        {84, "Keypad /"}, {85, "Keypad *"},
      {86, "Keypad -"},     {87, "Keypad +"},     {99, "Keypad ."}, {50, "#"},        {100, "\\ (left)"},
      {227, "Left Windows"}, {231, "Right Windows"}, {101, "Menu"}, {39, "0"},
  }};
  // Scancodes 30 to 38 are the digits 1 to 9, so 30 reads index 0, "1". The digit 0 follows at 39
  // and stands in the table above.
  if (scancode >= 30 && scancode <= 38) {
    static constexpr std::array<std::string_view, 9> kDigits{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    return kDigits[scancode - 30];
  }
  for (const auto& [code, name] : kNames) {
    // An entry left unfilled in the table would be code 0 with no text; the empty test keeps
    // scancode 0 from getting a blank name.
    if (code == scancode && !name.empty()) return name;
  }
  return std::nullopt;
}

}  // namespace

// The span points at a constant table that lives as long as the program.
std::span<const ControlRow, control_row_count> control_rows() { return kRows; }

// The tables are indexed by the code's own index; an index past the end of its table falls through
// to input_code_name.
std::string display_name(InputCode code) {
  static constexpr std::array<std::string_view, 5> kMouse{"Left mouse button", "Right mouse button",
                                                          "Middle mouse button", "Mouse back", "Mouse forward"};
  static constexpr std::array<std::string_view, 15> kPad{
      "A",  "B",  "X",         "Y",           "View",        "Guide",       "Start",      "Left stick click",
      "Right stick click", "LB", "RB", "D-pad up", "D-pad down", "D-pad left", "D-pad right"};
  // The outer index is the axis, the inner one its direction, negative first. The triggers repeat
  // their name, so both directions read alike.
  static constexpr std::array<std::array<std::string_view, 2>, 6> kAxes{{{"Left stick left", "Left stick right"},
                                                                          {"Left stick up", "Left stick down"},
                                                                          {"Right stick left", "Right stick right"},
                                                                          {"Right stick up", "Right stick down"},
                                                                          {"LT", "LT"},
                                                                          {"RT", "RT"}}};
  switch (code.kind) {
    case DeviceKind::key:
      if (auto own = own_key_name(code.index)) return std::string(*own);
      return spaced_key_name(input_code_name(code));
    case DeviceKind::mouse_button:
      if (code.index < kMouse.size()) return std::string(kMouse[code.index]);
      break;
    case DeviceKind::gamepad_button:
      if (code.index < kPad.size()) return std::string(kPad[code.index]);
      break;
    case DeviceKind::axis_negative:
    case DeviceKind::axis_positive:
      // The comparison serves as the index: false is 0, the negative side, and true is 1. Axis 1
      // positive gives "Left stick down".
      if (code.index < kAxes.size()) return std::string(kAxes[code.index][code.kind == DeviceKind::axis_positive]);
      break;
  }
  return input_code_name(code);
}

std::string row_text(const ActionBindings& bindings, std::size_t row, ControlColumn column) {
  if (row >= control_row_count) return "None";
  const ControlRow& r = kRows[row];
  const auto actions = r.actions(column);
  // Only a row made with kNone gets here, for its key column.
  if (actions.empty()) return std::string(r.key_text);
  const auto list = bindings.bindings(actions.front());
  // The stored binding is a single direction, but the row stands for the stick, so the stick's
  // name is shown instead. An x axis of 0 is the left one.
  if (r.stick_row && column == ControlColumn::pad) {
    for (const Binding& b : list) {
      if (auto stick = stick_of(b.code)) return stick->x_axis == 0 ? "Left stick" : "Right stick";
    }
    return "None";
  }
  // The fixed text comes first and counts as an entry, so the first binding after it gets a
  // separator: "Mouse wheel up / " and then the key.
  std::string text = column == ControlColumn::keys ? std::string(r.extra_text) : std::string();
  for (const Binding& b : list) {
    if (!in_column(b.code, column)) continue;
    if (!text.empty()) text += " / ";
    // Only modifiers that must be down are shown; up and either look the same to the player.
    if (b.ctrl == ModifierState::down) text += "Ctrl+";
    if (b.shift == ModifierState::down) text += "Shift+";
    if (b.alt == ModifierState::down) text += "Alt+";
    text += display_name(b.code);
  }
  return text.empty() ? "None" : text;
}

// A row number out of range gives false, so make_binding can ask without a check of its own.
bool takes_modifiers(std::size_t row) { return row < control_row_count && kRows[row].takes_modifiers(); }

bool is_modifier_key(InputCode code) {
  if (code.kind != DeviceKind::key) return false;
  switch (code.index) {
    // The codes missing from this run, 227 and 231, are the Windows keys of own_key_name; they
    // count as ordinary keys and can carry modifiers.
    case 224: case 225: case 226: case 228: case 229: case 230: return true;
    default: return false;
  }
}

// Tells whether the row already answers to an input. It tests for overlap rather than equality, so
// a binding with Ctrl either is found whether or not Ctrl is held.
bool row_has_binding(const ActionBindings& bindings, std::size_t row, ControlColumn column, InputCode code,
                     HeldModifiers held) {
  if (row >= control_row_count) return false;
  const ControlRow& r = kRows[row];
  const auto actions = r.actions(column);
  if (actions.empty()) return false;
  const auto list = bindings.bindings(actions.front());
  if (r.stick_row && column == ControlColumn::pad) {
    const auto stick = stick_of(code);
    if (!stick) return false;
    // Any input of the stick will do, though only one direction is stored.
    return std::ranges::any_of(list, [&](const Binding& b) { return same_stick(b.code, *stick); });
  }
  // Built by the same rules as in bind_input, so the test agrees with what binding this input
  // would store.
  const Binding wanted = make_binding(row, code, held);
  return std::ranges::any_of(list, [&](const Binding& b) { return in_column(b.code, column) && overlaps(b, wanted); });
}

namespace {

/// Binds a captured input to every action of the row's column, taking it
/// from the rows of the same group: in place of the column's inputs, or
/// after them when `added`.
bool bind_input(ActionBindings& bindings, std::size_t row, ControlColumn column, InputCode code, HeldModifiers held,
                bool added) {
  // 1-2: rows, columns and devices that can't take the input.
  if (row >= control_row_count) return false;
  // Every refusal from here on comes before the first change, so false leaves the bindings as they
  // were.
  const ControlRow& r = kRows[row];
  const auto actions = r.actions(column);
  if (actions.empty() || !in_column(code, column)) return false;
  if (r.stick_row && column == ControlColumn::pad) {
    // 3: the stick row takes a whole stick and nothing else.
    const auto stick = stick_of(code);
    // The modifiers and `added` play no part for a stick: bind_stick always replaces the one held.
    if (!stick) return false;
    return bind_stick(bindings, row, *stick);
  }
  // The kind is tested as well because a mouse button may have the same index as one of these
  // scancodes.
  if (column == ControlColumn::keys && code.kind == DeviceKind::key && (code.index == 0 || code.index == 41)) {
    return false;
  }
  // Index 5 is the button display_name calls "Guide"; no row can take it.
  if (column == ControlColumn::pad && code.kind == DeviceKind::gamepad_button && code.index == 5) return false;

  // 4-6: the binding, and the actions whose inputs no row takes.
  const Binding b = make_binding(row, code, held);
  // Panel and replay rows may share inputs with the reserved actions; for the other rows, a
  // collision refuses the input rather than taking it from the reserved action.
  if (r.group != RowGroup::panel && !r.replay_section && any_binding_of(bindings, is_reserved, b)) return false;
  if (r.group == RowGroup::chat_keys) {
    // Exactly one of Ctrl and Alt must be down. For a letter, Ctrl+H passes, while H, Shift+H and
    // Ctrl+Alt+H are refused, since such a press could be typing in the chat line.
    const bool one_of_ctrl_alt = (b.ctrl == ModifierState::down) != (b.alt == ModifierState::down);
    if (types_character(code) && !one_of_ctrl_alt) return false;
    if (any_binding_of(bindings, is_chat_guarded, b)) return false;
  }

  // 7: the other rows of the group, and the stick row, give the input up.
  for (std::size_t other = 0; other < control_row_count; ++other) {
    // The row itself is skipped because its lists are rebuilt below, where `added` decides what
    // stays.
    if (other == row || (kRows[other].group != r.group && !kRows[other].stick_row)) continue;
    for (const Action action : kRows[other].actions(column)) {
      std::vector<Binding> kept;
      for (const Binding& held_binding : bindings.bindings(action)) {
        // Only colliding bindings go: when Ctrl+P is bound, another row's P with Ctrl up stays,
        // and its P with Ctrl either is removed.
        if (!overlaps(held_binding, b)) kept.push_back(held_binding);
      }
      bindings.set_bindings(action, std::move(kept));
    }
  }

  // 8-9: one input per column (or one more, added), and aim_hold in step
  // with aiming.
  for (const Action action : actions) {
    // Read afresh for each action, since the actions of one row may hold different inputs in the
    // other column.
    const auto held_list = bindings.bindings(action);
    const bool keys = column == ControlColumn::keys;
    // The other column's inputs stay as they are; the column's own stay
    // only when the input is added, which the row then holds once.
    std::vector<Binding> list;
    const auto keep_own = [&] {
      if (!added) return;
      for (const Binding& own : of_column(held_list, keys)) {
        // Leaving out an equal binding keeps the input from standing twice. Adding A to a row with
        // A and B gives B, A: the newest is last.
        if (own != b) list.push_back(own);
      }
    };
    // Either branch puts keys before gamepad inputs, and the new input after the column's own.
    if (keys) {
      keep_own();
      list.push_back(b);
      const auto pad = of_column(held_list, false);
      list.insert(list.end(), pad.begin(), pad.end());
    } else {
      // This assignment replaces the whole list, so keep_own has to come after it.
      list = of_column(held_list, true);
      keep_own();
      list.push_back(b);
    }
    bindings.set_bindings(action, std::move(list));
  }
  // Needed whichever row was bound, since aim_up or aim_down may have given up an input above.
  sync_aim_hold(bindings);
  return true;
}

}  // namespace

// Replaces all the inputs the column held; add_row_binding keeps them and adds one.
bool bind_row(ActionBindings& bindings, std::size_t row, ControlColumn column, InputCode code, HeldModifiers held) {
  return bind_input(bindings, row, column, code, held, false);
}

// Follows the same rules as bind_row, including taking the input from colliding rows. The stick
// column is turned away first because bind_input would hand it to bind_stick, which replaces the
// stick instead of adding one.
bool add_row_binding(ActionBindings& bindings, std::size_t row, ControlColumn column, InputCode code,
                     HeldModifiers held) {
  // The stick row's gamepad column holds one stick.
  if (row < control_row_count && kRows[row].stick_row && column == ControlColumn::pad) return false;
  return bind_input(bindings, row, column, code, held, true);
}

}  // namespace pvr::controls
