/// @file gravestone.h The body of what a dead worm leaves behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/body_tag.h"
#include "sim/core/entity.h"

namespace pvr::sim {

/// Tagged (0, 0): gravestones are never looked up by tag. Bytes 208 to 239
/// are hashed as the gravestone block.
struct Gravestone {
  BodyTag tag;
  Entity entity{};
  /// 1 once it has been in water.
  std::int32_t sunk = 0;
  std::int32_t entity_handle = 0;
  /// 16.16 bubbles owed while sunk.
  std::uint32_t bubble_progress = 0;
  /// Grows by 1310 a frame above the deep limit; the rules don't read it.
  std::int32_t phase = 0;
  /// 16.16, the point it was made at; the rules don't read it.
  std::int32_t place_x = 0;
  std::int32_t place_y = 0;
  /// The dead worm's team and facing.
  std::int32_t team = 0;
  std::int32_t facing = 0;

  static void receive(Gravestone& body, const Message& message, ObjectRef self);
  friend bool operator==(const Gravestone&, const Gravestone&) = default;
};
static_assert(std::is_standard_layout_v<Gravestone>);
static_assert(offsetof(Gravestone, entity) == 8);
static_assert(offsetof(Gravestone, sunk) == 208);
static_assert(offsetof(Gravestone, team) == 232);
static_assert(sizeof(Gravestone) == 240);

}  // namespace pvr::sim
