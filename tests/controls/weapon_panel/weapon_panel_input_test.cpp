/// @file weapon_panel_input_test.cpp The weapon panel driven by the match
/// input: a right click in the team's turn opens it, and a click on a
/// weapon selects it for the team's worm.
#include "controls/weapon_panel/weapon_panel_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "controls/weapon_panel/panel_fixture.h"
#include "sim/core/message_kinds.h"
#include "support/input_round.h"

namespace pvr::controls {
namespace {

using namespace test;

// Each click held across the step that reads it, or pressed and released
// before it (a quick click inside one frame); the match forgets the clicks
// released before a turn once the turn's steps have run.
TEST(WeaponPanelInput, OpensOnARightClickInTheTurnAndSelectsTheWeaponClicked) {
  for (const bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "clicks released before the step" : "clicks held");
    InputRound round;
    // One team of this machine's player, alliance 0, with weapon 5 in the
    // first group.
    round.state.settings.set_byte(90, 1);
    round.state.settings.set_byte(91, 1);
    round.state.settings.set_byte(sim::MatchSettings::kTeamEntries, 0);
    round.state.settings.set_byte(sim::MatchSettings::kTeamEntries + 3, 0);
    testing::stock(round.state, 0, 5, 0);
    round.add_team(1, 0);
    testing::current_worm(round.state, 1, 1);
    round.state.team(1).worm_count = 1;
    round.state.worm(1, 1).health() = 100;

    InputPieces pieces;
    pieces.panel = std::make_unique<WeaponPanelInput>();
    MatchInput input(KeyTable{default_bindings(), default_contexts()}, std::move(pieces));
    const auto& panel = static_cast<const WeaponPanelInput&>(input.panel());
    input.observe(sim::events::TurnOfTeam{1});
    input.take_frame(round.state, round.keys, {});

    round.click(1, true);
    if (quick) round.click(1, false);
    static_cast<void>(input.step_input(round.state, round.keys));
    EXPECT_TRUE(panel.is_open());
    EXPECT_EQ(panel.team(), 1);
    round.click(1, false);
    round.keys.forget_taps();

    // The panel's frame rebuilds its grid and hovers the weapon under its
    // pointer; the click picks it.
    input.take_frame(round.state, round.keys, {});
    EXPECT_EQ(panel.panel().hovered_weapon, 5);
    round.click(0, true);
    if (quick) round.click(0, false);
    const Messages messages = input.step_input(round.state, round.keys);
    EXPECT_NE(std::ranges::find(messages, message(sim::kinds::kSelectWeapon, {1, 1, 5, 1})), messages.end());
    EXPECT_TRUE(input.weapon_chosen());
    EXPECT_TRUE(panel.is_open());
  }
}

}  // namespace
}  // namespace pvr::controls
