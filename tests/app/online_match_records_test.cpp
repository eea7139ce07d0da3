/// @file online_match_records_test.cpp The online match kept from round to
/// round on a stand-in set-up (the team file's own shape, with kills): the
/// set-up carried on, the tallies summed and saved at the match's end, the
/// first round's recording renamed once, and the failures told.
#include "app/online_match_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/log_capture.h"

namespace pvr::app {
namespace {

using Records = BasicOnlineMatchRecords<game::RoundSetup>;
using test::LogCapture;

constexpr std::uint8_t kNothing = 0;
constexpr std::uint8_t kGoesOn = 1;

/// A round of two teams, "Red" and "Blue", with each one's kills and team
/// kills; `marker` tells rounds apart.
game::RoundSetup round_of(std::int32_t red_kills, std::int32_t blue_kills, std::int8_t marker = 0) {
  game::RoundSetup setup;
  const char* names[] = {"Red", "Blue"};
  for (std::size_t i = 0; i < 2; ++i) {
    setup.teams[i].present = true;
    std::memcpy(setup.teams[i].name.data(), names[i], std::strlen(names[i]));
    setup.request_team_names[i] = setup.teams[i].name;
  }
  setup.teams[0].round_wins = marker;
  setup.kill_lists = {{{red_kills, 1}}, {{blue_kills, 0}, {1, 2}}};
  return setup;
}

std::array<assets::TeamTally, 6> tallies_of(std::initializer_list<assets::TeamTally> first) {
  std::array<assets::TeamTally, 6> tallies{};
  std::copy(first.begin(), first.end(), tallies.begin());
  return tallies;
}

bool same_tallies(std::span<const assets::TeamTally, 6> a, const std::array<assets::TeamTally, 6>& b) {
  return std::equal(a.begin(), a.end(), b.begin());
}

const FirstRecording kFirst{"Red, Blue.WAgame", "Red, Blue [Round 1].WAgame"};
const FirstRecording kLater{"Red, Blue (2).WAgame", std::nullopt};

/// A match driven as the application drives it, with the statistics saves
/// and renames it would make.
struct DrivenMatch {
  Records records;
  std::vector<std::pair<game::RoundSetup, std::array<assets::TeamTally, 6>>> saves;
  std::vector<FirstRecording> renames;
  std::expected<void, std::string> save_result;
  std::expected<void, std::string> rename_result;

  std::optional<game::RoundSetup> begin(bool later) {
    return begin_online_match_round<game::RoundSetup>(records, later, [&](const FirstRecording& first) {
      renames.push_back(first);
      return rename_result;
    });
  }
  std::optional<ToastText> end(const FirstRecording& saved, std::uint8_t continuation, game::RoundSetup setup) {
    return end_online_match_round<game::RoundSetup>(
        records, saved, continuation, std::move(setup),
        [&](const game::RoundSetup& last, std::span<const assets::TeamTally, 6> tallies) {
          std::array<assets::TeamTally, 6> copy{};
          std::copy(tallies.begin(), tallies.end(), copy.begin());
          saves.emplace_back(last, copy);
          return save_result;
        });
  }
};

bool same_round(const game::RoundSetup& a, const game::RoundSetup& b) {
  return a.teams[0].round_wins == b.teams[0].round_wins && a.kill_lists.size() == b.kill_lists.size();
}

TEST(OnlineMatchRecords, AOneRoundMatchGivesItsSetUpBackAndSavesThatRoundsTallies) {
  Records records;
  EXPECT_FALSE(records.take_previous_setup(false));
  EXPECT_FALSE(records.take_first_recording());
  records.keep_first_recording(kFirst);
  const auto over = records.keep_counted_round(kMatchOver, round_of(3, 4, 7));
  ASSERT_TRUE(over);
  EXPECT_EQ(over->teams[0].round_wins, 7);
  EXPECT_FALSE(records.previous_setup());
  EXPECT_TRUE(same_tallies(records.tallies(), tallies_of({{3, 1}, {5, 2}})));

  // Driven: saved once with those tallies; the recording is never renamed,
  // the next match's first round forgets it.
  DrivenMatch match;
  EXPECT_FALSE(match.begin(false));
  EXPECT_EQ(match.end(kFirst, kMatchOver, round_of(3, 4, 7)), std::nullopt);
  ASSERT_EQ(match.saves.size(), 1u);
  EXPECT_EQ(match.saves[0].first.teams[0].round_wins, 7);
  EXPECT_EQ(match.saves[0].second, tallies_of({{3, 1}, {5, 2}}));
  EXPECT_FALSE(match.begin(false));
  EXPECT_TRUE(match.renames.empty());
}

TEST(OnlineMatchRecords, AThreeRoundMatchRenamesTheFirstRecordingOnceAndSumsTheThreeRounds) {
  DrivenMatch match;
  EXPECT_FALSE(match.begin(false));
  EXPECT_FALSE(match.end(kFirst, kGoesOn, round_of(1, 0, 1)));
  ASSERT_TRUE(match.records.previous_setup());
  EXPECT_EQ(match.records.first_recording(), kFirst);

  // Round 2 goes on from round 1 and renames round 1's recording.
  const auto second = match.begin(true);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->teams[0].round_wins, 1);
  EXPECT_EQ(match.renames, std::vector<FirstRecording>{kFirst});
  EXPECT_FALSE(match.records.previous_setup());
  EXPECT_FALSE(match.end(kLater, kGoesOn, round_of(2, 1, 2)));

