/// @file oil_drum.h The body of a barrel placed on the land at build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/body_tag.h"
#include "sim/core/entity.h"

namespace pvr::sim {

/// Tagged (0, 0): drums are never looked up by tag. Bytes 208 to 231 are
/// hashed as the oil drum block (208 to 227 below logic version 41). The
/// Entity's `state` is the ignition flag: 0 calm, 1 ignited.
struct OilDrum {
  BodyTag tag;
  Entity entity{};
  /// 1 once the Entity has been in water; explosions and pushes are then
  /// ignored.
  std::int32_t sunk = 0;
  std::int32_t entity_handle = 0;
  /// Heat received from fires.
  std::int32_t heat = 0;
  /// The heat at which the drum ignites; 50 at creation.
  std::int32_t heat_limit = 0;
  /// 16.16 bubbles owed while in water.
  std::uint32_t bubble_progress = 0;
  /// The team blamed for the drum's explosion.
  std::int32_t team = 0;

  static void receive(OilDrum& body, const Message& message, ObjectRef self);
  /// The drum's rules, defined with the object kinds.
  static void handle_message(OilDrum& body, const Message& message, ObjectRef self);
  friend bool operator==(const OilDrum&, const OilDrum&) = default;
};
static_assert(std::is_standard_layout_v<OilDrum>);
static_assert(offsetof(OilDrum, entity) == 8);
static_assert(offsetof(OilDrum, sunk) == 208);
static_assert(offsetof(OilDrum, team) == 228);
static_assert(sizeof(OilDrum) == 232);

}  // namespace pvr::sim
