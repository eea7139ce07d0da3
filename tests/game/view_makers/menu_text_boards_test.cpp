/// @file menu_text_boards_test.cpp The match menu's pages as the resources
/// hold them: the standings from the settings block and the state, and the
/// pointer's hits given in the menu's own terms.
#include "game/view_makers/menu_text_boards.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace pvr::game {
namespace {

TEST(MenuTextBoards, StandingsComeFromTheSettingsBlocksTeamsAndTheStatesHealth) {
  sim::MatchState state;
  state.teams.team_count = 3;
  sim::setup::SettingsBlock settings{};
  settings.team_count = 2;
  settings.teams[0].name = {'R', 'e', 'd'};
  settings.teams[0].slot_alliance = 4;
  settings.teams[0].wins = 2;
  settings.teams[1].name = {'B', 'l', 'u', 'e'};
  auto& nine = state.teams.records[0];
  nine.worm_count = 9;
  for (auto& worm : nine.worms) worm.health() = 10;
  auto& out = state.teams.records[1];
  out.worm_count = 1;
  out.worms[0].health() = 70;
  out.out = 1;
  const auto rows = standing_rows_of(state, settings);
  // The block's two teams only; the first eight worms count, a team that is
  // out has none.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (renderer::match_view::StandingRow{"Red", 4, 2, 80}));
  EXPECT_EQ(rows[1], (renderer::match_view::StandingRow{"Blue", 0, 0, 0}));
}

TEST(MenuTextBoards, AMissedClickIsAHitThatTakesTheButtonsWithAWarningBeep) {
  MenuTextBoards boards({1, 2, 3, 4}, 0x10000);
  const std::array<const assets::Font*, 31> no_fonts{};
  const TextDriver driver(no_fonts);
  const std::array<std::string, 9> phrases{"Wins", "Min", "Vol", "Sudden", "Draw", "Quit", "Sure?", "Yes", "No"};
  boards.draw_first_page(sim::MatchState{}, sim::setup::SettingsBlock{}, {true, true, true, 0x4000}, phrases, driver);
  EXPECT_EQ(boards.slider_value(), 0x4000);
  EXPECT_EQ(boards.first_page_hit(-1000, -1000, true, driver), (MenuHit{MenuHit::missed, 0, true, 120, true}));
  EXPECT_EQ(boards.first_page_hit(0, 0, false, driver), MenuHit{});
}

}  // namespace
}  // namespace pvr::game
