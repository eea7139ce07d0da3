/// @file fire.h The body of a fire and the launch settings it is made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/body_tag.h"

namespace pvr::sim {

/// Twelve words that describe a fire to make; positions and speeds 16.16.
struct FireSpec {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  /// 0: a spreading fire makes children on both sides; else on this side.
  std::int32_t side = 0;
  std::int32_t reserved_5 = 0;
  /// Word 5 of the push the fire gives a burning object.
  std::int32_t push_word = 0;
  std::int32_t lifetime = 0;      ///< ms
  std::int32_t spread_delay = 0;  ///< ms
  /// Generations of spreading left; 0 never spreads.
  std::int32_t spreads = 0;
  /// Non-zero: no decay per frame.
  std::int32_t steady = 0;
  std::int32_t team = 0;
  friend bool operator==(const FireSpec&, const FireSpec&) = default;
};
static_assert(sizeof(FireSpec) == 12 * 4);

/// Tagged (0, 0). Body bytes 4 to 123 are hashed as the fire block (4 to
/// 119 below logic version 41); the last three fields are not.
struct Fire {
  static constexpr std::size_t kBlockAt = 4;

  BodyTag tag;
  std::uint16_t tag_padding = 0;
  /// ms toward the spread delay; -1 once spread.
  std::int32_t spread_timer = 0;
  /// 16.16; the fire dies at 0 or below.
  std::int32_t life = 0;
  /// A 16-bit phase.
  std::int32_t flicker = 0;
  /// 16.16 life lost per frame.
  std::int32_t decay = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  /// 16.16 flame particles due.
  std::int32_t particle_progress = 0;
  /// Random offsets for the view.
  std::int32_t jitter_x = 0;
  std::int32_t jitter_y = 0;
  /// 16.16 progress toward the next land cut.
  std::int32_t cut_progress = 0;
  /// ms until it burns an object again.
  std::int32_t burn_delay = 0;
  std::int32_t loose = 0;
  std::int32_t landed = 0;
  std::int32_t burning = 0;
  /// The frame counter when it was made.
  std::uint32_t registered_frame = 0;
  /// Its slot in the fire list.
  std::int32_t list_index = 0;
  FireSpec spec{};
  // Past the hashed block.
  std::int32_t serial = 0;
  std::uint8_t put_out = 0;
  /// -1, or the moved flag of a spread in progress.
  std::int8_t pending = 0;

  static void receive(Fire& body, const Message& message, ObjectRef self);
  /// The fire's rules, defined with the object kinds.
  static void handle_message(Fire& body, const Message& message, ObjectRef self);
  friend bool operator==(const Fire&, const Fire&) = default;
};
static_assert(std::is_standard_layout_v<Fire>);
static_assert(offsetof(Fire, spread_timer) == Fire::kBlockAt);
static_assert(offsetof(Fire, registered_frame) == Fire::kBlockAt + 64);
static_assert(offsetof(Fire, spec) == Fire::kBlockAt + 72);
static_assert(offsetof(Fire, spec) + offsetof(FireSpec, team) == Fire::kBlockAt + 116);
static_assert(offsetof(Fire, serial) == Fire::kBlockAt + 120);
static_assert(offsetof(Fire, put_out) == Fire::kBlockAt + 124);

}  // namespace pvr::sim
