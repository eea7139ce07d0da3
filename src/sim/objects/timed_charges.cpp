/// @file timed_charges.cpp Timed charges: arming, the fuse, the gas they leak and how they sink.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <variant>

#include "sim/core/camera.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/physics.h"
#include "sim/objects/services.h"
#include "sim/objects/weapon_kinds.h"
#include "sim/objects/weapon_seams.h"

namespace pvr::sim {

namespace {

constexpr std::uint32_t kChargeLayer = 9;
constexpr std::int32_t kChargeOne = 0x10000;

// Adds as unsigned, so an overflow wraps round instead of being undefined.
std::int32_t charge_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Fetches the body from its node each time, so code following a call that may add objects need not
// rely on an older reference.
TimedCharge& charge_of(ObjectRef self) { return std::get<TimedCharge>(self.node().body); }

// The handle is read from the body, so it must be released before the object goes. Callers return
// straight away and do not touch the charge again.
void remove_charge(ObjectRef self) {
  handles_release(self.state(), charge_of(self).entity_handle);
  remove_object(self, self.id());
}

// Each frame adds 0xE8F5, about 0.91 of a cloud, and the remainder is carried on. The first frame
// gives 59637 and no cloud; the second reaches 119274, makes one cloud and keeps 53738. Clouds
// start 10 units above the charge. Without a launcher the share is still spent, which ends the
// loop.
void charge_leak_gas(TimedCharge& c, ObjectRef self, std::int32_t x, std::int32_t y) {
  MatchState& state = self.state();
  c.gas_share = charge_add(c.gas_share, 0xE8F5);
  if (c.gas_share < kChargeOne) return;
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  const std::int32_t amount = c.charge[2];
  const std::int32_t team = c.launch.team;
  while (charge_of(self).gas_share >= kChargeOne) {
    if (launcher == 0) {
      note_fidelity(state.fidelity_notes, kChargeGasNoLauncherNote);
    } else {
      create_gas_cloud(state, launcher, x, charge_add(y, -0xA0000), amount, team);
    }
    charge_of(self).gas_share -= kChargeOne;
  }
}

// Steps the entity first, then works from copies of its new position. At 20 a frame, arming takes
// 250 frames from 5000 and the fuse another 250; the fuse starts in the frame after arming reaches
// zero.
void charge_frame(TimedCharge& c, ObjectRef self) {
  MatchState& state = self.state();
  c.phase = charge_add(c.phase, 1310);
  Message tick;
  tick.type = kinds::kFrameTick;
  entity_message(self, c.entity, tick);
  Entity& e = c.entity;
  const std::int32_t x = e.x;
  const std::int32_t y = e.y;
  const std::int32_t vy = e.vy;
  if (c.arming > 0) {
    c.arming = std::max(c.arming - 20, 0);
  } else {
    camera_reason(state, x, y, 5);
    c.fuse = charge_add(c.fuse, -20);
    if (c.fuse <= 0) {
      explode(self, x, y, 100, c.charge[3], 0, c.launch.team);
      state.set_lose_control_timer(12);
      remove_charge(self);
      return;
    }
  }
  if (is_moving(e) || c.arming != 0) {
    handles_bring_forward(state, c.entity_handle);
    camera_reason(state, x, y, e.in_water != 0 ? 10 : 5);
    state.set_lose_control_timer(12);
  }
  if (e.in_water != 0) {
    // A quarter is added per frame, so a charge in water sends one splash every fourth frame. The
    // random value is drawn after the event, giving the next splash a new one.
    c.bubble_share = charge_add(c.bubble_share, 0x4000);
    while (c.bubble_share >= kChargeOne) {
      c.bubble_share -= kChargeOne;
      self.context().emit(events::Splash{x, y, 0, 1, state.frame_block.water_level, state.second_random});
      state.draw_second_random();
    }
    // sunk is set once and not cleared here. It stops the gas and makes the charge ignore blasts
    // and pushes, but the fuse keeps running.
    if (c.sunk == 0) {
      e.collision_mask = 0x400000;
      c.sunk = 1;
    }
  }
  // The flag limits the landing sound to once per contact and is released below when contact ends.
  // Speeds of one unit or less stay silent.
  if (c.contact_noted == 0 && e.contact != 0) {
    c.contact_noted = 1;
    if (vy > kChargeOne) play_sound_placed(self, e, SoundRef::effect(57), 5, kChargeOne, kChargeOne);
  }
  if ((y >> 16) >= state.frame_block.deep_limit) {
    remove_charge(self);
    return;
  }
  if (c.contact_noted == 1 && e.contact == 0) c.contact_noted = 0;
  if (c.sunk == 0 && c.arming == 0) charge_leak_gas(c, self, x, y);
  state.set_lose_control_timer(12);
}

void charge_explosion(TimedCharge& c, const Message& message, ObjectRef self) {
  if (c.sunk != 0) return;
  if (message.reply.size() > 5) message.reply[5] = 0;
  // The entity gets its own copy, because the message's payload is read only and word 5 must be
  // zero. Clearing vx afterwards means a blast can move the charge only vertically.
  std::array<std::uint32_t, 7> words{};
  for (std::size_t i = 0; i < words.size() && i < message.payload.size(); ++i) words[i] = message.payload[i];
  words[5] = 0;
  Message copy;
  copy.type = message.type;
  copy.sender = message.sender;
  copy.length = message.length;
  copy.spare = message.spare;
  copy.payload = words;
  entity_message(self, c.entity, copy);
  charge_of(self).entity.vx = 0;
}

}  // namespace

ObjectId launch_timed_charge(MatchState& state, const std::array<std::int32_t, 4>& charge, const ShotLaunch& launch) {
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  if (launcher == 0) {
    note_fidelity(state.fidelity_notes, kChargeNoLauncherNote);
    return 0;
  }
  TimedCharge body;
  body.entity = Entity(state, kChargeLayer, 2);
  const ObjectId id = state.objects.add_child(launcher, body);
  list_entity(state, id, kChargeLayer);
  // From here on the body in the tree is filled in, not the local one.
  TimedCharge& c = std::get<TimedCharge>(state.objects.at(id).body);
  c.launch = launch;
  c.charge = charge;
  c.contact_noted = 0;
  c.entity_handle = handles_take(state);
  handles_bring_forward(state, c.entity_handle);
  c.arming = 5000;
  c.fuse = 5000;
  c.reserved_8 = 5000;
  c.entity.collision_mask = 2;
  place_entity(state, id, launch.x, launch.y);
  Entity& e = std::get<TimedCharge>(state.objects.at(id).body).entity;
  e.vx = launch.vx;
  e.vy = launch.vy;
  std::uint32_t mask = 0x421806;
  // Level 2 adds one bit and level 8 both, giving 0x421836.
  if (state.land.object_collision_level >= 2) mask |= 0x20;
  if (state.land.object_collision_level >= 8) mask |= 0x10;
  e.collision_mask = mask;
  e.bounce_x = 0x9999;
  e.bounce_y = 0x9999;
  const std::int32_t sum = charge_add(launch.x, launch.y);
  // The drag varies with the launch point and needs no random draw. For x 100 and y 50 the sum /
  // 256 is 38400, a twentieth is 1920, and the drag is 54348, about 0.83; it stays between 0.8 and
  // 0.85.
  e.water_drag = 0xCCCC + static_cast<std::int32_t>(static_cast<std::uint16_t>(sum / 256)) / 20;
  e.friction = 0;
  e.mass = kChargeOne;
  e.solid = 1;
  e.climbs = 0;
  state.set_lose_control_timer(12);
  return id;
}

void launch_timed_charge(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  // Of these four words, the third becomes the gas amount and the fourth goes to the explosion.
  const std::array<std::int32_t, 4> charge{entry.words[15], entry.words[16], entry.words[17], entry.words[18]};
  launch_timed_charge(self.state(), charge, launch);
}

void timed_charge_message(TimedCharge& body, const Message& message, ObjectRef self) {
  switch (message.type) {
    case kinds::kFrameTick:
      charge_frame(body, self);
      return;
    case kinds::kPassedOn:
      return;
    case kinds::kExplosion:
      charge_explosion(body, message, self);
      return;
    case kinds::kPush:
      if (body.sunk != 0) return;
      entity_message(self, body.entity, message);
      charge_of(self).entity.vx = 0;
      return;
    default:
      entity_message(self, body.entity, message);
      return;
  }
}

bool timed_charge_hit(ObjectRef self, ObjectId other, std::int32_t side) {
  Entity& e = charge_of(self).entity;
  // The sound's strength comes from the speed before collide runs, as collide may change it.
  // Speeds of 1 and 4 units give exactly one unit.
  play_sound_at(self, e, SoundRef::effect(107), (std::abs(e.vx) + std::abs(e.vy)) / 5, 0);
  return collide(self, e, other, side);
}

}  // namespace pvr::sim
