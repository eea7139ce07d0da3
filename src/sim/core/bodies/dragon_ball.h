/// @file dragon_ball.h The body of a ball of fire thrown along the ground.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/bodies/shot_launch.h"
#include "sim/core/body_tag.h"

namespace pvr::sim {

/// Tagged (0, 0). Body bytes 4 to 87 are hashed as the Dragon Ball block.
/// The words from `entry_14` are entry words 14 to 20 of the weapon row.
struct DragonBall {
  static constexpr std::size_t kBlockAt = 4;

  BodyTag tag;
  std::uint16_t tag_padding = 0;
  std::int32_t x = 0;  ///< 16.16
  std::int32_t y = 0;  ///< 16.16
  /// 16.16; grows by 0x1999 a frame, never read.
  std::int32_t phase = 0;
  std::int32_t entry_14 = 0;
  /// The low 16 bits are the sound of the hit.
  std::int32_t hit_sound = 0;
  std::int32_t entry_16 = 0;
  /// The push's strength, its direction in degrees and its size.
  std::int32_t damage = 0;
  std::int32_t angle = 0;
  std::int32_t strength = 0;
  /// ms still to live.
  std::int32_t lifetime = 0;
  ShotLaunch launch{};

  static void receive(DragonBall& body, const Message& message, ObjectRef self);
  friend bool operator==(const DragonBall&, const DragonBall&) = default;
};
static_assert(std::is_standard_layout_v<DragonBall>);
static_assert(offsetof(DragonBall, x) == DragonBall::kBlockAt);
static_assert(offsetof(DragonBall, lifetime) == 40);
static_assert(offsetof(DragonBall, launch) == 44);
static_assert(sizeof(DragonBall) == 88);

}  // namespace pvr::sim
