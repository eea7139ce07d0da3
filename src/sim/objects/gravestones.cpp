/// @file gravestones.cpp Placing gravestones and their messages.
#include "sim/objects/gravestones.h"

#include <algorithm>
#include <array>
#include <variant>

#include "sim/core/camera.h"
#include "sim/core/match_state.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/physics.h"
#include "sim/objects/services.h"

namespace pvr::sim {

// Places a gravestone under its team's object and runs it until it drops below the deep limit.
// place_gravestone adds the body to the tree first and then sets up the stored copy, since changes
// to the local one would no longer count. Afterwards gravestone_message hands most messages to the
// stone's entity and corrects the result, with gravestone_frame following the entity on each tick.
// The sunk flag is set once in the water and not cleared here, and it decides which messages still
// have an effect.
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

namespace {

void gravestone_frame(Gravestone& stone, ObjectRef self) {
  MatchState& state = self.state();
  Entity& e = stone.entity;
  // Only a moving stone draws the camera and renews the timer, so one at rest holds up neither.
  if (is_moving(e)) {
    handles_bring_forward(state, stone.entity_handle);
    camera_reason(state, e.x, e.y, 13);
    state.set_lose_control_timer(12);
  }
  // Runs once, on the first frame in water: the mask loses the bit 2 set at placing, and from here
  // on explosions and pushes are ignored.
  if (e.in_water != 0 && stone.sunk == 0) {
    e.collision_mask = 0x400000;
    stone.sunk = 1;
  }
  if ((e.y >> 16) >= state.frame_block.deep_limit) {
    // The handle is given back while the stone is still there to name it, and the return keeps the
    // rest of the frame from touching a removed object.
    handles_release(state, stone.entity_handle);
    remove_object(self, self.id());
    return;
  }
  // Added as unsigned so the phase can wrap around.
  stone.phase = static_cast<std::int32_t>(static_cast<std::uint32_t>(stone.phase) + 1310u);
  if (stone.sunk == 0) return;
  // A quarter of 0x10000 a frame, so a sunk stone emits one splash every fourth frame. The frame
  // in which it sinks already counts.
  stone.bubble_progress += 0x4000;
  while (stone.bubble_progress >= 0x10000u) {
    stone.bubble_progress -= 0x10000u;
    // The splash carries second_random as it stands before the draw below, which leaves the main
    // random stream alone.
    self.context().emit(events::Splash{e.x, e.y, 0, 0, state.frame_block.water_level, state.second_random});
    state.draw_second_random();
  }
}

/// A push passed on without its strength (word 5), in the writable span
/// too; the stone keeps no horizontal speed.
void gravestone_push(Gravestone& stone, const Message& message, ObjectRef self) {
  // Cleared before the payload is copied, as both spans may view the same storage. A span of five
  // words or fewer has no word 5 to clear.
  if (message.reply.size() > 5) message.reply[5] = 0;
  std::array<std::uint32_t, kRootPayloadWords> words{};
  const std::size_t n = std::min(message.payload.size(), words.size());
  std::copy_n(message.payload.begin(), n, words.begin());
  if (message.payload.size() > 5) words[5] = 0;
  Message copy = message;
  // The payload is read-only, so the entity gets this local copy, cut to kRootPayloadWords words
  // if longer. It lives only until the call returns.
  copy.payload = std::span<const std::uint32_t>(words).first(n);
  entity_message(self, stone.entity, copy);
  stone.entity.vx = 0;
}

}  // namespace

void gravestone_message(Gravestone& body, const Message& message, ObjectRef self) {
  switch (message.type) {
    case kinds::kFrameTick:
      // The entity takes the tick first, so gravestone_frame judges water, depth and movement by
      // the state it leaves.
      entity_message(self, body.entity, message);
      gravestone_frame(body, self);
      return;
    case kinds::kPassedOn:
      return;
    case kinds::kExplosion:
      if (body.sunk != 0) return;
      entity_message(self, body.entity, message);
      // Reset after the entity has handled the blast, which keeps the vertical speed but drops the
      // sideways push and any damage it recorded.
      body.entity.vx = 0;
      body.entity.damage = 0;
      return;
    case kinds::kPush:
      if (body.sunk != 0) return;
      gravestone_push(body, message, self);
      return;
    default:
      entity_message(self, body.entity, message);
      return;
  }
}

}  // namespace pvr::sim
