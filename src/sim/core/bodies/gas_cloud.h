/// @file gas_cloud.h The body of a drifting cloud of poison gas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/body_tag.h"

namespace pvr::sim {

/// Tagged (0, 0). Body bytes 4 to 59 are hashed as the gas cloud block (4
/// to 55 below logic version 52). Positions and speeds 16.16.
struct GasCloud {
  static constexpr std::size_t kBlockAt = 4;

  BodyTag tag;
  std::uint16_t tag_padding = 0;
  /// The poison amount it gives.
  std::int32_t amount = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  /// 16.16; the cloud ends at 1.0.
  std::int32_t age = 0;
  std::int32_t age_step = 0;
  /// 0x200260 at creation; hashed, never read.
  std::uint32_t look = 0;
  /// The poison reach at age 0 and at age 1.0.
  std::int32_t reach_from = 0;
  std::int32_t reach_to = 0;
  /// Fixed at creation; hashed, never read.
  std::uint32_t look_phase = 0;
  /// 16.16 share of the speed kept each frame.
  std::int32_t drag = 0;
  /// 16.16 added to vy each frame.
  std::int32_t rise = 0;
  std::int32_t team = 0;

  static void receive(GasCloud& body, const Message& message, ObjectRef self);
  friend bool operator==(const GasCloud&, const GasCloud&) = default;
};
static_assert(std::is_standard_layout_v<GasCloud>);
static_assert(offsetof(GasCloud, amount) == GasCloud::kBlockAt);
static_assert(offsetof(GasCloud, look) == 32);
static_assert(offsetof(GasCloud, look_phase) == 44);
static_assert(offsetof(GasCloud, team) == GasCloud::kBlockAt + 52);
static_assert(sizeof(GasCloud) == 60);

}  // namespace pvr::sim