  // Round 3: nothing more to rename.
  const auto third = match.begin(true);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->teams[0].round_wins, 2);
  EXPECT_EQ(match.renames.size(), 1u);
  EXPECT_FALSE(match.end(kLater, kMatchOver, round_of(4, 0, 3)));
  ASSERT_EQ(match.saves.size(), 1u);
  EXPECT_EQ(match.saves[0].first.teams[0].round_wins, 3);
  // Red 1+2+4 kills, 1 team kill a round; Blue 0+1+0 and 1 a round.
  EXPECT_EQ(match.saves[0].second, tallies_of({{7, 3}, {4, 6}}));
  EXPECT_FALSE(match.records.previous_setup());
}

TEST(OnlineMatchRecords, ARoundLeavingNothingKeepsAndAddsNothing) {
  Records records;
  ASSERT_FALSE(records.keep_counted_round(kGoesOn, round_of(1, 1, 1)));
  ASSERT_TRUE(records.previous_setup());
  const auto before = records.tallies();
  std::array<assets::TeamTally, 6> kept{};
  std::copy(before.begin(), before.end(), kept.begin());
  // Continuation 0 drops the previous set-up and counts nothing, even with
  // a set-up; continuation 2 without a set-up likewise.
  EXPECT_FALSE(records.keep_counted_round(kNothing, round_of(9, 9)));
  EXPECT_FALSE(records.previous_setup());
  EXPECT_TRUE(same_tallies(records.tallies(), kept));
  EXPECT_FALSE(records.keep_counted_round(kMatchOver, std::nullopt));
  EXPECT_TRUE(same_tallies(records.tallies(), kept));
  // Any continuation but 0 and 2 goes on.
  EXPECT_FALSE(records.keep_counted_round(5, round_of(0, 0, 4)));
  ASSERT_TRUE(records.previous_setup());
  EXPECT_TRUE(same_round(*records.previous_setup(), round_of(0, 0, 4)));

  // A recording without a round-one name, or none, replaces nothing.
  records.keep_first_recording(kFirst);
  records.keep_first_recording(kLater);
  records.keep_first_recording(std::nullopt);
  EXPECT_EQ(records.first_recording(), kFirst);
}

TEST(OnlineMatchRecords, ANewMatchAfterAnUnfinishedOneStartsAfresh) {
  DrivenMatch match;
  EXPECT_FALSE(match.begin(false));
  EXPECT_FALSE(match.end(kFirst, kGoesOn, round_of(5, 5, 1)));
  // The match is left before its next round: the next one is a first round.
  EXPECT_FALSE(match.begin(false));
  EXPECT_FALSE(match.records.previous_setup());
  EXPECT_FALSE(match.records.first_recording());
  EXPECT_TRUE(same_tallies(match.records.tallies(), {}));
  EXPECT_TRUE(match.renames.empty());
  EXPECT_FALSE(match.end(kFirst, kMatchOver, round_of(1, 0)));
  ASSERT_EQ(match.saves.size(), 1u);
  EXPECT_EQ(match.saves[0].second, tallies_of({{1, 1}, {1, 2}}));
}

TEST(OnlineMatchRecords, AFailedSaveOrRenameIsToldAndTheMatchGoesOn) {
  DrivenMatch match;
  match.rename_result = std::unexpected(std::string("Red, Blue.WAgame can't be renamed: it isn't there"));
  match.save_result = std::unexpected(std::string("WG.WGT changed since it was read"));
  LogCapture log;
  EXPECT_FALSE(match.begin(false));
  EXPECT_FALSE(match.end(kFirst, kGoesOn, round_of(1, 0, 1)));
  EXPECT_TRUE(match.begin(true));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "warning|the first round's recording keeps its name: Red, Blue.WAgame can't be renamed: "
                             "it isn't there"});
  log.clear();
  const auto told = match.end(kLater, kMatchOver, round_of(1, 0, 2));
  ASSERT_TRUE(told);
  EXPECT_EQ(told->heading, "The teams' statistics aren't saved");
  EXPECT_EQ(told->reason, toast_reason("WG.WGT changed since it was read"));
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"warning|the teams' statistics aren't saved: WG.WGT changed since it was read"});
  // The failure took nothing else with it.
  EXPECT_FALSE(match.begin(false));
  EXPECT_EQ(match.renames.size(), 1u);
}

TEST(OnlineMatchRecords, ASavedRecordingIsTheFirstRecordingAndBack) {
  const match_engine::SavedRecording saved{"a.WAgame", "a [Round 1].WAgame"};
  const auto first = first_recording_of(saved);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (FirstRecording{"a.WAgame", "a [Round 1].WAgame"}));
  EXPECT_EQ(saved_recording_of(*first), saved);
  EXPECT_FALSE(first_recording_of(std::nullopt));
}

}  // namespace
}  // namespace pvr::app
