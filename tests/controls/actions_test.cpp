/*
 * Checks the table of actions and the bindings that map input codes to them. The table tests rely
 * on an action's number being its row index, which lets lookups by name and by value be compared
 * row by row. The binding tests cover how input codes pack into one number, and how adding,
 * replacing and copying bindings behave. Names and numbers are written out here by hand, so
 * renaming or reordering an action fails a test.
 */
#include "controls/actions.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace pvr::controls {
namespace {

// The size check comes first and ends the test on failure, because the casts from index to Action
// below depend on the table's extent. A repeated name shows up as a failed insert into the set.
TEST(ActionTable, HoldsEveryActionOnceInIdOrder) {
  const auto table = action_table();
  ASSERT_EQ(table.size(), 117u);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].id, i);
    EXPECT_TRUE(names.insert(table[i].name).second) << table[i].name;
    EXPECT_EQ(find_action(table[i].name), static_cast<Action>(i));
  }
}

TEST(ActionTable, RowsKeepTheirNamesContextsAndKinds) {
  struct Row {
    Action action;
    std::string_view name;
    ActionContext context;
    ActionKind kind;
  };
  // A sample from across the table, with at least one row for each context and kind it tests. It
  // includes all three actions whose kind is not plain.
  const Row rows[] = {
      {Action::next_worm, "next_worm", ActionContext::worm, ActionKind::plain},
      {Action::weapon_setting_10, "weapon_setting_10", ActionContext::worm, ActionKind::plain},
      {Action::weapon_group_12, "weapon_group_12", ActionContext::worm, ActionKind::plain},
      {Action::shape_next, "shape_next", ActionContext::cursor, ActionKind::plain},
      {Action::camera_lock, "camera_lock", ActionContext::camera, ActionKind::latch},
      {Action::camera_scroll_lock, "camera_scroll_lock", ActionContext::camera, ActionKind::lock},
      {Action::toggle_precise_clocks, "toggle_precise_clocks", ActionContext::display, ActionKind::plain},
      {Action::replay_speed_9, "replay_speed_9", ActionContext::replay, ActionKind::plain},
      {Action::open_chat, "open_chat", ActionContext::global, ActionKind::plain},
      {Action::chat_fewer_lines, "chat_fewer_lines", ActionContext::text, ActionKind::plain},
      {Action::minimize, "minimize", ActionContext::menu, ActionKind::once},
      {Action::unknown_wa_52, "unknown_wa_52", ActionContext::global, ActionKind::plain},
      {Action::chat_target_12, "chat_target_12", ActionContext::global, ActionKind::plain},
      {Action::pointer_tertiary, "pointer_tertiary", ActionContext::pointer, ActionKind::plain},
      {Action::bounce_toggle, "bounce_toggle", ActionContext::worm, ActionKind::plain},
      {Action::menu_back, "menu_back", ActionContext::menu, ActionKind::plain},
      {Action::panel_close, "panel_close", ActionContext::panel, ActionKind::plain},
      {Action::move_view, "move_view", ActionContext::camera, ActionKind::plain},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_EQ(action_name(row.action), row.name);
    EXPECT_EQ(action_context(row.action), row.context);
    EXPECT_EQ(action_kind(row.action), row.kind);
  }
  // These two pin the numbering itself: 83 catches an action inserted or removed before it, and
  // 116 is the last index of a table of 117 rows.
  EXPECT_EQ(static_cast<int>(Action::unknown_wa_15), 83);
  EXPECT_EQ(static_cast<int>(Action::move_view), 116);
  int not_plain = 0;
  for (const auto& row : action_table()) not_plain += row.kind != ActionKind::plain;
  // The three are camera_lock, camera_scroll_lock and minimize from the rows above, so this count
  // proves that every remaining action is plain. Giving another action a special kind means
  // changing it.
  EXPECT_EQ(not_plain, 3);
}

// The lookup does not fold case, trim spaces or accept a prefix, and a name it does not know gives
// nullopt instead of a default action.
TEST(ActionTable, FindsOnlyExactNames) {
  EXPECT_EQ(find_action("fire"), Action::fire);
  EXPECT_EQ(find_action("Fire"), std::nullopt);
  EXPECT_EQ(find_action(" fire"), std::nullopt);
  EXPECT_EQ(find_action("fir"), std::nullopt);
  EXPECT_EQ(find_action(""), std::nullopt);
}

// The code sits above the low byte: 0x2B shifted up by 8 with kind 0 for a key gives 0x2B00. Going
// back, 0x0102 splits into kind 2, a gamepad button, and code 1.
TEST(InputCode, KindIsTheLowByteOfItsNumber) {
  const InputCode tab{DeviceKind::key, 0x2B};
  EXPECT_EQ(tab.number(), 0x2B00);
  EXPECT_EQ(InputCode::from_number(0x0102), (InputCode{DeviceKind::gamepad_button, 1}));
}

TEST(ActionBindings, SetAndAddChangeOnlyTheirAction) {
  ActionBindings bindings;
  const Binding a{{DeviceKind::key, 4}};
  const Binding b{{DeviceKind::key, 5}, ModifierState::down};
  bindings.add_binding(Action::fire, a);
  // Adding the same binding twice keeps both entries, so a caller that wants no duplicates has to
  // check first. set_bindings then replaces the whole list, leaving one.
  bindings.add_binding(Action::fire, a);
  ASSERT_EQ(bindings.bindings(Action::fire).size(), 2u);
  bindings.set_bindings(Action::fire, {b});
  ASSERT_EQ(bindings.bindings(Action::fire).size(), 1u);
  EXPECT_EQ(bindings.bindings(Action::fire)[0], b);
  EXPECT_TRUE(bindings.bindings(Action::jump).empty());
  EXPECT_NE(a, b);
}

TEST(ActionBindings, CopiesAreIndependent) {
  ActionBindings source = default_bindings();
  ActionBindings copy = source;
  EXPECT_EQ(copy, source);
  copy.add_binding(Action::fire, Binding{{DeviceKind::key, 4}});
  // Fire has two default bindings. The source still has just those after the copy gained a third,
  // so the two share no storage.
  EXPECT_EQ(source.bindings(Action::fire).size(), 2u);
  EXPECT_NE(copy, source);
}

}  // namespace
}  // namespace pvr::controls
