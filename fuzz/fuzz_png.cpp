/// @file fuzz_png.cpp Feeds arbitrary bytes to the PNG map reader in both of
/// its modes; seeds are map pictures from the writer and crafted files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/maps/files/png_reader.h"
#include "assets/maps/files/png_writer.h"
#include "support/png_writer_raw.h"

namespace {

std::vector<std::uint8_t> as_vector(const pvr::utils::Bytes& bytes) {
  std::vector<std::uint8_t> out(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = std::to_integer<std::uint8_t>(bytes[i]);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pvr::utils::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  pvr::assets::PngReadOptions options;
  // A lower pixel limit keeps each run small; the limit is an option.
  options.pixel_limit = 1 << 22;
  (void)pvr::assets::read_png_map(bytes, options);
  options.mode = pvr::assets::PngMode::picture;
  options.large_check = true;
  options.large_pixels = 40'000;
  (void)pvr::assets::read_png_map(bytes, options);
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  using namespace pvr;
  // A map picture as the writer makes it.
  assets::PngPicture picture;
  picture.width = 640;
  picture.height = 32;
  picture.colour_count = 5;
  for (std::uint8_t i = 1; i < 5; ++i) picture.palette[i] = {static_cast<std::uint8_t>(i * 50), 0, i};
  picture.pixels.resize(640 * 32);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>((i / 5 + i / 640) % 5);
  assets::LevelInfo level;
  level.spawn_places = 30;
  if (auto halves = assets::write_png_map(picture)) seeds.push_back(as_vector(assets::join_level_chunk(level, *halves)));

  // A crafted one: every filter, transparency, an old level chunk, split
  // stored image data.
  test::RawPng png;
  png.ihdr(640, 32).chunk("w2lv", level_chunk_bytes(level)).plte(test::sample_palette(6));
  png.chunk("tRNS", utils::make_bytes({255, 0, 255, 0}));
  png.chunk("tEXt", utils::make_bytes({'a', 0, 'b'}));
  png.idat(test::stored_zlib(test::filtered_rows(640, 32, picture.pixels, {0, 1, 2, 3, 4}), 4000), 3000);
  png.iend();
  seeds.push_back(as_vector(png.bytes()));
}
