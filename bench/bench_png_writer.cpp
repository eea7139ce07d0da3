/// @file bench_png_writer.cpp Compressing the rows of a wide map picture of
/// sky and land: the time, and the output buffer the writer holds beside the
/// stream it makes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "assets/maps/files/png_reader.h"
#include "assets/maps/files/png_writer.h"

namespace {

using namespace pvr::assets;

/// 8000 x 2000: sky above a land of a few bands, which compresses to a small
/// part of the picture.
PngPicture wide_map() {
  PngPicture picture;
  picture.width = 8000;
  picture.height = 2000;
  picture.colour_count = 16;
  for (std::uint8_t i = 1; i < 16; ++i) picture.palette[i] = {static_cast<std::uint8_t>(i * 16), 90, 40};
  picture.pixels.assign(std::size_t{8000} * 2000, 0);
  for (std::uint32_t x = 0; x < 8000; ++x) {
    const std::uint32_t ground = 1200 + (x * 13 % 400);
    for (std::uint32_t y = ground; y < 2000; ++y) {
      picture.pixels[std::size_t{y} * 8000 + x] = static_cast<std::uint8_t>(1 + (y / 40 + x / 200) % 15);
    }
  }
  return picture;
}

void deflate_wide_map(benchmark::State& state) {
  const auto picture = wide_map();
  const auto first = deflate_map_rows(picture);
  PngReadOptions options;
  options.mode = PngMode::picture;
  const auto halves = write_png_map(picture);
  const bool comes_back = halves && [&] {
    const auto read = read_png_map(join_level_chunk(LevelInfo{}, *halves), options);
    return read && read->pixels == picture.pixels;
  }();
  if (!first || !comes_back) {
    state.SkipWithError("the picture doesn't come back");
    return;
  }
  for (auto _ : state) {
    auto stream = deflate_map_rows(picture);
    benchmark::DoNotOptimize(stream);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 8000 * 2000);
  state.counters["stream_bytes"] = static_cast<double>(first->size());
  state.counters["buffer_bytes"] = static_cast<double>(first->capacity());
}
BENCHMARK(deflate_wide_map)->Unit(benchmark::kMillisecond);

}  // namespace
