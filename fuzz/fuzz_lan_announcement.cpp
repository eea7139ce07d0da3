/// @file fuzz_lan_announcement.cpp Discovery datagrams: what reads as an
/// announcement builds again into one that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/lan/announcement.h"
#include "support/fuzz_seeds.h"

using namespace pvr::protocol::lan;

// Checks that a datagram taken as a game query has 6 to 500 bytes, then tries the same bytes as an
// announcement. One that reads is rebuilt and read again, and the two results must be equal; the
// datagrams' own bytes are not compared.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pvr::utils::ByteView datagram(reinterpret_cast<const std::byte*>(data), size);
  if (is_game_query(datagram) && (size < 6 || size > 500)) std::abort();
  const auto game = read_lan_announcement(datagram);
  if (!game) return 0;
  if (game->name.size() > 29 || game->nick.size() > 29) std::abort();
  const auto again = read_lan_announcement(make_lan_announcement(*game));
  if (!again || *again != *game) std::abort();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::test::add_seed(seeds, make_lan_announcement({"A game", "Host", true, true, 17011}));
  // A query seed lets mutation start from input aimed at the size check.
  pvr::test::add_seed(seeds, game_query());
}
