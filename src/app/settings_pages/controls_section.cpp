/// @file controls_section.cpp The Controls section's rows and prompts.
#include "app/settings_pages/controls_section.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "app/settings_pages/settings_page.h"
#include "controls/control_rows.h"

namespace pvr::app {

namespace {

using controls::ControlColumn;
using controls::ControlRow;
using controls::RowGroup;

/// The group field of a row: panel rows, then the screen, replay and chat
/// sections, the rest in the match group.
std::size_t group_of(const ControlRow& row) {
  // The order decides: a panel row goes to the panel group whatever its section flags say. The
  // number is an index into kGroups.
  if (row.group == RowGroup::panel) return 1;
  if (row.screen_section) return 2;
  if (row.replay_section) return 3;
  if (row.chat_section) return 4;
  return 0;
}

bool in_column(controls::InputCode code, std::uint8_t column) {
  // Keys and mouse buttons belong to column 0, every other kind of input to the gamepad column.
  const bool keys = code.kind == controls::DeviceKind::key || code.kind == controls::DeviceKind::mouse_button;
  return keys == (column == 0);
}

/// "Jump", "JUMP".
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change, so the bytes of a multi-byte character in a label or key name
    // pass through untouched.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

/// "F was Fire's: Fire has no key now."
std::string taken_note(const InputTaken& taken) {
  const auto rows = controls::control_rows();
  const std::string_view from = rows[taken.row].label;
  // "None" has to match what row_text gives for a cell without inputs. A row that keeps one reads
  // like "Enter was Jump's: Jump has Keypad Enter now."
  if (taken.now != "None") return fmt::format("{} was {}'s: {} has {} now.", taken.input, from, from, taken.now);
  return fmt::format("{} was {}'s: {} has no {} now.", taken.input, from, from,
                     taken.column == 0 ? "key" : "button");
}

// In the order of group_of's numbers, since controls_fields pairs the two by index.
constexpr std::array<std::string_view, 5> kGroups{"match_controls", "panel_controls", "screen_controls",
                                                  "replay_controls", "chat_controls"};

}  // namespace

std::string control_action(std::uint64_t row, std::uint8_t column) {
  const auto rows = controls::control_rows();
  // The column is checked before the cast below, so no value outside the two columns reaches the
  // row's actions.
  if (row >= rows.size() || column > 1) return {};
  // An empty action marks a cell that can't be re-bound, and parse_controls_action relies on it to
  // refuse such a cell. Row 4's gamepad cell otherwise gives "settings:controls:4:pad".
  if (rows[row].actions(static_cast<ControlColumn>(column)).empty()) return {};
  return fmt::format("{}{}:{}", kControlsAction, row, column == 0 ? "keys" : "pad");
}

std::string control_cell_id(std::uint64_t row, std::uint8_t column) {
  return fmt::format("control-{}-{}", row, column == 0 ? "keys" : "pad");
}

// Finds the loss by comparing each other row's shown text before and after the binding, then works
// out from the bindings what was lost and what could be given back. The search ends at the first
// row that changed, so a second row that lost an input isn't reported.
std::optional<InputTaken> input_taken(const controls::ActionBindings& before, const controls::ActionBindings& after,
                                      const ControlsAsked& asked) {
  const auto rows = controls::control_rows();
  if (asked.row >= rows.size() || asked.column > 1) return std::nullopt;
  const auto column = static_cast<ControlColumn>(asked.column);
  for (std::size_t n = 0; n < rows.size(); ++n) {
    // The asked row changed by design and is no loss. Skipping rows without actions in the column
    // also keeps the front() calls below valid.
    if (n == asked.row || rows[n].actions(column).empty()) continue;
    const std::string now = controls::row_text(after, n, column);
    if (now == controls::row_text(before, n, column)) continue;
    // The values follow the order of InputTaken's fields; swap, swap_text and lost start empty and
    // are filled below.
    InputTaken taken{n, asked.column, asked.row, controls::row_text(after, asked.row, column), now, {}, {}, {}};
    // The row's first action stands for the whole row: its inputs before that are absent
    // afterwards are the lost ones. If Jump had Enter and Keypad Enter and now has Keypad Enter,
    // only Enter is lost.
    const auto kept = after.bindings(rows[n].actions(column).front());
    for (const auto& binding : before.bindings(rows[n].actions(column).front())) {
      if (in_column(binding.code, asked.column) && std::ranges::find(kept, binding) == kept.end()) {
        taken.lost.push_back(binding);
      }
    }
    // The row given the input had inputs of its own before: the other may
    // take them all.
    const auto actions = rows[asked.row].actions(column);
    // A stick row's gamepad cell leaves swap empty, so no swap is offered for it. Otherwise the
    // asked row needs an action in this column, which parse_controls_action has made sure of.
    if (!rows[asked.row].stick_row || asked.column == 0) {
      for (const auto& binding : before.bindings(actions.front())) {
        if (in_column(binding.code, asked.column)) taken.swap.push_back(binding);
      }
      // The inputs the other row is given, as a cell shows them.
      const auto down = [](controls::ModifierState state) { return state == controls::ModifierState::down; };
      for (const controls::Binding& binding : taken.swap) {
        // Modifiers are written in the order Ctrl, Shift, Alt, and only when their state is down:
        // Ctrl with Q and then a plain F give "Ctrl+Q / F".
        taken.swap_text += fmt::format("{}{}{}{}{}", taken.swap_text.empty() ? "" : " / ",
                                       down(binding.ctrl) ? "Ctrl+" : "", down(binding.shift) ? "Shift+" : "",
                                       down(binding.alt) ? "Alt+" : "", controls::display_name(binding.code));
      }
    }
    return taken;
  }
  return std::nullopt;
}

bool swap_taken_input(controls::ActionBindings& bindings, const InputTaken& taken) {
  if (taken.swap.empty()) return false;
  const auto down = [](controls::ModifierState state) { return state == controls::ModifierState::down; };
  const auto column = static_cast<ControlColumn>(taken.column);
  // All changes go to a copy, so a refusal halfway leaves the caller's bindings as they were.
  controls::ActionBindings changed = bindings;
  // The row keeps the inputs of the column it still has (Jump that lost
  // Enter to Fire keeps Keypad Enter) and takes the others' after them; a
  // row left with none takes the first in place of none.
  const auto actions = controls::control_rows()[taken.row].actions(column);
  // Looks at the bindings after the loss: an input left in the other column doesn't count.
  bool holds_one = false;
  for (const controls::Binding& own : bindings.bindings(actions.front())) {
    holds_one = holds_one || in_column(own.code, taken.column);
  }
  for (std::size_t i = 0; i < taken.swap.size(); ++i) {
    const controls::Binding& input = taken.swap[i];
    const controls::HeldModifiers held{down(input.shift), down(input.ctrl), down(input.alt)};
    // Only the first input of an empty row goes through bind_row; the rest are added after it.
    // With Q and F to take, a row left with none binds Q and adds F, while a row that still has
    // Keypad Enter adds both.
    const bool given = i == 0 && !holds_one ? controls::bind_row(changed, taken.row, column, input.code, held)
                                            : controls::add_row_binding(changed, taken.row, column, input.code, held);
    if (!given) return false;
  }
  // The row given the input keeps what the other lost with it.
  const auto bound = controls::control_rows()[taken.bound_row].actions(column);
  for (const controls::Binding& input : taken.lost) {
    // The input the player pressed is normally on the row already and is skipped; the others that
    // went with it are added. The bindings are read anew each turn because every addition changes
    // them.
    if (std::ranges::find(changed.bindings(bound.front()), input) != changed.bindings(bound.front()).end()) continue;
    const controls::HeldModifiers held{down(input.shift), down(input.ctrl), down(input.alt)};
    if (!controls::add_row_binding(changed, taken.bound_row, column, input.code, held)) return false;
  }
  // Reached only when both rows accepted every input.
  bindings = std::move(changed);
  return true;
}

rmlui::ModelContents controls_fields(const controls::ActionBindings& bindings,
                                     const std::optional<ControlsAsked>& asked,
                                     const std::optional<InputTaken>& taken) {
  const auto rows = controls::control_rows();
  std::array<std::vector<rmlui::ModelRow>, kGroups.size()> groups;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const ControlRow& row = rows[n];
    // The asked cell shows its prompt in place of its binding. Only one of the two flags can be
    // set, and only on one row.
    const bool keys_asked = asked && asked->row == n && asked->column == 0;
    const bool pad_asked = asked && asked->row == n && asked->column == 1;
    std::string pad_text;
    if (pad_asked) {
      pad_text = row.stick_row ? "Push a stick" : "Press a button";
    } else {
      pad_text = controls::row_text(bindings, n, ControlColumn::pad);
    }
    // Rows keep the order of control_rows within their group.
    groups[group_of(row)].push_back(
        {{"name", std::string(row.label)},
         {"keys", keys_asked ? std::string("Press a key") : controls::row_text(bindings, n, ControlColumn::keys)},
         {"pad", std::move(pad_text)},
         {"keys_action", control_action(n, 0)},
         {"pad_action", control_action(n, 1)},
         {"keys_id", control_cell_id(n, 0)},
         {"pad_id", control_cell_id(n, 1)},
         {"keys_asked", keys_asked},
         {"pad_asked", pad_asked}});
  }
  // An asked row outside the table counts as no prompt; the null pointer then guards each field
  // below that reads the row or the column.
  const ControlRow* asked_row = asked && asked->row < rows.size() ? &rows[asked->row] : nullptr;
  rmlui::ModelContents fields{
      {"controls_asked", asked_row != nullptr},
      {"asked_pad", asked_row != nullptr && asked->column == 1},
      {"asked_stick", asked_row != nullptr && asked_row->stick_row},
      {"asked_held", asked_row != nullptr && asked_row->takes_modifiers()},
      {"asked_name", asked_row != nullptr ? std::string(asked_row->label) : std::string()},
      {"taken_note", taken ? taken_note(*taken) : std::string()},
      {"swap_offer", taken && !taken->swap.empty()
                         ? fmt::format("GIVE {} {}", upper(rows[taken->row].label), upper(taken->swap_text))
                         : std::string()},
  };
  for (std::size_t g = 0; g < kGroups.size(); ++g) fields[std::string(kGroups[g])] = std::move(groups[g]);
  return fields;
}

