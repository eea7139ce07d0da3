/// @file bench_match_map.cpp The map build of the menus: from a random seed
/// to the RGBA preview with the synthetic land theme, over 200 seeds one
/// build at a time and four at once (each build timed alone), and the
/// preview of a built 1920 x 696 land.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "assets/maps/land_file.h"
#include "game/maps/map_choice.h"
#include "game/maps/map_land.h"
#include "game/maps/map_preview.h"
#include "support/map_folder.h"
#include "utils/background.h"

namespace {

using namespace pvr;

constexpr int kSeeds = 200;

const test::TempDir& game_folder() {
  static const test::TempDir dir;
  static const bool filled = (test::put_every_theme(dir), true);
  (void)filled;
  return dir;
}

// The milliseconds of each build of the seeds first, first + step, ...
std::vector<double> timed_builds(int first, int step) {
  std::vector<double> times;
  for (int seed = first; seed < kSeeds; seed += step) {
    const auto start = std::chrono::steady_clock::now();
    auto built = game::build_match_map(game::random_map_choice(seed), game_folder().path());
    benchmark::DoNotOptimize(built);
    const auto end = std::chrono::steady_clock::now();
    times.push_back(built ? std::chrono::duration<double, std::milli>(end - start).count() : -1.0);
  }
  return times;
}

void report(benchmark::State& state, std::vector<double> times) {
  if (std::any_of(times.begin(), times.end(), [](double t) { return t < 0; })) {
    state.SkipWithError("a map doesn't build");
    return;
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["p95_ms"] = times[times.size() * 95 / 100];
  state.counters["max_ms"] = times.back();
}

/// Argument: how many builds run at once (each on its own worker).
void BM_BuildMatchMap200Seeds(benchmark::State& state) {
  const int at_once = static_cast<int>(state.range(0));
  game_folder();
  std::vector<double> times;
  for (auto _ : state) {
    using Task = utils::Background<std::vector<double>>;
    std::vector<Task> tasks;
    for (int i = 0; i < at_once; ++i) tasks.emplace_back([i, at_once] { return timed_builds(i, at_once); });
    for (Task& task : tasks) {
      task.wait();
      const auto part = *task.take();
      times.insert(times.end(), part.begin(), part.end());
    }
  }
  report(state, std::move(times));
  state.SetItemsProcessed(state.iterations() * kSeeds);
}
BENCHMARK(BM_BuildMatchMap200Seeds)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

const utils::Bytes& built_land() {
  static const utils::Bytes land = [] {
    auto built = game::build_map_land(game::RandomMap{.seed = 1, .logic_version = 500},
                                      {.water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = false},
                                      filesystem::GameFolder(game_folder().path()));
    return built ? built->land : utils::Bytes{};
  }();
  return land;
}

/// From the land file's bytes (reading them included).
void BM_MapPreview(benchmark::State& state) {
  if (!game::map_preview(built_land())) {
    state.SkipWithError("the land doesn't read");
    return;
  }
  for (auto _ : state) {
    auto preview = game::map_preview(built_land());
    benchmark::DoNotOptimize(preview);
  }
}
BENCHMARK(BM_MapPreview)->Unit(benchmark::kMicrosecond);

/// From the read land: the box filter alone.
void BM_MapPreviewOfLand(benchmark::State& state) {
  assets::Palette palette(1, 255);
  const auto record = assets::read_land(built_land(), palette);
  if (!record || record->land.width != 1920 || record->land.height != 696) {
    state.SkipWithError("the land isn't 1920 x 696");
    return;
  }
  for (auto _ : state) {
    auto preview = game::map_preview_of_land(*record, palette);
    benchmark::DoNotOptimize(preview);
  }
}
BENCHMARK(BM_MapPreviewOfLand)->Unit(benchmark::kMicrosecond);

}  // namespace
