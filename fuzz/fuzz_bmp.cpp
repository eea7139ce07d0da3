/// @file fuzz_bmp.cpp Fuzz target: BMP files in both modes, and bitmap resources made into files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/pictures/bmp.h"
#include "support/bmp_writer.h"
#include "support/fuzz_seeds.h"

namespace {

std::vector<pvr::assets::Rgb> colours(std::size_t n) {
  std::vector<pvr::assets::Rgb> out;
  // Red tells the entries apart and blue is three times as much, both cut to a byte: entry 7 is 7,
  // 0, 21.
  for (std::size_t i = 0; i < n; ++i) out.push_back({static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(i * 3)});
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pvr::utils::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  std::size_t total = 0;
  for (const bool any_depth : {false, true}) {
    if (const auto picture = pvr::assets::read_bmp(bytes, any_depth)) total += picture->pixels.size();
  }
  // The same bytes as a resource without its file header.
  const auto file = pvr::assets::bmp_file_of_dib(bytes.size() >= 14 ? bytes.subspan(14) : bytes);
  if (const auto picture = pvr::assets::read_bmp(file, true)) total += picture->pixels.size();
  // Tying the result to the sum keeps the compiler from dropping the reads as unused.
  return total == 0xFFFFFFFF ? 1 : 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::test::BmpFixture eight;
  eight.width = 3;
  eight.height = 2;
  eight.colours = colours(8);
  eight.pixel_data = pvr::test::bmp_rows(8, 3, {{1, 2, 3}, {4, 5, 6}});
  pvr::test::add_seed(seeds, pvr::test::write_bmp(eight));
  pvr::test::BmpFixture four = eight;
  // Run-length coded at 4 bits: 3, 0x12 gives the pixels 1, 2, 1; 0, 0 ends the row; 0, 3
  // announces three literal pixels, 4, 5, 6, packed in two bytes; 0, 1 ends the picture.
  four.bits = 4;
  four.compression = 2;
  four.pixel_data = pvr::utils::make_bytes({3, 0x12, 0, 0, 0, 3, 0x45, 0x60, 0, 1});
  pvr::test::add_seed(seeds, pvr::test::write_bmp(four));
  // The 8-bit run-length form: two 1s and one 2, the end of the row, then the literals 4, 5, 6.
  // The 0 after them pads the odd literal run to an even length, and without it the end mark would
  // be misread.
  pvr::test::BmpFixture rle8 = eight;
  rle8.compression = 1;
  rle8.pixel_data = pvr::utils::make_bytes({2, 1, 1, 2, 0, 0, 0, 3, 4, 5, 6, 0, 0, 1});
  pvr::test::add_seed(seeds, pvr::test::write_bmp(rle8));
  // Twelve pixels at one bit fill a byte and a half, so this seed covers a row that ends inside a
  // byte and needs padding to four.
  pvr::test::BmpFixture one = eight;
  one.bits = 1;
  one.width = 12;
  one.colours = colours(2);
  one.pixel_data = pvr::test::bmp_rows(1, 12, {{1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 1, 0}, {0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1}});
  pvr::test::add_seed(seeds, pvr::test::write_bmp(one));
}
