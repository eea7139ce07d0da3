/// @file fuzz_picture_map_preview.cpp Fuzz target: any bytes as a picture
/// map file read row by row, checked against the whole read (the same
/// outcome, the same rows in order), and the preview made while they are
/// read, which gives a picture exactly when the file reads; and the file
/// read for its land, up to its image data, which reads whenever the whole
/// read does (the same level and picture but for its pixels, and the PNG
/// kept) and fails only where the whole read fails too. Seeds are picture maps from
/// the writer, the last with water.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/maps/files/map_file.h"
#include "assets/maps/files/png_writer.h"
#include "game/maps/map_preview.h"
#include "support/fuzz_seeds.h"
#include "utils/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pvr;
  const utils::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  const auto whole = assets::read_map_file(bytes);
  std::vector<std::uint8_t> pixels;
  std::uint32_t next = 0;
  bool in_order = true;
  bool started = false;
  const auto rows = assets::read_picture_map_rows(
      bytes, [&](const assets::PngPicture&) { started = true; },
      [&](std::uint32_t y, std::span<const std::uint8_t> row) {
        in_order = in_order && started && y == next++;
        pixels.insert(pixels.end(), row.begin(), row.end());
      });
  const bool picture = whole && whole->kind == 3;
  if (!in_order || rows.has_value() != picture) __builtin_trap();
  if (picture && (pixels != whole->picture->pixels || rows->level != whole->level)) __builtin_trap();
  const auto for_land = assets::read_map_file_for_land(bytes);
  if (picture && !for_land) __builtin_trap();
  if (picture && (for_land->level != whole->level || for_land->picture->width != whole->picture->width ||
                  for_land->picture->height != whole->picture->height ||
                  for_land->picture->colour_count != whole->picture->colour_count ||
                  for_land->picture->palette != whole->picture->palette || !for_land->picture->pixels.empty() ||
                  for_land->png.size() + 4 != bytes.size())) {
    __builtin_trap();
  }
  // A level out of range is found without the rows, whose stream may not
  // inflate either: the whole read may then fail on the rows first.
  using Code = assets::MapFileErrorCode;
  if (!for_land && whole) __builtin_trap();
  if (!for_land && whole.error().code != for_land.error().code &&
      !(for_land.error().code == Code::level_out_of_range && whole.error().code == Code::png_unreadable)) {
    __builtin_trap();
  }
  const assets::LandOptions options{.water_cap = 40, .spawn_count = 32, .take_file_spawn_places = false};
  const auto preview = game::picture_map_preview(bytes, options);
  if (preview.has_value() != picture) __builtin_trap();
  if (preview && preview->pixels.size() != std::size_t{480} * 160 * 4) __builtin_trap();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  using namespace pvr;
  for (const std::uint32_t water : {0u, 60u}) {
    assets::PngPicture picture;
    picture.width = 640;
    picture.height = 64;
    picture.colour_count = 3;
    picture.palette[1] = {90, 60, 30};
    picture.palette[2] = {30, 60, 90};
    picture.pixels.resize(640 * 64);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
      picture.pixels[i] = i / 640 > 20 ? static_cast<std::uint8_t>(1 + (i / 7) % 3) : 0;
    assets::LevelInfo level;
    level.theme_code = 5;
    level.water_level = water;
    if (const auto halves = assets::write_png_map(picture))
      test::add_seed(seeds, assets::write_picture_map(level, *halves));
  }
}
