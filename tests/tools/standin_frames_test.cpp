/// @file standin_frames_test.cpp A round with shots played on the stand-in
/// folder and replayed by pvr-replay --frames draws the frames kept in
/// data/ byte for byte: the sky, the textured land with its grass, the
/// worms with their names, a grenade, a crater, crates, drums and mines,
/// and the HUD. Run with PVR_UPDATE_GOLDEN=1 to write them anew
/// after a change of the stand-in art or of the match's drawing that is
/// meant to change them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "game/match.h"
#include "support/offline_round.h"
#include "support/scripted_rounds.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace {

/// The turns the golden frames are of: the second turn's Grenade lying by
/// the worms on the girder, and the crater and the cut girder after it.
constexpr std::uint64_t kGoldenTurns[] = {1060, 1215};

pvr::test::StepScript turns_with_shots() {
  auto script = std::make_shared<pvr::test::TurnScript>(std::vector<pvr::test::TurnPlan>{
      {.weapon = 1, .aim = 14, .hold = 22}, {.weapon = 6, .aim = 20, .hold = 12}, {.weapon = 7, .aim = 8, .hold = 18}});
  return [script](const pvr::sim::MatchState& state) { return script->inputs(state); };
}

TEST(StandinFrames, ARoundWithShotsReplaysToItsGoldenFrames) {
  const pvr::test::TempDir dir;
  const auto game = dir.path() / "game";
  pvr::test::write_standin_folder(game);
  const auto schemes = pvr::filesystem::read_builtin_schemes(pvr::filesystem::GameFolder(game));
  ASSERT_TRUE(schemes.has_value());
  auto match = pvr::game::Match::offline(pvr::test::offline_choices(*schemes, 44, "Kettles", "Owls"), nullptr, 0, game,
                                         *schemes, pvr::controls::default_bindings(), {});
  ASSERT_TRUE(match.has_value()) << match.error();
  pvr::test::play_scripted(*match, 1600, turns_with_shots());
  const auto saved = match->save_recording();
  ASSERT_TRUE(saved.has_value() && saved->has_value());
  const auto found = pvr::match_engine::recording_path(pvr::filesystem::GameFolder(game), (*saved)->file_name);
  ASSERT_TRUE(found.has_value());

  const auto frames = dir.path() / "frames";
  const auto run = pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"),
                                       "'" + std::filesystem::path(*found).string() + "' --game-dir '" + game.string() +
                                           "' --frames '" + frames.string() + "' --every 5");
  ASSERT_EQ(run.exit_code, 0) << run.output;

  const char* source = std::getenv("PVR_SOURCE_DIR");
  const auto data = std::filesystem::path(source != nullptr ? source : ".") / "tests/tools/data";
  const bool update = std::getenv("PVR_UPDATE_GOLDEN") != nullptr;
  for (const std::uint64_t turn : kGoldenTurns) {
    const std::string name = "standin_frame_" + std::to_string(turn) + ".png";
    const auto drawn = frames / ("frame_" + std::string(6 - std::to_string(turn).size(), '0') + std::to_string(turn) + ".png");
    ASSERT_TRUE(std::filesystem::is_regular_file(drawn)) << drawn;
    if (update) {
      std::filesystem::copy_file(drawn, data / name, std::filesystem::copy_options::overwrite_existing);
      continue;
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(data / name)) << name << " is missing";
    EXPECT_TRUE(pvr::test::read_file(drawn) == pvr::test::read_file(data / name)) << name << " differs from the frame drawn now";
  }
}

}  // namespace
