/// @file page_texts_test.cpp The shared value texts, the banner with its
/// plural forms, joined names and ties, the standings' pips and the team
/// rows' action words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/page_texts/page_texts.h"
#include "assets/schemes/scheme_options.h"

namespace pvr::app {
namespace {

using assets::LobbyOption;

// The name must be among the fields, because the iterator is dereferenced without a check against
// the end. A field that holds something other than a string makes std::get throw
// std::bad_variant_access, which fails the test.
std::string text_of(const rmlui::ModelContents& fields, std::string_view name) {
  return std::get<std::string>(fields.find(name)->second);
}
// The row helpers ask the same of their callers: the name is present and has the type read, a
// string here and a bool in flag_of.
std::string text_of(const rmlui::ModelRow& row, std::string_view name) { return std::get<std::string>(row.find(name)->second); }
bool flag_of(const rmlui::ModelRow& row, std::string_view name) { return std::get<bool>(row.find(name)->second); }

// Colours run from 0 to 5, and an index on either side of that gives an empty text. Only a count
// of exactly 1 takes the singular, so 0 reads "0 worms".
TEST(PageTexts, TeamValueTexts) {
  EXPECT_EQ(colour_name(0), "Red");
  EXPECT_EQ(colour_name(5), "Cyan");
  EXPECT_EQ(colour_name(6), "");
  EXPECT_EQ(colour_name(-1), "");
  EXPECT_EQ(worms_text(1), "1 worm");
  EXPECT_EQ(worms_text(0), "0 worms");
  EXPECT_EQ(worms_text(2), "2 worms");
  // Each entry is the handicap, its text in a row and its text as a choice. Only the sign counts,
  // so -7 reads like -1, and the two texts differ only at 0.
  const std::tuple<int, const char*, const char*> handicaps[] = {
      {-7, "-25% energy", "-25% energy"}, {-1, "-25% energy", "-25% energy"}, {0, "no handicap", "None"},
      {1, "+25% energy", "+25% energy"}};
  for (const auto& [handicap, row, choice] : handicaps) {
    EXPECT_EQ(handicap_text(handicap), row) << handicap;
    EXPECT_EQ(handicap_choice_text(handicap), choice) << handicap;
  }
}

TEST(PageTexts, LobbyOptionTexts) {
  // Bytes as the block stores them, read through the options' own value rules.
  const auto byte = [](int b) { return static_cast<std::uint8_t>(b); };
  // The cast stores -1 as 255, and the turn time shows that byte as endless rather than as 255
  // seconds.
  EXPECT_EQ(lobby_option_text(LobbyOption::turn_time, byte(-1)), "Infinite");
  EXPECT_EQ(lobby_option_text(LobbyOption::turn_time, 45), "45 s");
  // A round time below zero counts seconds and the others count minutes: -90 is stored as 166 and
  // reads "90 s", while 15 reads "15 min".
  EXPECT_EQ(lobby_option_text(LobbyOption::round_time, byte(-90)), "90 s");
  EXPECT_EQ(lobby_option_text(LobbyOption::round_time, 0), "0 min");
  EXPECT_EQ(lobby_option_text(LobbyOption::round_time, 15), "15 min");
  EXPECT_EQ(lobby_option_text(LobbyOption::worm_energy, 100), "100");
  EXPECT_EQ(lobby_option_text(LobbyOption::placing_worms, 0), "Automatic");
  EXPECT_EQ(lobby_option_text(LobbyOption::placing_worms, 1), "Manual");
  EXPECT_EQ(lobby_option_text(LobbyOption::worm_select, 0), "Off");
  EXPECT_EQ(lobby_option_text(LobbyOption::worm_select, 2), "Random");
}

TEST(PageTexts, SchemeFieldsNameEveryOption) {
  assets::SchemeBlock block{};
  // The option's place in the block comes from lobby_option_byte, so the test doesn't depend on
  // the layout. The other bytes stay zero.
  block[assets::lobby_option_byte(LobbyOption::turn_time)] = 45;
  const assets::SchemeInUse scheme(-1, false, block);
  const auto fields = scheme_fields(scheme);
  EXPECT_EQ(fields.size(), 8u);
  EXPECT_EQ(text_of(fields, "turn_time"), "45 s");
  EXPECT_FALSE(std::get<bool>(fields.at("scheme_builtin")));
  EXPECT_EQ(text_of(fields, "scheme_name"), scheme.display_name());
  // With no scheme there are still eight fields, as with one, but the option's text is empty.
  const auto none = no_scheme_fields();
  EXPECT_EQ(none.size(), 8u);
  EXPECT_EQ(text_of(none, "placing_worms"), "");
}

TEST(PageTexts, WinsAndMatchLength) {
  EXPECT_EQ(wins_text(0), "no wins");
  EXPECT_EQ(wins_text(1), "1 win");
  EXPECT_EQ(wins_text(2), "2 wins");
  // Zero wins needed means a match of a single round, not a match to no wins.
  EXPECT_EQ(match_length_text(0), "One round");
  EXPECT_EQ(match_length_text(1), "First to 1 win");
  EXPECT_EQ(match_length_text(3), "First to 3 wins");
}

TEST(PageTexts, JoinsNamesAndSides) {
  const std::vector<std::string> one{"A"}, three{"A", "B", "C"};
  EXPECT_EQ(join_names(one, " and "), "A");
  // The given joiner stands only before the last name; the earlier ones are parted by commas.
  EXPECT_EQ(join_names(three, " and "), "A, B and C");
  EXPECT_EQ(join_names({}, " and "), "");
  EXPECT_EQ(possessives(three), (std::vector<std::string>{"A's", "B's", "C's"}));

  // The third value picks the side, so "Other" with 2 is left out of side 1. The two teams share
  // the owner Bob, who is named once; different owners are listed, and empty owners drop the whole
  // ending.
  const std::vector<RoundTeam> same{{"Team A", "Bob", 1, 0}, {"Team B", "Bob", 1, 0}, {"Other", "Cy", 2, 0}};
  EXPECT_EQ(side_text(same, 1), "Team A and Team B, Bob's teams");
  const std::vector<RoundTeam> two{{"Team A", "Bob", 1, 0}, {"Team B", "Alice", 1, 0}};
  EXPECT_EQ(side_text(two, 1), "Team A and Team B, the teams of Bob and Alice");
  const std::vector<RoundTeam> none{{"Team A", "", 1, 0}, {"Team B", "", 1, 0}};
  EXPECT_EQ(side_text(none, 1), "Team A and Team B");
  const std::vector<RoundTeam> single{{"Team A", "Bob", 1, 0}};
  EXPECT_EQ(side_text(single, 1), "Team A, Bob's team");
}

TEST(PageTexts, LeadersAndTies) {
  // The fourth value is the wins. A and B tie at 2 and both lead, while C with 1 is left out.
  const std::vector<RoundTeam> tied{{"A", "", 0, 2}, {"B", "", 1, 2}, {"C", "", 2, 1}};
  EXPECT_EQ(leader_text(tied), "Red and Blue lead, 2 wins each");
  const std::vector<RoundTeam> lead{{"A", "", 0, 2}, {"B", "", 1, 1}};
  EXPECT_EQ(leader_text(lead), "Red leads, 2 wins");
  // Both teams tie at the top with 0, but a leader needs at least one win, so the list of leaders
  // is empty.
  const std::vector<RoundTeam> nobody{{"A", "", 0, 0}, {"B", "", 1, 0}};
  EXPECT_EQ(leader_text(nobody), "No wins yet");
  EXPECT_TRUE(leading_colours(nobody).empty());
}

TEST(PageTexts, Banners) {
  const std::vector<RoundTeam> teams{{"Hedgehogs", "", 0, 1}, {"Moles", "", 1, 0}};
  // The summary holds the round, whether the match is over, the winner's colour and the wins
  // needed. Colour 0 finds Hedgehogs, whose own single win gives "1 of 3", and the next round is 2
  // + 1.
  auto fields = banner_fields({2, false, 0, 3, {}}, teams);
  EXPECT_EQ(text_of(fields, "title"), "Round 2 over");
  EXPECT_EQ(text_of(fields, "banner_title"), "Red won round 2");
  EXPECT_EQ(text_of(fields, "banner_line"), "Hedgehogs");
  EXPECT_EQ(text_of(fields, "banner_score"), "1 of 3");
  EXPECT_EQ(text_of(fields, "banner_score_note"), "wins to take the match");
  EXPECT_EQ(text_of(fields, "banner_colour"), "team-0");
  EXPECT_TRUE(std::get<bool>(fields.at("banner_won")));
  EXPECT_EQ(text_of(fields, "match_note"), "Round 3 next");

  fields = banner_fields({3, true, 1, 2, {}}, teams);
  EXPECT_EQ(text_of(fields, "title"), "Match over");
  EXPECT_EQ(text_of(fields, "banner_title"), "Blue won the match");
  EXPECT_EQ(text_of(fields, "banner_line"), "Moles, took round 3");
  EXPECT_EQ(text_of(fields, "banner_score_note"), "wins");
  EXPECT_EQ(text_of(fields, "match_note"), "3 rounds played");
  EXPECT_EQ(match_note({1, true, 1, 2, {}}), "1 round played");

  const std::vector<RoundTeam> nobody{{"A", "", 0, 0}, {"B", "", 1, 0}};
  // A winner of -1 marks a draw: no team's colour is set, and the score falls back to the leaders'
  // text.
  fields = banner_fields({4, false, -1, 2, {}}, nobody);
  EXPECT_EQ(text_of(fields, "banner_title"), "Round 4 was a draw");
  EXPECT_EQ(text_of(fields, "banner_line"), "No team gets a win");
  EXPECT_EQ(text_of(fields, "banner_score"), "No wins yet");
  EXPECT_EQ(text_of(fields, "banner_score_note"), "first to 2 wins");
  EXPECT_EQ(text_of(fields, "banner_colour"), "");
  EXPECT_FALSE(std::get<bool>(fields.at("banner_won")));
  EXPECT_EQ(banner_line({4, true, -1, 2, {}}, nobody), "The match is over");
  // A match of one round has no score; a round count at the 32-bit end wraps.
  EXPECT_EQ(banner_score({1, false, 0, 0, {}}, teams), (std::pair<std::string, std::string>{}));
  // Adding one to the largest int is undefined in plain signed arithmetic, so this text holds only
  // while the sum is made in a way that wraps.
  EXPECT_EQ(match_note({2147483647, false, 0, 0, {}}), "Round -2147483648 next");
}

TEST(PageTexts, StandingsPips) {
  // One win of three needed fills pip_0, leaves pip_1 and pip_2 open and keeps pip_3 to pip_8
  // empty. The winner flag is set because the team's colour equals the summary's 0.
  const RoundSummary three{1, false, 0, 3, {}};
  auto row = standings_rows(three, RoundTeam{"A", "", 0, 1});
  EXPECT_EQ(text_of(row, "wins"), "1 win");
  EXPECT_TRUE(flag_of(row, "pips"));
  EXPECT_TRUE(flag_of(row, "winner"));
  EXPECT_EQ(text_of(row, "pip_0"), "won");
  EXPECT_EQ(text_of(row, "pip_1"), "left");
  EXPECT_EQ(text_of(row, "pip_2"), "left");
  for (int i = 3; i < 9; ++i) EXPECT_EQ(text_of(row, "pip_" + std::to_string(i)), "") << i;
  // A row has nine pips, so 10 wins don't fit and 0 gives nothing to count; both turn the pips
  // off. The winner is colour 1 here, so the team of colour 0 isn't flagged.
  for (const int needed : {0, 10}) {
    row = standings_rows(RoundSummary{1, false, 1, needed, {}}, RoundTeam{"A", "", 0, 1});
    EXPECT_FALSE(flag_of(row, "pips")) << needed;
    EXPECT_FALSE(flag_of(row, "winner")) << needed;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(text_of(row, "pip_" + std::to_string(i)), "") << needed;
  }
  row = standings_rows(std::nullopt, RoundTeam{"A", "", 0, 1});
  // The twelve are wins, pips, winner and the nine pips. They stay in place without a summary,
  // though the team's one win isn't told.
  EXPECT_EQ(row.size(), 12u);
  EXPECT_EQ(text_of(row, "wins"), "");
  EXPECT_FALSE(flag_of(row, "pips"));
}

TEST(PageTexts, ReadsTeamActionsExactly) {
  EXPECT_EQ(read_team_action("team:3:open"), (TeamAction{TeamActionKind::open, 3, false}));
  EXPECT_EQ(read_team_action("team:03:open"), (TeamAction{TeamActionKind::open, 3, false}));
  EXPECT_EQ(read_team_action("team:colour:down"), (TeamAction{TeamActionKind::colour, 0, true}));
  EXPECT_EQ(read_team_action("team:worms:up"), (TeamAction{TeamActionKind::worms, 0, false}));
  EXPECT_EQ(read_team_action("team:handicap:down"), (TeamAction{TeamActionKind::handicap, 0, true}));
  EXPECT_EQ(read_team_action("team:remove"), (TeamAction{TeamActionKind::remove, 0, false}));
  // The place must be digits alone, with no sign or space, and must fit 64 bits:
  // 18446744073709551616 is one too many. Missing, unknown or surplus parts and a capital also
  // give nothing.
  for (const char* none : {"team::open", "team:x:open", "team:colour:left", "team:3:colour:up", "team:remove:",
                           "team:18446744073709551616:open", "team:-1:open", "team: 3:open", "team:+3:open",
                           "Team:1:open", "team:", "team:colour"}) {
    EXPECT_EQ(read_team_action(none), std::nullopt) << none;
  }
  EXPECT_EQ(read_team_action("team:18446744073709551615:open")->place, 18446744073709551615u);
  // The action written for a row has the form that read_team_action takes apart.
  EXPECT_EQ(team_open_action(4), "team:4:open");
  EXPECT_EQ(team_row_id(2), "team-2");
  // The value tells whether the step goes down, so "up" gives an optional that holds false. That
  // differs from the empty one for an unknown word, and a caller must check for a value before
  // reading it.
  EXPECT_EQ(read_step_word("up"), false);
  EXPECT_EQ(read_step_word("down"), true);
  EXPECT_EQ(read_step_word("Up"), std::nullopt);
  EXPECT_EQ(after_prefix("lobby:say:hi", "lobby:say:"), "hi");
  EXPECT_EQ(after_prefix("lobby:say:hi", "host:"), std::nullopt);
}

}  // namespace
}  // namespace pvr::app
