/// @file gravestones.cpp Placing gravestones.
#include "sim/objects/gravestones.h"

#include <variant>

#include "sim/core/match_state.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/services.h"

namespace pvr::sim {

ObjectId place_gravestone(ObjectRef self, std::int32_t team, std::int32_t x, std::int32_t y, std::int32_t facing) {
  constexpr std::uint32_t kLayer = 13;
  constexpr std::uint32_t kShape = 2;
  MatchState& state = self.state();
  const ObjectId parent = state.objects.find_by_tag(static_cast<std::uint8_t>(team), kClassTeam);
  if (parent == 0) {
    note_fidelity(state.fidelity_notes, kGraveWithoutTeamNote);
    return 0;
  }
  Gravestone body;
  body.entity = Entity(state, kLayer, kShape);
  body.place_x = x;
  body.place_y = y;
  body.team = team;
  body.facing = facing;
  const ObjectId id = state.objects.add_child(parent, body);
  list_entity(state, id, kLayer);

  Gravestone& stone = std::get<Gravestone>(state.objects.at(id).body);
  stone.entity_handle = handles_take(state);
  handles_bring_forward(state, stone.entity_handle);
  Entity& e = stone.entity;
  e.blast_factor = 0x8000;
  e.collision_mask = 0x400002;
  place_entity(state, id, x, y);
  e.bounce_x = 0x9999;
  e.bounce_y = 0x9999;
  e.vx = 0;
  e.vy = -0x20000;
  e.wind_factor = 0;
  e.mass = 0x10000;
  e.solid = 1;
  return id;
}

}  // namespace pvr::sim
