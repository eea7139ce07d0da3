/// @file bench_match_loading.cpp Speed of loading a match from the stand-in
/// game folder: the archives, the land of a random map, the shapes, set-up
/// and the initial objects; the simulation's resources alone; and the
/// match's art, fonts and resources (with the process's peak resident
/// memory; run it alone for a figure of its own).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "game/loading/match_loading.h"
#include "game/resources/match_resources.h"
#include "game/loading/sim_resources.h"
#include "support/match_request_fixture.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace {

const pvr::filesystem::GameFolder& standin() {
  static const pvr::test::TempDir dir;
  static const bool written = (pvr::test::write_standin_folder(dir.path()), true);
  static const pvr::filesystem::GameFolder folder(dir.path());
  (void)written;
  return folder;
}

void BM_LoadRandomMatch(benchmark::State& s) {
  auto request = pvr::test::offline_record(2, 2, 7);
  request.map = {.kind = -1, .seed = 1234, .number = 0, .name = {}};
  const pvr::game::MapDescriptor map = pvr::game::RandomMap{.seed = 1234, .logic_version = 500};
  const auto& folder = standin();
  for (auto _ : s) {
    auto loaded = pvr::game::load_match_resources(request, map, folder, pvr::game::kMatchSpriteArchive, nullptr);
    if (!loaded) {
      s.SkipWithError("the stand-in folder doesn't load");
      break;
    }
    benchmark::DoNotOptimize(loaded->built.get());
  }
}
BENCHMARK(BM_LoadRandomMatch)->Unit(benchmark::kMillisecond);

void BM_LoadSimResources(benchmark::State& s) {
  const auto& folder = standin();
  for (auto _ : s) {
    auto resources = pvr::game::load_sim_resources(folder, pvr::game::kMatchSpriteArchive, "Data\\Level\\Art", 500);
    benchmark::DoNotOptimize(resources);
  }
}
BENCHMARK(BM_LoadSimResources)->Unit(benchmark::kMillisecond);

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A random map's 1,920 x 696 land and its fixed settings record, as the
// match's art takes them.
void BM_LoadMatchArt(benchmark::State& s) {
  auto request = pvr::test::offline_record(2, 2, 7);
  request.map = {.kind = -1, .seed = 1234, .number = 0, .name = {}};
  const pvr::game::MapDescriptor map = pvr::game::RandomMap{.seed = 1234, .logic_version = 500};
  const auto& folder = standin();
  pvr::game::LoadStages stages;
  auto loaded = pvr::game::load_match_resources(request, map, folder, pvr::game::kMatchSpriteArchive, &stages);
  if (!loaded || !stages.fixed) {
    s.SkipWithError("the stand-in folder doesn't load");
    return;
  }
  for (auto _ : s) {
    auto resources = pvr::game::load_match_art(folder, "English", loaded->land, *stages.fixed, 1280, {});
    if (!resources) {
      s.SkipWithError("the match's art doesn't load");
      break;
    }
    benchmark::DoNotOptimize(resources->get());
  }
  s.counters["peak_rss_mb"] = peak_memory_mb();
}
BENCHMARK(BM_LoadMatchArt)->Unit(benchmark::kMillisecond);

}  // namespace
