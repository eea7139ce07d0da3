/// @file bench_maps.cpp Reading and writing a 4096 x 2048 palette PNG map,
/// inflating its image data alone for comparison, and cutting a 4000 x 3000
/// RGB picture to 64 colours with error diffusion; fitting that picture
/// to the map.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "assets/maps/files/png_reader.h"
#include "assets/maps/files/png_writer.h"
#include "assets/maps/picture_fit.h"
#include "assets/pictures/colour_cut.h"

namespace {

using namespace pvr::assets;

// A map-like picture: sky (0) above a hilly land of textured colours.
PngPicture map_picture() {
  PngPicture picture;
  picture.width = 4096;
  picture.height = 2048;
  picture.colour_count = 100;
  for (int i = 1; i < 100; ++i) picture.palette[i] = {static_cast<std::uint8_t>(i * 2), static_cast<std::uint8_t>(200 - i), 60};
  picture.pixels.resize(std::size_t{4096} * 2048);
  // The fixed seed gives the same picture in every run, so timings of different runs compare.
  std::mt19937 random(11);
  for (std::uint32_t x = 0; x < 4096; ++x) {
    // The two terms add 0 to 299 and 0 to 511, so ground lies between 900 and 1710 and every
    // column has both sky and land. For x = 100: 300 * 700 / 1000 + 100 = 310, so ground is 1210.
    const std::uint32_t ground = 900 + static_cast<std::uint32_t>(300 * ((x * 37) % 1000) / 1000 + (x % 512));
    for (std::uint32_t y = 0; y < 2048; ++y) {
      std::uint8_t value = 0;
      // Land runs from 1 to at most 1 + 59 + 38 = 98: it never takes the sky's 0 and stays inside
      // the 100 palette entries. About one pixel in eight gets the random extra, which breaks up
      // the regular pattern for the compressor.
      if (y > ground) value = static_cast<std::uint8_t>(1 + ((x / 4 + y / 3) % 60) + (random() % 8 == 0 ? random() % 39 : 0));
      picture.pixels[std::size_t{y} * 4096 + x] = value;
    }
  }
  return picture;
}

// Built on the first call and kept, so the benchmarks here share one picture.
const PngPicture& picture() {
  static const PngPicture p = map_picture();
  return p;
}

const pvr::utils::Bytes& map_file() {
  static const pvr::utils::Bytes bytes = join_level_chunk(LevelInfo{}, *write_png_map(picture()));
  return bytes;
}

void BM_WritePngMap(benchmark::State& state) {
  // Besides checking the writer, this call builds the shared picture before the timed loop.
  if (!write_png_map(picture())) {
    state.SkipWithError("the map isn't written");
    return;
  }
  for (auto _ : state) {
    auto halves = write_png_map(picture());
    benchmark::DoNotOptimize(halves);
  }
  // Counts the unpacked pixels, one byte each, not the compressed size; reading and inflating
  // count the same, so the three rates compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096 * 2048);
}
BENCHMARK(BM_WritePngMap)->Unit(benchmark::kMillisecond);

void BM_ReadPngMap(benchmark::State& state) {
  const auto& bytes = map_file();
  if (!read_png_map(bytes, PngReadOptions{})) {
    state.SkipWithError("the map doesn't read");
    return;
  }
  for (auto _ : state) {
    auto read = read_png_map(bytes, PngReadOptions{});
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096 * 2048);
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadPngMap)->Unit(benchmark::kMillisecond);

// zlib's inflate alone over the same rows, as the yardstick of the reader.
void BM_InflateAlone(benchmark::State& state) {
  const auto stream = deflate_map_rows(picture());
  // Each PNG row carries a filter byte before its 4096 pixels, hence 4097.
  std::vector<Bytef> out(std::size_t{4097} * 2048);
  const auto inflate = [&] {
    // uncompress takes the buffer's capacity in length and leaves the bytes written there, so it
    // is set anew each call. The comparison below then proves that the whole picture came out.
    uLongf length = out.size();
    return uncompress(out.data(), &length, reinterpret_cast<const Bytef*>(stream->data()), stream->size()) == Z_OK &&
           length == out.size();
  };
  if (!stream || !inflate()) {
    state.SkipWithError("inflate failed");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(inflate());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096 * 2048);
}
BENCHMARK(BM_InflateAlone)->Unit(benchmark::kMillisecond);

pvr::assets::RgbPicture photo() {
  RgbPicture picture{4000, 3000, {}};
  picture.pixels.resize(std::size_t{4000} * 3000 * 3);
  std::mt19937 random(5);
  std::size_t at = 0;
  for (std::uint32_t y = 0; y < 3000; ++y) {
    for (std::uint32_t x = 0; x < 4000; ++x) {
      // One noise value of 0 to 23 shifts all three channels of a pixel, green by half. Sums past
      // 255 wrap: red at x = 3999 with noise 23 is 254 + 23 = 277, stored as 21, which leaves hard
      // specks among the smooth gradients.
      const int noise = static_cast<int>(random() % 24);
      picture.pixels[at++] = static_cast<std::uint8_t>((x * 255 / 4000 + noise) % 256);
      picture.pixels[at++] = static_cast<std::uint8_t>((y * 255 / 3000 + noise / 2) % 256);
      picture.pixels[at++] = static_cast<std::uint8_t>(((x + y) * 255 / 7000 + noise) % 256);
    }
  }
  return picture;
}

void BM_CutColours64Dithered(benchmark::State& state) {
  const auto picture = photo();
  if (cut_colours(picture, {.colours = 64, .dither = true}).colour_count < 2) {
    state.SkipWithError("the cut holds no colour");
    return;
  }
  for (auto _ : state) {
    auto cut = cut_colours(picture, {.colours = 64, .dither = true});
    benchmark::DoNotOptimize(cut);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 4000 * 3000);
}
BENCHMARK(BM_CutColours64Dithered)->Unit(benchmark::kMillisecond);

// The map editor's picture import: resized to 1920 x 696, then cut.
void BM_FitPictureToMap(benchmark::State& state) {
  const auto picture = photo();
  for (auto _ : state) {
    auto fitted = fit_picture_to_map(picture, false);
    benchmark::DoNotOptimize(fitted);
  }
  // Counts the 12 million source pixels, not the smaller fitted map's, so the rate stands beside
  // that of the colour cut alone.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 4000 * 3000);
}
BENCHMARK(BM_FitPictureToMap)->Unit(benchmark::kMillisecond);

}  // namespace
