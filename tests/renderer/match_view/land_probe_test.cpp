/// @file land_probe_test.cpp Both land probes: bit order, bounds and a short
/// bitmap.
#include "renderer/match_view/land_probe.h"

#include <gtest/gtest.h>

namespace pvr::renderer::match_view {
namespace {

// The row byte count comes last here, while CollisionView takes it second, after the bits, so the
// same land reads as 16, 2, 4 in one and 4, 16, 2 in the other.
sim::MatchState state_with(std::vector<std::uint8_t> bits, std::uint32_t w, std::uint32_t h, std::uint64_t rb) {
  sim::MatchState s;
  s.land_bitmap.width = w;
  s.land_bitmap.height = h;
  s.land_bitmap.row_bytes = rb;
  s.land_bitmap.bits = std::move(bits);
  return s;
}

// A first byte of 0x01 is land at x 0 and 0x80 is land at x 7, so bit n of a byte stands for its
// pixel n. Row 1 starts at byte 4 and stays empty.
TEST(LandProbe, BitsRunLowestFirstInBothProbes) {
  for (const std::uint8_t first : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
    std::vector<std::uint8_t> bits(8, 0);
    bits[0] = first;
    const sim::MatchState state = state_with(bits, 16, 2, 4);
    const MatchLand match(state);
    const CollisionLand collision(CollisionView{bits, 4, 16, 2});
    for (const LandProbe* probe : {static_cast<const LandProbe*>(&match), static_cast<const LandProbe*>(&collision)}) {
      EXPECT_EQ(probe->is_land(0, 0), first == 0x01);
      EXPECT_FALSE(probe->is_land(1, 0));
      EXPECT_EQ(probe->is_land(7, 0), first == 0x80);
      EXPECT_FALSE(probe->is_land(0, 1));
    }
  }
}

// At 20 pixels a row uses two and a half of its 4 bytes. The rest is filled with set bits too, so
// x 20 comes out empty only if the probe checks the width and not just the buffer.
TEST(LandProbe, OutsideTheLandIsNoLand) {
  const std::vector<std::uint8_t> bits(12, 0xFF);
  const sim::MatchState state = state_with(bits, 20, 3, 4);
  const MatchLand match(state);
  const CollisionLand collision(CollisionView{bits, 4, 20, 3});
  for (const LandProbe* probe : {static_cast<const LandProbe*>(&match), static_cast<const LandProbe*>(&collision)}) {
    EXPECT_TRUE(probe->is_land(19, 2));
    // The first pair is spelled out because the element type is deduced from it. The last x is the
    // lowest 32-bit integer, written as a difference since its positive literal does not fit an
    // int.
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {20, 0}, {0, 3}, {21, 1}, {1, 4}, {-2147483647 - 1, 0}}) {
      EXPECT_FALSE(probe->is_land(x, y)) << x << "," << y;
    }
  }
}

TEST(LandProbe, ShortBitmapReadsNoLandPastItsEnd) {
  // Five bytes cover row 0 and the first 8 pixels of row 1, although the size promises four rows
  // of 4 bytes.
  const sim::MatchState state = state_with(std::vector<std::uint8_t>(5, 0xFF), 32, 4, 4);
  const MatchLand probe(state);
  EXPECT_TRUE(probe.is_land(31, 0));
  EXPECT_TRUE(probe.is_land(7, 1));
  // Pixel 8 of row 1 lies in byte 5, the first one past the end.
  EXPECT_FALSE(probe.is_land(8, 1));
  EXPECT_FALSE(probe.is_land(0, 3));
}

}  // namespace
}  // namespace pvr::renderer::match_view
