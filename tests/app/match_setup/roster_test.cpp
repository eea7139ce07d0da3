/// @file roster_test.cpp The roster's rules: what it refuses, the colours a
/// new place takes, and the colour, worm and handicap steps.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/match_setup/match_roster.h"
#include "team_fixtures.h"

namespace pvr::app {
namespace {

using test::named_team;

TEST(MatchRoster, RefusesWhatCantBePlaced) {
  MatchRoster roster;
  for (std::uint8_t id = 0; id < 6; ++id) ASSERT_TRUE(roster.add(named_team("T"), id));
  const MatchRoster full = roster;
  // A seventh team, a placed number and a computer team change nothing.
  EXPECT_FALSE(roster.add(named_team("Seventh"), 9));
  EXPECT_EQ(roster, full);
  roster.remove(5);
  const MatchRoster five = roster;
  EXPECT_FALSE(roster.add(named_team("Again"), 2));
  EXPECT_FALSE(roster.add(named_team("Robot", true), 9));
  EXPECT_EQ(roster, five);
  EXPECT_TRUE(is_computer_team(named_team("Robot", true)));
  EXPECT_FALSE(is_computer_team(named_team("Human")));
  // An index past the end removes nothing.
  roster.remove(5);
  EXPECT_EQ(roster, five);
}

TEST(MatchRoster, NewPlaceTakesTheLowestFreeColour) {
  MatchRoster roster;
  for (std::uint8_t id = 0; id < 3; ++id) roster.add(named_team("T"), id);
  roster.remove(1);
  ASSERT_TRUE(roster.add(named_team("New"), 7));
  ASSERT_EQ(roster.places().size(), 3u);
  EXPECT_EQ(roster.places()[2].colour, 1);
  EXPECT_EQ(roster.places()[2].worms, 3);
  EXPECT_EQ(roster.places()[2].handicap, 0);
  EXPECT_EQ(roster.places()[2].id, 7);
  EXPECT_TRUE(roster.has_team(7));
  EXPECT_FALSE(roster.has_team(1));
}

TEST(MatchRoster, StepsWrapOrHold) {
  MatchRoster roster;
  roster.add(named_team("A"), 0);
  roster.add(named_team("B"), 1);
  // Colours wrap both ways, and two places may share one.
  for (int i = 0; i < 5; ++i) roster.step_colour(0, false);
  EXPECT_EQ(roster.places()[0].colour, 5);
  roster.step_colour(0, false);
  EXPECT_EQ(roster.places()[0].colour, 0);
  roster.step_colour(0, true);
  EXPECT_EQ(roster.places()[0].colour, 5);
  for (int i = 0; i < 4; ++i) roster.step_colour(1, false);
  EXPECT_EQ(roster.places()[1].colour, 5);
  // Worms hold within 1 to 8.
  for (int i = 0; i < 9; ++i) roster.step_worms(0, false);
  EXPECT_EQ(roster.places()[0].worms, 8);
  for (int i = 0; i < 9; ++i) roster.step_worms(0, true);
  EXPECT_EQ(roster.places()[0].worms, 1);
  // The handicap goes 0, +1, -1, 0 up and the other way down.
  roster.step_handicap(0, false);
  EXPECT_EQ(roster.places()[0].handicap, 1);
  roster.step_handicap(0, false);
  EXPECT_EQ(roster.places()[0].handicap, -1);
  roster.step_handicap(0, true);
  EXPECT_EQ(roster.places()[0].handicap, 1);
  EXPECT_THROW(roster.step_colour(2, false), std::out_of_range);
}

TEST(MatchRoster, ReplacesTheRecordOfANumberAndKeepsThePlace) {
  MatchRoster roster;
  roster.add(named_team("Old"), 4);
  roster.step_colour(0, false);
  roster.replace_team(4, named_team("New"));
  roster.replace_team(9, named_team("Nobody"));
  ASSERT_EQ(roster.places().size(), 1u);
  EXPECT_EQ(roster.places()[0].team, named_team("New"));
  EXPECT_EQ(roster.places()[0].colour, 1);
  EXPECT_EQ(roster.places()[0].id, 4);
}

}  // namespace
}  // namespace pvr::app
