/// @file melee.h Close-range hits: a strike of every eligible entity in a
/// rectangle (full for the melee weapons, fading with distance for gun
/// pellets), the bursts of pellets a gun fires and the ray that finds a
/// pellet's target.
#pragma once

#include <cstdint>
#include <string_view>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

inline constexpr std::string_view kFadingStrikeNote = "a fading strike of reach under a pixel";
inline constexpr std::string_view kPelletWithoutBurstNote = "a gun's pellet with no burst length";

/// A rectangle around a point whose entities each receive message 75
/// (push) with {kind, x, y, push_x, push_y, strength, team}.
struct StrikeArea {
  std::int32_t x = 0;  ///< 16.16 centre
  std::int32_t y = 0;
  /// 16.16 half sizes: a target counts when |dx| < reach_x and |dy| < reach_y.
  std::int32_t reach_x = 0;
  std::int32_t reach_y = 0;
  std::int32_t strength = 0;
  std::int32_t push_x = 0;  ///< 16.16 impulse
  std::int32_t push_y = 0;
  std::int32_t kind = 0;
  /// The layers that can be hit; bit 1 (the landscape) is always ignored.
  std::uint32_t layers = 0;
  /// Played at the striking worm per target when with_sound is set.
  std::uint16_t sound = 0;
  /// Set: full strength, never the striking worm, only entities at rest.
  /// Clear: the strength fades with the Manhattan distance, and the
  /// striking worm may be hit with the push reversed.
  std::uint8_t full = 0;
  std::uint8_t with_sound = 0;
  /// Nonzero: event 66 {x, y, effect} per target.
  std::int32_t effect = 0;
};

/// The strike of the worm (the ref); true when at least one target was hit.
bool strike(ObjectRef self, const StrikeArea& area);

/// One pellet of a gun from the launch's point along its unit direction.
void fire_pellet(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch);

/// The distance in whole pixels along a ray from the whole pixel (px, py)
/// in the unit direction (dx, dy) to the nearest eligible entity other than
/// the worm, within range; -1 for none.
std::int32_t ray_target(MatchState& state, ObjectId worm, std::int32_t px, std::int32_t py, std::int32_t dx,
                        std::int32_t dy, std::int32_t range, std::uint32_t mask);

}  // namespace pvr::sim
