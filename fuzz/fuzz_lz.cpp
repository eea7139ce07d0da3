/// @file fuzz_lz.cpp Fuzz target: LZ pixel streams, into a growing vector and a fixed buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/pictures/lz.h"
#include "support/fuzz_seeds.h"
#include "support/lz_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the limit, so that both ends of it are reached.
  const std::size_t limit = std::size_t{data[0]} * 64;
  const std::span input(reinterpret_cast<const std::byte*>(data + 1), size - 1);
  pvr::assets::ColourTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(255 - i);
  const auto grown = pvr::assets::unpack_lz(input, table, limit);
  std::vector<std::uint8_t> buffer(limit);
  const auto into = pvr::assets::unpack_lz_into(input, table, buffer);
  // Both forms must agree on every input.
  if (grown.has_value() != into.has_value()) __builtin_trap();
  if (grown && (grown->bytes.size() != into->size || grown->consumed != into->consumed)) __builtin_trap();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  std::vector<std::uint8_t> values;
  for (int i = 0; i < 600; ++i) values.push_back(static_cast<std::uint8_t>((i / 9) % 4));
  auto packed = pvr::test::lz_pack(values, 30);
  std::vector<std::uint8_t> seed = {40};
  for (const auto b : packed) seed.push_back(static_cast<std::uint8_t>(b));
  seeds.push_back(seed);
  pvr::utils::ByteWriter refs;
  refs.u8(10).u8(1).u8(2);
  pvr::test::lz_reference(refs, 2, 40);
  pvr::test::lz_reference(refs, 1, 5);
  refs.u8(0x80).u8(0);
  pvr::test::add_seed(seeds, refs.bytes());
}
