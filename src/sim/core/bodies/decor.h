/// @file decor.h A drifting cloud of the sky: its item and the body that
/// carries it in the object tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/body_tag.h"

namespace pvr::sim {

/// Positions and speeds 16.16.
struct DecorItem {
  /// The drawing depth the view gives the cloud.
  std::int32_t depth = 0;
  /// Grows by rate every frame.
  std::int32_t phase = 0;
  std::int32_t rate = 0;
  /// The picture number of the cloud's size (616 small to 618 large).
  std::int32_t sprite = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  /// Its own horizontal speed per frame.
  std::int32_t drift = 0;
  /// The wind it feels now, and the last wind announced.
  std::int32_t wind = 0;
  std::int32_t target_wind = 0;

  /// One frame of motion between the limits low and high (16.16): the
  /// phase and x move, a cloud 128 pixels past one limit comes back at the
  /// other, and the wind eases toward the target.
  static void advance(DecorItem& item, std::int32_t low, std::int32_t high);
  friend bool operator==(const DecorItem&, const DecorItem&) = default;
};
static_assert(sizeof(DecorItem) == 9 * 4);

/// Tagged (0, 0); bytes 4 to 39 (the item) are hashed.
struct Decor {
  BodyTag tag;
  std::uint16_t tag_padding = 0;
  DecorItem item;

  static void receive(Decor& body, const Message& message, ObjectRef self);
  friend bool operator==(const Decor&, const Decor&) = default;
};
static_assert(std::is_standard_layout_v<Decor>);
static_assert(offsetof(Decor, item) == 4);
static_assert(sizeof(Decor) == 40);

}  // namespace pvr::sim
