/// @file bench_land.cpp Speed of the seeded land generator: whole 1920 x 696
/// lands (outline, fill, texture, grass, masks, cells and spawn places) from
/// 50 seeds, with the median per land, and each phase alone; whole builds
/// into land files with the synthetic theme archive (texture, grass, three
/// bridge pieces, 8 objects); a picture map of 5760 x 2088. The builds
/// report the process's peak resident memory (run them alone with
/// --benchmark_filter for a figure of their own).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "assets/maps/land_builder.h"
#include "support/land_phases.h"
#include "support/land_theme.h"

namespace {

using namespace pvr::assets;
using pvr::test::LandCase;

const pvr::test::LandTheme& theme() {
  static const pvr::test::LandTheme t = pvr::test::read_land_theme(pvr::test::land_theme_files());
  return t;
}

/// Seed i: islands and caverns of every shape, logic versions on both sides
/// of -1 and water levels from 0 to 45.
LandCase land_case(int i) {
  LandCase c;
  c.seed = static_cast<std::int32_t>(0x9E3779B9u * static_cast<std::uint32_t>(i + 1));
  c.object_seed = i * 7919;
  c.cavern = i % 3 == 0 ? 1 : 0;
  c.shape = i % 4;
  c.water_level = (i % 10) * 5;
  c.logic_version = i % 2 == 0 ? -1 : -2;
  return c;
}

void BM_GrowLand50Seeds(benchmark::State& state) {
  std::vector<double> per_land;
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) {
      const auto start = std::chrono::steady_clock::now();
      auto grown = pvr::test::grow_land(land_case(i), theme());
      benchmark::DoNotOptimize(grown);
      const auto end = std::chrono::steady_clock::now();
      per_land.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
  }
  std::sort(per_land.begin(), per_land.end());
  state.counters["median_ms"] = per_land[per_land.size() / 2];
  state.counters["max_ms"] = per_land.back();
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_GrowLand50Seeds)->Unit(benchmark::kMillisecond);

/// The land of case 1 grown up to and without the phase in question.
enum Phase { kOutline, kTexture, kGrass, kMasks, kCells, kSpawns };

LandGenerator before(Phase phase) {
  const LandCase c = land_case(1);
  LandGenerator g = make_land_generator(c.width, c.height, c.cavern, c.water_level);
  g.texture = &theme().texture;
  g.grass = &theme().grass;
  g.bridge_middle = &theme().girder;
  seed_outline(g, c.seed);
  if (phase == kOutline) return g;
  make_outline(g, shape_polygon(c.cavern, c.shape), c.cavern != 0, 2048);
  if (phase == kTexture) return g;
  texture(g);
  if (phase == kGrass) return g;
  grass_edges(g, c.logic_version);
  if (phase == kMasks) return g;
  copy_mask(g, g.land_mask);
  copy_mask(g, g.solid_mask);
  if (phase == kCells) return g;
  count_cells(g, 0, 0, kCellColumns, kCellRows);
  return g;
}

void run(LandGenerator& g, Phase phase) {
  const LandCase c = land_case(1);
  switch (phase) {
    case kOutline: benchmark::DoNotOptimize(make_outline(g, shape_polygon(c.cavern, c.shape), c.cavern != 0, 2048)); break;
    case kTexture: texture(g); break;
    case kGrass: grass_edges(g, c.logic_version); break;
    case kMasks:
      copy_mask(g, g.land_mask);
      copy_mask(g, g.solid_mask);
      break;
    case kCells: count_cells(g, 0, 0, kCellColumns, kCellRows); break;
    case kSpawns: benchmark::DoNotOptimize(find_spawn_places(g, 18, 18)); break;
  }
}

void BM_LandPhase(benchmark::State& state) {
  const auto phase = static_cast<Phase>(state.range(0));
  const LandGenerator start = before(phase);
  for (auto _ : state) {
    state.PauseTiming();
    LandGenerator g = start;
    state.ResumeTiming();
    run(g, phase);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LandPhase)
    ->ArgName("phase")
    ->DenseRange(kOutline, kSpawns)
    ->Unit(benchmark::kMillisecond);

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

const DirArchive& theme_archive() {
  static const DirArchive archive = [] {
    auto a = read_dir_archive(pvr::test::land_theme_archive(pvr::test::land_theme_files()));
    return std::move(*a);
  }();
  return archive;
}

/// Whole builds of 20 seeds with objects and bridges, the median per land.
void BM_BuildLand(benchmark::State& state) {
  std::vector<double> per_land;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      const LandCase c = land_case(i);
      LandParams p;
      p.theme_path = "Data\\Level\\Test";
      p.water_path = "Data\\water\\blue";
      p.logic_version = c.logic_version;
      p.water_level = c.water_level;
      p.seed = c.seed;
      p.object_seed = c.object_seed;
      p.cavern = c.cavern;
      p.shape = c.shape;
      p.objects_percent = 60 + i;
      p.bridges_percent = 40 + i;
      p.spawn_places = 18;
      const auto start = std::chrono::steady_clock::now();
      auto land = build_land(p, theme_archive());
      benchmark::DoNotOptimize(land);
      const auto end = std::chrono::steady_clock::now();
      if (!land) state.SkipWithError("the land doesn't build");
      per_land.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
  }
  std::sort(per_land.begin(), per_land.end());
  state.counters["median_ms"] = per_land[per_land.size() / 2];
  state.counters["max_ms"] = per_land.back();
  state.counters["peak_rss_mb"] = peak_memory_mb();
  state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_BuildLand)->Unit(benchmark::kMillisecond);

/// A picture map of 5760 x 2088: hills of two colours, 18 places wanted
/// and up to 18 carved.
void BM_PictureLand(benchmark::State& state) {
  PngPicture picture;
  picture.width = 5760;
  picture.height = 2088;
  picture.colour_count = 3;
  picture.palette[1] = Rgb{150, 100, 50};
  picture.palette[2] = Rgb{60, 160, 40};
  picture.pixels.assign(std::size_t{picture.width} * picture.height, 0);
  for (std::uint32_t x = 0; x < picture.width; ++x) {
    const std::uint32_t top = 900 + (x * 7 % 600) / 2 + ((x / 500) % 2) * 200;
    for (std::uint32_t y = top; y < picture.height; ++y) {
      picture.pixels[std::size_t{y} * picture.width + x] = y < top + 12 ? 2 : 1;
    }
  }
  PictureLandParams params;
  params.theme_path = "Data\\Custom\\Test";
  params.water_path = "Data\\water\\blue";
  params.seed = 5;
  params.spawn_places = 18;
  params.carved_places = 18;
  for (auto _ : state) {
    auto land = land_from_picture(picture, params, theme_archive());
    if (!land) state.SkipWithError("the picture land doesn't build");
    benchmark::DoNotOptimize(land);
  }
  state.counters["peak_rss_mb"] = peak_memory_mb();
}
BENCHMARK(BM_PictureLand)->Unit(benchmark::kMillisecond);

}  // namespace
