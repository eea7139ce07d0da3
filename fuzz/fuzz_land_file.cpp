/// @file fuzz_land_file.cpp Feeds arbitrary bytes to the land file reader,
/// in colours and for where the land is, the two reads checked against
/// each other (the same outcome, presence exactly where the colours are
/// not 0); the seed is a land file from the writer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/maps/land_file.h"

namespace {

pvr::assets::ImgPicture seed_picture(std::uint8_t bits, std::uint16_t width, std::uint16_t height) {
  pvr::assets::ImgPicture picture;
  picture.bits = bits;
  picture.format = bits;
  picture.width = width;
  picture.height = height;
  picture.stride = ((bits * width + 7) / 8 + 3) / 4 * 4;
  picture.pixels.assign(picture.stride * height + 32, 0);
  for (std::size_t i = 0; i < picture.stride * height; ++i) picture.pixels[i] = static_cast<std::uint8_t>(i % 3);
  return picture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pvr::assets;
  const pvr::utils::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  Palette palette(1, 255);
  const auto colours = read_land(bytes, palette);
  Palette presence_palette(1, 255);
  const auto presence = read_land(bytes, presence_palette, LandPictureRead::presence);
  if (colours.has_value() != presence.has_value()) __builtin_trap();
  if (!colours) {
    if (!(colours.error() == presence.error())) __builtin_trap();
    return 0;
  }
  const ImgPicture& where = presence->land;
  if (where.bits != 1 || where.width != colours->land.width || where.height != colours->land.height) __builtin_trap();
  for (int y = 0; y < where.height; ++y) {
    for (int x = 0; x < where.width; ++x) {
      if (where.pixel(x, y) != (colours->land.pixel(x, y) != 0 ? 1 : 0)) __builtin_trap();
    }
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  using namespace pvr::assets;
  Palette palette(1, 255);
  palette.index_of({10, 20, 30});
  palette.index_of({40, 50, 60});
  LandRecord record;
  record.spawns = {{1, 2}, {3, 4}};
  record.land = seed_picture(8, 24, 6);
  record.solid_mask = seed_picture(1, 24, 6);
  record.land_mask = seed_picture(1, 24, 6);
  record.theme_path = "data\\Level\\Art";
  record.water_path = "data\\Water";
  if (const auto file = write_land_file(record, palette)) {
    std::vector<std::uint8_t> seed(file->size());
    for (std::size_t i = 0; i < file->size(); ++i) seed[i] = std::to_integer<std::uint8_t>((*file)[i]);
    seeds.push_back(std::move(seed));
  }
}
