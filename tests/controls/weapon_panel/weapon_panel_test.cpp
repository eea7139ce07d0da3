/// @file weapon_panel_test.cpp The weapon panel's rows, grid, pointer, hover changes and blocked weapons.
#include "controls/weapon_panel/weapon_panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "panel_fixture.h"

namespace pvr::controls {
namespace {

using testing::kOne;
using testing::panel_state;
using testing::stock;

struct RowsCase {
  const char* name;
  std::int32_t logic;
  std::uint8_t alliances;
  bool all_rows;
  std::vector<std::int32_t> rows;
  bool tabs;
};

TEST(WeaponPanel, RowsFollowTheViewersAlliancesAndLogicVersion) {
  const std::vector<RowsCase> cases = {
      {"one alliance", 51, 1, false, {0}, false},
      {"two alliances of the viewer at logic 50", 50, 2, false, {0, 1}, false},
      {"two alliances of the viewer at logic 51", 51, 2, false, {0, 1}, true},
      {"every alliance with the all-rows flag", 50, 3, true, {0, 1, 2}, true},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The viewer (player 0) owns teams in alliances 0 and, when there are two or more, 1; player 1 owns alliance 2.
    sim::MatchState state = panel_state(c.logic, c.alliances, {{0, 0, 0}, {0, 1, 1}, {1, 2, 2}});
    WeaponPanel panel;
    panel.reset(state, 0, c.all_rows, 14);
    EXPECT_EQ(std::vector<std::int32_t>(panel.rows.begin(), panel.rows.begin() + panel.row_count), c.rows);
    EXPECT_EQ(panel.tabs, c.tabs);
    EXPECT_EQ(panel.current_row, 0);
    EXPECT_TRUE(panel.dirty);
    EXPECT_EQ(panel.caption_height, 14);
  }
}

TEST(WeaponPanel, GridTakesAGroupsFirstFiveByIdAndSkipsEmptyOrLongDelayedStock) {
  sim::MatchState state = panel_state(406, 1, {{0, 0, 0}});
  for (const std::int32_t w : {30, 3, 12, 8, 21, 5, 17}) stock(state, 0, w, 2);  // seven in group 2
  stock(state, 0, 40, 0);
  stock(state, 0, 41, 0, 0);      // none left
  stock(state, 0, 42, 0, 1, -2);  // a delay below -1 from logic version 406 on
  stock(state, 0, 43, 0, -1, -1);
  WeaponPanel panel;
  panel.reset(state, 0, false, 14);
  panel.rebuild(state, 0, false);
  ASSERT_EQ(panel.row_total, 2);
  EXPECT_EQ(panel.groups[0], 0);
  EXPECT_EQ(panel.cells[0], (std::array<std::int32_t, 5>{40, 43, 0, 0, 0}));
  EXPECT_EQ(panel.groups[1], 2);
  EXPECT_EQ(panel.cells[1], (std::array<std::int32_t, 5>{3, 5, 8, 12, 17}));
  EXPECT_EQ(panel.columns, 5);
  EXPECT_EQ(panel.max_x, 177);
  EXPECT_EQ(panel.height, 2 * 29 + 14 + 6);
  ASSERT_FALSE(panel.hover_events.empty());
  EXPECT_EQ(panel.hover_events.front(), PanelEvent{});

  // Below logic version 406 any delay counts.
  state.settings.set_i32(0, 405);
  panel.rebuild(state, 0, false);
  EXPECT_EQ(panel.cells[0], (std::array<std::int32_t, 5>{40, 42, 43, 0, 0}));
}

TEST(WeaponPanel, NoShownAllianceMeansNoStock) {
  // The viewer has no team: no current row. Asked to fill as the all-rows
  // viewer 12, the panel must not read a stock of alliance -1.
  sim::MatchState state = panel_state(51, 2, {{0, 0, 0}, {1, 1, 1}});
  stock(state, 0, 5, 1);
  WeaponPanel panel;
  panel.reset(state, 12, false, 14);
  ASSERT_EQ(panel.current_row, -1);
  ASSERT_EQ(panel.shown_alliance(), -1);
  panel.rebuild(state, 12, true);
  EXPECT_EQ(panel.row_total, 0);
  for (std::int32_t w = 0; w <= 70; ++w) EXPECT_TRUE(panel.blocked(state, w)) << w;
  EXPECT_EQ(panel.weapon_under_pointer(), PointedWeapon{});
}

TEST(WeaponPanel, AListedAllianceOutsideTheStateGivesThirteenEmptyRows) {
  sim::MatchState state = panel_state(51, 2, {{0, 0, 0}});
  WeaponPanel panel;
  panel.reset(state, 0, true, 14);
  state.settings.set_byte(91, 1);  // alliance 1 of the rows is gone
  panel.rebuild(state, 0, true);
  EXPECT_EQ(panel.row_total, 13);
  EXPECT_EQ(panel.groups[12], 12);
  EXPECT_EQ(panel.cells[3][0], 0);
}

class PanelWithGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    state = panel_state(51, 2, {{0, 0, 0}, {0, 1, 1}});
    stock(state, 0, 1, 0);
    stock(state, 0, 2, 0);
    stock(state, 0, 7, 3);
    stock(state, 0, 8, 3);
    stock(state, 0, 9, 3);
    panel.reset(state, 0, false, 14);
    panel.rebuild(state, 0, false);
    // The first rebuild finds the pointer on the tab row of an empty panel.
    panel.move_pointer(panel.cell_x(0) * kOne, panel.cell_y(0) * kOne);
    panel.hover_events.clear();
  }
  sim::MatchState state;
  WeaponPanel panel;
};

