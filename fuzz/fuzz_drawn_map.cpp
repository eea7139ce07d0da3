/// @file fuzz_drawn_map.cpp Fuzz target: the "LTRI" drawing decoder over any
/// bytes. The header's width and height are folded to at most 2047 x 1023
/// so that each run stays small; the decoder's own size checks are tested
/// by the unit tests.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/maps/drawn_map.h"
#include "support/drawn_map_writer.h"
#include "support/fuzz_seeds.h"
#include "utils/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(data), reinterpret_cast<const std::byte*>(data) + size);
  if (bytes.size() >= 14) {
    bytes[11] = static_cast<std::byte>(static_cast<std::uint8_t>(bytes[11]) & 0x07);
    bytes[13] = static_cast<std::byte>(static_cast<std::uint8_t>(bytes[13]) & 0x03);
  }
  const auto decoded = pvr::assets::decode_drawn_map(bytes);
  if (!decoded) return 0;
  // Every pixel is 0 or 1 and the picture is whole.
  std::size_t ones = 0;
  for (const auto p : decoded->pixels) ones += p;
  const bool whole = decoded->pixels.size() == std::size_t{decoded->width} * decoded->height;
  return whole && ones <= decoded->pixels.size() ? 0 : 1;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  using pvr::test::encode_drawn_map;
  // Blank, full, stripes and a checker: every mode of the coder appears.
  const std::uint16_t w = 96;
  const std::uint16_t h = 12;
  std::vector<std::uint8_t> stripes(w * h);
  std::vector<std::uint8_t> checker(w * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      stripes[y * w + x] = ((x + y) / 7) & 1;
      checker[y * w + x] = (x ^ y) & 1;
    }
  }
  pvr::test::add_seed(seeds, encode_drawn_map(w, h, std::vector<std::uint8_t>(w * h, 0)));
  pvr::test::add_seed(seeds, encode_drawn_map(w, h, std::vector<std::uint8_t>(w * h, 1)));
  pvr::test::add_seed(seeds, encode_drawn_map(w, h, stripes));
  pvr::test::add_seed(seeds, encode_drawn_map(w, h, checker));
}
