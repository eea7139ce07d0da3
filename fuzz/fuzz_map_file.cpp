/// @file fuzz_map_file.cpp Fuzz target: the map file reader over any bytes,
/// and the needed logic version of what it reads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/maps/files/map_file.h"
#include "support/fuzz_seeds.h"
#include "support/map_file_writer.h"
#include "utils/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pvr::utils::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  const auto file = pvr::assets::read_map_file(bytes);
  if (!file) return 0;
  // What reads is a known kind with a level inside its ranges.
  const auto theme = pvr::assets::theme_index(file->level.theme_code);
  const bool sound = file->kind >= 1 && file->kind <= 3 && theme.index < pvr::assets::kThemeCount &&
                     (file->kind != 3 || file->picture.has_value());
  (void)pvr::assets::needed_logic_version(*file);
  return sound ? 0 : 1;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::assets::LevelInfo level;
  level.theme_code = 5;
  pvr::test::add_seed(seeds, pvr::assets::write_seeded_map(level));
  pvr::utils::Bytes block(32, std::byte{0});
  pvr::utils::store_u32(block, 0, 0x4952544C);
  pvr::utils::store_u16(block, 10, 1920);
  pvr::utils::store_u16(block, 12, 696);
  pvr::test::add_seed(seeds, pvr::test::drawn_map_file_of(level, block));
  pvr::assets::PngPicture picture;
  picture.width = 640;
  picture.height = 32;
  picture.colour_count = 2;
  picture.palette[1] = {10, 20, 30};
  picture.pixels.assign(640 * 32, 1);
  if (const auto halves = pvr::assets::write_png_map(picture))
    pvr::test::add_seed(seeds, pvr::assets::write_picture_map(level, *halves));
}
