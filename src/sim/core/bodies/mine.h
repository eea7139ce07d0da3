/// @file mine.h The body of a mine and the launch settings it is made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/bodies/shot_launch.h"
#include "sim/core/body_tag.h"
#include "sim/core/entity.h"

namespace pvr::sim {

using ObjectId = std::uint32_t;

/// Eight words of a weapon entry or a strike spec.
struct MineSpec {
  /// Trigger reach in pixels (Manhattan distance).
  std::int32_t reach = 0;
  /// ms; negative: the mine arms when it first comes to rest.
  std::int32_t arming = 0;
  /// Bit L set: entities of layer L trigger it.
  std::int32_t trigger_layers = 0;
  /// ms once triggered; negative: a random fuse of 0..2999 ms drawn then.
  std::int32_t fuse = 0;
  std::int32_t kept_4 = 0;
  std::int32_t kept_5 = 0;
  std::int32_t blast_size = 0;
  std::int32_t kept_7 = 0;
  friend bool operator==(const MineSpec&, const MineSpec&) = default;
};
static_assert(sizeof(MineSpec) == 8 * 4);

/// Tagged (0, 0). The 152 bytes from body byte 208 are hashed as the mine
/// block (148 of them below logic version 30).
struct Mine {
  static constexpr std::size_t kBlockAt = 208;

  BodyTag tag;
  Entity entity{};
  /// The frame counter when it entered the mine list.
  std::uint32_t registered_frame = 0;
  /// Its slot in the mine list.
  std::int32_t list_index = 0;
  /// 1 at creation; message 21 clears it.
  std::int32_t armed = 0;
  /// 0, cleared whenever the mine is still.
  std::int32_t reserved_12 = 0;
  /// Its collision mask was set to water only.
  std::int32_t sunk = 0;
  std::int32_t entity_handle = 0;
  /// The working trigger layers, fuse (ms), arming delay (ms, 0 armed) and
  /// reach (a dud's is -1, 0 below logic version 31).
  std::int32_t layers = 0;
  std::int32_t fuse_left = 0;
  std::int32_t arming_left = 0;
  std::int32_t reach = 0;
  std::int32_t blast_size = 0;
  /// The fuse is running.
  std::int32_t triggered = 0;
  /// fuse_left / 250 as last announced.
  std::int32_t fuse_ticks = 0;
  /// The Entity's contact was set last frame.
  std::int32_t splashed = 0;
  std::int32_t reserved_56 = 0;
  std::int32_t dud = 0;
  /// Never a dud.
  std::int32_t no_dud = 0;
  /// 16.16 bubbles due under water.
  std::uint32_t bubble_progress = 0;
  /// What it was placed with; its team is the mine's team.
  ShotLaunch launch;
  MineSpec spec;
  /// 16.16 phase of the victim probe.
  std::int32_t probe_phase = 0;

  static void receive(Mine& body, const Message& message, ObjectRef self);

  // The mine's rules, defined with the object kinds; each takes the
  // mine's own ObjectRef.
  static void handle_message(Mine& body, const Message& message, ObjectRef self);
  /// A hit during its own sweep: the hit sound, then the common answer.
  bool hit(ObjectId other, std::int32_t side, ObjectRef self);
  void add_speed(std::int32_t dx, std::int32_t dy, ObjectRef self);
  /// Another entity bounced off it.
  std::int32_t take_hit(ObjectId from, std::int32_t side, ObjectRef self);
  friend bool operator==(const Mine&, const Mine&) = default;
};
static_assert(std::is_standard_layout_v<Mine>);
static_assert(offsetof(Mine, entity) == 8);
static_assert(offsetof(Mine, registered_frame) == Mine::kBlockAt);
static_assert(offsetof(Mine, reach) == Mine::kBlockAt + 36);
static_assert(offsetof(Mine, no_dud) == Mine::kBlockAt + 64);
static_assert(offsetof(Mine, launch) == Mine::kBlockAt + 72);
static_assert(offsetof(Mine, spec) == Mine::kBlockAt + 116);
static_assert(offsetof(Mine, probe_phase) == Mine::kBlockAt + 148);
static_assert(sizeof(Mine) == Mine::kBlockAt + 152);

}  // namespace pvr::sim
