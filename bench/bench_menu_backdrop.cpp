/// @file bench_menu_backdrop.cpp The menu's backdrop from the stand-in
/// folder: a sky frame at 960 x 540 (a 1920 x 1080 window) recorded for the
/// GPU and drawn on the CPU, with its clouds stepped; the stage's tick and
/// frame; and the memory of 10,000 sky and stage frames. Counted: the
/// sprites each part loaded (the sky only its clouds').
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "app/menu_backdrop/stage.h"
#include "game/menu_sky/menu_sky.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace {

using namespace pvr;

const filesystem::GameFolder& standin() {
  static const test::TempDir dir;
  static const bool written = (test::write_standin_folder(dir.path()), true);
  static const filesystem::GameFolder folder(dir.path());
  (void)written;
  return folder;
}

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double loaded_sprites(const renderer::SpriteSet& set) {
  double n = 0;
  for (std::uint32_t id = 1; id < renderer::sprite_slot_count; ++id) n += set.kind(id) != renderer::SpriteKind::none;
  return n;
}

// range(0): 1 draws on the CPU, 0 records for the GPU.
void BM_MenuSkyFrame(benchmark::State& s) {
  auto sky = game::make_menu_sky(standin(), 960, 540);
  if (!sky) {
    s.SkipWithError(sky.error().c_str());
    return;
  }
  (*sky)->set_renderer(s.range(0) != 0);
  std::uint64_t now = 0;
  for (auto _ : s) {
    (*sky)->advance(now += 16);
    benchmark::DoNotOptimize((*sky)->frame());
  }
  s.counters["sprites_loaded"] = loaded_sprites((*sky)->sprites());
}
BENCHMARK(BM_MenuSkyFrame)->ArgName("cpu")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MenuStageFrame(benchmark::State& s) {
  auto stage = app::StagePicture::build(standin(), 2'026);
  if (!stage) {
    s.SkipWithError(stage.error().c_str());
    return;
  }
  (*stage)->set_renderer(s.range(0) != 0);
  std::uint64_t now = 0;
  for (auto _ : s) {
    (*stage)->tick(now += 16);
    benchmark::DoNotOptimize((*stage)->draw());
  }
  s.counters["sprites_loaded"] = static_cast<double>((*stage)->sprite_info().size());
}
BENCHMARK(BM_MenuStageFrame)->ArgName("cpu")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 10,000 frames of both parts recorded for the GPU: the peak memory before
// and after.
void BM_MenuBackdropTenThousandFrames(benchmark::State& s) {
  auto sky = game::make_menu_sky(standin(), 960, 540);
  auto stage = app::StagePicture::build(standin(), 7);
  if (!sky || !stage) {
    s.SkipWithError("the stand-in folder's backdrop doesn't build");
    return;
  }
  std::uint64_t now = 0;
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      now += 16;
      (*sky)->advance(now);
      (*stage)->tick(now);
      benchmark::DoNotOptimize((*sky)->frame());
      benchmark::DoNotOptimize((*stage)->draw());
    }
  };
  frames(100);
  const double before = peak_memory_mb();
  for (auto _ : s) frames(10'000);
  s.counters["peak_rss_mb_before"] = before;
  s.counters["peak_rss_mb_after"] = peak_memory_mb();
}
BENCHMARK(BM_MenuBackdropTenThousandFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
