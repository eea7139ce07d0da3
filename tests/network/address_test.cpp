/// @file address_test.cpp The private and public address tests.
#include "network/endpoint.h"

#include <gtest/gtest.h>

#include <vector>

namespace pvr::network {
namespace {

// value() throws when the text can't be read as an address, so a mistyped one fails the test and
// doesn't pass as some other number.
std::uint32_t ip(std::string_view text) { return read_ipv4(text).value(); }

TEST(Address, PrivateRangesEndExactlyAtTheirEdges) {
  struct Case {
    std::string_view address;
    bool is_private;
  };
  // Each range is tried at or next to its edges, since a wrong mask would show there first. The
  // link-local range counts as private, but loopback doesn't.
  for (const Case& c : std::vector<Case>{{"10.0.0.0", true},        {"10.255.255.255", true}, {"11.0.0.0", false},
                                         {"172.15.255.255", false}, {"172.16.0.0", true},     {"172.31.255.255", true},
                                         {"172.32.0.0", false},     {"192.168.0.1", true},    {"192.169.0.0", false},
                                         {"169.254.1.1", true},     {"169.255.0.0", false},   {"127.0.0.1", false},
                                         {"203.0.113.5", false}}) {
    EXPECT_EQ(is_private_address(ip(c.address)), c.is_private) << c.address;
  }
}

TEST(Address, UnjoinableAddressesAreTheUnspecifiedMulticastAndBroadcastOnes) {
  for (const std::string_view address : {"0.0.0.0", "224.0.0.1", "239.255.255.255", "255.255.255.255"}) {
    EXPECT_TRUE(is_unjoinable_address(ip(address))) << address;
  }
  // These are the near misses: the neighbours of the multicast range on both sides, and the
  // address just below broadcast. Loopback and private addresses can be joined too.
  for (const std::string_view address : {"0.0.0.1", "223.255.255.255", "240.0.0.0", "255.255.255.254", "127.0.0.1",
                                          "10.1.2.3", "203.0.113.5"}) {
    EXPECT_FALSE(is_unjoinable_address(ip(address))) << address;
  }
}

TEST(Address, TheFirstPublicAddressSkipsPrivateAndLoopbackOnes) {
  // Two public addresses come after the loopback and private ones, so the result also shows that
  // list order decides between them. An empty list, or one without a public address, gives
  // nullopt.
  const std::vector<std::uint32_t> mixed = {ip("127.0.0.1"), ip("192.168.1.2"), ip("203.0.113.5"), ip("198.51.100.1")};
  EXPECT_EQ(first_public_address(mixed), ip("203.0.113.5"));
  const std::vector<std::uint32_t> only_private = {ip("10.0.0.1")};
  EXPECT_EQ(first_public_address(only_private), std::nullopt);
  EXPECT_EQ(first_public_address({}), std::nullopt);
}

}  // namespace
}  // namespace pvr::network
