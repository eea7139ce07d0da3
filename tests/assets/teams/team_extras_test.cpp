/// @file team_extras_test.cpp Default worm names, tallies by team name and
/// team points.
#include "assets/teams/team_extras.h"

#include <gtest/gtest.h>

#include <limits>

#include "game/round/round_setup.h"

namespace pvr::assets {
namespace {

// The rest of the field is zeros, but a text of 17 characters fills it and leaves no NUL at the
// end.
std::array<char, 17> name17(std::string_view text) {
  std::array<char, 17> name{};
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 17), name.begin());
  return name;
}

// The index wraps modulo 64: 64 gives name 0, and 0xFFFFFFFF leaves 63.
TEST(TeamExtras, DefaultWormNamesWrapAtSixtyFour) {
  EXPECT_EQ(default_worm_name(0), "Noodle");
  EXPECT_EQ(default_worm_name(26), "Major Mud");
  EXPECT_EQ(default_worm_name(63), "Last Hope");
  EXPECT_EQ(default_worm_name(64), "Noodle");
  EXPECT_EQ(default_worm_name(127), "Last Hope");
  EXPECT_EQ(default_worm_name(0xFFFFFFFFu), "Last Hope");
}

// An absent team is passed over even if its name matches, so "Absent" finds team 3 and not team 1.
// Letter case counts, a shorter name isn't a match, and an empty name finds nothing.
TEST(TeamExtras, FindsPresentTeamsByTheirFirstSixteenBytes) {
  pvr::game::RoundSetup setup;
  setup.teams[1].name = name17("Absent");
  setup.teams[2] = {.present = true, .name = name17("ABCDEFGHIJKLMNOPx")};
  setup.teams[3] = {.present = true, .name = name17("Absent")};
  setup.teams[4] = {.present = true, .name = name17("absent")};
  EXPECT_EQ(find_team_by_name(setup, name17("Absent")), 3u);
  EXPECT_EQ(find_team_by_name(setup, name17("absent")), 4u);
  EXPECT_EQ(find_team_by_name(setup, name17("ABCDEFGHIJKLMNOPy")), 2u);  // alike up to the 16th byte
  EXPECT_EQ(find_team_by_name(setup, name17("ABCDEFGHIJKLMNO")), std::nullopt);
  EXPECT_EQ(find_team_by_name(setup, name17("Abs")), std::nullopt);
  EXPECT_EQ(find_team_by_name(setup, name17("")), std::nullopt);
}

TEST(TeamExtras, TalliesAddEveryKillOfAPlaceToItsTeam) {
  pvr::game::RoundSetup setup;
  setup.teams[0] = {.present = true, .name = name17("Red")};
  setup.teams[1] = {.present = true, .name = name17("Blue")};
  setup.request_team_names = {name17("Blue"), name17("Red"), name17("Gone"), name17("Red")};
  // List i belongs to the team named at place i. Blue gets 1 + 3 and 2 + 4. "Gone" matches no
  // team, so its 50s are dropped, and the fifth list has no team to go to either.
  setup.kill_lists = {{{1, 2}, {3, 4}}, {{10, 0}}, {{50, 50}}, {}, {{7, 7}}};
  std::array<TeamTally, 6> tallies{};
  tallies[0] = {std::numeric_limits<std::int32_t>::max(), 0};
  add_team_tallies(tallies, setup);
  EXPECT_EQ(tallies[1], (TeamTally{4, 6}));
  // Adding 10 to the largest value wraps: the first 1 reaches the smallest value and 9 remain.
  EXPECT_EQ(tallies[0], (TeamTally{std::numeric_limits<std::int32_t>::min() + 9, 0}));
  for (std::size_t i = 2; i < 6; ++i) EXPECT_EQ(tallies[i], TeamTally{});

  // The tallies aren't reset between calls, so Blue's first list is added again: 4 + 4 and 6 + 6.
  // Places without a list add nothing.
  setup.kill_lists.resize(1);  // fewer lists than places
  add_team_tallies(tallies, setup);
  EXPECT_EQ(tallies[1], (TeamTally{8, 12}));
}

// The second number of the pairs is 100 throughout, so points that wrongly counted it would come
// out far off.
WgtTeam team_with(std::int32_t lost, std::int32_t won, std::int32_t kills, std::int32_t team_kills) {
  WgtTeam team;
  team.statistics[kLost] = {lost, 100};
  team.statistics[kWon] = {won, 100};
  team.statistics[kKills] = {kills, 100};
  team.statistics[kTeamKills] = {team_kills, 100};
  return team;
}

TEST(TeamExtras, Points) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  // The first row works out as 3 x 2 won - 2 x 1 lost + 2 x 5 kills - 3 team kills = 11. The shown
  // points are the doubled ones, with negative results raised to 0.
  const struct {
    WgtTeam team;
    std::int32_t points, doubled, shown;
  } cases[] = {
      {team_with(1, 2, 5, 3), 11, 22, 22},
      {team_with(1, 0, 0, 0), -2, -4, 0},
      {team_with(0, 0, 0, 0), 0, 0, 0},
      // Counts from the file wrap in 32 bits rather than overflow.
      {team_with(0, kMax, 0, 0), kMax - 2, -6, 0},                     // 3 x max wraps
      {team_with(0, 0, 0, kMin), kMin, 0, 0},                          // -min wraps to min
      {team_with(0, 0x20000000, 0, 0), 0x60000000, -0x40000000, 0},   // doubling wraps
  };
  for (const auto& c : cases) {
    EXPECT_EQ(team_points(c.team), c.points);
    EXPECT_EQ(team_points_doubled(c.team), c.doubled);
    EXPECT_EQ(team_points_shown(c.team), c.shown);
  }
  auto team = team_with(0, 0, kMax, 0);
  // The total adds both numbers of the pair and wraps: the largest value plus 100 is the smallest
  // plus 99.
  EXPECT_EQ(team_statistic_total(team, kKills), kMin + 99);
  EXPECT_EQ(team_statistic_total(team, kDrawn), 0);
}

}  // namespace
}  // namespace pvr::assets
