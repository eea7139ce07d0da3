/// @file bench_standin_folder.cpp Speed of making the stand-in game folder
/// (fonts rendered, sprites drawn and packed, sounds made) and of writing it
/// to disk, as pvr-fixture-folder does both, and of drawing and packing the
/// 52 library maps' pictures alone.
#include <benchmark/benchmark.h>

#include "standin/standin_folder.h"
#include "standin/standin_fonts.h"
#include "standin/standin_maps.h"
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

void BM_DrawLibraryMaps(benchmark::State& s) {
  auto face = pvr::standin::TypeFace::open(pvr::standin::default_font_folder() / pvr::standin::kTextFontFile);
  if (!face) {
    s.SkipWithError("the text font doesn't open");
    return;
  }
  for (auto _ : s) benchmark::DoNotOptimize(pvr::standin::standin_library_maps(*face).size());
}
BENCHMARK(BM_DrawLibraryMaps)->Unit(benchmark::kMillisecond);

}  // namespace
