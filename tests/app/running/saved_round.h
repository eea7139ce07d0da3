/// @file saved_round.h A short offline round played headless on a game
/// folder and saved in its User\Games, made into the match that plays its
/// recording, for the application's tests that start on a recording.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "game/match.h"
#include "support/offline_round.h"

namespace pvr::app {

/// A quick round of two idle teams on seed 7, played for at most 500
/// turns and saved; its recording's path, or empty with the test's failure.
inline std::filesystem::path save_quick_round(const std::filesystem::path& game) {
  const auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(game));
  EXPECT_TRUE(schemes);
  if (!schemes) return {};
  auto round = game::Match::offline(test::quick_round(test::offline_choices(*schemes, 7)), nullptr, 0, game, *schemes,
                                    controls::default_bindings(), {});
  EXPECT_TRUE(round) << round.error();
  if (!round) return {};
  test::play_scripted(*round, 500);
  auto saved = round->save_recording();
  EXPECT_TRUE(saved && *saved);
  if (!saved || !*saved) return {};
  const auto path = match_engine::recording_path(filesystem::GameFolder(game), (*saved)->file_name);
  EXPECT_TRUE(path);
  return path ? *path : std::filesystem::path();
}

/// The match that plays a recording of the folder; none, with the test's
/// failure, when it doesn't load.
inline std::optional<game::Match> recording_match(const std::filesystem::path& game,
                                                  const std::filesystem::path& path) {
  const auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(game));
  EXPECT_TRUE(schemes);
  if (!schemes || path.empty()) return std::nullopt;
  auto recording = game::Match::from_recording(path, game, *schemes, controls::default_bindings(), {});
  EXPECT_TRUE(recording) << recording.error();
  if (!recording) return std::nullopt;
  return std::move(*recording);
}

/// save_quick_round made into the match that plays it.
inline std::optional<game::Match> saved_round_recording(const std::filesystem::path& game) {
  return recording_match(game, save_quick_round(game));
}

}  // namespace pvr::app
