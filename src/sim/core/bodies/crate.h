/// @file crate.h The body of a crate and the launch settings it is made from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/body_tag.h"
#include "sim/core/entity.h"

namespace pvr::sim {

/// One weapon of a crate's draw list and its weight.
struct CrateListEntry {
  std::int32_t weapon = 0;
  std::int32_t weight = 0;
  friend bool operator==(const CrateListEntry&, const CrateListEntry&) = default;
};

/// 229 words given to the crate's maker and kept in its body.
struct CrateSpec {
  std::int32_t reserved_0 = 0;
  /// The drop point, 16.16.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t mark = 0;
  std::int32_t reserved_4 = 0;
  /// 1 weapon, 2 health, 3 timed, 4 utility, 5 several weapons.
  std::int32_t kind = 0;
  /// Uses of the weapon given.
  std::int32_t count = 0;
  std::int32_t weapon = 0;
  /// Kind 5: the uses given per weapon id.
  std::array<std::int32_t, 71> amounts{};
  std::int32_t health = 0;
  std::int32_t reserved_80 = 0;
  /// Kind 3: the parachute's drag and the fuse in seconds.
  std::int32_t drag = 0;
  std::int32_t fuse_seconds = 0;
  std::int32_t ends_turn = 0;
  std::int32_t mission = 0;
  /// 0 fixed content, 1 drawn from `list`, 2 drawn from the crate bag.
  std::int32_t draw_mode = 0;
  std::int32_t list_count = 0;
  std::array<CrateListEntry, 71> list{};
  friend bool operator==(const CrateSpec&, const CrateSpec&) = default;
};
static_assert(offsetof(CrateSpec, amounts) == 8 * 4);
static_assert(offsetof(CrateSpec, health) == 79 * 4);
static_assert(offsetof(CrateSpec, draw_mode) == 85 * 4);
static_assert(offsetof(CrateSpec, list) == 87 * 4);
static_assert(sizeof(CrateSpec) == 229 * 4);

/// Tagged (0, 0). The 940 bytes from body byte 208 are hashed as the crate
/// block. The Entity's `state` is the crate's: 100 parachute opening, 101
/// under the parachute, 102 in water, 103 open, 104 falling freely.
struct Crate {
  static constexpr std::size_t kBlockAt = 208;

  BodyTag tag;
  Entity entity{};
  std::int32_t opened = 0;
  std::int32_t entity_handle = 0;
  /// 16.16 bubbles due in water.
  std::int32_t bubble_progress = 0;
  /// 16.16 opening of the parachute.
  std::int32_t parachute_progress = 0;
  /// Kind 3: the fuse in ms.
  std::int32_t fuse_ms = 0;
  CrateSpec spec{};
  /// The team of the explosion or push that opened it.
  std::int32_t opener_team = 0;

  static void receive(Crate& body, const Message& message, ObjectRef self);
  friend bool operator==(const Crate&, const Crate&) = default;
};
static_assert(std::is_standard_layout_v<Crate>);
static_assert(offsetof(Crate, entity) == 8);
static_assert(offsetof(Crate, opened) == Crate::kBlockAt);
static_assert(offsetof(Crate, fuse_ms) == Crate::kBlockAt + 16);
static_assert(offsetof(Crate, spec) == Crate::kBlockAt + 20);
static_assert(offsetof(Crate, spec) + offsetof(CrateSpec, kind) == Crate::kBlockAt + 40);
static_assert(offsetof(Crate, opener_team) == Crate::kBlockAt + 936);
static_assert(offsetof(Crate, opener_team) + 4 == Crate::kBlockAt + 940);

}  // namespace pvr::sim
