/// @file landscape.h The landscape's body: the land as an object, with a
/// shown copy of the wind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/body_tag.h"
#include "sim/core/entity.h"

namespace pvr::sim {

/// Bytes 208 to 223 are hashed as the landscape block.
struct Landscape {
  BodyTag tag{0, kClassLandscape};
  Entity entity{};
  std::int32_t width = 0;   ///< pixels, copied at build
  std::int32_t height = 0;  ///< pixels, copied at build
  /// 16.16; moves toward wind_target by 327 a frame.
  std::int32_t wind_shown = 0;
  /// 16.16; the last wind announced.
  std::int32_t wind_target = 0;

  static void receive(Landscape& body, const Message& message, ObjectRef self);
  friend bool operator==(const Landscape&, const Landscape&) = default;
};
static_assert(std::is_standard_layout_v<Landscape>);
static_assert(offsetof(Landscape, entity) == 8);
static_assert(offsetof(Landscape, width) == 208);
static_assert(offsetof(Landscape, wind_target) == 220);
static_assert(sizeof(Landscape) == 224);

}  // namespace pvr::sim
