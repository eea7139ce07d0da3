/// @file oil_drums.cpp Making oil drums.
#include "sim/objects/oil_drums.h"

#include <algorithm>
#include <variant>

#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/services.h"

namespace pvr::sim {

ObjectId create_oil_drum(MatchState& state, ObjectId parent, std::int32_t x, std::int32_t y, std::uint8_t drop) {
  constexpr std::uint32_t kLayer = 17;
  constexpr std::uint32_t kShape = 9;
  OilDrum body;
  body.entity = Entity(state, kLayer, kShape);
  body.heat_limit = 50;
  const ObjectId id = state.objects.add_child(parent, body);
  list_entity(state, id, kLayer);

  OilDrum& drum = std::get<OilDrum>(state.objects.at(id).body);
  drum.entity_handle = handles_take(state);
  handles_bring_forward(state, drum.entity_handle);
  Entity& e = drum.entity;
  e.collision_mask = 2;
  place_entity(state, id, x, y);
  e.collision_mask = 0x40180E;
  if (state.land.object_collision_level >= 2) e.collision_mask += 0x20;
  if (state.land.object_collision_level >= 8) e.collision_mask += 0x10;
  e.bounce_x = 0;
  e.bounce_y = 0x8000;
  e.wind_factor = 0;
  e.mass = 0x10000;
  e.solid = 1;
  if (drop != 0) {
    while ((y >> 16) < state.frame_block.water_level && entity_hits(state, id, x, y, e.shape, e.collision_mask) == 0) {
      e.x = x;
      e.y = y;
      e.resting = std::min(e.resting, 0);
      y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + 0x10000u);
    }
  }
  return id;
}

}  // namespace pvr::sim