TEST_F(PanelWithGrid, HitClampsIntoTheGridAndTheTabRow) {
  ASSERT_TRUE(panel.tabs);
  EXPECT_EQ(panel.hit(panel.left - 3, 10), (PanelCell{0, 0}));  // (-1) / 29 truncates to 0
  EXPECT_EQ(panel.hit(panel.left - 32, 10), (PanelCell{0, 0}));
  EXPECT_EQ(panel.hit(panel.left + 27, 3 + 29), (PanelCell{1, 1}));
  EXPECT_EQ(panel.hit(1000, 40), (PanelCell{4, 1}));
  EXPECT_EQ(panel.hit(panel.left - 32 + 29, panel.height - 23), (PanelCell{1, kTabRow}));
  EXPECT_EQ(panel.hit(1000, panel.height - 1), (PanelCell{5, kTabRow}));
}

TEST_F(PanelWithGrid, HoverChangesOnlyWhenThePointerCrossesCells) {
  panel.move_pointer(panel.cell_x(0) * kOne, panel.cell_y(0) * kOne);
  panel.hover_events.clear();
  panel.move_pointer(panel.cell_x(0) * kOne + 5 * kOne, panel.cell_y(0) * kOne - 5 * kOne);
  EXPECT_TRUE(panel.hover_events.empty());
  panel.move_pointer(panel.cell_x(1) * kOne, panel.cell_y(1) * kOne);
  EXPECT_EQ(panel.hover_events,
            (std::vector<PanelEvent>{
                {0, 0, 0, PanelEvent::hover}, {1, 1, 1, PanelEvent::hover}, {1, 1, 0, PanelEvent::arrived}}));
  EXPECT_EQ(panel.hovered_cell, (PanelCell{1, 1}));
  // Clamped to the panel's extent.
  panel.move_pointer(-kOne, 1000 * kOne);
  EXPECT_EQ(panel.pointer_x, 0);
  EXPECT_EQ(panel.pointer_y, panel.height * kOne);
}

