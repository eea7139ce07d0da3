/// @file fuzz_stage_land.cpp Fuzz target: the menu stage's island built from
/// a theme archive's "text.img" and "grass.img" of any bytes. The input is a
/// 16-bit little-endian length, the soil picture's bytes of that length,
/// then the grass picture's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/menu_backdrop/stage.h"
#include "support/dir_writer.h"
#include "support/fuzz_seeds.h"
#include "support/img_writer.h"

// Builds the stage land at three widths from two pictures cut out of the input. They are packed
// into an archive in memory and read back through the archive reader before build_stage_land()
// gets them. A failed read or build is an accepted outcome; from a land that is built, every pixel
// is read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // A length beyond the input is cut: with 10 bytes and a length of 200, soil gets 8 and grass
  // none. The check above keeps size - 2 from wrapping.
  const std::size_t split = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const auto* text = reinterpret_cast<const std::byte*>(data + 2);
  const pvr::utils::Bytes archive = pvr::test::write_dir_archive(
      {{"text.img", pvr::utils::Bytes(text, text + split)},
       {"grass.img", pvr::utils::Bytes(text + split, reinterpret_cast<const std::byte*>(data + size))}});
  auto read = pvr::assets::read_dir_archive(archive);
  if (!read) return 0;
  int sum = 0;
  for (const std::int32_t width : {120, 1, 64}) {
    // A new palette for each width, so that no build starts from one already used.
    pvr::assets::Palette bank(143, 254);
    const auto land = pvr::app::build_stage_land(*read, bank, width, 88, 46);
    if (!land) continue;
    for (const std::uint8_t v : land->pixels) sum += v;
  }
  return sum == -1 ? 1 : 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  std::vector<std::uint8_t> soil(40 * 30);
  for (std::size_t i = 0; i < soil.size(); ++i) soil[i] = static_cast<std::uint8_t>(1 + i % 3);
  std::vector<std::uint8_t> grass(136 * 8, 0);
  for (std::size_t i = 0; i < grass.size(); i += 3) grass[i] = 4;
  const auto text = pvr::test::write_packed_img(40, 30, {{120, 80, 40}, {30, 20, 32}, {90, 60, 30}}, soil);
  const auto blades =
      pvr::test::write_packed_img(136, 8, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {40, 160, 40}}, grass);
  // Low byte first, as the target reads it: 700 is 0x02BC, stored as BC 02.
  std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(text.size() & 0xFF), static_cast<std::uint8_t>(text.size() >> 8)};
  for (const std::byte b : text) seed.push_back(static_cast<std::uint8_t>(b));
  for (const std::byte b : blades) seed.push_back(static_cast<std::uint8_t>(b));
  pvr::test::add_seed(seeds, pvr::utils::ByteView(reinterpret_cast<const std::byte*>(seed.data()), seed.size()));
}
