/// @file bench_picture_map_preview.cpp The Replays page's map picture of a
/// recording whose map is a 16384 x 16384 picture map (a few hundred
/// kilobytes compressed, inside the pixel limit), on the stand-in folder:
/// made while the picture is read, and, for comparison, from the land
/// built whole as a match builds it. Each reports the process's peak
/// resident memory; the preview made while reading runs first, so its
/// figure is its own (run the land one alone with --benchmark_filter for a
/// figure of its own as well). Between them, the match's land of the map
/// as a match loads it, with its peak against the land file's size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/maps/files/level_info.h"
#include "assets/maps/files/map_file.h"
#include "filesystem/game_folder.h"
#include "game/maps/map_land.h"
#include "game/maps/map_preview.h"
#include "game/maps/recording/recording_map_picture.h"
#include "support/png_writer_raw.h"
#include "support/recorded_round.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "utils/bytes.h"

namespace {

using namespace pvr;

constexpr std::uint32_t kSide = 16384;

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

/// The picture map file: hills of two colours under a sky, its rows
/// compressed one at a time, so that no picture of its size is ever held.
utils::Bytes huge_picture_map() {
  z_stream stream{};
  deflateInit(&stream, 9);
  utils::Bytes compressed;
  std::vector<std::uint8_t> row(kSide + 1);
  std::vector<std::uint8_t> out(1 << 16);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    row[0] = 0;
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const bool land = y > kSide / 3 + (x / 1024 % 2) * 1024;
      row[x + 1] = land ? static_cast<std::uint8_t>(1 + (x / 512 + y / 512) % 2) : 0;
    }
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == kSide ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      const std::size_t made = out.size() - stream.avail_out;
      for (std::size_t i = 0; i < made; ++i) compressed.push_back(std::byte{out[i]});
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  const assets::LevelInfo level{.land_seed = 11, .object_seed = 12, .cavern = 0, .shape = 0, .border = 1,
                                .objects_percent = 0, .bridges_percent = 0, .water_level = 0,
                                .theme_code = assets::theme_code({.index = 5, .group = 0}), .last_field = 0,
                                .spawn_places = 0};
  test::RawPng png;
  png.ihdr(kSide, kSide).chunk("waLV", assets::level_chunk_bytes(level));
  png.plte({0, 0, 0, 90, 160, 60, 140, 100, 60});
  png.idat(compressed).iend();
  utils::ByteWriter file;
  file.u32(3).bytes(png.bytes());
  return file.take();
}

struct Folder {
  test::TempDir dir;
  utils::Bytes map;
  std::filesystem::path recording;
  std::optional<assets::BuiltinSchemes> schemes;
};

const Folder& folder() {
  static Folder f;
  static const bool made = [] {
    test::write_standin_folder(f.dir.path());
    f.map = huge_picture_map();
    f.recording = f.dir.write("huge.WAgame", test::recording_file(test::two_team_header(), f.map, {}));
    f.schemes = *filesystem::read_builtin_schemes(filesystem::GameFolder(f.dir.path()));
    return true;
  }();
  (void)made;
  return f;
}

/// The Replays page's picture of the recording, made while its map's
/// picture is read.
void BM_HugePictureMapReplayPreview(benchmark::State& state) {
  const Folder& f = folder();
  state.counters["map_file_kb"] = static_cast<double>(f.map.size()) / 1024.0;
  for (auto _ : state) {
    auto picture = game::recording_map_picture(f.recording, f.dir.path(), *f.schemes);
    if (!picture) state.SkipWithError("the recording gives no picture");
    benchmark::DoNotOptimize(picture);
  }
  state.counters["peak_rss_mb"] = peak_memory_mb();
}
BENCHMARK(BM_HugePictureMapReplayPreview)->Unit(benchmark::kMillisecond)->Iterations(2);

/// The match's land of the map, built and read as a match loads it: the
/// map file read for its land, its picture decoded row by row into the
/// land. Its peak against the land file's size is the ratio reported.
void BM_HugePictureMapMatchLand(benchmark::State& state) {
  const Folder& f = folder();
  const assets::LandOptions options{.water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = false};
  double land_mb = 0;
  for (auto _ : state) {
    auto file = assets::read_map_file_for_land(f.map);
    if (!file) {
      state.SkipWithError("the map doesn't read");
      return;
    }
    auto built = game::build_and_read_map_land(*file, options, filesystem::GameFolder(f.dir.path()));
    if (!built) {
      state.SkipWithError("the land doesn't build");
      return;
    }
    land_mb = static_cast<double>(built->map_land.land.size()) / (1024.0 * 1024.0);
    benchmark::DoNotOptimize(built);
  }
  state.counters["land_file_mb"] = land_mb;
  state.counters["peak_rss_mb"] = peak_memory_mb();
  state.counters["peak_per_land"] = peak_memory_mb() / land_mb;
}
BENCHMARK(BM_HugePictureMapMatchLand)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The same preview from the land built whole from the decoded picture, as
/// the menus built it before, for comparison.
void BM_HugePictureMapPreviewOfBuiltLand(benchmark::State& state) {
  const Folder& f = folder();
  const assets::LandOptions options{.water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = false};
  for (auto _ : state) {
    std::optional<assets::MapFile> file;
    if (auto read = assets::read_map_file(f.map)) file = std::move(*read);
    if (!file) {
      state.SkipWithError("the map doesn't read");
      return;
    }
    auto built = game::build_map_land(*file, options, filesystem::GameFolder(f.dir.path()));
    file.reset();
    if (!built) {
      state.SkipWithError("the land doesn't build");
      return;
    }
    auto picture = game::map_preview(built->land);
    benchmark::DoNotOptimize(picture);
  }
  state.counters["peak_rss_mb"] = peak_memory_mb();
}
BENCHMARK(BM_HugePictureMapPreviewOfBuiltLand)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
