/// @file fuzz_team_file.cpp Team files from outside: parse, write back and
/// make the lobby block of every team; a file that doesn't parse is told.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/teams/team_extras.h"
#include "assets/teams/team_file.h"
#include "support/fuzz_seeds.h"
#include "support/team_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
  const auto parsed = pvr::assets::parse_team_file(bytes);
  if (!parsed) {
    if (pvr::assets::team_file_fault(bytes, parsed.error()).empty()) std::abort();
    return 0;
  }
  for (const auto& team : parsed->data.teams) {
    (void)pvr::assets::team_block(team);
    (void)pvr::assets::team_points_shown(team);
  }
  const auto written = pvr::assets::write_team_file_bytes(parsed->data);
  // A file that read without warnings is written back byte for byte, but
  // for byte 4, which is always written as 4.
  if (parsed->warnings.empty()) {
    if (!written || written->size() != bytes.size()) std::abort();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i != 4 && (*written)[i] != bytes[i]) std::abort();
    }
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  using pvr::test::team_record;
  const auto file = pvr::test::team_file(
      {.flag_bytes = {31, 1, 2, 3, 15},
       .records = {team_record({.name = "Alpha", .grave = 0x81, .seed = 1}), team_record({.name = "Bravo", .seed = 2})}});
  pvr::test::add_seed(seeds, file);
}
