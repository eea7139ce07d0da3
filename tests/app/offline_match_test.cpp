/// @file offline_match_test.cpp The offline match counted round by round:
/// the summary Match setup shows, the next round's seed and map, the first
/// round's recording kept once, and the toast of a recording that doesn't
/// play.
#include "app/offline_match.h"

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
}  // namespace pvr::app
