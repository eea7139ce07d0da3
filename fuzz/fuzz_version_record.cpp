/// @file fuzz_version_record.cpp Players' version records as set-up reads
/// them: the first input byte chooses whether the item form's magic, the
/// plain form's magic or nothing goes before the rest, which becomes a
/// player's version text in a two-team round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sim/setup/make_match_request.h"
#include "support/match_request_fixture.h"

using namespace pvr::sim::setup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  pvr::utils::Bytes text;
  if (data[0] % 3 == 0) text = pvr::test::item_version_bytes({});
  if (data[0] % 3 == 1) text = pvr::utils::make_bytes({0x6B, 0xF8, 0x96, 0x40});
  for (std::size_t k = 1; k < size; ++k) text.push_back(std::byte(data[k]));

  std::array<std::uint8_t, 49> field{};
  for (std::size_t k = 0; k < text.size() && k < 48; ++k) field[k] = std::to_integer<std::uint8_t>(text[k]);
  const auto version = parse_version_record(field);
  if (version && (version->language < -1 || version->language > 8)) std::abort();

  auto record = pvr::test::offline_record(2, 2);
  record.players[0] = pvr::test::player("Fuzz", text);
  const auto request = make_match_request(record);
  if (request.has_value() != version.has_value()) std::abort();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const auto add = [&seeds](const pvr::utils::Bytes& record) {
    std::vector<std::uint8_t> seed{0};
    for (std::size_t k = 4; k < record.size(); ++k) seed.push_back(std::to_integer<std::uint8_t>(record[k]));
    seeds.push_back(std::move(seed));
  };
  add(pvr::test::item_version_record({{4, 3, 0x01010141}, {4, 4, 0x02020202}, {1, 2, 3}, {2, 1, 0x0101}}));
  add(pvr::test::item_version_record({{8, 5, 0x0102030405060708}, {2, 3, 0x0141}}));
  add(pvr::test::item_version_bytes({4, 0x10, 0x41, 0x41, 0xFD, 0x41}));
  add(pvr::test::item_version_bytes({3, 0xFE, 0x41}));
  seeds.push_back({1, 200});
}
