/// @file falling_crates.h A round of 100 crates falling and bouncing on a
/// 1920 x 696 land with gentle hills, shared by the physics benchmark and
/// the test that pins its outcome.
#pragma once

#include <cstdint>

#include "round_fixture.h"
#include "sim/core/match_state.h"
#include "sim/objects/entities.h"

namespace pvr::sim::test {

inline constexpr int kFallingCrates = 100;

/// A floor from row floor down, with a hill every 64 pixels so that crates
/// also roll.
inline LandBitmap hilly_floor(std::uint32_t width, std::uint32_t height, std::uint32_t floor) {
  LandBitmap b = filled_bitmap(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t hill = (x % 64 < 32 ? x % 64 : 64 - x % 64) / 4;
      set_pixel(b, x, y, y + hill >= floor);
    }
  }
  return b;
}

/// With mutual set the crates also stop each other (layer 11).
inline MatchState falling_crates(bool mutual) {
  constexpr std::int32_t one = 0x10000;
  MatchState state;
  state.settings.set_i32(0, 500);
  state.settings.set_i32(76, 0xCCCC);
  state.land.width = 1920;
  state.land.height = 696;
  state.land_bitmap = hilly_floor(1920, 696, 640);
  state.land.collision_shapes[1] = ShapeMask{1, 0, 0, {}};
  state.land.collision_shapes[6] = ShapeMask{0, 6, 6, hilly_floor(12, 12, 0)};
  state.world_water.water_line = 680;
  state.world_water.gravity = 0x6666;
  state.frame_block.deep_limit = 800;
  state.world_settling = {0x66, 0x66, 0, 0, 0x66, 0x66, 0, 0, 0x66, 0x66, 0, 0};
  const ObjectId root = state.objects.add_root(Manager{});
  const ObjectId land = state.objects.add_child(root, Landscape{});
  Entity& ground = *entity_of(state, land);
  ground = Entity(state, 1, 1);
  ground.solid = 1;
  ground.pinned = 1;
  ground.y = 0;
  list_entity(state, land, 1);
  for (int i = 0; i < kFallingCrates; ++i) {
    const ObjectId id = state.objects.add_child(root, Crate{});
    Entity& e = *entity_of(state, id);
    e = Entity(state, 11, 6);
    e.solid = 1;
    e.collision_mask = 2 | (mutual ? 1u << 11 : 0u) | 0x400000;
    e.bounce_x = e.bounce_y = 0x9999;
    e.x = (20 + 19 * i) * one;
    e.y = (50 + (i * 37) % 400) * one;
    e.vx = ((i % 7) - 3) * one;
    list_entity(state, id, 11);
  }
  return state;
}

}  // namespace pvr::sim::test
