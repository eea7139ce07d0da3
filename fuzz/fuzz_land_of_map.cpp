/// @file fuzz_land_of_map.cpp Fuzz target: any bytes read as a map file and,
/// when they read, built into land with the small synthetic theme.
///
/// The first byte chooses the land options (a water cap, taking the file's
/// spawn places, the spawn count); the rest is the map file. Seeded and drawn
/// maps build a land of the game's full size, so their land is built only for
/// the inputs whose bytes hash into one in 16: the reader still sees every
/// input, and the builds stay few enough for the replay run of every test
/// build. Picture maps of at most 65,536 pixels are always built.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "assets/maps/files/map_file.h"
#include "assets/maps/land_file.h"
#include "assets/maps/land_of_map.h"
#include "support/dir_writer.h"
#include "support/drawn_map_writer.h"
#include "support/land_theme.h"
#include "support/map_file_writer.h"
#include "utils/bytes.h"

namespace {

const pvr::assets::DirArchive& theme() {
  static const pvr::assets::DirArchive archive = [] {
    auto read = pvr::assets::read_dir_archive(
        pvr::test::write_dir_archive(pvr::test::land_theme_archive_files(pvr::test::land_theme_files())));
    return std::move(*read);
  }();
  return archive;
}

constexpr std::uint64_t kSmallPicture = 65536;

bool hash_picks(const std::uint8_t* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  // The high bits, which every bit of the input reaches.
  return (hash >> 28) == 0;
}

bool build_wanted(const pvr::assets::MapFile& file, const std::uint8_t* data, std::size_t size) {
  if (file.picture && std::uint64_t{file.picture->width} * file.picture->height <= kSmallPicture) return true;
  return hash_picks(data, size);
}

/// The seed with the options byte nearest to `options` that the hash picks.
std::vector<std::uint8_t> picked_seed(std::uint8_t options, const pvr::utils::Bytes& file) {
  std::vector<std::uint8_t> input(file.size() + 1);
  std::memcpy(input.data() + 1, file.data(), file.size());
  for (int tries = 0; tries < 64; ++tries, options = static_cast<std::uint8_t>(options + 4)) {
    input[0] = options;
    if (hash_picks(input.data(), input.size())) break;
  }
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const pvr::utils::ByteView bytes(reinterpret_cast<const std::byte*>(data) + 1, size - 1);
  const auto file = pvr::assets::read_map_file(bytes);
  if (!file || !build_wanted(*file, data, size)) return 0;
  pvr::assets::LandOptions options;
  if ((data[0] & 1) != 0) options.water_cap = 50;
  options.take_file_spawn_places = (data[0] & 2) != 0;
  options.spawn_count = static_cast<std::uint16_t>(16 + ((data[0] >> 2) & 31));
  const auto land = pvr::assets::land_of_map(*file, options, theme(), pvr::assets::kDataFolder);
  if (!land) return 0;
  // What a map builds is a land file that reads back.
  pvr::assets::Palette palette(1, 255);
  return pvr::assets::read_land(*land, palette) ? 0 : 1;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::assets::LevelInfo level;
  level.theme_code = 5;
  level.spawn_places = 18;
  seeds.push_back(picked_seed(0, pvr::assets::write_seeded_map(level)));
  // A drawing of land in its lower half.
  std::vector<std::uint8_t> drawing(std::size_t{1920} * 696, 0);
  std::fill(drawing.begin() + 1920 * 400, drawing.end(), 1);
  const auto block = pvr::test::encode_drawn_map(1920, 696, drawing);
  seeds.push_back(picked_seed(1, pvr::test::drawn_map_file_of(level, block)));
  pvr::assets::PngPicture picture;
  picture.width = 640;
  picture.height = 32;
  picture.colour_count = 2;
  picture.palette[1] = {10, 20, 30};
  picture.pixels.assign(640 * 32, 1);
  picture.level = level;
  if (const auto halves = pvr::assets::write_png_map(picture))
    seeds.push_back(picked_seed(2, pvr::assets::write_picture_map(level, *halves)));
}
