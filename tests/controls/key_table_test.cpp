#include "controls/key_table.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "controls/claim_list.h"
#include "controls/scancodes.h"

namespace pvr::controls {
namespace {

using namespace scancodes;

using K = DeviceKind;
using Tag = PressTag;


class KeyTableTest : public ::testing::Test {
 protected:
  void press(std::uint8_t scancode) { keys.feed(record::Key{scancode, true}); }
  void release(std::uint8_t scancode) { keys.feed(record::Key{scancode, false}); }
  bool active(Action action, Tag tag) { return table.is_active(keys, action, tag); }

  KeyState keys;
  KeyTable table{default_bindings(), default_contexts()};
};

TEST(DefaultContexts, TheTenContextsInOrderLettingInputsPass) {
  const auto contexts = default_contexts();
  ASSERT_EQ(contexts.size(), 10u);
  for (std::size_t i = 0; i < contexts.size(); ++i) {
    EXPECT_EQ(contexts[i], (ContextEntry{static_cast<ActionContext>(i), context_passes}));
  }
}

TEST_F(KeyTableTest, APressedInputAnswersTheFirstQuestionOnly) {
  // fire (worm) and skip_replay (replay) are both on Space.
  press(space);
  EXPECT_FALSE(active(Action::fire, Tag::taken));
  EXPECT_TRUE(active(Action::fire, Tag::pressed));
  EXPECT_FALSE(active(Action::fire, Tag::pressed));
  EXPECT_FALSE(active(Action::skip_replay, Tag::pressed));
  EXPECT_FALSE(active(Action::skip_replay, Tag::held));
  EXPECT_TRUE(active(Action::skip_replay, Tag::taken));
  press(space);  // an auto-repeat does not free a pressed take
  EXPECT_FALSE(active(Action::skip_replay, Tag::pressed));
  release(space);
  EXPECT_FALSE(active(Action::fire, Tag::pressed));
  press(space);
  EXPECT_TRUE(active(Action::skip_replay, Tag::pressed));
}

// Pressed and released between two frames: the first question that takes
// presses still answers it, once; held never does.
TEST_F(KeyTableTest, APressReleasedBeforeAnyQuestionAnswersTheFirstPressedQuestionOnce) {
  constexpr std::uint8_t f3 = 60;  // weapon group 3
  press(space);
  release(space);
  EXPECT_FALSE(active(Action::fire, Tag::held));
  EXPECT_FALSE(active(Action::fire, Tag::taken));
  EXPECT_TRUE(active(Action::fire, Tag::pressed));
  EXPECT_FALSE(active(Action::fire, Tag::pressed));
  EXPECT_FALSE(active(Action::skip_replay, Tag::pressed));
  EXPECT_FALSE(active(Action::skip_replay, Tag::repeating));
  // Answered with repeating too; forgotten once the turn asked its questions.
  press(f3);
  release(f3);
  EXPECT_TRUE(active(Action::weapon_group_3, Tag::repeating));
  EXPECT_FALSE(active(Action::weapon_group_3, Tag::pressed));
  press(f3);
  release(f3);
  keys.forget_taps();
  EXPECT_FALSE(active(Action::weapon_group_3, Tag::pressed));
  // A press taken while held leaves nothing to answer after its release,
  // nor does one held through a turn that didn't ask.
  press(space);
  EXPECT_TRUE(active(Action::fire, Tag::pressed));
  release(space);
  EXPECT_FALSE(active(Action::skip_replay, Tag::pressed));
  press(space);
  keys.forget_taps();
  release(space);
  EXPECT_FALSE(active(Action::fire, Tag::pressed));
  // Escape tapped with Shift held is minimize, which uses it up.
  press(right_shift);
  press(escape);
  release(escape);
  EXPECT_TRUE(active(Action::minimize, Tag::pressed));
  EXPECT_FALSE(active(Action::pause_menu, Tag::pressed));
  // Ctrl with a tapped camera lock keeps it on; the next press still counts.
  release(right_shift);
  press(left_ctrl);
  press(home);
  release(home);
  EXPECT_TRUE(active(Action::camera_lock, Tag::pressed));
  EXPECT_TRUE(active(Action::camera_lock, Tag::held));
  release(left_ctrl);
  press(home);
  EXPECT_TRUE(active(Action::camera_lock, Tag::pressed));
}

TEST_F(KeyTableTest, HeldTakesNothingAndRepeatingAnswersEachDownEventOnce) {
  press(space);
  EXPECT_TRUE(active(Action::fire, Tag::held));
  EXPECT_TRUE(active(Action::fire, Tag::held));
  EXPECT_FALSE(active(Action::fire, Tag::taken));
  EXPECT_TRUE(active(Action::fire, Tag::repeating));
  EXPECT_FALSE(active(Action::fire, Tag::repeating));
  EXPECT_FALSE(active(Action::fire, Tag::held));
  for (int repeat = 0; repeat < 3; ++repeat) {
    press(space);
    EXPECT_TRUE(active(Action::fire, Tag::repeating)) << repeat;
    EXPECT_FALSE(active(Action::fire, Tag::repeating)) << repeat;
  }
  // Tags 3 to 254 take the press as pressed does.
  release(space);
  press(space);
  EXPECT_TRUE(active(Action::fire, static_cast<Tag>(7)));
  press(space);
  EXPECT_FALSE(active(Action::fire, Tag::repeating));
}

TEST_F(KeyTableTest, BindingsOfOneSlotShareTheirTake) {
  // jump is Return and keypad Enter, which share a slot.
  press(88);
  EXPECT_TRUE(active(Action::jump, Tag::pressed));
  press(40);
  EXPECT_FALSE(active(Action::jump, Tag::pressed));
  release(40);  // either key's release frees the slot
  EXPECT_FALSE(active(Action::jump, Tag::held));
  press(88);
  EXPECT_TRUE(active(Action::jump, Tag::pressed));
}

TEST_F(KeyTableTest, ModifierConditionsFollowTheSharedSlots) {
  // Delete: cycle_worm_labels NoShift+NoAlt, toggle_energy_bars Shift+NoAlt,
  // toggle_transparent_labels NoShift+Alt, toggle_precise_clocks Shift+Alt.
  struct Case {
    std::vector<std::uint8_t> modifiers;
    Action action;
  };
  const Case cases[] = {
      {{}, Action::cycle_worm_labels},
      {{right_shift}, Action::toggle_energy_bars},
      {{230}, Action::toggle_transparent_labels},
      {{left_shift, left_alt}, Action::toggle_precise_clocks},
  };
  const Action all[] = {Action::cycle_worm_labels, Action::toggle_energy_bars, Action::toggle_transparent_labels,
                        Action::toggle_precise_clocks};
  for (const auto& c : cases) {
    keys = KeyState{};
    for (std::uint8_t m : c.modifiers) press(m);
    press(del);
    for (Action a : all) EXPECT_EQ(active(a, Tag::held), a == c.action) << action_name(a);
  }

  // Right Shift let go while left Shift stays down: Shift is up.
  keys = KeyState{};
  press(left_shift);
  press(right_shift);
  press(del);
  EXPECT_TRUE(active(Action::toggle_energy_bars, Tag::held));
  release(right_shift);
  EXPECT_FALSE(active(Action::toggle_energy_bars, Tag::held));
  EXPECT_TRUE(active(Action::cycle_worm_labels, Tag::held));
}

TEST_F(KeyTableTest, KeysHeldAcrossThePauseMenuAreModifiersButNoPresses) {
  press(left_shift);
  press(space);
  keys.lose_focus();
  EXPECT_FALSE(active(Action::fire, Tag::held));
  keys.focused = true;
  keys.restore_from_scancodes();
  EXPECT_FALSE(active(Action::fire, Tag::held));
  EXPECT_FALSE(active(Action::fire, Tag::pressed));
  EXPECT_FALSE(active(Action::lock_facing, Tag::held));
  press(del);
  EXPECT_TRUE(active(Action::toggle_energy_bars, Tag::held));  // Shift counts as held
  press(space);
  EXPECT_TRUE(active(Action::fire, Tag::pressed));
}

TEST_F(KeyTableTest, OnceUsesUpItsKeyAndModifiers) {
  // minimize is Shift+Escape, pause_menu Escape.
  press(right_shift);
  press(escape);
  EXPECT_TRUE(active(Action::minimize, Tag::pressed));
  EXPECT_FALSE(active(Action::pause_menu, Tag::pressed));
  EXPECT_FALSE(active(Action::minimize, Tag::pressed));
  EXPECT_FALSE(keys.scancodes[escape]);
  EXPECT_FALSE(keys.scancodes[left_shift]);
  EXPECT_FALSE(keys.scancodes[right_shift]);
  // Shift must be pressed again before it counts.
  press(del);
  EXPECT_TRUE(active(Action::cycle_worm_labels, Tag::held));
  release(del);
  press(right_shift);
  press(del);
  EXPECT_TRUE(active(Action::toggle_energy_bars, Tag::held));
  // Escape alone is the pause menu, not minimize.
  release(right_shift);
  press(escape);
  EXPECT_FALSE(active(Action::minimize, Tag::pressed));
  EXPECT_TRUE(active(Action::pause_menu, Tag::pressed));
}

TEST_F(KeyTableTest, LatchKeepsCameraLockOnAfterCtrl) {
  press(home);
  EXPECT_TRUE(active(Action::camera_lock, Tag::held));
  release(home);
  EXPECT_FALSE(active(Action::camera_lock, Tag::held));

  press(left_ctrl);
  press(home);
  EXPECT_TRUE(active(Action::camera_lock, Tag::held));
  EXPECT_TRUE(active(Action::camera_lock, Tag::taken));  // the press is taken
  EXPECT_FALSE(active(Action::centre_camera, Tag::held));
  release(home);
  release(left_ctrl);
  EXPECT_TRUE(active(Action::camera_lock, Tag::held));

  // Without Ctrl: on while held, off after release.
  press(home);
  EXPECT_TRUE(active(Action::camera_lock, Tag::held));
  release(home);
  EXPECT_FALSE(active(Action::camera_lock, Tag::held));
}

TEST_F(KeyTableTest, LockFollowsTheLockKeyWhileReachable) {
  press(left_ctrl);
  press(scroll_lock);
  EXPECT_FALSE(active(Action::camera_scroll_lock, Tag::pressed));
  keys.feed(record::Lock{scroll_lock, true});
  EXPECT_TRUE(active(Action::camera_scroll_lock, Tag::pressed));
  EXPECT_TRUE(active(Action::camera_scroll_lock, Tag::pressed));  // takes nothing
  table.remove_context(ActionContext::camera);
  EXPECT_FALSE(active(Action::camera_scroll_lock, Tag::held));

  // A lock action bound to a non-key is never on.
  ActionBindings bindings;
  bindings.set_bindings(Action::camera_scroll_lock, {Binding{{K::gamepad_button, 0}}});
  KeyTable pad_table{bindings, default_contexts()};
  keys.feed(record::PadButton{0, 0, true});
  EXPECT_FALSE(pad_table.is_active(keys, Action::camera_scroll_lock, Tag::held));
}

TEST_F(KeyTableTest, AShadowingContextHidesItsInputsFromThoseBelow) {
  // Gamepad.South is panel_pick, fire and skip_replay; Space only the last two.
  table.push_context(ActionContext::panel, context_shadows);
  ASSERT_EQ(table.contexts().back(), (ContextEntry{ActionContext::panel, context_shadows}));
  ASSERT_EQ(table.contexts().size(), 10u);
  keys.feed(record::PadButton{0, 0, true});
  EXPECT_FALSE(active(Action::skip_replay, Tag::held));
  EXPECT_FALSE(active(Action::fire, Tag::held));
  press(space);
  EXPECT_TRUE(active(Action::fire, Tag::held));  // through Space
  EXPECT_TRUE(active(Action::panel_pick, Tag::pressed));
  release(space);
  EXPECT_FALSE(active(Action::fire, Tag::held));

  // Passing again, the panel's inputs reach every context; removed, the
  // panel's own actions are never on.
  table.push_context(ActionContext::panel, context_passes);
  keys.feed(record::PadButton{0, 0, false});
  keys.feed(record::PadButton{0, 0, true});
  EXPECT_TRUE(active(Action::skip_replay, Tag::held));
  table.remove_context(ActionContext::panel);
  EXPECT_EQ(table.contexts().size(), 9u);
  EXPECT_FALSE(active(Action::panel_pick, Tag::held));
  EXPECT_TRUE(active(Action::skip_replay, Tag::held));
}

TEST_F(KeyTableTest, OutOfRangeActionsAndCodesAreNeverActive) {
  EXPECT_FALSE(active(static_cast<Action>(117), Tag::held));
  EXPECT_FALSE(active(static_cast<Action>(255), Tag::held));
  ActionBindings bindings;
  bindings.set_bindings(Action::fire, {Binding{{K::mouse_button, 9}}, Binding{{K::key, space}}});
  KeyTable odd{bindings, default_contexts()};
  press(space);
  EXPECT_TRUE(odd.is_active(keys, Action::fire, Tag::pressed));
  EXPECT_EQ(odd.bindings(Action::fire).size(), 2u);
}

TEST(ClaimList, IdsFromFifteenDownAndNoSeventeenth) {
  ClaimList claims;
  for (std::int32_t expected = 15; expected >= 0; --expected) EXPECT_EQ(claims.acquire(0), expected);
  EXPECT_EQ(claims.acquire(0), -1);
  EXPECT_EQ(claims.size(), 16u);
  std::int32_t id = 9;
  claims.release(id);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(claims.rank(9), -1);
  EXPECT_EQ(claims.acquire(5), 9);  // the released id comes back first
}

TEST(ClaimList, OrderedByPriorityNewestOfEqualOnTop) {
  ClaimList claims;
  std::int32_t low = claims.acquire(1);
  std::int32_t high = claims.acquire(10);
  std::int32_t middle = claims.acquire(5);
  std::int32_t middle_newer = claims.acquire(5);
  EXPECT_EQ(claims.rank(high), 0);
  EXPECT_EQ(claims.rank(middle_newer), 1);
  EXPECT_EQ(claims.rank(middle), 2);
  EXPECT_EQ(claims.rank(low), 3);
  EXPECT_EQ(claims.acquire(-3), 11);
  EXPECT_EQ(claims.rank(11), 4);

  claims.release(high);
  EXPECT_EQ(high, -1);
  EXPECT_EQ(claims.rank(middle_newer), 0);
  EXPECT_EQ(claims.rank(low), 2);

  // An id not in the list, or -1, is left alone.
  std::int32_t absent = 3;
  claims.release(absent);
  EXPECT_EQ(absent, 3);
  claims.release(high);
  EXPECT_EQ(high, -1);
  EXPECT_EQ(claims.rank(-1), -1);
  EXPECT_EQ(claims.size(), 4u);
}

}  // namespace
}  // namespace pvr::controls
