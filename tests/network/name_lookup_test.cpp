/*
 * Checks the reading and writing of dotted IPv4 text, then host lookups whose answers come from a
 * thread. The lookup tests wait through `wait_done` before they read any addresses, and the last
 * of them drops a lookup early.
 */
#include "network/name_lookup.h"

#include <gtest/gtest.h>

#include "network/endpoint.h"
#include "support/progress_wait.h"

namespace pvr::network {
namespace {

using pvr::test::eventually;

bool wait_done(const NameLookup& lookup) {
  return eventually([&] { return lookup.done(); });
}

TEST(Ipv4Text, ReadsOnlyPlainDottedQuads) {
  EXPECT_EQ(read_ipv4("0.0.0.0"), 0u);
  EXPECT_EQ(read_ipv4("255.255.255.255"), 0xFFFFFFFFu);
  EXPECT_EQ(read_ipv4("192.168.1.10"), 0xC0A8010Au);
  // 256 doesn't fit in a byte, "01" and "00" have a leading zero, and the rest lack a part or
  // carry a stray sign, dot or space.
  for (auto bad : {"256.1.1.1", "01.2.3.4", "1.2.3", "1.2.3.4.", "1.2.3.4 ", "1..2.3", "+1.2.3.4", "", "1.2.3.00"}) {
    EXPECT_EQ(read_ipv4(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(ipv4_text(0x7F000001), "127.0.0.1");
  for (std::uint32_t x : {0u, 1u, 0x0A000001u, 0x7F000001u, 0xC0A8010Au, 0xFFFFFFFFu, 0x01020304u}) {
    EXPECT_EQ(read_ipv4(ipv4_text(x)), x);
  }
}

TEST(NameLookup, AnEmptyHostIsDoneWithNothing) {
  NameLookup lookup("");
  ASSERT_TRUE(wait_done(lookup));
  EXPECT_TRUE(lookup.addresses().empty());
}

TEST(NameLookup, ResolvesTheLoopbackName) {
  NameLookup lookup("localhost");
  ASSERT_TRUE(wait_done(lookup));
  const auto addresses = lookup.addresses();
  ASSERT_FALSE(addresses.empty());
  // The shift leaves the first byte, so any 127.x.y.z passes.
  EXPECT_EQ(addresses.front() >> 24, 127u);
}

TEST(NameLookup, CanBeDroppedWhileTheThreadRuns) {
  // Weak, so that the test itself doesn't keep the answer alive.
  std::weak_ptr<NameLookup::Answer> answer;
  {
    NameLookup lookup("localhost");
    answer = lookup.answer();
  }
  // The thread still holds the answer until it ends, then frees it.
  EXPECT_TRUE(eventually([&] { return answer.expired(); }));
}

TEST(HostName, IsThere) { EXPECT_FALSE(host_name().empty()); }

}  // namespace
}  // namespace pvr::network
