/// @file offline_match_test.cpp The offline match counted round by round:
/// the summary Match setup shows, the next round's seed and map, the first
/// round's recording kept once, the kills of the rounds' worms in their
/// teams' tallies, and the toast of a recording that doesn't play.
#include "app/offline_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "support/offline_round.h"
#include "support/scripted_rounds.h"
#include "support/standin_game.h"

namespace pvr::app {
namespace {

game::CountedRound counted(game::RoundOutcome outcome, std::int32_t seed, std::array<std::uint8_t, 3> wins) {
  game::CountedRound round;
  round.outcome = outcome;
  round.next_map_seed = seed;
  round.winner_colour = 1;
  if (outcome == game::RoundOutcome::back_to_setup) return round;
  game::FinishedRound next;
  for (std::size_t i = 0; i < wins.size(); ++i) {
    next.request.teams[i].present = i < 2;
    next.request.teams[i].wins = wins[i];
    next.request.teams[i].place_id = static_cast<std::uint8_t>(i);
  }
  round.next_round = std::move(next);
  return round;
}

OfflineMatch match_of_three_places(game::MapChoice map) {
  OfflineMatch match;
  match.choices.places.resize(3);
  match.choices.scheme[24] = 2;
  match.choices.map = std::move(map);
  match.choices.map_seed = 5;
  return match;
}

TEST(OfflineMatch, CountedRoundsSumUpAndCarryTheMatchOn) {
  OfflineMatch match = match_of_three_places(game::LibraryChoice{});
  const match_engine::SavedRecording first{"first.WAgame", "first Round 1.WAgame"};
  const auto one = apply_round_count(match, counted(game::RoundOutcome::goes_on, 77, {1, 0, 9}), first);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, (RoundSummary{1, false, 1, 2, {1, 0, 0}}));
  EXPECT_EQ(match.rounds, 1u);
  EXPECT_EQ(match.first_recording, first);
  EXPECT_EQ(match.choices.map_seed, 77);
  EXPECT_EQ(std::get<game::LibraryChoice>(match.choices.map).number, 77);
  ASSERT_TRUE(match.next_round_setup());

  // A later round keeps the first recording; the last one's seed stays.
  const auto two = apply_round_count(match, counted(game::RoundOutcome::over, 99, {2, 0, 0}),
                                     match_engine::SavedRecording{"second.WAgame", std::nullopt});
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, (RoundSummary{2, true, 1, 2, {2, 0, 0}}));
  EXPECT_EQ(match.first_recording, first);
  EXPECT_EQ(match.choices.map_seed, 77);
  EXPECT_EQ(match.take_first_recording(), first);
  EXPECT_FALSE(match.take_first_recording());
}

TEST(OfflineMatch, ARoundBackToMatchSetupOrAnUnsavedFirstRoundChangesWhatItShould) {
  OfflineMatch match = match_of_three_places(game::RandomMap{});
  EXPECT_FALSE(apply_round_count(match, counted(game::RoundOutcome::back_to_setup, 1, {}), std::nullopt));
  EXPECT_EQ(match.rounds, 0u);
  EXPECT_FALSE(match.next_round_setup());
  // A first round whose recording wasn't saved leaves nothing to rename.
  ASSERT_TRUE(apply_round_count(match, counted(game::RoundOutcome::goes_on, 3, {0, 1, 0}), std::nullopt));
  EXPECT_FALSE(match.first_recording);
  EXPECT_EQ(match.choices.map_seed, 3);
}

TEST(OfflineMatch, TheTeamFileCountsTheFinishedRoundsWinsAndPlayers) {
  const auto round = counted(game::RoundOutcome::over, 0, {2, 1, 0});
  const game::RoundSetup setup = round_setup_of(*round.next_round);
  EXPECT_TRUE(setup.teams[0].present);
  EXPECT_EQ(setup.teams[0].round_wins, 2);
  EXPECT_EQ(setup.teams[1].team_id, 1);
  EXPECT_FALSE(setup.teams[2].present);
}

/// A team slot of the set-up record or a team of the round's settings,
/// named.
template <typename Name>
void name_as(Name& name, std::string_view text) {
  name = {};
  for (std::size_t i = 0; i < text.size(); ++i) name[i] = static_cast<typename Name::value_type>(text[i]);
}

/// A worm's row of a round's result with its enemy and ally kills.
std::array<std::int32_t, 28> worm_row(std::int32_t kills, std::int32_t team_kills) {
  std::array<std::int32_t, 28> row{};
  row[4] = kills;
  row[6] = team_kills;
  return row;
}

