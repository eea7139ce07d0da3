/// @file bench_match_loading.cpp Speed of loading a match from the stand-in
/// game folder: the archives, the land of a random map, the shapes, set-up
/// and the initial objects; and the simulation's resources alone.
#include <benchmark/benchmark.h>

#include "game/loading/match_loading.h"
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

}  // namespace
