/// @file bench_standin_folder.cpp Speed of making the stand-in game folder
/// (fonts rendered, sprites drawn and packed, sounds made) and of writing it
/// to disk, as pvr-fixture-folder does both.
#include <benchmark/benchmark.h>

#include "standin/standin_folder.h"
#include "support/temp_dir.h"

namespace {

void BM_MakeStandinFolder(benchmark::State& s) {
  for (auto _ : s) {
    auto folder = pvr::standin::standin_folder();
    if (!folder) {
      s.SkipWithError("the stand-in folder can't be made");
      break;
    }
    benchmark::DoNotOptimize(folder->files.size());
  }
}
BENCHMARK(BM_MakeStandinFolder)->Unit(benchmark::kMillisecond);

void BM_WriteStandinFolder(benchmark::State& s) {
  const pvr::test::TempDir dir;
  for (auto _ : s) {
    if (!pvr::standin::write_standin_folder(dir.path() / "game")) {
      s.SkipWithError("the stand-in folder can't be written");
      break;
    }
  }
}
BENCHMARK(BM_WriteStandinFolder)->Unit(benchmark::kMillisecond);

}  // namespace