// Red and Blue sit in the set-up record's slots 0 and 1; the round played
// them the other way round. A Red worm killed two Blue worms and itself,
// a Blue worm killed one of Red's.
TEST(OfflineMatch, TheKillsOfTheRoundsWormsAddUpInTheTalliesOfTheirTeams) {
  game::CountedRound round = counted(game::RoundOutcome::goes_on, 5, {0, 1, 0});
  game::FinishedRound& next = *round.next_round;
  sim::setup::RawName red{};
  sim::setup::RawName blue{};
  name_as(red, "Red");
  name_as(blue, "Blue");
  next.request.teams[0].team_name = red;
  next.request.teams[1].team_name = blue;
  next.settings.block.team_count = 2;
  name_as(next.settings.block.teams[0].name, "Blue");
  name_as(next.settings.block.teams[1].name, "Red");
  next.standings.teams.resize(2);
  next.standings.teams[0].worms = {worm_row(0, 0), worm_row(1, 0)};
  next.standings.teams[1].worms = {worm_row(2, 1), worm_row(0, 0), worm_row(0, 0)};

  const game::RoundSetup setup = round_setup_of(next);
  ASSERT_EQ(setup.kill_lists.size(), 2u);
  EXPECT_EQ(setup.kill_lists[0].size(), 2u);
  EXPECT_EQ(setup.kill_lists[1][0].kills, 2);
  EXPECT_EQ(setup.kill_lists[1][0].team_kills, 1);

  OfflineMatch match = match_of_three_places(game::RandomMap{});
  ASSERT_TRUE(apply_round_count(match, round, std::nullopt));
  EXPECT_EQ(match.tallies[0], (assets::TeamTally{2, 1}));
  EXPECT_EQ(match.tallies[1], (assets::TeamTally{1, 0}));
  EXPECT_EQ(match.tallies[2], (assets::TeamTally{}));
  // A second round adds to them.
  ASSERT_TRUE(apply_round_count(match, round, std::nullopt));
  EXPECT_EQ(match.tallies[0], (assets::TeamTally{4, 2}));
  EXPECT_EQ(match.tallies[1], (assets::TeamTally{2, 0}));
}

// A quick round on the stand-in folder whose worms of a few health fire
// bazookas straight down at their feet: the worms that die count as kills
// of their own team, and the count of the round carries them into the
// match's tallies.
TEST(OfflineMatch, AWormKilledInAPlayedRoundIsCountedInItsTeamsTally) {
  const test::StandinGame folder;
  const game::SetupChoices choices = test::quick_round(test::offline_choices(folder.schemes(), 7));
  auto round =
      game::Match::offline(choices, nullptr, 0, folder.path(), folder.schemes(), controls::default_bindings(), {});
  ASSERT_TRUE(round) << round.error();
  auto script = std::make_shared<test::TurnScript>(std::vector<test::TurnPlan>{{.weapon = 1, .aim = -40}});
  test::play_scripted(*round, 1500, [script](const sim::MatchState& state) { return script->inputs(state); });
  if (!round->end().ended) {
    match_engine::Engine& engine = round->playing().engine;
    ASSERT_TRUE(engine.open_menu());
    ASSERT_TRUE(engine.draw_round());
    test::play_scripted(*round, 5000);
  }
  ASSERT_TRUE(round->end().ended);
  const auto counted = round->count_round(1);
  ASSERT_TRUE(counted && counted->next_round);
  const game::RoundSetup setup = round_setup_of(*counted->next_round);
  std::int32_t killed = 0;
  for (const auto& team : setup.kill_lists) {
    for (const auto& worm : team) killed += worm.kills + worm.team_kills;
  }
  ASSERT_GT(killed, 0) << "no worm was killed";

  OfflineMatch match;
  match.choices = choices;
  ASSERT_TRUE(apply_round_count(match, *counted, std::nullopt));
  std::int32_t tallied = 0;
  for (const auto& tally : match.tallies) tallied += tally.kills + tally.team_kills;
  EXPECT_EQ(tallied, killed);
}

TEST(OfflineMatch, ARecordingsToastIsNamedByItsTitleAndItsDateWhenItHasOne) {
  match_engine::RecordingEntry entry;
  entry.rest = "Red, Blue";
  entry.date = "2026-01-02 03:04";
  EXPECT_EQ(recording_failure_toast(entry, "it's cut short"),
            (ToastText{"This replay doesn't play", "Red, Blue (2026-01-02 03:04)", "It's cut short"}));
  entry.date.clear();
  EXPECT_EQ(recording_failure_toast(entry, "7 bytes").name, "Red, Blue");
  EXPECT_EQ(recording_failure_toast(entry, "7 bytes").reason, "7 bytes");
}

TEST(OfflineMatch, AReplayThatPartsSaysWhereInTheLogsWordsUnderTheRecordingsName) {
  match_engine::RecordingEntry entry;
  entry.rest = "Red, Blue";
  entry.date = "2026-01-02 03:04";
  const game::RecordingParting parting{7516, "its checksum is F862B63E, the recording's is F860B63E"};
  EXPECT_EQ(recording_parting_toast(&entry, parting),
            (ToastText{"This replay parts from its recording", "Red, Blue (2026-01-02 03:04)",
                       "At step 7516: its checksum is F862B63E, the recording's is F860B63E; from here on it may not "
                       "show what was played"}));
  EXPECT_EQ(recording_parting_toast(nullptr, parting).name, "") << "a recording from the command line";
}

}  // namespace
}  // namespace pvr::app
