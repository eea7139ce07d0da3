/// @file timed_charge.h The body of a charge set down with a timer that
/// gives off gas before it goes off.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/bodies/shot_launch.h"
#include "sim/core/body_tag.h"
#include "sim/core/entity.h"

namespace pvr::sim {

/// Tagged (0, 0). The 96 bytes from body byte 208 are hashed as the timed
/// charge block.
struct TimedCharge {
  static constexpr std::size_t kBlockAt = 208;

  BodyTag tag;
  Entity entity{};
  /// ms; counts down 20 a frame to 0.
  std::int32_t arming = 0;
  /// ms; counts down 20 a frame once armed.
  std::int32_t fuse = 0;
  /// 5000 at creation; never read.
  std::int32_t reserved_8 = 0;
  std::int32_t contact_noted = 0;
  std::int32_t entity_handle = 0;
  std::int32_t sunk = 0;
  /// Grows by 1310 a frame; never read.
  std::int32_t phase = 0;
  /// 16.16 gas clouds and bubbles owed.
  std::int32_t gas_share = 0;
  std::int32_t bubble_share = 0;
  /// What it was set down with; its team is the charge's team.
  ShotLaunch launch{};
  /// Entry words 15 to 18 of the weapon row.
  std::array<std::int32_t, 4> charge{};

  static void receive(TimedCharge& body, const Message& message, ObjectRef self);
  friend bool operator==(const TimedCharge&, const TimedCharge&) = default;
};
static_assert(std::is_standard_layout_v<TimedCharge>);
static_assert(offsetof(TimedCharge, entity) == 8);
static_assert(offsetof(TimedCharge, arming) == TimedCharge::kBlockAt);
static_assert(offsetof(TimedCharge, entity_handle) == TimedCharge::kBlockAt + 16);
static_assert(offsetof(TimedCharge, launch) == TimedCharge::kBlockAt + 36);
static_assert(offsetof(TimedCharge, charge) == TimedCharge::kBlockAt + 80);
static_assert(sizeof(TimedCharge) == TimedCharge::kBlockAt + 96);

}  // namespace pvr::sim
