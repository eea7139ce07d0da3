/// @file strike_worm.h The body of a worm dropped from the sky by a strike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/body_animation.h"
#include "sim/core/body_tag.h"
#include "sim/core/entity.h"

namespace pvr::sim {

/// Tagged (0, 0). The 84 bytes from body byte 208 are hashed as the strike
/// worm block, the animation after them as the strike worm animation.
struct StrikeWorm {
  static constexpr std::size_t kBlockAt = 208;
  static constexpr std::size_t kBlockSize = 84;

  BodyTag tag;
  Entity entity{};
  /// The firing team (1 to 6) and worm (1 to 8).
  std::uint32_t team = 0;
  std::uint32_t worm = 0;
  std::int32_t entity_handle = 0;
  /// The ground slope under it; 0 when none was found.
  std::int32_t slope = 0;
  /// 1: measure the slope again once still.
  std::uint32_t slope_dirty = 0;
  /// Frames before another bump speech may play.
  std::int32_t bump_sound_wait = 0;
  /// The frame counter at the last facing change by a hit.
  std::int32_t facing_frame = 0;
  /// -1 left, +1 right.
  std::int32_t facing = 0;
  std::int32_t slope_side = 0;
  std::int32_t death_sound_played = 0;
  /// 16.16 skid events owed and their loudness, on two channels.
  std::int32_t skid_accum = 0;
  std::int32_t skid_level = 0;
  std::int32_t roll_accum = 0;
  std::int32_t roll_level = 0;
  /// 16.16; +0.25 a frame while drowning.
  std::int32_t bubble_phase = 0;
  std::uint32_t fall_hurt = 0;
  /// 16.16 largest |vx| and |vy| since it last stood.
  std::int32_t fall_speed_peak = 0;
  std::int32_t fall_height_peak = 0;
  /// The collision mask given at creation.
  std::uint32_t normal_mask = 0;
  std::uint32_t off_map = 0;
  std::int32_t reserved_80 = 0;
  BodyAnimation animation{};

  static void receive(StrikeWorm& body, const Message& message, ObjectRef self);
  friend bool operator==(const StrikeWorm&, const StrikeWorm&) = default;
};
static_assert(std::is_standard_layout_v<StrikeWorm>);
static_assert(offsetof(StrikeWorm, entity) == 8);
static_assert(offsetof(StrikeWorm, team) == StrikeWorm::kBlockAt);
static_assert(offsetof(StrikeWorm, worm) == StrikeWorm::kBlockAt + 4);
static_assert(offsetof(StrikeWorm, slope_side) == StrikeWorm::kBlockAt + 32);
static_assert(offsetof(StrikeWorm, normal_mask) == StrikeWorm::kBlockAt + 72);
static_assert(offsetof(StrikeWorm, animation) == StrikeWorm::kBlockAt + StrikeWorm::kBlockSize);
static_assert(sizeof(StrikeWorm) == 640);

}  // namespace pvr::sim
