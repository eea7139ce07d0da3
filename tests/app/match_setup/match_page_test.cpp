/// @file match_page_test.cpp Match setup's fields: the team rows and the
/// team window, the start button in its three states, the title line, the
/// page's readers, and the model on the headless interface.
#include <gtest/gtest.h>

#include <string>

#include "app/match_setup/match_page.h"
#include "rmlui/support/headless_ui.h"
#include "support/log_capture.h"
#include "team_fixtures.h"

namespace pvr::app {
namespace {

using rmlui::ModelContents;
using rmlui::ModelRow;
using test::flag_of;
using test::named_team;
using test::rows_of;
using test::text_of;

// Builds small rosters, asks the field functions what the page would show for them, and compares
// texts and flags by field name. The fields are a snapshot, so they are made again after the
// roster or the window changes. match_team_fields also writes to the window it is given, closing
// it when its place is gone or standings exist. The later tests read action strings, convert names
// and put the model on a headless interface. roster_of gives place i the name "Team i" and the
// number i, up to the six places a roster holds.
MatchRoster roster_of(std::size_t places) {
  MatchRoster roster;
  for (std::size_t i = 0; i < places; ++i) {
    roster.add(named_team("Team " + std::to_string(i)), static_cast<std::uint8_t>(i));
  }
  return roster;
}

TEST(MatchPage, RowLinesAndTheTeamWindow) {
  MatchRoster roster = roster_of(2);
  roster.step_handicap(1, false);
  roster.step_handicap(1, false);  // +1 up gives -1
  TeamWindow window{1, true};
  auto fields = match_team_fields(roster, window, std::nullopt);
  EXPECT_EQ(text_of(rows_of(fields, "teams")[0], "line"), "3 worms \u00B7 no handicap");
  EXPECT_EQ(text_of(rows_of(fields, "teams")[1], "line"), "3 worms \u00B7 -25% energy");
  EXPECT_EQ(text_of(rows_of(fields, "teams")[1], "action"), "team:1:open");
  EXPECT_EQ(text_of(rows_of(fields, "teams")[1], "colour"), "team-1");
  EXPECT_EQ(text_of(fields, "open_handicap"), "-25% energy");
  EXPECT_EQ(text_of(fields, "open_row"), "#team-1");
  EXPECT_EQ(text_of(fields, "open_colour"), "Blue");
  EXPECT_EQ(text_of(fields, "open_name"), "Team 1");
  EXPECT_EQ(text_of(fields, "add_down"), "#team-colour");
  window = {0, true};
  fields = match_team_fields(roster, window, std::nullopt);
  EXPECT_EQ(text_of(fields, "open_handicap"), "None");
  EXPECT_EQ(text_of(fields, "team_note"), "2 of 6");

  // Worms at the ends light the arrows' limits.
  for (int i = 0; i < 9; ++i) roster.step_worms(0, false);
  fields = match_team_fields(roster, window, std::nullopt);
  // From 3 worms five steps reach 8 and the other four are held there.
  EXPECT_TRUE(flag_of(fields, "most_worms"));
  EXPECT_FALSE(flag_of(fields, "fewest_worms"));
  EXPECT_EQ(text_of(fields, "open_worms"), "8");
  // Seven steps go from 8 down to 1 and the last two change nothing.
  for (int i = 0; i < 9; ++i) roster.step_worms(0, true);
  fields = match_team_fields(roster, window, std::nullopt);
  EXPECT_TRUE(flag_of(fields, "fewest_worms"));
  EXPECT_EQ(text_of(rows_of(fields, "teams")[0], "line"), "1 worm \u00B7 no handicap");
}

TEST(MatchPage, LastRowLeadsDownToTheColourOnlyWhenFull) {
  struct Case {
    std::size_t places;
    bool open;
    const char* down;
  };
  // At six places can_add is false, so the last row itself has to lead into the open window; with
  // five places, or with the window closed, it stays at auto.
  for (const Case c : {Case{6, true, "#team-colour"}, Case{6, false, "auto"}, Case{5, true, "auto"}}) {
    TeamWindow window{0, c.open};
    const auto fields = match_team_fields(roster_of(c.places), window, std::nullopt);
    EXPECT_EQ(text_of(rows_of(fields, "teams").back(), "down"), c.down) << c.places << c.open;
    EXPECT_EQ(text_of(rows_of(fields, "teams").front(), "down"), "auto");
    EXPECT_EQ(flag_of(fields, "can_add"), c.places < 6);
  }
}

TEST(MatchPage, WindowClosesWithStandingsOrAPlaceGone) {
  // Three places have indexes 0 to 2, so a window on place 3 is one past the end. The call closes
  // it, and the open_ fields fall back to auto and empty text instead of reading a place that
  // isn't there.
  TeamWindow window{3, true};
  auto fields = match_team_fields(roster_of(3), window, std::nullopt);
  EXPECT_FALSE(window.open);
  EXPECT_FALSE(flag_of(fields, "team_open"));
  EXPECT_EQ(text_of(fields, "open_row"), "auto");
  EXPECT_EQ(text_of(fields, "open_name"), "");

  window = {0, true};
  // Round 1 is over, the match isn't, place 0 won, 3 wins take the match, and the list holds the
  // wins by place. Standings close the window even though place 0 exists.
  const RoundSummary standings{1, false, 0, 3, {1, 0}};
  fields = match_team_fields(roster_of(2), window, standings);
  EXPECT_FALSE(window.open);
  EXPECT_EQ(text_of(fields, "team_note"), "First to 3 wins");
  EXPECT_EQ(text_of(rows_of(fields, "teams")[0], "action"), "");
  EXPECT_EQ(text_of(rows_of(fields, "teams")[0], "wins"), "1 win");
  EXPECT_EQ(text_of(rows_of(fields, "teams")[0], "pip_0"), "won");
  EXPECT_EQ(text_of(rows_of(fields, "teams")[1], "pip_0"), "left");
  // Zero wins needed stands for a single round. The empty wins list is shorter than the two
  // places, so a missing entry must not be read.
  EXPECT_EQ(text_of(match_team_fields(roster_of(2), window, RoundSummary{1, false, 0, 0, {}}), "team_note"),
            "One round");
  EXPECT_EQ(text_of(match_team_fields(MatchRoster(), window, std::nullopt), "team_note"), "0 of 6");
}

TEST(MatchPage, StartFieldsInTheirThreeStates) {
  const MatchRoster roster = roster_of(2);
  auto fields = match_start_fields(std::nullopt, roster);
  EXPECT_EQ(text_of(fields, "start_text"), "START THE GAME");
  EXPECT_EQ(text_of(fields, "start_hint"), "Start the game");
  EXPECT_EQ(text_of(fields, "start_action"), "match:start");
  EXPECT_EQ(text_of(fields, "title"), "Match setup");
  EXPECT_EQ(text_of(fields, "lock_line"), "");
  EXPECT_FALSE(flag_of(fields, "between"));

  // Two rounds are done, so the button names round 2 + 1 = 3 while the title names round 2. Place
  // 1 won, which gives the colour Blue, the name Team 1 and its score, 1 win of 3.
  fields = match_start_fields(RoundSummary{2, false, 1, 3, {0, 1}}, roster);
  EXPECT_EQ(text_of(fields, "start_text"), "START ROUND 3");
  EXPECT_EQ(text_of(fields, "start_hint"), "Start round 3");
  EXPECT_EQ(text_of(fields, "start_help"), "Round 3 starts with these teams, on this map, by this scheme.");
  EXPECT_EQ(text_of(fields, "start_action"), "match:start");
  EXPECT_EQ(text_of(fields, "lock_line"), "Teams, scheme and map stay as they are until the match is over.");
  EXPECT_EQ(text_of(fields, "title"), "Round 2 over");
  EXPECT_EQ(text_of(fields, "banner_title"), "Blue won round 2");
  EXPECT_EQ(text_of(fields, "banner_line"), "Team 1");
  EXPECT_EQ(text_of(fields, "banner_score"), "1 of 3");
  EXPECT_TRUE(flag_of(fields, "between"));
  EXPECT_FALSE(flag_of(fields, "start_long"));

  // With the match over the action changes to match:end, so the same button can't start a fourth
  // round.
  fields = match_start_fields(RoundSummary{3, true, 1, 2, {0, 2}}, roster);
  EXPECT_EQ(text_of(fields, "start_text"), "BACK TO MATCH SETUP");
  EXPECT_EQ(text_of(fields, "start_hint"), "");
  EXPECT_EQ(text_of(fields, "start_action"), "match:end");
  EXPECT_EQ(text_of(fields, "lock_line"), "Teams, scheme and map open again for the next match.");
  EXPECT_EQ(text_of(fields, "title"), "Match over");
  EXPECT_TRUE(flag_of(fields, "match_over"));
  EXPECT_TRUE(flag_of(fields, "start_long"));
  // Both kinds of fields hold the same names in every state.
  EXPECT_EQ(fields.size(), match_start_fields(std::nullopt, roster).size());
}

TEST(MatchPage, ReadsSchemeAndWindowActions) {
  // The last value is true for down and false for up. For pick the first value changes with the
  // direction too, 0 for up and 1 for down, and the middle one is 0.
  EXPECT_EQ(parse_scheme_action("scheme:wins:up"), (SchemeAction{2, 1, false}));
  EXPECT_EQ(parse_scheme_action("scheme:placing-worms:down"), (SchemeAction{5, 1, true}));
  EXPECT_EQ(parse_scheme_action("scheme:pick:up"), (SchemeAction{0, 0, false}));
  EXPECT_EQ(parse_scheme_action("scheme:pick:down"), (SchemeAction{1, 0, true}));
  // These miss the form in different ways, such as an unknown direction, a capital, an empty name
  // or a fourth part. The reader gives nothing for them instead of the nearest action.
  for (const char* none : {"scheme:wins:sideways", "scheme:wins", "scheme:size:up", "scheme:Wins:up", "scheme::up",
                           "scheme:wins:up:x", "schemes:wins:up", "scheme:save-as"}) {
    EXPECT_EQ(parse_scheme_action(none), std::nullopt) << none;
  }
  EXPECT_EQ(parse_match_window_action("match:window:map"), MatchSetupWindow::map);
  EXPECT_EQ(parse_match_window_action("match:window:teams"), MatchSetupWindow::teams);
  for (const char* none : {"match:window:", "match:window:Map", "match:window:maps", "match:start"}) {
    EXPECT_EQ(parse_match_window_action(none), std::nullopt) << none;
  }
  const auto title = match_title_fields(MatchSetupWindow::scheme);
  const auto& rows = std::get<std::vector<ModelRow>>(title.at("sections"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(text_of(rows[1], "title"), "SCHEME");
  EXPECT_EQ(text_of(rows[2], "action"), "match:window:teams");
  EXPECT_TRUE(std::get<bool>(rows[1].at("shown")));
  EXPECT_FALSE(std::get<bool>(rows[0].at("shown")));
}

TEST(MatchPage, NamesShowConvertedNeverRaw) {
  // 16 bytes without a NUL, a byte the game's text shows as U+FFFD and a
  // control byte.
  assets::WgtTeam team = named_team("ABCDEFGHIJKLMNOPQ");
  // Q is the 17th letter and falls off. The reader has to stop by the field's length, as no NUL
  // stops it.
  EXPECT_EQ(team_name_text(team), "ABCDEFGHIJKLMNOP");
  // Zeroing the whole name first leaves a NUL after x, so no old letters follow it.
  team.name = {};
  team.name[0] = 0x81;
  team.name[1] = 0x07;
  team.name[2] = 'x';
  EXPECT_EQ(team_name_text(team), "\uFFFD\uFFFDx");
  EXPECT_EQ(element_id(3), "team-3");
}

TEST(MatchPage, ModelOnTheInterfaceWithEveryField) {
  test::HeadlessUi headless;
  ASSERT_TRUE(headless.started()) << headless.start_error();
  const assets::SchemeInUse scheme(-1, false, assets::SchemeBlock{});
  ASSERT_TRUE(add_match_model(headless.ui(), scheme));
  // Capture starts once the model is added, so the check below sees the messages of the three show
  // calls.
  test::LogCapture log;
  MatchRoster roster = roster_of(3);
  show_match_teams(headless.ui(), roster, TeamWindow{1, true}, std::nullopt);
  // The wins list has one entry for three places, so the other two have none recorded.
  show_match_start(headless.ui(), RoundSummary{1, false, 0, 2, {1}}, roster);
  show_match_scheme(headless.ui(), scheme);
  EXPECT_EQ(log.text().find("error"), std::string::npos) << log.text();
  // Every field the page reads is there from start-up.
  for (const char* field : {"teams", "team_note", "start_text", "banner_title", "scheme_name", "placing_worms",
                            "can_delete", "scheme_window", "save_hint", "map_kind", "map_places", "about"}) {
    EXPECT_TRUE(match_model_fields(scheme).contains(field)) << field;
  }
}

}  // namespace
}  // namespace pvr::app
