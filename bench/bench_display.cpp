/// @file bench_display.cpp The display executor on a synthetic match frame:
/// a 1920 x 696 land in tiles, the sky in strips, 1,500 sprites (some through
/// the tables, tinted or checkered), 300 line segments and dots up to a full
/// 2,048-request list, through make_commands and the display onto a CPU
/// surface at 1280 x 720 and 1920 x 1080.
#include <benchmark/benchmark.h>

#include "renderer/cpu/surface_raster.h"
#include "renderer/display/scene/display_scene.h"

namespace {

using namespace pvr;

void BM_DisplayMatchFrame(benchmark::State& state) {
  test::SceneOptions options;
  options.screen_width = static_cast<std::int32_t>(state.range(0));
  options.screen_height = static_cast<std::int32_t>(state.range(1));
  options.land_width = 1'920;
  options.land_height = 696;
  options.sprites = 1'500;
  options.lines = 300;
  options.fill_list = true;
  const auto scene = test::make_display_scene(options);
  renderer::IndexedSurface surface(options.screen_width, options.screen_height);
  renderer::cpu::SurfaceRaster raster(surface);
  renderer::Display display(raster, scene->sprites, scene->images);
  test::prepare_display(display, *scene);
  std::size_t commands = 0;
  for (auto _ : state) {
    const test::FrameRun run = test::run_scene(display, *scene);
    commands = run.commands;
    benchmark::DoNotOptimize(surface.pixels().data());
  }
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["requests"] = static_cast<double>(scene->list.requests().size());
}
BENCHMARK(BM_DisplayMatchFrame)->Args({1'280, 720})->Args({1'920, 1'080})->Unit(benchmark::kMillisecond);

}  // namespace
