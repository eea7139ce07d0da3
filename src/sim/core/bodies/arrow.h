/// @file arrow.h The body of an arrow in flight or stuck in the land.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/bodies/shot_launch.h"
#include "sim/core/body_tag.h"
#include "sim/core/entity.h"

namespace pvr::sim {

/// Tagged (0, 0). The 76 bytes from body byte 208 are hashed as the arrow
/// block.
struct Arrow {
  static constexpr std::size_t kBlockAt = 208;

  BodyTag tag;
  Entity entity{};
  std::int32_t entity_handle = 0;
  /// What it was shot with; its team is the arrow's team.
  ShotLaunch launch{};
  /// Word 5 of the push it gives.
  std::int32_t strength = 0;
  /// 16.16 bubbles due in water.
  std::int32_t bubble_progress = 0;
  /// The direction of flight as a 16-bit angle, 0 up.
  std::int32_t angle = 0;
  std::int32_t splashed = 0;
  std::int32_t sunk = 0;
  std::int32_t falling = 0;
  /// It struck the land and is to be stamped into it.
  std::int32_t stuck = 0;

  static void receive(Arrow& body, const Message& message, ObjectRef self);
  friend bool operator==(const Arrow&, const Arrow&) = default;
};
static_assert(std::is_standard_layout_v<Arrow>);
static_assert(offsetof(Arrow, entity) == 8);
static_assert(offsetof(Arrow, entity_handle) == Arrow::kBlockAt);
static_assert(offsetof(Arrow, launch) == Arrow::kBlockAt + 4);
static_assert(offsetof(Arrow, strength) == Arrow::kBlockAt + 48);
static_assert(offsetof(Arrow, stuck) == Arrow::kBlockAt + 72);
static_assert(offsetof(Arrow, stuck) + 4 == Arrow::kBlockAt + 76);

}  // namespace pvr::sim
