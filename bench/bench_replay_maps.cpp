/// @file bench_replay_maps.cpp The map picture of a recording as the Replays
/// page has it built: from lighting a recording to the picture taken, on
/// the stand-in folder, for twenty seeded maps, one build at a
/// time in the background.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/previews/map_previews.h"
#include "filesystem/game_folder.h"
#include "game/maps/recording/recording_map_picture.h"
#include "support/recorded_round.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace {

using namespace pvr;

constexpr int kRecordings = 20;

const test::TempDir& replay_folder() {
  static const test::TempDir dir;
  static const bool filled = [] {
    test::write_standin_folder(dir.path());
    for (int i = 0; i < kRecordings; ++i) {
      dir.write("r" + std::to_string(i) + ".WAgame",
                test::recording_file(test::two_team_header(), test::seeded_map_block(1000 + 37 * i), {}));
    }
    return true;
  }();
  (void)filled;
  return dir;
}

const assets::BuiltinSchemes& replay_schemes() {
  static const auto read = filesystem::read_builtin_schemes(filesystem::GameFolder(replay_folder().path()));
  return *read;
}

/// Each recording lit in turn, from the want to the picture shown.
void BM_ReplayMapPictureInTheBackground(benchmark::State& state) {
  const auto& dir = replay_folder();
  const auto& schemes = replay_schemes();
  std::vector<double> times;
  for (auto _ : state) {
    times.clear();
    app::ReplayMaps maps;
    for (int i = 0; i < kRecordings; ++i) {
      const auto start = std::chrono::steady_clock::now();
      maps.want(dir.path() / ("r" + std::to_string(i) + ".WAgame"), dir.path(), schemes);
      const app::ReplayPicture* shown = nullptr;
      while ((shown = maps.update()) == nullptr) std::this_thread::yield();
      if (!*shown) {
        state.SkipWithError("a recording gives no picture");
        return;
      }
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_ReplayMapPictureInTheBackground)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
