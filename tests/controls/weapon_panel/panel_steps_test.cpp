/// @file panel_steps_test.cpp Opening, picking from and closing the weapon panel through its sources.
#include "controls/weapon_panel/panel_steps.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "panel_fixture.h"

namespace pvr::controls {
namespace {

using testing::kOne;

/// Pointer buttons as the match input keeps them: a consumed button stays
/// silent until it is released.
class FakeHost final : public PanelHost {
 public:
  // A button reads as pressed only while it is both held and armed, and the mask 7 keeps the three
  // lowest bits. Arming is updated after the result is taken, and only for buttons that are up. A
  // consumed button therefore comes back only once some read has seen it released.
  ButtonRead read_buttons() override {
    const std::uint32_t buttons = held & armed & 7;
    armed |= ~held;
    return {0, 0, buttons};
  }
  // Disarms only buttons that are down now; consuming one already released must not swallow its
  // next press.
  void consume_buttons(std::uint32_t mask) override { armed &= ~(mask & held); }
  void apply_panel_rule() override { ++rules_applied; }
  void select_weapon(const sim::Team& team, std::int32_t weapon) override { selected.emplace_back(team.team, weapon); }
  bool keys_on() const override { return true; }
  std::int32_t aim_lock_rule() const override { return 0; }
  bool weapon_used(const sim::Team&) const override { return false; }
  bool turn_stopped(const sim::Team&) const override { return false; }

  std::uint32_t held = 0;
  std::uint32_t armed = ~0u;
  int rules_applied = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> selected;
};

class PanelSteps : public ::testing::Test {
 protected:
  PanelSteps() : table(ActionBindings{}, default_contexts()) {
    state = testing::panel_state(51, 1, {{0, 0, 0}});
    // Weapons 4 and 6 are the only stock and share group 1, so the grid has one row, with 4 in
    // column 0 and 6 in column 1.
    testing::stock(state, 0, 4, 1);
    testing::stock(state, 0, 6, 1);
    testing::current_worm(state, 1, 1);
    state.team(1).worm_count = 1;
    state.worm(1, 1).health() = 100;
    state.teams.stocks[0].ammo[4] = 3;
    team.team = 1;
    team.player = 0;
    team.in_turn = 1;
    team.worm = 1;
    team.may_select = 1;
    // The panel takes its rows from the match settings, so the state has to be filled before this
    // call.
    panel.reset(state, 0, false, 14);
    viewer_claim = claims.acquire(0);
  }

  // The context refers to the fixture's own members, which is how tests see the sounds and the
  // chosen flag that a step sets.
  PanelContext context() {
    return PanelContext{state, keys, table, claims, panel, sounds, chosen, host, 0, false, false};
  }

  /// One display turn of the team's panel, as the match input runs it.
  void team_frame() {
    // A pick uses the weapon hovered at the last panel frame, because the frame runs after the
    // steps. The step of kOne covers the whole slide in a single turn.
    PanelContext c = context();
    allow_pick(c, team);
    team_panel(c, team);
    panel.frame(state, 0, false, kOne);
  }

  sim::MatchState state;
  sim::Team team;
  KeyState keys;
  KeyTable table;
  ClaimList claims;
  WeaponPanel panel;
  std::vector<std::uint8_t> sounds;
  bool chosen = false;
  FakeHost host;
  std::int32_t viewer_claim = -1;
};

TEST_F(PanelSteps, OpeningDoesNotPickAndAPickSelectsTheHoveredWeapon) {
  panel.show_team(state, 1);
  host.held = kPrimaryButton | kSecondaryButton;  // both pressed as the panel opens
  team_frame();
  EXPECT_TRUE(panel.opened);
  EXPECT_TRUE(panel.may_pick);
  // The panel ranks first although the viewer's claim was taken before it.
  EXPECT_EQ(claims.rank(panel.claim), 0);
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(host.selected.empty());

  // Still held: both buttons were consumed at opening.
  panel.move_pointer(panel.cell_x(1) * kOne, panel.cell_y(0) * kOne);
  // Moving the pointer is followed by a frame so that the hovered weapon is up to date before the
  // next turn reads it.
  panel.frame(state, 0, false, kOne);
  ASSERT_EQ(panel.hovered_weapon, 6);
  team_frame();
  EXPECT_TRUE(panel.opened);
  EXPECT_TRUE(host.selected.empty());

  // This turn with no button down arms both again; without it the press below would still read as
  // 0.
  host.held = 0;
  team_frame();
  host.held = kPrimaryButton;
  team_frame();
  EXPECT_EQ(host.selected, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 6}}));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(sounds, (std::vector<std::uint8_t>{kSoundCursorSelect}));
}

TEST_F(PanelSteps, ABlockedPickBeepsAndTheSecondaryButtonCloses) {
  panel.show_team(state, 1);
  host.held = kSecondaryButton;
  team_frame();
  host.held = 0;
  team_frame();
  testing::stock(state, 0, 6, 1, 1, 1);  // now delayed
  panel.move_pointer(panel.cell_x(1) * kOne, panel.cell_y(0) * kOne);
  panel.frame(state, 0, false, kOne);
  // The pointer is on weapon 6's cell, but a blocked weapon is not reported as hovered, so the
  // click has nothing to select.
  EXPECT_EQ(panel.hovered_weapon, 0);
  host.held = kPrimaryButton;
  team_frame();
  EXPECT_TRUE(host.selected.empty());
  EXPECT_EQ(sounds, (std::vector<std::uint8_t>{kSoundWarningBeep}));
  host.held = kSecondaryButton;
  team_frame();
  EXPECT_FALSE(panel.opened);
  EXPECT_EQ(panel.claim, -1);
  EXPECT_EQ(panel.slide_target, 0);
}

TEST_F(PanelSteps, TheViewerBrowsesWithoutATeamOnlyWhileItOwnsThePointer) {
  PanelContext c = context();
  std::int32_t chat_claim = claims.acquire(3);
  host.held = kSecondaryButton;
  manager_panel(c, viewer_claim);
  EXPECT_FALSE(panel.opened);
  claims.release(chat_claim);
  // The button is still held from the refused call, so opening now also shows that the refusal did
  // not consume it.
  manager_panel(c, viewer_claim);
  EXPECT_TRUE(panel.opened);
  EXPECT_TRUE(sounds.empty());

  // A viewer with no rows to show is refused with a beep.
  panel.close(claims);
  // The first panel has just given its claim back, so the viewer owns the pointer again and the
  // refusal comes from player 5 having no team.
  WeaponPanel empty;
  empty.reset(state, 5, false, 14);
  PanelContext other{state, keys, table, claims, empty, sounds, chosen, host, 5, false, false};
  host.held = 0;
  // Opening consumed the secondary button, so a read with nothing held must arm it before it is
  // pressed again.
  host.read_buttons();
  host.held = kSecondaryButton;
  manager_panel(other, viewer_claim);
  EXPECT_FALSE(empty.opened);
  EXPECT_EQ(sounds, (std::vector<std::uint8_t>{kSoundWarningBeep}));
}

}  // namespace
}  // namespace pvr::controls