void show_controls_section(rmlui::UI& ui, const controls::ActionBindings& bindings,
                           const std::optional<ControlsAsked>& asked, const std::optional<InputTaken>& taken) {
  for (const auto& [name, value] : controls_fields(bindings, asked, taken)) {
    // A field that fails is logged and the remaining ones are still set.
    if (auto set = ui.set_model_value(kSettingsModel, name, value); !set) {
      spdlog::error("the Controls section can't show {}: {}", name, set.error());
    }
  }
}

// Reads the row number, the colon and the column name in turn. For "settings:controls:12:pad" the
// rest is "12:pad", which gives row 12 and column 1.
std::optional<ControlsAsked> parse_controls_action(std::string_view action) {
  if (!action.starts_with(kControlsAction)) return std::nullopt;
  const std::string_view rest = action.substr(kControlsAction.size());
  std::uint64_t row = 0;
  // The reset and swap actions share the prefix but have no digit here, so they fail at this step.
  // A number too large for 64 bits fails as well.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), row);
  // from_chars takes digits only here: no sign, no space.
  if (error != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != ':') {
    return std::nullopt;
  }
  if (row >= controls::control_row_count) return std::nullopt;
  // The name starts one past the colon: in "12:pad" the number ends at offset 2, so the column is
  // read from 3. It must match exactly, with nothing after it.
  const std::string_view column = rest.substr(static_cast<std::size_t>(end - rest.data()) + 1);
  std::uint8_t index = 0;
  if (column == "keys") {
    index = 0;
  } else if (column == "pad") {
    index = 1;
  } else {
    return std::nullopt;
  }
  // A well-formed action can still name a cell without actions, which can't be re-bound.
  if (control_action(row, index).empty()) return std::nullopt;
  return ControlsAsked{row, index};
}

bool is_controls_reset(std::string_view action) { return action == kControlsResetAction; }

bool is_controls_swap(std::string_view action) { return action == kControlsSwapAction; }

}  // namespace pvr::app
