/// @file shot_launch.h Where and how a launcher sent an object off: eleven
/// words that the object keeps.
#pragma once

#include <cstdint>

namespace pvr::sim {

/// Positions 16.16, speeds 16.16 per frame (y grows downward).
struct ShotLaunch {
  /// The shooter's team 1..6; 0 no team.
  std::int32_t team = 0;
  /// The shooter's worm 1..8.
  std::int32_t worm = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  /// The homing target.
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  /// 0 for a shot; 1..n for the n-th fragment of a burst.
  std::int32_t fragment_index = 0;
  /// The bounce percentage the shooter chose.
  std::int32_t bounce = 0;
  /// ms, the fuse the shooter chose.
  std::int32_t fuse = 0;
  friend bool operator==(const ShotLaunch&, const ShotLaunch&) = default;
};
static_assert(sizeof(ShotLaunch) == 11 * 4);

}  // namespace pvr::sim
