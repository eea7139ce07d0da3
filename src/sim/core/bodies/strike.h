/// @file strike.h The body of a strike from the sky and the launch settings
/// it drops by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/bodies/shot_launch.h"
#include "sim/core/body_tag.h"

namespace pvr::sim {

/// 101 words: words 13 to 113 of the weapon's entry.
struct StrikeSpec {
  std::int32_t variant = 0;
  /// 0: every drop is released at once; else a carrier drops one a frame.
  std::int32_t carrier = 0;
  /// Drops still to release.
  std::int32_t drops = 0;
  /// Pixels between drops, and the carrier's speed.
  std::int32_t spacing = 0;
  std::int32_t drop_speed = 0;
  /// Played when the strike is made; 0 none.
  std::int32_t sound = 0;
  /// 0 mine, 1 strike worm, 2 projectile.
  std::int32_t drop_kind = 0;
  /// The settings each drop is made with: a projectile's 94 words (its
  /// ShotSpec), or a mine's first 8 (its MineSpec).
  std::array<std::int32_t, 94> drop_record{};
  friend bool operator==(const StrikeSpec&, const StrikeSpec&) = default;
};
static_assert(sizeof(StrikeSpec) == 101 * 4);

/// Tagged (0, 0). Body bytes 4 to 471 are hashed as the strike block.
/// Positions 16.16.
struct Strike {
  static constexpr std::size_t kBlockAt = 4;

  BodyTag tag;
  std::uint16_t tag_padding = 0;
  /// Grows by 0x4000 a frame the strike moves; never read.
  std::int32_t phase = 0;
  /// 1 once the carrier came within reach of the target.
  std::int32_t releasing = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t reach = 0;
  StrikeSpec spec{};
  /// What the worm fired with; its team is the strike's team.
  ShotLaunch launch{};

  static void receive(Strike& body, const Message& message, ObjectRef self);
  friend bool operator==(const Strike&, const Strike&) = default;
};
static_assert(std::is_standard_layout_v<Strike>);
static_assert(offsetof(Strike, phase) == Strike::kBlockAt);
static_assert(offsetof(Strike, spec) == 24);
static_assert(offsetof(Strike, launch) == 428);
static_assert(offsetof(Strike, launch) == Strike::kBlockAt + 424);
static_assert(sizeof(Strike) == 472);

}  // namespace pvr::sim
