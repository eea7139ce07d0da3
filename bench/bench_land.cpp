/// @file bench_land.cpp Speed of the seeded land generator: whole 1920 x 696
/// lands (outline, fill, texture, grass, masks, cells and spawn places) from
/// 50 seeds, with the median per land, and each phase alone; whole builds
/// into land files with the synthetic theme archive (texture, grass, three
/// bridge pieces, 8 objects); a picture map of 5760 x 2088. The builds
/// report the process's peak resident memory (run them alone with
/// --benchmark_filter for a figure of their own). Beside them, the ratios of
/// the whole build to the generator alone and to its floor (the same
/// pictures filled and the land file written once), and of the generator to
/// the floor of making and filling its pictures once.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ratio.h"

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
  copy_masks(g);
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
      copy_masks(g);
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

/// The land parameters of seed i with objects and bridges.
LandParams build_params(int i) {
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
  return p;
}

/// Whole builds of 20 seeds with objects and bridges, the median per land.
void BM_BuildLand(benchmark::State& state) {
  std::vector<double> per_land;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      const LandParams p = build_params(i);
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

/// The floor of a generator: its four pictures (the land, the two masks and
/// the cell map, at their strides and with their 32 spare bytes), every
/// byte filled once. The pictures are made once and filled again on every
/// call, as the builder reuses its pictures' memory.
struct FilledPictures {
  std::vector<std::uint8_t> land;
  std::vector<std::uint8_t> solid_mask;
  std::vector<std::uint8_t> land_mask;
  std::vector<std::uint8_t> cells;
};

constexpr std::size_t kLandStride = kLandWidth;
constexpr std::size_t kMaskStride = ((kLandWidth + 7) / 8 + 3) & ~3;
constexpr std::size_t kCellStride = (kCellColumns + 3) & ~3;

const FilledPictures& fill_pictures(std::uint8_t v) {
  static FilledPictures p{std::vector<std::uint8_t>(kLandStride * kLandHeight + 32),
                          std::vector<std::uint8_t>(kMaskStride * kLandHeight + 32),
                          std::vector<std::uint8_t>(kMaskStride * kLandHeight + 32),
                          std::vector<std::uint8_t>(kCellStride * kCellRows + 32)};
  for (auto* picture : {&p.land, &p.solid_mask, &p.land_mask, &p.cells}) {
    std::fill(picture->begin(), picture->end(), v);
    benchmark::DoNotOptimize(picture->data());
  }
  benchmark::ClobberMemory();
  return p;
}

/// The floor of a land file: the header, 18 places, the land picture with a
/// palette of 100 colours and each pixel through the colour table, the two
/// masks' rows and the names, written once into a new buffer sized once.
pvr::utils::Bytes write_floor_file(const FilledPictures& p, const std::array<std::uint8_t, 256>& table) {
  constexpr std::size_t kColours = 100;
  constexpr std::size_t kHeader = 32 + 18 * 8;
  constexpr std::size_t kLandImg = 14 + 3 * kColours + std::size_t{kLandWidth} * kLandHeight;
  constexpr std::size_t kMaskRow = kLandWidth / 8;
  constexpr std::size_t kMaskImg = 12 + kMaskRow * kLandHeight;
  pvr::utils::Bytes file(kHeader + kLandImg + 2 * kMaskImg + 2 + 16 + 16);
  auto* out = reinterpret_cast<std::uint8_t*>(file.data());
  std::memcpy(out, "LND\x1A", 4);
  out += kHeader + 14 + 3 * kColours;
  for (std::size_t y = 0; y < kLandHeight; ++y) {
    const std::uint8_t* row = p.land.data() + y * kLandStride;
    for (std::size_t x = 0; x < kLandWidth; ++x) out[x] = table[row[x]];
    out += kLandWidth;
  }
  for (const auto* mask : {&p.solid_mask, &p.land_mask}) {
    out += 12;
    for (std::size_t y = 0; y < kLandHeight; ++y) {
      std::memcpy(out, mask->data() + y * kMaskStride, kMaskRow);
      out += kMaskRow;
    }
  }
  out[0] = 16;
  out[17] = 16;
  return file;
}

std::array<std::uint8_t, 256> colour_table() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 1; i < 256; ++i) table[i] = static_cast<std::uint8_t>(1 + i % 100);
  return table;
}

/// Whole builds of 20 seeds against the generator alone on the same seeds
/// and against the floor of 20 lands.
void BM_BuildLandRatios(benchmark::State& state) {
  const auto table = colour_table();
  std::size_t sink = 0;
  pvr::bench::Ratio to_generator;
  pvr::bench::Ratio to_floor;
  const auto builds = [&] {
    for (int i = 0; i < 20; ++i) {
      auto land = build_land(build_params(i), theme_archive());
      sink += land ? land->size() : 0;
    }
  };
  const auto generators = [&] {
    for (int i = 0; i < 20; ++i) {
      auto grown = pvr::test::grow_land(land_case(i), theme());
      sink += grown.places ? grown.places->size() : 0;
    }
  };
  const auto floors = [&] {
    for (int i = 0; i < 20; ++i) {
      const FilledPictures& pictures = fill_pictures(static_cast<std::uint8_t>(i));
      pvr::utils::Bytes file = write_floor_file(pictures, table);
      benchmark::DoNotOptimize(file.data());
      benchmark::ClobberMemory();
    }
  };
  for (auto _ : state) {
    to_generator = pvr::bench::interleaved_ratio(builds, generators, 11, 50);
    to_floor = pvr::bench::interleaved_ratio(builds, floors, 11, 50);
  }
  benchmark::DoNotOptimize(sink);
  pvr::bench::report(state, "build_vs_generator", to_generator);
  pvr::bench::report(state, "build_vs_floor", to_floor);
  state.counters["build_ms"] = to_generator.ours_ms / 20;
}
BENCHMARK(BM_BuildLandRatios)->Iterations(1)->Unit(benchmark::kMillisecond);

/// The floor of a generator alone: its four pictures made fresh at their
/// sizes, as a generator gets them, every byte filled once.
FilledPictures fresh_pictures(std::uint8_t v) {
  return {std::vector<std::uint8_t>(kLandStride * kLandHeight + 32, v),
          std::vector<std::uint8_t>(kMaskStride * kLandHeight + 32, v),
          std::vector<std::uint8_t>(kMaskStride * kLandHeight + 32, v),
          std::vector<std::uint8_t>(kCellStride * kCellRows + 32, v)};
}

/// The generator on 20 seeds against making and filling its pictures 20
/// times.
void BM_GrowLandRatio(benchmark::State& state) {
  std::size_t sink = 0;
  pvr::bench::Ratio ratio;
  for (auto _ : state) {
    ratio = pvr::bench::interleaved_ratio(
        [&] {
          for (int i = 0; i < 20; ++i) {
            auto grown = pvr::test::grow_land(land_case(i), theme());
            sink += grown.places ? grown.places->size() : 0;
          }
        },
        [&] {
          for (int i = 0; i < 20; ++i) {
            FilledPictures pictures = fresh_pictures(static_cast<std::uint8_t>(i));
            for (auto* picture : {&pictures.land, &pictures.solid_mask, &pictures.land_mask, &pictures.cells}) {
              benchmark::DoNotOptimize(picture->data());
            }
            benchmark::ClobberMemory();
          }
        },
        11, 50);
  }
  benchmark::DoNotOptimize(sink);
  pvr::bench::report(state, "generator_vs_floor", ratio);
  state.counters["generator_ms"] = ratio.ours_ms / 20;
}
BENCHMARK(BM_GrowLandRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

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
