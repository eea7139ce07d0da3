/// @file lines.h A rope of fixed length from an anchor that wraps around
/// the land's corners, stored on the Entity as 8-pixel steps each with a
/// turn and a bend.
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

inline constexpr std::int32_t kMaxLineSteps = 64;

struct LinePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t direction = 0;  ///< running turn sum; its low 16 bits count
  std::int32_t sine = 0;
  std::int32_t minus_cosine = 0;
  std::int32_t end_x = 0;
  std::int32_t end_y = 0;
};

/// Built from the Entity whenever needed; never stored.
struct LineGeometry {
  std::array<LinePoint, kMaxLineSteps> points{};
  std::int32_t count = 0;
  std::int32_t direction_sum = 0;
  std::int32_t rest = 0;  ///< the free end's length, 16.16
  std::int32_t pivot = 0;
};

LineGeometry line_geometry(const Entity& entity);
bool line_detached(const MatchState& state, ObjectId id, const Entity& entity, const LineGeometry& geometry);
/// One swing of the free end; share is the motion preview's in/out
/// fraction (null in the physics). Returns the object hit, or 0.
ObjectId swing(MatchState& state, ObjectId id, Entity& entity, const LineGeometry& geometry, std::int32_t& progress,
               std::int32_t* share);
/// The physics step of an entity on a line.
void line_step(ObjectRef self, ObjectId id);
bool start_line(MatchState& state, Entity& entity, std::int32_t anchor_x, std::int32_t anchor_y, std::int32_t length,
                std::int32_t direction);
bool attach_line(MatchState& state, ObjectId id, std::int32_t anchor_x, std::int32_t anchor_y);
bool set_line_length(MatchState& state, ObjectId id, std::int32_t length);

}  // namespace pvr::sim
