/// @file fuzz_flag_bmp.cpp Imported flag and gravestone BMPs from outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/teams/team_file.h"
#include "support/bmp_writer.h"
#include "support/fuzz_seeds.h"

// Gives the same bytes to the flag reader and then to the gravestone reader, dropping both
// results, so a run exercises only the parsing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
  (void)pvr::assets::read_flag_bmp(bytes);
  (void)pvr::assets::read_grave_bmp(bytes);
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::test::BmpFixture flag;
  flag.width = 20;
  flag.height = 17;
  flag.colours = {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}};
  flag.colours.resize(256);
  // Every pixel uses index 1, whose colour repeats that of index 0.
  flag.pixel_data.assign(20 * 17, std::byte{1});
  pvr::test::add_seed(seeds, pvr::test::write_bmp(flag));
  pvr::test::BmpFixture grave;
  grave.width = 24;
  grave.height = 32;
  grave.colours = {{1, 2, 3}, {4, 5, 6}};
  grave.pixel_data.assign(24 * 32, std::byte{1});
  auto bytes = pvr::test::write_bmp(grave);
  // Sets the file's length to 1100 bytes whatever the writer made, cutting the end or adding
  // zeros.
  bytes.resize(1100);
  pvr::test::add_seed(seeds, bytes);
}
