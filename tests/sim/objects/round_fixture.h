/// @file round_fixture.h A small round for the object tests: a land bitmap
/// with a floor, the landscape object, square collision shapes, and a
/// context whose observer keeps every event.
#pragma once

#include <cstdint>
#include <string_view>

#include "sim/core/fixed_math.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/core/observer_log.h"
#include "sim/objects/entities.h"

namespace pvr::sim::test {

/// Shape 6: an 8 x 8 square whose origin is its centre.
inline constexpr std::uint32_t kSquare = 6;
/// Shape 2: a single pixel at the owner's position.
inline constexpr std::uint32_t kDot = 2;

inline LandBitmap filled_bitmap(std::uint32_t width, std::uint32_t height) {
  LandBitmap b;
  b.width = width;
  b.height = height;
  b.row_bytes = (width + 31) / 32 * 4;
  b.bits.assign(b.row_bytes * height, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      b.bits[y * b.row_bytes + x / 8] = static_cast<std::uint8_t>(b.bits[y * b.row_bytes + x / 8] | (1u << (x & 7)));
    }
  }
  return b;
}

inline void set_pixel(LandBitmap& b, std::int64_t x, std::int64_t y, bool on) {
  const std::uint64_t i = static_cast<std::uint64_t>(y) * b.row_bytes + static_cast<std::uint64_t>(x) / 8;
  const auto bit = static_cast<std::uint8_t>(1u << (x & 7));
  b.bits[i] = static_cast<std::uint8_t>(on ? (b.bits[i] | bit) : (b.bits[i] & ~bit));
}

inline ShapeMask square_shape(std::uint32_t side) {
  return ShapeMask{0, static_cast<std::int32_t>(side / 2), static_cast<std::int32_t>(side / 2),
                   filled_bitmap(side, side)};
}

struct Round {
  /// A land of width x height pixels, solid from row floor down.
  explicit Round(std::uint32_t width = 256, std::uint32_t height = 128, std::uint32_t floor = 100,
                 std::int32_t logic = 500) {
    state.settings.set_i32(0, logic);
    state.land.width = static_cast<std::int32_t>(width);
    state.land.height = static_cast<std::int32_t>(height);
    state.land_bitmap = filled_bitmap(width, height);
    for (std::uint32_t y = 0; y < floor && y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        set_pixel(state.land_bitmap, x, y, false);
      }
    }
    state.land.collision_shapes[1] = ShapeMask{1, 0, 0, {}};
    state.land.collision_shapes[kDot] = square_shape(1);
    state.land.collision_shapes[kSquare] = square_shape(8);
    state.world_water.water_line = 10000;
    state.frame_block.deep_limit = 20000;
    set_settling(0x6666, 0x6666);
    root = state.objects.add_root(Manager{});
    landscape = add(Landscape{}, 1, 1);
    entity(landscape).collision_mask = 0;
    entity(landscape).y = 0;
    entity(landscape).pinned = 1;
  }

  /// settle_speed and rest_limit.
  void set_settling(std::int32_t settle, std::int32_t rest) {
    for (int k = 0; k < 4; ++k) {
      state.world_settling[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(settle >> (8 * k));
      state.world_settling[static_cast<std::size_t>(8 + k)] = static_cast<std::uint8_t>(rest >> (8 * k));
    }
  }

  /// Adds an object of a moving kind as the root's child with a solid
  /// entity of this layer and shape that the landscape stops.
  ObjectId add(const ObjectBody& body, std::uint32_t layer, std::uint32_t shape) {
    const ObjectId id = state.objects.add_child(root, body);
    Entity& e = *entity_in(state.objects.at(id).body);
    e = Entity(state, layer, shape);
    e.solid = 1;
    e.collision_mask = 2;
    list_entity(state, id, layer);
    return id;
  }

  Entity& entity(ObjectId id) { return *entity_of(state, id); }
  ObjectRef ref(ObjectId id) { return ObjectRef(context, id); }
  bool noted(std::string_view text) const {
    for (const std::string_view n : state.fidelity_notes) {
      if (n == text) {
        return true;
      }
    }
    return false;
  }

  MatchState state;
  ObserverLog log;
  StepContext context{state, &log};
  ObjectId root = 0;
  ObjectId landscape = 0;
};

}  // namespace pvr::sim::test
