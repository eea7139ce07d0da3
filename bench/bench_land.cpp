/// @file bench_land.cpp Speed of the seeded land generator: whole 1920 x 696
/// lands (outline, fill, texture, grass, masks, cells and spawn places) from
/// 50 seeds, with the median per land, and each phase alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "support/land_phases.h"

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

}  // namespace
