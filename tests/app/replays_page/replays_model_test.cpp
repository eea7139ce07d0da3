/// @file replays_model_test.cpp The model "replays": the list's fields and
/// their notes, the card of a lit row, its titles and lengths, the map
/// picture's flags, and the page's play action.
#include <gtest/gtest.h>

#include <limits>

#include "replays_fixture.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

using app::CardTeam;
using app::RecordingCard;

// The cap limits the rows only. The count note still gives the list's full size, so 301 entries
// make "301 recordings" beside 300 rows.
TEST(ReplaysFields, TheListsNotesFollowItsSizeAndTheCapOfThreeHundred) {
  struct Case {
    const char* name;
    app::RecordingsList list;
    bool no_game, empty, listed;
    const char* count_note;
    bool more;
    const char* more_note;
  };
  // The sizes sit on each side of a change: 1 takes the singular "recording", 300 fills the cap
  // without a further note, and 301 is the first size that sets "more". Without a game folder
  // "empty" stays false, so the two reasons for a blank list are told apart.
  const Case cases[] = {
      {"no game folder", {false, {}}, true, false, false, "0 recordings", false, ""},
      {"no recordings", {true, {}}, false, true, false, "0 recordings", false, ""},
      {"one", listed(1), false, false, true, "1 recording", false, ""},
      {"three hundred", listed(300), false, false, true, "300 recordings", false, ""},
      {"301", listed(301), false, false, true, "301 recordings", true, "The newest 300 of 301 recordings are listed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fields = app::replays_fields(c.list);
    EXPECT_EQ(flag_of(fields, "no_game"), c.no_game);
    EXPECT_EQ(flag_of(fields, "empty"), c.empty);
    EXPECT_EQ(flag_of(fields, "listed"), c.listed);
    // The hint follows "listed" here because no row is lit yet. Once a card is shown, that card
    // decides it.
    EXPECT_EQ(flag_of(fields, "play_hint"), c.listed);
    EXPECT_EQ(text_of(fields, "count_note"), c.count_note);
    EXPECT_EQ(flag_of(fields, "more"), c.more);
    EXPECT_EQ(text_of(fields, "more_note"), c.more_note);
    // The template argument is spelled out because size() and the literal 300 have different
    // types, from which std::min can't deduce one.
    EXPECT_EQ(rows_of(fields, "rows").size(), std::min<std::size_t>(c.list.entries.size(), 300));
    // The card is cleared.
    EXPECT_FALSE(flag_of(fields, "card"));
    // These two fields hold "#" and an element's id when there is somewhere to go. With no card
    // they read "none".
    EXPECT_EQ(text_of(fields, "card_back"), "none");
    EXPECT_EQ(text_of(fields, "row_right"), "none");
    EXPECT_FALSE(flag_of(fields, "card_map_box"));
  }
}

TEST(ReplaysFields, RowsCarryTheirNumberAndAnOldRowNoKind) {
  app::RecordingsList list = listed(301);
  // Index 300 is the first entry past the cap, so its old mark must not reach the note, which
  // speaks for listed rows only.
  list.entries[300].old_logic = 1;
  auto fields = app::replays_fields(list);
  const auto& rows = rows_of(fields, "rows");
  // An assertion that stops the test, because the lines below index as far as row 299.
  ASSERT_EQ(rows.size(), 300u);
  EXPECT_EQ(row_text(rows[0], "action"), "replays:play:0");
  EXPECT_EQ(row_text(rows[299], "action"), "replays:play:299");
  EXPECT_EQ(row_text(rows[299], "title"), "Match 299");
  EXPECT_EQ(row_text(rows[7], "kind"), "Offline");
  EXPECT_FALSE(flag_of(fields, "old_note")) << "an old 301st recording isn't listed";

  list.entries[7].old_logic = 1;
  fields = app::replays_fields(list);
  EXPECT_TRUE(flag_of(fields, "old_note"));
  // The row is looked up anew: the assignment above replaced the contents that the earlier
  // reference "rows" pointed into.
  const auto& row = rows_of(fields, "rows")[7];
  // The entry's tag is still "Offline"; the old mark alone empties the kind.
  EXPECT_EQ(row_text(row, "kind"), "");
  EXPECT_TRUE(std::get<bool>(row.find("old")->second));
}

TEST(ReplayCardFields, ALitRowNamesItsPlaceItsWayBackAndItsAction) {
  // Rows count from zero and places from one, so row 4 of 57 reads "5 of 57". The entry's date
  // ends in the row's number, hence 10:04 below.
  const auto rows = entries(57);
  const auto fields = app::replay_card_fields(rows, 4, std::nullopt);
  ASSERT_TRUE(fields);
  EXPECT_TRUE(flag_of(*fields, "card"));
  EXPECT_EQ(text_of(*fields, "card_back"), "#replay-4");
  EXPECT_EQ(text_of(*fields, "place_note"), "5 of 57");
  EXPECT_EQ(text_of(*fields, "card_action"), "replays:play:4");
  EXPECT_EQ(text_of(*fields, "row_right"), "#card-play");
  EXPECT_EQ(text_of(*fields, "card_when"), "Offline \u00B7 2026-01-01 10:04");
  // A card that wasn't read falls back to the row's title.
  EXPECT_EQ(text_of(*fields, "card_title"), "Match 4");
  EXPECT_FALSE(flag_of(*fields, "card_facts"));
  EXPECT_TRUE(rows_of(*fields, "card_teams").empty());
  EXPECT_EQ(text_of(*fields, "card_length"), "");
  EXPECT_EQ(text_of(*fields, "card_made"), "");
  // The box is shown before there is a picture to put in it; "card_map" stays false until one is
  // taken.
  EXPECT_TRUE(flag_of(*fields, "card_map_box"));
  EXPECT_FALSE(flag_of(*fields, "card_map"));

  // Row 56 is the last of 57, so 57 is the first number refused.
  EXPECT_FALSE(app::replay_card_fields(rows, 57, std::nullopt)) << "past the list";
  // Entry 300 exists in the vector, but no row is listed for it, so it gets no card either.
  EXPECT_FALSE(app::replay_card_fields(entries(301), 300, std::nullopt)) << "past the listed rows";
}

// Two sources can call a recording old: the row's mark and the card's logic version. When a card
// was read it overrules the row, in both directions.
TEST(ReplayCardFields, AnOldRowOrAnOldCardOffersNoPlay) {
  auto rows = entries(3);
  rows[1].old_logic = 1;
  rows[2].tag.clear();
  RecordingCard old_card;
  // Versions 32 and 33 lie on the two sides of the limit: 32 is too old and 33 still plays.
  old_card.logic_version = 32;
  old_card.valid = true;
  RecordingCard new_card;
  new_card.logic_version = 33;
  new_card.valid = true;
  struct Case {
    std::uint64_t row;
    std::optional<RecordingCard> card;
    bool old;
  };
  // In order: an old row without a card is old, a plain row with a version 32 card is old, an old
  // row with a version 33 card isn't, and a plain row without a card isn't.
  const Case cases[] = {{1, std::nullopt, true}, {0, old_card, true}, {1, new_card, false}, {0, std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << (c.card ? " with a card" : ""));
    const auto fields = *app::replay_card_fields(rows, c.row, c.card);
    EXPECT_EQ(flag_of(fields, "card_old"), c.old);
    EXPECT_EQ(flag_of(fields, "play_hint"), !c.old);
    // An old recording's action is an empty text, so there is nothing for the page to send, and
    // "row_right" leads nowhere either.
    EXPECT_EQ(text_of(fields, "card_action"), c.old ? "" : fmt::format("replays:play:{}", c.row));
    EXPECT_EQ(text_of(fields, "row_right"), c.old ? "none" : "#card-play");
  }
  EXPECT_EQ(text_of(*app::replay_card_fields(rows, 2, std::nullopt), "card_when"), "2026-01-01 10:02")
      << "an empty tag gives the date alone";
}

TEST(ReplayCardFields, AReadCardShowsItsTeamsLengthAndMaker) {
  RecordingCard card;
  card.logic_version = 100;
  card.valid = true;
  card.made_with_381 = true;
  // The middle number does two jobs: it groups teams into alliances for the title and picks the
  // row's colour. A and B share 0 and C has 3, which gives "A, B against C" and "team-3". The last
  // number is the count of worms.
  card.teams = {{"A", 0, 1}, {"B", 0, 8}, {"C", 3, 4}};
  // 754,000 ms are 754 seconds, which is 12 * 60 + 34, shown as "12:34".
  card.length_ms = 754'000;
  card.length_counted = true;
  const auto rows = entries(1);
  auto fields = *app::replay_card_fields(rows, 0, card);
  EXPECT_TRUE(flag_of(fields, "card_facts"));
  EXPECT_EQ(text_of(fields, "card_title"), "A, B against C");
  EXPECT_EQ(text_of(fields, "card_length"), "12:34");
  EXPECT_EQ(text_of(fields, "card_made"), "3.8.1");
  const auto& teams = rows_of(fields, "card_teams");
  ASSERT_EQ(teams.size(), 3u);
  EXPECT_EQ(row_text(teams[0], "worms"), "1 worm");
  EXPECT_EQ(row_text(teams[1], "worms"), "8 worms");
  EXPECT_EQ(row_text(teams[2], "colour"), "team-3");
  EXPECT_EQ(row_text(teams[2], "name"), "C");

  card.made_with_381 = false;
  // length_ms keeps its 754,000, so the empty length checked below comes from this flag alone.
  card.length_counted = false;
  card.teams.clear();
  fields = *app::replay_card_fields(rows, 0, card);
  EXPECT_EQ(text_of(fields, "card_made"), "Another version");
  EXPECT_EQ(text_of(fields, "card_length"), "") << "a length not known isn't shown";
  EXPECT_EQ(text_of(fields, "card_title"), "Match 0") << "a card without teams keeps the row's title";
}

TEST(ReplayMatchTitle, JoinsAlliancesInOrderOfFirstAppearance) {
  const std::vector<CardTeam> two{{"A", 0, 1}, {"B", 0, 1}, {"C", 1, 1}};
  // The numbers 2, 5 and 1 have gaps and no order: the title counts the different alliances, not
  // the highest number. From three on, the names give way to the count.
  const std::vector<CardTeam> three{{"A", 2, 1}, {"B", 5, 1}, {"C", 1, 1}};
  const std::vector<CardTeam> one{{"Red", 4, 1}, {"Blue", 4, 1}};
  // A comes first although its alliance 1 is the higher number, and C joins A across B, so the
  // title is "A, C against B".
  const std::vector<CardTeam> interleaved{{"A", 1, 1}, {"B", 0, 1}, {"C", 1, 1}};
  EXPECT_EQ(app::replay_match_title(two), "A, B against C");
  EXPECT_EQ(app::replay_match_title(three), "3-way match");
  EXPECT_EQ(app::replay_match_title(one), "Red, Blue");
  EXPECT_EQ(app::replay_match_title(interleaved), "A, C against B");
}

TEST(RecordingLengthText, ShowsHoursOnlyFromAnHour) {
  // Parts of a second are cut off, not rounded: 59,999 ms stay "0:59" and 3,599,999 ms stay
  // "59:59". Minutes are padded only after an hour. The largest value is 18,446,744,073,709,551
  // whole seconds, or 5,124,095,576,030 hours and 1,551 seconds, and must not overflow on the way.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {754'000, "12:34"},      {3'600'000, "1:00:00"},     {0, "0:00"},
      {59'999, "0:59"},        {3'599'999, "59:59"},       {36'061'000, "10:01:01"},
      {std::numeric_limits<std::uint64_t>::max(), "5124095576030:25:51"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(app::recording_length_text(ms), text) << ms;
}

TEST(ParseReplaysAction, TakesDecimalDigitsThatFitSixtyFourBits) {
  // Leading zeros are allowed, so "007" is row 7. A sign, a blank, a trailing letter, no digits at
  // all, or a number one above the 64-bit maximum gives no row instead of a wrapped or partly read
  // one. The prefix must match exactly, including its case.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"replays:play:12", 12},
      {"replays:play:007", 7},
      {"replays:play:0", 0},
      {"replays:play:18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"replays:play:18446744073709551616", std::nullopt},
      {"replays:play:", std::nullopt},
      {"replays:play:12x", std::nullopt},
      {"replays:play:-1", std::nullopt},
      {"replays:play:+1", std::nullopt},
      {"replays:play: 1", std::nullopt},
      {"Replays:play:1", std::nullopt},
      {"replays:plays:1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, row] : cases) EXPECT_EQ(app::parse_replays_action(text), row) << text;
  EXPECT_EQ(app::replay_element_id(7), "replay-7");
}

TEST_F(ReplaysUiTest, TheModelStartsWithoutAGameFolder) {
  EXPECT_EQ(shown("count"), "0 recordings");
  // The text has five places in a fixed order: listed, no-game, empty, hint and old. A dash stands
  // for a flag that is off.
  EXPECT_EQ(shown("flags"), "- no-game - - -");
  EXPECT_EQ(shown("rows"), "");
  EXPECT_EQ(shown("more"), "(hidden)");
  EXPECT_EQ(shown("map"), "- -");
  EXPECT_FALSE(listed_class());
}

TEST_F(ReplaysUiTest, ShowingTheListSetsEveryFieldTheClassAndClearsTheCard) {
  app::RecordingsList list = listed(2);
  list.entries[1].old_logic = 1;
  app::show_replays(kit.ui(), list);
  EXPECT_EQ(shown("count"), "2 recordings");
  EXPECT_EQ(shown("flags"), "listed - - hint old");
  // The old row loses its kind but keeps its play action; only the card of an old row has its
  // action emptied.
  EXPECT_EQ(shown("rows"), "[Match 0|Offline|2026-01-01 10:00|replays:play:0|new]"
                           "[Match 1||2026-01-01 10:01|replays:play:1|old]");
  EXPECT_TRUE(listed_class());

  RecordingCard card;
  card.logic_version = 100;
  card.valid = true;
  card.teams = {{"A", 0, 1}, {"B", 1, 2}};
  card.length_ms = 3'600'000;
  card.length_counted = true;
  app::show_replay_card(kit.ui(), list.entries, 0, card);
  EXPECT_EQ(shown("card"), "card A against B / Offline \u00B7 2026-01-01 10:00 / replays:play:0 / #replay-0 / "
                           "1 of 2 / #card-play");
  EXPECT_EQ(shown("facts"), "facts - 1:00:00 Another version");
  EXPECT_EQ(shown("teams"), "[A team-0 1 worm][B team-1 2 worms]");
  EXPECT_EQ(shown("map"), "box -");

  // No card is given, so the row's own mark makes it old.
  app::show_replay_card(kit.ui(), list.entries, 1, std::nullopt);
  EXPECT_EQ(shown("flags"), "listed - - - old") << "an old row's card takes the play hint away";
  // The list has rows 0 and 1 only. The call for row 2 must leave row 1's card standing, although
  // it brings a valid card of its own.
  app::show_replay_card(kit.ui(), list.entries, 2, card);
  EXPECT_EQ(shown("card"), "card Match 1 / Offline \u00B7 2026-01-01 10:01 /  / #replay-1 / 2 of 2 / none")
      << "a row past the list changes nothing";

  // A game folder without recordings clears whatever the list and card showed before, including
  // the class on the document.
  app::show_replays(kit.ui(), {true, {}});
  EXPECT_EQ(shown("flags"), "- - empty - -");
  EXPECT_EQ(shown("card"), "-  /  /  / none /  / none");
  EXPECT_EQ(shown("teams"), "");
  EXPECT_FALSE(listed_class());
}

TEST_F(ReplaysUiTest, TheMapShowsWhenTheInterfaceTakesItsPicture) {
  app::show_replays(kit.ui(), listed(1));
  app::show_replay_card(kit.ui(), entries(1), 0, std::nullopt);
  LogCapture log;
  // A picture takes four bytes a pixel, so 2 x 1 pixels need exactly 8 bytes.
  EXPECT_TRUE(app::show_replay_card_map(kit.ui(), game::MapPicture{2, 1, std::vector<std::uint8_t>(8, 0xFF)}));
  EXPECT_EQ(shown("map"), "box map");
  EXPECT_TRUE(log.has("debug|the Replays card shows the lit recording's map"));

  log.clear();
  // Without a picture the box goes too, unlike a freshly lit card, which shows the box while it
  // has no map.
  EXPECT_FALSE(app::show_replay_card_map(kit.ui(), std::nullopt));
  EXPECT_EQ(shown("map"), "- -");
  EXPECT_TRUE(log.has("debug|the Replays card has no map"));

  // A good picture goes up again first, so that the bad one below has something to take down.
  EXPECT_TRUE(app::show_replay_card_map(kit.ui(), game::MapPicture{2, 1, std::vector<std::uint8_t>(8, 0xFF)}));
  log.clear();
  // 2 x 2 pixels would need 16 bytes; 3 are refused, and the result is the same as with no
  // picture, plus one error.
  EXPECT_FALSE(app::show_replay_card_map(kit.ui(), game::MapPicture{2, 2, std::vector<std::uint8_t>(3, 0)}));
  EXPECT_EQ(shown("map"), "- -");
  int errors = 0;
  for (const auto& line : log.lines()) errors += line.starts_with("error|") ? 1 : 0;
  EXPECT_EQ(errors, 1) << log.text();
  EXPECT_TRUE(log.has("error|the Replays page's card can't show the map: the picture replay-map is 2 x 2 with 3 bytes"))
      << log.text();
}

// This test isn't built on the fixture, because the fixture's SetUp adds the very model that has
// to be absent.
TEST(ReplaysModel, AFieldThatCantBeSetIsLoggedAndTheOthersStillSet) {
  HeadlessUi kit;
  ASSERT_TRUE(kit.started()) << kit.start_error();
  // No model "replays": every field fails, each logged once.
  LogCapture log;
  app::show_replays(kit.ui(), listed(1));
  const auto fields = app::replays_fields(listed(1));
  // One line for each field shows that a failed field doesn't stop the ones after it.
  EXPECT_EQ(log.lines().size(), fields.size());
  EXPECT_TRUE(log.has("error|the Replays page can't show count_note: no data model replays")) << log.text();
  log.clear();
  app::show_replay_card(kit.ui(), entries(1), 0, std::nullopt);
  EXPECT_TRUE(log.has("error|the Replays page's card can't show card_title: no data model replays")) << log.text();
}

}  // namespace
}  // namespace pvr::test
