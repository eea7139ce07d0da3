/// @file worm_round.h A small round of worms on a land made in code, shared
/// by the worm tests, pvr-simtool's worm trace and the worm benchmark: the
/// root, the landscape and the worms as the root's children (so that every
/// input the step delivers reaches them), with their team records, stock
/// rows and entity handles filled as set-up fills them.
#pragma once

#include <cstdint>
#include <string>

#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/objects/entities.h"
#include "sim/objects/physics.h"
#include "sim/objects/services.h"
#include "sim/objects/worm.h"

namespace pvr::sim::test {

/// The worm's rules and the physics pass without the Manager's and the
/// teams': a worm round has no teams, so no turns are played in it.
inline constexpr KindRules kWormRules{&Worm::handle_message, &physics_pass};

struct WormRoundSpec {
  std::uint32_t width = 160;
  std::uint32_t height = 96;
  std::int32_t logic = 500;
  std::int32_t teams = 1;
  std::int32_t worms_per_team = 1;
  /// Every 64 pixels a 16-pixel hill on the floor.
  bool hills = false;
  /// The floor's top row.
  std::uint32_t floor = 80;
};

/// The worm's collision shape: 6 x 10 pixels, its origin at the centre.
inline constexpr std::uint32_t kWormShape = 3;

inline void set_land_pixel(LandBitmap& b, std::uint32_t x, std::uint32_t y, bool on) {
  const std::uint64_t i = std::uint64_t{y} * b.row_bytes + x / 8;
  const auto bit = static_cast<std::uint8_t>(1u << (x & 7));
  b.bits[i] = static_cast<std::uint8_t>(on ? (b.bits[i] | bit) : (b.bits[i] & ~bit));
}

inline LandBitmap blank_land(std::uint32_t width, std::uint32_t height) {
  LandBitmap b;
  b.width = width;
  b.height = height;
  b.row_bytes = (width + 31) / 32 * 4;
  b.bits.assign(b.row_bytes * height, 0);
  return b;
}

/// The floor, with hills when asked, and a 12-pixel step up at three
/// quarters of the width that a walk has to climb.
inline LandBitmap worm_land(const WormRoundSpec& spec) {
  LandBitmap b = blank_land(spec.width, spec.height);
  for (std::uint32_t x = 0; x < spec.width; ++x) {
    std::uint32_t top = spec.floor;
    if (spec.hills) {
      const std::uint32_t m = x % 64;
      top -= (m < 32 ? m : 64 - m) / 2;
    } else if (x >= spec.width * 3 / 4) {
      top -= 6;
    }
    for (std::uint32_t y = top; y < spec.height; ++y) set_land_pixel(b, x, y, true);
  }
  return b;
}

/// Worm w (1 based) of team t stands at this x, in pixels.
inline std::int32_t worm_column(const WormRoundSpec& spec, std::int32_t t, std::int32_t w) {
  const std::int32_t n = spec.teams * spec.worms_per_team;
  const std::int32_t i = (t - 1) * spec.worms_per_team + (w - 1);
  return static_cast<std::int32_t>(spec.width) * (2 * i + 1) / (2 * n);
}

inline MatchState worm_round(const WormRoundSpec& spec) {
  constexpr std::int32_t one = 0x10000;
  MatchState state;
  MatchSettings& settings = state.settings;
  settings.set_i32(0, spec.logic);
  settings.set_i32(76, 0xCCCC);
  settings.set_byte(10, 1);  // the fall damage factor
  settings.set_byte(90, static_cast<std::uint8_t>(spec.teams));
  settings.set_byte(91, static_cast<std::uint8_t>(spec.teams));
  state.land.width = static_cast<std::int32_t>(spec.width);
  state.land.height = static_cast<std::int32_t>(spec.height);
  state.land.left_limit = -2046 * one;
  state.land.top_limit = -2046 * one;
  state.land.right_limit = static_cast<std::int32_t>(spec.width + 2046) * one;
  state.land_bitmap = worm_land(spec);
  state.land.collision_shapes[1] = ShapeMask{1, 0, 0, {}};
  // Every picture plays in about ten frames, but those whose phase the
  // worm sets itself (walking, flying and hanging), which do not advance.
  for (std::uint32_t picture = 1; picture < 1024; ++picture) {
    const bool set_by_worm = picture == 137 || picture == 147 || picture == 148 || picture == 149;
    const std::uint32_t rate = set_by_worm ? 0 : 5 * one;
    const std::size_t at = 16 * picture;
    for (int k = 0; k < 4; ++k) state.land.sprite_timing[at + k] = static_cast<std::uint8_t>(rate >> (8 * k));
    state.land.sprite_timing[at + 8] = 1;  // one frame
    state.land.sprite_timing[at + 12] = 1;
  }
  LandBitmap worm_bits = blank_land(6, 10);
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 6; ++x) set_land_pixel(worm_bits, x, y, true);
  }
  state.land.collision_shapes[kWormShape] = ShapeMask{0, 3, 5, worm_bits};
  state.world_water.water_line = static_cast<std::int32_t>(spec.height) - 4;
  state.world_water.gravity = 0x6666;
  state.frame_block.water_level = static_cast<std::int32_t>(spec.height) - 4;
  state.frame_block.deep_limit = static_cast<std::int32_t>(spec.height) + 40;
  state.world_settling = {0x66, 0x66, 0, 0, 0x66, 0x66, 0, 0, 0x66, 0x66, 0, 0};
  HandleRegistry& handles = state.handles;
  handles.capacity = HandleRegistry::capacity_for(spec.logic);
  for (std::uint32_t i = 0; i < handles.capacity; ++i) handles.free_handles[i] = i;
  handles.free_count = handles.capacity;
  state.teams.team_count = spec.teams;
  state.teams.alliance_count = spec.teams;

  const ObjectId root = state.objects.add_root(Manager{});
  const ObjectId land = state.objects.add_child(root, Landscape{BodyTag{0, kClassLandscape}});
  Entity& ground = *entity_of(state, land);
  ground = Entity(state, 1, 1);
  ground.solid = 1;
  ground.pinned = 1;
  ground.y = 0;
  list_entity(state, land, 1);

  for (std::int32_t t = 1; t <= spec.teams; ++t) {
    const std::size_t entry = 100 + 16 * static_cast<std::size_t>(t - 1);
    settings.set_byte(entry, 0xFF);
    settings.set_byte(entry + 3, static_cast<std::uint8_t>(t - 1));
    settings.set_i32(entry + 4, spec.worms_per_team);
    TeamRecord& team = state.team(t);
    team.player = -1;
    team.worm_count = spec.worms_per_team;
    team.alliance = t - 1;
    for (std::int32_t w = 1; w <= spec.worms_per_team; ++w) {
      WormRecord& record = state.worm(t, w);
      record.start_health() = 100;
      record.health() = 100;
      record.state() = 101;
      Worm worm;
      worm.tag = BodyTag{static_cast<std::uint8_t>(t * 16 + w), kClassWorm};
      worm.team = static_cast<std::uint32_t>(t);
      worm.worm = static_cast<std::uint32_t>(w);
      worm.team_colour = t - 1;
      worm.facing = w % 2 == 0 ? -1 : 1;
      worm.shots_fired = -1;
      worm.rope_reach = 420;
      worm.action_value_a = 128 * one;
      worm.walk_speed = one;
      worm.fall_factor = 1;
      worm.normal_mask = 0x400002;
      worm.teleport_mask = 0x400006;
      worm.shown_health = worm.target_health = 100 * one;
      const std::string name = "Worm " + std::to_string(t) + "." + std::to_string(w);
      for (std::size_t k = 0; k < name.size() && k < 16; ++k) worm.worm_name[k] = static_cast<std::uint8_t>(name[k]);
      int_to_text(100, worm.health_text);
      const ObjectId id = state.objects.add_child(root, worm);
      Worm& body = std::get<Worm>(state.objects.at(id).body);
      body.entity = Entity(state, 2, kWormShape);
      body.entity.solid = 1;
      body.entity.collision_mask = body.normal_mask;
      body.entity.state = 101;
      body.entity.x = worm_column(spec, t, w) * one;
      body.entity.y = static_cast<std::int32_t>(spec.floor - 30) * one;
      body.entity_handle = handles_take(state);
      list_entity(state, id, 2);
    }
  }
  return state;
}

}  // namespace pvr::sim::test