TEST_F(PanelWithGrid, ThePointerFollowsItsWeaponToItsNewRowKeepingItsOffset) {
  // On weapon 8 (row 1, column 1), 3 pixels right and 2 up of the cell's pointer place.
  panel.move_pointer((panel.cell_x(1) + 3) * kOne, (panel.cell_y(1) - 2) * kOne);
  ASSERT_EQ(panel.weapon_under_pointer().weapon, 8);
  stock(state, 0, 1, 0, 0);
  stock(state, 0, 2, 0, 0);  // group 0 empties: weapon 8's row moves up
  panel.rebuild(state, 0, false);
  ASSERT_EQ(panel.groups[0], 3);
  EXPECT_EQ(panel.pointer_x, (panel.cell_x(1) + 3) * kOne);
  EXPECT_EQ(panel.pointer_y, (panel.cell_y(0) - 2) * kOne);
  EXPECT_EQ(panel.weapon_under_pointer().weapon, 8);
  EXPECT_EQ(panel.hover_events.front(), PanelEvent{});
  EXPECT_EQ(panel.hovered_cell, (PanelCell{1, 0}));
}

TEST_F(PanelWithGrid, KeysMoveBetweenFilledCellsAndTabs) {
  panel.hovered_cell = PanelCell{};
  panel.move_by_keys(0, 0);  // nothing hovered: the first cell
  EXPECT_EQ(panel.hovered_cell, (PanelCell{0, 0}));
  panel.move_by_keys(4, 0);  // row 0 holds two weapons
  EXPECT_EQ(panel.hovered_cell, (PanelCell{1, 0}));
  EXPECT_EQ(panel.hovered_weapon, 2);
  panel.move_by_keys(0, 1);
  panel.move_by_keys(0, 1);
  EXPECT_EQ(panel.hovered_cell, (PanelCell{1, kTabRow}));
  EXPECT_EQ(panel.tab_under_pointer(), 1);
  EXPECT_EQ(panel.hovered_weapon, 0);
}

TEST_F(PanelWithGrid, SlideFollowsItsTargetAlsoWhileClosed) {
  ClaimList claims;
  panel.open(claims);
  EXPECT_EQ(claims.rank(panel.claim), 0);
  panel.frame(state, 0, false, 0x6000);
  EXPECT_EQ(panel.slide, 0x6000);
  panel.frame(state, 0, false, 0xC000);
  EXPECT_EQ(panel.slide, kOne);
  panel.close(claims);
  EXPECT_EQ(panel.claim, -1);
  EXPECT_EQ(claims.size(), 0u);
  panel.frame(state, 0, false, 0x4000);
  EXPECT_EQ(panel.slide, 0xC000);
}

TEST(WeaponPanel, BlockedWeapons) {
  sim::MatchState state = panel_state(51, 1, {{0, 0, 0}});
  stock(state, 0, 59, 1);
  stock(state, 0, 40, 1);
  stock(state, 0, 12, 1);
  stock(state, 0, 13, 1, 1, 2);
  stock(state, 0, 67, 1);
  state.team(1).worm_count = 2;
  state.worm(1, 1).health() = 50;  // worm 2 is dead
  testing::current_worm(state, 1, 1);
  WeaponPanel panel;
  panel.reset(state, 0, false, 14);
  // Browsing without a team: only the stock's delays and the unpickable ids block.
  EXPECT_FALSE(panel.blocked(state, 59));
  EXPECT_TRUE(panel.blocked(state, 13));
  EXPECT_TRUE(panel.blocked(state, 67));
  panel.show_team(state, 1);
  EXPECT_TRUE(panel.blocked(state, 59));  // one living worm
  EXPECT_FALSE(panel.blocked(state, 12));
  state.worm(1, 2).health() = 10;
  EXPECT_FALSE(panel.blocked(state, 59));
  // A worm being placed picks nothing but weapon 40.
  state.worm(1, 1).state() = 100;
  EXPECT_TRUE(panel.blocked(state, 12));
  EXPECT_FALSE(panel.blocked(state, 40));
  state.team(1).active = 0;
  EXPECT_TRUE(panel.blocked(state, 12));
  EXPECT_FALSE(panel.blocked(state, 40));
}

}  // namespace
}  // namespace pvr::controls
