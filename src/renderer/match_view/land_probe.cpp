/// @file land_probe.cpp The two land probes.
#include "renderer/match_view/land_probe.h"

namespace pvr::renderer::match_view {

// Both probes turn a pixel into a byte and a bit of a row-packed mask, lowest bit leftmost, after
// refusing negative or outlying coordinates.
bool MatchLand::is_land(std::int32_t x, std::int32_t y) const {
  const sim::LandBitmap& land = state_->land_bitmap;
  if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= land.width || static_cast<std::uint32_t>(y) >= land.height) {
    return false;
  }
  // Pixel x = 10 of row 0 is bit 2 of byte 1; the 64-bit product can't overflow for large bitmaps.
  const std::uint64_t at = static_cast<std::uint64_t>(y) * land.row_bytes + static_cast<std::uint64_t>(x) / 8;
  if (at >= land.bits.size()) return false;
  return ((land.bits[static_cast<std::size_t>(at)] >> (x & 7)) & 1) != 0;
}

bool CollisionLand::is_land(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= view_.width || y >= view_.height) return false;
  const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(view_.row_bytes) + static_cast<std::size_t>(x) / 8;
  return ((view_.bytes[at] >> (x & 7)) & 1) != 0;
}

}  // namespace pvr::renderer::match_view
