/// @file fuzz_flag_bmp.cpp Imported flag and gravestone BMPs from outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/team_file.h"
#include "support/team_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
  (void)pvr::assets::read_flag_bmp(bytes);
  (void)pvr::assets::read_grave_bmp(bytes);
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const auto add = [&](const pvr::utils::Bytes& bytes) {
    seeds.emplace_back(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                       reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size());
  };
  add(pvr::test::team_bmp({.palette = {{1, 2, 3}, {1, 2, 3}}, .pixels_bottom_up = {0, 1, 2, 3}}));
  auto grave = pvr::test::team_bmp({.width = 24, .height = 32, .colours_used = 4, .table_entries = 4});
  grave.resize(1100);
  add(grave);
}
