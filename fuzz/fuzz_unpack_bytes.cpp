/// @file fuzz_unpack_bytes.cpp Session packet expansion into its 1024-byte
/// buffer, and packing then expanding the same input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "protocol/session/compression.h"
#include "support/fuzz_seeds.h"

using namespace pvr::protocol::session;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pvr::utils::ByteView input(reinterpret_cast<const std::byte*>(data), size);
  // On the heap and exactly 1024 bytes, so that a write past it is seen.
  auto buffer = std::make_unique<std::array<std::byte, kUnpackedBytes>>();
  const auto unpacked = unpack_bytes(input, *buffer);
  if (unpacked && *unpacked > kUnpackedBytes) std::abort();
  if (!unpacked && unpacked.error().written > kUnpackedBytes) std::abort();

  if (size > kUnpackedBytes) return 0;
  const auto packed = pack_bytes(input);
  const auto again = unpack_bytes(packed, *buffer);
  if (!again || *again != size || !std::equal(input.begin(), input.end(), buffer->begin())) std::abort();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // Packed streams of a run, a repeat and a literal stretch.
  pvr::utils::Bytes mixed;
  for (int i = 0; i < 600; ++i) mixed.push_back(static_cast<std::byte>(i < 300 ? 7 : (i % 37) * (i % 5)));
  pvr::test::add_seed(seeds, pack_bytes(mixed));
  pvr::test::add_seed(seeds, pack_bytes(pvr::utils::bytes_of("abcabcabc hello hello hello")));
  pvr::test::add_seed(seeds, pack_bytes(pvr::utils::Bytes(1024, std::byte{1})));
}
