/// @file fuzz_saved_map_pictures.cpp Fuzz target: the pictures the map editor
/// takes from saved land files (both magics) and IMG pictures, run-packed
/// pixels, and level files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/maps/saved_map_files.h"
#include "support/fuzz_seeds.h"
#include "support/img_writer.h"
#include "support/lz_writer.h"
#include "support/saved_map_writer.h"

namespace {

// A lower limit than the loader's keeps each run small and fast.
constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;

int check(const pvr::assets::PalettedPicture& picture) {
  // The picture's promises: every pixel there, the count covering them.
  if (picture.pixels.size() != std::size_t{picture.width} * picture.height) __builtin_trap();
  int sum = 0;
  for (const std::uint8_t v : picture.pixels) {
    if (v >= picture.colour_count) __builtin_trap();
    sum += v;
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
  int sum = 0;
  if (const auto land = pvr::assets::read_land_picture(bytes, kLimit)) sum += check(*land);
  if (const auto img = pvr::assets::read_img_picture(bytes, kLimit)) sum += check(*img);
  const std::uint64_t wanted = size == 0 ? 0 : data[0] * 7u;
  if (const auto runs = pvr::assets::unpack_runs(bytes.subspan(size == 0 ? 0 : 1), wanted)) {
    if (runs->size() != wanted) __builtin_trap();
  }
  if (const auto level = pvr::assets::read_lev_file(bytes)) sum += static_cast<int>(level->shape);
  return sum == -1 ? 1 : 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 24 * 6; ++i) pixels.push_back(static_cast<std::uint8_t>(i / 9 % 4));
  for (const bool packed : {false, true}) {
    pvr::test::SavedLandFixture land;
    land.packed_magic = packed;
    land.width = 24;
    land.height = 6;
    land.colours = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    land.pixels = pixels;
    pvr::test::add_seed(seeds, pvr::test::write_saved_land(land));
  }
  pvr::test::SavedLandFixture older;
  older.older_layout = true;
  older.spawn_count = 12;
  older.width = 8;
  older.height = 2;
  older.colours = {{9, 9, 9}};
  older.pixels.assign(16, 1);
  pvr::test::add_seed(seeds, pvr::test::write_saved_land(older));

  pvr::test::ImgFixture plain;
  plain.colours = {{1, 2, 3}, {4, 5, 6}};
  plain.width = 8;
  plain.height = 2;
  plain.pixel_data = pvr::utils::make_bytes({1, 2, 0, 1, 2, 2, 1, 0, 2, 1, 0, 0, 1, 1, 2, 0});
  pvr::test::add_seed(seeds, pvr::test::write_img(plain));
  pvr::test::add_seed(seeds, pvr::test::write_packed_img(6, 5, {{9, 9, 9}, {8, 8, 8}}, std::vector<std::uint8_t>(30, 2)));
  // A count byte (the size wanted, over 7), then run-packed data.
  pvr::utils::Bytes runs = pvr::test::pack_runs(std::vector<std::uint8_t>(14, 5));
  runs.insert(runs.begin(), std::byte{2});
  pvr::test::add_seed(seeds, runs);
}
