/// @file oil_drums.cpp Making oil drums and their rules: heat, blasts and
/// the explosion that throws four fires.
#include "sim/objects/oil_drums.h"

#include <algorithm>
#include <variant>

#include "sim/core/camera.h"
#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/fire.h"
#include "sim/objects/physics.h"
#include "sim/objects/services.h"

namespace pvr::sim {

// Creates oil drums and answers their messages, up to the blast that ends them. Blasts and pushes
// do not explode a drum at once: they set the entity's state and the team to blame, and the next
// frame tick sees the state, explodes, throws the fires and removes the drum. Once a drum has been
// in water, sunk makes it ignore both kinds of message. The entity handle must be released before
// the object is removed.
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
  // Bits 4 and 5 are clear here, so the additions below only set them; level 8 and up gives
  // 0x40183E.
  e.collision_mask = 0x40180E;
  if (state.land.object_collision_level >= 2) e.collision_mask += 0x20;
  if (state.land.object_collision_level >= 8) e.collision_mask += 0x10;
  e.bounce_x = 0;
  e.bounce_y = 0x8000;
  e.wind_factor = 0;
  e.mass = 0x10000;
  e.solid = 1;
  if (drop != 0) {
    // The given row is tested first and each free row is stored, so the drum ends in the last free
    // row above the obstacle or the water. If the first row is blocked it stays where place_entity
    // left it.
    while ((y >> 16) < state.frame_block.water_level && entity_hits(state, id, x, y, e.shape, e.collision_mask) == 0) {
      e.x = x;
      e.y = y;
      e.resting = std::min(e.resting, 0);
      y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + 0x10000u);
    }
  }
  return id;
}

namespace {

void remove_drum(OilDrum& drum, ObjectRef self) {
  handles_release(self.state(), drum.entity_handle);
  remove_object(self, self.id());
}

void drum_frame(OilDrum& drum, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  Entity& e = drum.entity;
  entity_message(self, e, message);
  if (e.in_water != 0) drum.sunk = 1;
  if (is_moving(e)) {
    handles_bring_forward(state, drum.entity_handle);
    camera_reason(state, e.x, e.y, 12);
    state.set_lose_control_timer(12);
  }
  if (e.in_water != 0) {
    drum.bubble_progress += 0x4000;
    // With 0x4000 added per tick, one splash comes every fourth tick in water.
    while (drum.bubble_progress >= 0x10000) {
      drum.bubble_progress -= 0x10000;
      self.context().emit(events::Splash{e.x, e.y, 0, 1, state.frame_block.water_level, state.second_random});
      state.draw_second_random();
    }
  }
  if ((e.y >> 16) >= state.frame_block.deep_limit) {
    remove_drum(drum, self);
    return;
  }
  if (e.state == 0) return;
  // The position is copied so that the blast and the fires share one centre, whatever the blast
  // does to the drum.
  const std::int32_t x = e.x;
  const std::int32_t y = e.y;
  explode(self, x, y, 100, 50, 0, drum.team);
  four_fires(state, x, y, 5000, 15, drum.team);
  play_sound_placed(self, e, SoundRef::effect(59), 5, kOne, kOne);
  remove_drum(drum, self);
}

void drum_blast(OilDrum& drum, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  if (drum.sunk != 0) return;
  const std::array<std::int32_t, 7> w = seven_words(message);
  silence_hit_report(message, state);
  entity_message_unreported(self, drum.entity, message);
  // Damage is read and cleared at once, so each blast is judged alone; one that did no damage
  // leaves the drum whole.
  const std::int32_t d = drum.entity.damage;
  drum.entity.damage = 0;
  if (d == 0) return;
  drum.entity.state = 1;
  drum.team = w[6];
  // Below version 486, with both collision rules at 3 or more, the blast belongs to no team.
  if (state.settings.logic_version() < 486 && state.settings.ally_collision() >= 3 &&
      state.settings.enemy_collision() >= 3) {
    drum.team = 0;
  }
}

/// A fire's heat (word 0 is 1) adds up to the drum's limit; any other push
/// ignites it at once. The drum is not moved.
void drum_heat(OilDrum& drum, const Message& message) {
  if (drum.sunk != 0) return;
  const std::array<std::int32_t, 7> w = seven_words(message);
  if (w[0] == 1) {
    // Heat is never lowered here. With the limit of 50, three fires of 20 bring it to 20, 40 and
    // 60, and the third ignites the drum. The unsigned sum wraps instead of overflowing.
    drum.heat = static_cast<std::int32_t>(static_cast<std::uint32_t>(drum.heat) + static_cast<std::uint32_t>(w[5]));
    if (drum.heat < drum.heat_limit) return;
  }
  drum.entity.state = 1;
  drum.team = w[6];
}

}  // namespace

void OilDrum::handle_message(OilDrum& drum, const Message& message, ObjectRef self) {
  switch (message.type) {
    case kinds::kFrameTick:
      drum_frame(drum, message, self);
      return;
    case kinds::kPassedOn:
      return;
    case kinds::kExplosion:
      drum_blast(drum, message, self);
      return;
    case kinds::kPush:
      drum_heat(drum, message);
      return;
    default:
      entity_message(self, drum.entity, message);
      return;
  }
}

}  // namespace pvr::sim
