/// @file fuzz_nat_control.cpp The proxy's control stream: read whole or cut
/// into pieces (the first input byte chooses the cuts), it gives the same
/// state, public port and queue, and the queue holds only proxy ports, never
/// more than its bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/fuzz_seeds.h"
#include "utils/bytes.h"
#include "wormnet/nat_control.h"

using pvr::wormnet::NatControl;
using pvr::wormnet::NatState;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t cuts = data[0];
  const pvr::utils::ByteView stream(reinterpret_cast<const std::byte*>(data + 1), size - 1);

  NatControl whole;
  whole.read_nat_words(stream);
  NatControl pieces;
  for (std::size_t at = 0, i = 0; at < stream.size(); ++i) {
    const std::size_t length = std::min<std::size_t>(1 + ((cuts >> (i % 4 * 2)) & 3), stream.size() - at);
    pieces.read_nat_words(stream.subspan(at, length));
    at += length;
  }

  if (whole.state() != pieces.state() || whole.public_port() != pieces.public_port()) std::abort();
  if ((whole.state() == NatState::ready) != whole.public_port().has_value()) std::abort();
  if (whole.public_port() == 0 || whole.public_port() == 0xFFFF) std::abort();
  if (whole.queued() > NatControl::kMaxQueued || whole.queued() != pieces.queued()) std::abort();
  while (const auto port = whole.next_connection()) {
    if (*port == 0 || pieces.next_connection() != port) std::abort();
  }
  if (pieces.next_connection()) std::abort();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // A public port, two proxy ports and a zero word between them.
  seeds.push_back({0x1B, 0x2A, 0x23, 0x39, 0x30, 0x00, 0x00, 0x3A, 0x30});
  // A refused first word with words after it.
  seeds.push_back({0x00, 0xFF, 0xFF, 0x2A, 0x23});
  // More proxy ports than the queue takes.
  pvr::utils::ByteWriter many;
  many.u8(0xE4).u16(17011);
  for (std::uint16_t port = 1; port <= NatControl::kMaxQueued + 8; ++port) many.u16(port);
  pvr::test::add_seed(seeds, many.bytes());
}
