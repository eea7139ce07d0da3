/// @file saved_page_test.cpp The teams pages' model "saved": the rows with
/// their taken notes, statistics and points, the counts, the action, the
/// first free team and the team numbers.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/match_setup/saved_page.h"
#include "rmlui/support/headless_ui.h"
#include "team_fixtures.h"

namespace pvr::app {
namespace {

using rmlui::ModelContents;
using rmlui::ModelRow;
using test::flag_of;
using test::named_team;
using test::rows_of;
using test::text_of;

// Checks the rows and counts the teams pages show for a list of saved teams. saved_fields takes
// the teams, the roster, a problem text, whether editing is allowed, and order, which holds the
// number of the team at each position; roster places carry such numbers too, so a team can still
// be told after others are removed. The lobby form takes names instead and matches them exactly.
// The later tests cover one row's contents, the action reader and the functions that keep order
// rising and without repeats.
std::vector<assets::WgtTeam> teams_named(std::initializer_list<const char*> names) {
  std::vector<assets::WgtTeam> teams;
  for (const char* name : names) teams.push_back(named_team(name));
  return teams;
}

// Numbers start at 10 so that these places don't match the saved teams, whose numbers here start
// at 0. A count above six still gives a roster of six, since add refuses more.
MatchRoster saved_roster_of(std::size_t places, std::uint8_t first_id = 10) {
  MatchRoster roster;
  for (std::size_t i = 0; i < places; ++i) roster.add(named_team("P"), static_cast<std::uint8_t>(first_id + i));
  return roster;
}

TEST(SavedPage, StartUpFields) {
  const auto fields = saved_fields({}, MatchRoster(), "", true, {});
  EXPECT_EQ(text_of(fields, "count_note"), "0 saved teams \u00B7 6 places left in the match");
  EXPECT_TRUE(flag_of(fields, "none"));
  EXPECT_TRUE(flag_of(fields, "can_edit"));
  EXPECT_TRUE(flag_of(fields, "new_row"));
  EXPECT_FALSE(flag_of(fields, "store_full"));
  EXPECT_FALSE(flag_of(fields, "in_lobby"));
  EXPECT_EQ(text_of(fields, "problem"), "");
  // Seven fields are checked above and rows is the eighth, so a field added to the model has to be
  // added to this count.
  EXPECT_EQ(fields.size(), 8u);
  test::HeadlessUi headless;
  ASSERT_TRUE(headless.started()) << headless.start_error();
  ASSERT_TRUE(add_saved_model(headless.ui()));
}

TEST(SavedPage, TakenTeamsAndPlacesLeft) {
  const auto one = teams_named({"Owls"});
  std::vector<std::uint8_t> order{0};
  // A roster of five (not holding the team): one place left.
  auto fields = saved_fields(one, saved_roster_of(5), "", true, order);
  EXPECT_EQ(text_of(fields, "count_note"), "1 saved team \u00B7 1 place left in the match");
  EXPECT_EQ(text_of(rows_of(fields, "rows")[0], "action"), "saved:0");
  // The team in the roster is taken.
  MatchRoster holding = saved_roster_of(4);
  // Number 0 is what order gives for Owls, so the place and the saved row are the same team.
  holding.add(named_team("Owls"), 0);
  fields = saved_fields(one, holding, "", true, order);
  EXPECT_EQ(text_of(rows_of(fields, "rows")[0], "line"), "Already in the match");
  EXPECT_TRUE(std::get<bool>(rows_of(fields, "rows")[0].at("taken")));
  EXPECT_EQ(text_of(rows_of(fields, "rows")[0], "action"), "");
  // A roster of six leaves no action on any row.
  fields = saved_fields(teams_named({"A", "B"}), saved_roster_of(6), "", true, std::vector<std::uint8_t>{0, 1});
  EXPECT_EQ(text_of(fields, "count_note"), "2 saved teams \u00B7 0 places left in the match");
  for (const ModelRow& row : rows_of(fields, "rows")) EXPECT_EQ(text_of(row, "action"), "");
}

TEST(SavedPage, ComputerTeamsGetNoRowButKeepTheirPositions) {
  std::vector<assets::WgtTeam> teams{named_team("Bot1", true), named_team("Bot2", true), named_team("Human")};
  const auto fields = saved_fields(teams, MatchRoster(), "", true, std::vector<std::uint8_t>{0, 1, 2});
  ASSERT_EQ(rows_of(fields, "rows").size(), 1u);
  // The two computer teams make no row, yet the human team's key, id and action say 2, not 0: the
  // action has to lead back to the team in the whole list.
  EXPECT_EQ(text_of(rows_of(fields, "rows")[0], "key"), "t2");
  EXPECT_EQ(text_of(rows_of(fields, "rows")[0], "id"), "saved-2");
  EXPECT_EQ(text_of(rows_of(fields, "rows")[0], "action"), "saved:2");
  EXPECT_EQ(first_free_saved_team(teams, MatchRoster(), std::vector<std::uint8_t>{0, 1, 2}), 2u);
  MatchRoster roster;
  roster.add(teams[2], 2);
  EXPECT_EQ(first_free_saved_team(teams, roster, std::vector<std::uint8_t>{0, 1, 2}), std::nullopt);
}

TEST(SavedPage, LobbyNamesTakeTeamsByExactName) {
  const auto teams = teams_named({"Owls", "Moles"});
  // The small o keeps owls from matching Owls, so the first team is still free and its line shows
  // its weapon instead of a note.
  const std::vector<std::string> names{"owls", "Moles"};
  const auto fields = saved_fields_for_lobby(teams, names, "");
  EXPECT_EQ(text_of(rows_of(fields, "rows")[0], "line"), "Flame Thrower");
  EXPECT_EQ(text_of(rows_of(fields, "rows")[1], "line"), "Already in the lobby");
  EXPECT_EQ(text_of(fields, "count_note"), "2 saved teams \u00B7 4 places left in the lobby");
  EXPECT_TRUE(flag_of(fields, "in_lobby"));
  EXPECT_FALSE(flag_of(fields, "new_row"));
  EXPECT_EQ(first_free_saved_team_for_lobby(teams, names), 0u);
  // Seven names are one more than the lobby's six places; the count stops at 0 instead of going to
  // -1.
  const std::vector<std::string> seven(7, "Other");
  const auto full = saved_fields_for_lobby(teams, seven, "");
  EXPECT_EQ(text_of(full, "count_note"), "2 saved teams \u00B7 0 places left in the lobby");
  for (const ModelRow& row : rows_of(full, "rows")) EXPECT_EQ(text_of(row, "action"), "");
}

TEST(SavedPage, StatisticsAndPoints) {
  assets::WgtTeam team = named_team("Owls");
  team.statistics[assets::kWon] = {2, 0};
  team.statistics[assets::kDrawn] = {1, 0};
  team.statistics[assets::kLost] = {1, 0};
  // A statistic has two numbers and the row shows their sum: 5 + 1 = 6 kills.
  team.statistics[assets::kKills] = {5, 1};
  team.statistics[assets::kTeamKills] = {1, 0};
  ModelRow row = saved_team_row(team, 0, "", false);
  EXPECT_EQ(text_of(row, "points_text"), "26 pts");
  EXPECT_EQ(text_of(row, "info_points"), "26");
  EXPECT_EQ(text_of(row, "kills"), "6");
  EXPECT_EQ(text_of(row, "won"), "2");
  EXPECT_EQ(text_of(row, "lost"), "1");
  EXPECT_EQ(text_of(row, "drawn"), "1");
  EXPECT_EQ(text_of(row, "team_kills"), "1");

  assets::WgtTeam losing = named_team("Losers");
  // Three team kills give 3 x -2 = -6. points_text keeps the sign, while info_points stops at 0.
  losing.statistics[assets::kTeamKills] = {3, 0};
  row = saved_team_row(losing, 0, "", false);
  EXPECT_EQ(text_of(row, "points_text"), "-6 pts");
  EXPECT_EQ(text_of(row, "info_points"), "0");

  // Counts near the 32-bit ends wrap as the game's do.
  assets::WgtTeam huge = named_team("Huge");
  // Adding the second number passes the top: 2147483647 + 1 comes out as -2147483648. Signed
  // overflow is undefined in C++, so the sum has to be made in unsigned or wider arithmetic.
  huge.statistics[assets::kWon] = {std::numeric_limits<std::int32_t>::max(), 1};
  row = saved_team_row(huge, 0, "", false);
  EXPECT_EQ(text_of(row, "won"), "-2147483648");
  EXPECT_EQ(text_of(row, "points_text"), "-6 pts");  // 3 x (2^31 - 1) wraps to 2^31 - 3, doubled -6
  EXPECT_EQ(text_of(row, "info_points"), "0");
}

TEST(SavedPage, TeamWeaponsAndWormNames) {
  assets::WgtTeam team = named_team("Owls");
  team.special_weapon_byte = 6;
  EXPECT_EQ(team_weapon_name(team), "Holy Hand Grenade");
  team.special_weapon_byte = 0;
  EXPECT_EQ(team_weapon_name(team), "Flame Thrower");
  team.special_weapon_byte = 8;
  EXPECT_EQ(team_weapon_name(team), "None");
  // worm_names counts from 0 and the row's fields from 1, so index 7 shows as worm_8.
  team.worm_names[7] = {'B', 'e', 'a', 'k', 0};
  team.worm_names[0][0] = 0x81;
  const ModelRow row = saved_team_row(team, 3, "", false);
  EXPECT_EQ(text_of(row, "worm_8"), "Beak");
  EXPECT_EQ(text_of(row, "worm_1"), "\uFFFD");
  EXPECT_EQ(text_of(row, "weapon"), "None");
}

TEST(SavedPage, ReadsTheActionExactly) {
  EXPECT_EQ(parse_saved_action("saved:0"), 0u);
  EXPECT_EQ(parse_saved_action("saved:007"), 7u);
  // 18446744073709551616 is 2^64, one more than 64 bits hold, and must be refused, not wrapped to
  // 0. Signs, spaces and trailing letters are refused too, though leading zeros pass.
  for (const char* none : {"saved:", "saved:1a", "saved:-1", "saved:18446744073709551616", "saved: 3", "Saved:1",
                           "saved:+1"}) {
    EXPECT_EQ(parse_saved_action(none), std::nullopt) << none;
  }
  EXPECT_EQ(saved_element_id(4), "saved-4");
}

TEST(SavedPage, TeamNumbersKeepNamingTheSameTeams) {
  std::vector<std::uint8_t> order;
  reset_order(order, 5);
  EXPECT_EQ(order, (std::vector<std::uint8_t>{0, 1, 2, 3, 4}));
  // Position 1 goes, and the teams behind it keep numbers 2, 3 and 4 instead of moving down, so
  // roster places holding those numbers still name the same teams.
  remove_number_at(order, 1);
  EXPECT_EQ(order, (std::vector<std::uint8_t>{0, 2, 3, 4}));
  EXPECT_EQ(first_free_index(order), 1u);
  insert_free_number(order);
  EXPECT_EQ(order, (std::vector<std::uint8_t>{0, 1, 2, 3, 4}));
  remove_number_at(order, 5);
  EXPECT_EQ(order.size(), 5u);
  // Past the end the position itself is the number, cut to a byte: 300 - 256 = 44.
  EXPECT_EQ(order_at(order, 7), 7);
  EXPECT_EQ(order_at(order, 300), 44);
  reset_order(order, 32);
  // 32 numbers fill the order, so there is no free one and the insert below changes nothing.
  EXPECT_EQ(first_free_index(order), std::nullopt);
  insert_free_number(order);
  EXPECT_EQ(order.size(), 32u);
}

TEST(SavedPage, AProblemEmptiesTheCountAndTheNewRow) {
  const auto teams = teams_named({"Owls"});
  // can_edit stays as it was passed; the problem text alone empties the count and takes the new
  // row away.
  const auto fields = saved_fields(teams, MatchRoster(), "no saved teams here", true, std::vector<std::uint8_t>{0});
  EXPECT_EQ(text_of(fields, "count_note"), "");
  EXPECT_FALSE(flag_of(fields, "new_row"));
  EXPECT_TRUE(flag_of(fields, "can_edit"));
  EXPECT_EQ(text_of(fields, "problem"), "no saved teams here");
  std::vector<assets::WgtTeam> many(32, named_team("T"));
  EXPECT_TRUE(flag_of(saved_fields(many, MatchRoster(), "", true, {}), "store_full"));
}

}  // namespace
}  // namespace pvr::app
