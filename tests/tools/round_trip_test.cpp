/// @file round_trip_test.cpp Rounds played here come back as they were
/// played: a scripted offline round on the stand-in folder saves its
/// recording in "User\Games", and the recording replays, through the
/// recording readers and through pvr-replay, with its start checksum first
/// and every sync point agreeing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "game/match.h"
#include "sim/core/message_kinds.h"
#include "support/offline_round.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace {

namespace kinds = pvr::sim::kinds;
using pvr::sim::InputMessage;
using pvr::sim::MatchState;

/// The team in play; 0 between turns.
std::uint32_t team_in_play(const MatchState& state) {
  return static_cast<std::uint32_t>(state.objects.manager_at(state.objects.root_id()).current_team);
}

/// A key of the team in play, as the match input sends it; none between
/// turns.
std::vector<InputMessage> key(const MatchState& state, pvr::sim::MessageKind kind) {
  const std::uint32_t team = team_in_play(state);
  if (team == 0) return {};
  return {{kind, 0, {team}, 4}};
}

/// Walking left, then right, in a cycle of 3 seconds.
std::vector<InputMessage> walking(const MatchState& state) {
  // 150 frames make the 3 seconds, at 50 a second. Frames 0 to 49 go left, 50 to 74 rest, 75 to
  // 124 go right and the others rest: frame 230 gives 80, so right. The cycle follows the round's
  // frames, so a turn may start anywhere in it.
  const std::uint32_t t = state.frame_block.frame % 150;
  if (t < 50) return key(state, kinds::kKeyLeft);
  if (t >= 75 && t < 125) return key(state, kinds::kKeyRight);
  return {};
}

/// Two jumps at the start of every turn, and left between them.
pvr::test::StepScript jumping() {
  // The turn's first frame must last from call to call and be the same one for copies of the
  // script, so the lambda holds it through a shared pointer.
  auto turn_start = std::make_shared<std::optional<std::uint32_t>>();
  return [turn_start](const MatchState& state) -> std::vector<InputMessage> {
    if (team_in_play(state) == 0) {
      // Forgetting the start between turns lets the next turn measure from its own first frame.
      turn_start->reset();
      return {};
    }
    // Set at the first call that sees a team in play. A turn first seen at frame 400 gets its
    // jumps at 405 and 460 and walks left from 421 to 439; the script must be called at those very
    // frames, as a jump missed isn't made up for.
    if (!*turn_start) *turn_start = state.frame_block.frame;
    const std::uint32_t t = state.frame_block.frame - **turn_start;
    if (t == 5 || t == 60) return key(state, kinds::kKeyAction);
    if (t > 20 && t < 40) return key(state, kinds::kKeyLeft);
    return {};
  };
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(RoundTrip, ScriptedOfflineRoundsSaveAndReplayWithNoParting) {
  const pvr::test::TempDir dir;
  const auto game = dir.path() / "game";
  pvr::test::write_standin_folder(game);
  const auto schemes = pvr::filesystem::read_builtin_schemes(pvr::filesystem::GameFolder(game));
  ASSERT_TRUE(schemes.has_value());

  struct Round {
    const char* first;
    const char* second;
    std::int32_t seed;
    pvr::test::StepScript script;
  };
  const std::vector<Round> rounds = {
      {"Idle", "Still", 11, {}}, {"Walkers", "Strollers", 22, walking}, {"Jumpers", "Leapers", 33, jumping()}};
  // Summed over the rounds, because a single round may have none; only the total must be above 0.
  std::uint64_t all_sync_points = 0;
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.first);
    auto match = pvr::game::Match::offline(pvr::test::quick_round(pvr::test::offline_choices(*schemes, round.seed, round.first, round.second)),
                                           nullptr, 0, game, *schemes, pvr::controls::default_bindings(), {});
    ASSERT_TRUE(match.has_value()) << match.error();
    ASSERT_TRUE(match->has_live_input());
    pvr::test::play_scripted(*match, 1500, round.script);
    const auto& played = match->playing();
    ASSERT_FALSE(played.engine.recorded().empty());
    EXPECT_EQ(played.engine.recorded().front().kind, kinds::kStartChecksum);
    EXPECT_EQ(played.engine.recorded().front().words.at(0), static_cast<std::uint32_t>(played.engine.start_checksum()));
    EXPECT_NE(match->end().how, 2) << "the round met what the simulation doesn't model";
    const std::uint64_t live_steps = played.steps;

    const auto saved = match->save_recording();
    ASSERT_TRUE(saved.has_value()) << saved.error();
    ASSERT_TRUE(saved->has_value());
    const std::string name = (*saved)->file_name;
    // The team names go into the pattern unescaped, so they must hold no regex characters.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d \[Offline\] )" +
                                                  std::string(round.first) + ", " + round.second + R"(\.WAgame)")))
        << name;
    EXPECT_EQ(match->save_recording().value(), std::nullopt) << "a round is saved once";
    const auto found = pvr::match_engine::recording_path(pvr::filesystem::GameFolder(game), name);
    ASSERT_TRUE(found.has_value());
    const std::filesystem::path path = *found;
    ASSERT_TRUE(std::filesystem::exists(path));

    // Through the recording readers, as the match plays a recording.
    auto replay = pvr::game::Match::from_recording(path, game, *schemes, pvr::controls::default_bindings(), {});
    ASSERT_TRUE(replay.has_value()) << replay.error();
    const auto& heard = replay->playing();
    ASSERT_FALSE(heard.recording.empty());
    EXPECT_EQ(heard.recording.view(0).kind, kinds::kStartChecksum);
    std::uint64_t sync_points = 0;
    // Counted from the recording itself, so that both the match's own check and the tool's output
    // can be held against it.
    for (const auto message : heard.recording) sync_points += message.kind == kinds::kSyncPoint ? 1 : 0;
    // The limit keeps a replay that doesn't end from hanging the test: 1500 live steps allow 7000
    // frames, and then the check for the end fails.
    std::uint64_t frames = 0;
    while (!replay->end().ended && frames++ < 4 * live_steps + 1000) replay->play_recording_frame();
    EXPECT_TRUE(replay->end().ended);
    EXPECT_FALSE(heard.check->parted()) << heard.check->describe_parting();
    EXPECT_TRUE(heard.check->start_agreed());
    // No parting alone would also hold if nothing had been compared, so the agreed points must be
    // as many as the recorded ones.
    EXPECT_EQ(heard.check->agreed(), sync_points);
    all_sync_points += sync_points;
    EXPECT_GE(heard.steps, live_steps);

    // Through pvr-replay.
    const auto run = pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"), "'" + path.string() + "' --game-dir '" + game.string() + "'");
    // The paths were put in single quotes, since the recording's name has spaces and brackets that
    // a shell would act on.
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("parted"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the start checksum agrees"), std::string::npos) << run.output;
    EXPECT_EQ(count_of(run.output, ": sync check "), sync_points) << run.output;
  }
  // With no sync points at all, the counts compared above would agree as 0 and 0 and prove
  // nothing.
  EXPECT_GT(all_sync_points, 0u) << "a worm that moved in its turn takes its turn's sync point";
  // One file for each round; the team names in the file names keep rounds saved in the same second
  // apart.
  EXPECT_EQ(pvr::filesystem::GameFolder(game).entries("User\\Games", pvr::filesystem::EntryKind::files).size(), 3u);
}

}  // namespace
