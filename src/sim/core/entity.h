/// @file entity.h The physics body that every moving object kind carries
/// right after its tag: 42 words hashed as they stand, then the planned
/// arc of a line and two bytes of the current collision pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pvr::sim {

class MatchState;

/// One 8-pixel step of a line: its bend (nonzero where the rope touches
/// land, its sign the side) and its turn (change of direction at its start).
struct LineStep {
  std::int32_t bend = 0;
  std::int32_t turn = 0;
  friend bool operator==(const LineStep&, const LineStep&) = default;
};

/// 16.16 values unless a field says otherwise; the defaults are those of a
/// new entity but for friction, which the settings give.
struct Entity {
  Entity() = default;
  /// A new entity of a layer and shape, its friction from the settings.
  Entity(const MatchState& state, std::uint32_t layer, std::uint32_t shape);

  std::uint32_t layer = 0;           ///< 0..31
  std::uint32_t collision_mask = 0;  ///< bit L: layer L stops it; bit 22: water acts
  std::uint32_t shape = 0;           ///< collision shape 0..41
  std::int32_t solid = 0;
  std::int32_t climbs = 0;
  std::int32_t state = 0;
  std::int32_t pinned = 0;
  std::int32_t mass = 0x10000;
  std::int32_t roll_radius = 0x100000;
  std::int32_t water_drag = 0xCCCC;
  std::int32_t air_drag = 0x10000;
  std::int32_t wind_factor = 0;
  std::int32_t gravity_factor = 0x10000;
  std::int32_t aux_a = 0x20000;
  std::int32_t aux_b = 0xF333;
  std::int32_t bounce_x = 0;
  std::int32_t bounce_y = 0;
  std::int32_t friction = 0;
  std::int32_t line_damping = 0xFEB8;
  std::int32_t rebound = 0x9999;
  std::int32_t line_angle_limit = 0x3AE1;  ///< angle, 0x10000 a turn
  std::int32_t x = 0;
  std::int32_t y = static_cast<std::int32_t>(0xFC000000u);  ///< -1024.0, y grows downward
  std::int32_t angle = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t spin = 0;  ///< angle units per frame
  std::int32_t aux_c = 0x3333;
  std::int32_t aux_d = 0x4CCC;
  std::int32_t contact = 0;
  std::int32_t skim_factor = 0x10000;
  std::int32_t resting = 0;  ///< 1 at rest, 0 awake, negative kept awake
  std::int32_t in_water = 0;
  std::int32_t step_flag = 0;
  std::int32_t moved = 0;
  std::int32_t on_line = 0;
  std::int32_t line_anchor_x = 0;
  std::int32_t line_anchor_y = 0;
  std::int32_t line_length = 0;
  std::int32_t blast_factor = 0x10000;
  std::int32_t line_steps = 0;  ///< 8-pixel steps: length / 8 + 1, at most 64
  std::int32_t damage = 0;

  std::vector<LineStep> planned_arc;
  /// Already overlaps the entity under test: never reported as hit.
  std::uint8_t overlapping = 0;
  /// Had its step in the current physics pass.
  std::uint8_t stepped = 0;

  friend bool operator==(const Entity&, const Entity&) = default;
};
static_assert(offsetof(Entity, damage) == 41 * 4);

}  // namespace pvr::sim
