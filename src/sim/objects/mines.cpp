/// @file mines.cpp Making mines and the mine list.
#include "sim/objects/mines.h"

#include <algorithm>
#include <variant>

#include <cstdlib>

#include "sim/core/camera.h"
#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/physics.h"
#include "sim/objects/services.h"

namespace pvr::sim {

namespace {

// Carries mines from creation to removal. Creation puts the mine in the object tree and entity
// list, places it at the launch point and gives it a slot in status.mine_ids. The frame tick takes
// it through its stages: arming_left must reach zero, then a victim within reach sets triggered,
// then fuse_left runs down to an explosion or a dud. A nonzero entity state at the end of a tick
// also explodes it. Random draws and probe phases are part of the match state, so their order and
// number must stay fixed.
constexpr std::uint32_t kMineLayer = 10;
constexpr std::uint32_t kMineShape = 2;

// std::get throws std::bad_variant_access for another kind of object, so the id must name a mine.
Mine& mine_at(MatchState& state, ObjectId id) {
  return std::get<Mine>(state.objects.at(id).body);
}

/// The collision mask of a mine that has been placed.
std::uint32_t mine_mask(const MatchState& state) {
  // Bits 4 and 5 are clear in the base value, so each addition just sets a bit: levels 2 to 7 give
  // 0x421866, level 8 and up gives 0x421876.
  std::uint32_t mask = 0x421846;
  if (state.land.object_collision_level >= 2) mask += 0x20;
  if (state.land.object_collision_level >= 8) mask += 0x10;
  return mask;
}

/// While the mine is still arming, a blow gives it its friction.
void arming_friction(const MatchState& state, Mine& mine) {
  // create_mine leaves friction at 0 only while a positive countdown runs; mines with arming_left
  // at or below 0 got theirs at creation and need nothing here.
  if (state.settings.logic_version() >= 61 && mine.arming_left > 0) {
    mine.entity.friction = state.settings.friction();
  }
}

// The blast goes first, then the slot and handle are freed while the mine's list_index and
// entity_handle can still be read, and the object goes last. Callers must leave the mine alone
// once this returns.
void explode_mine(Mine& mine, ObjectRef self) {
  MatchState& state = self.state();
  explode(self, mine.entity.x, mine.entity.y + 16 * kOne, 100, mine.blast_size, 0, mine.launch.team);
  unregister_mine(state, mine_at(state, self.id()), self.id());
  remove_object(self, self.id());
}

/// The fuse runs 20 ms; true when the mine went off.
bool count_fuse(Mine& mine, ObjectRef self) {
  MatchState& state = self.state();
  mine.fuse_left -= 20;
  if (mine.fuse_left > 0) {
    // fuse_ticks holds the quarter second last sounded. A fuse of 3000 starts with 12; the first
    // tick gives 2980 / 250 = 11 and sounds, and the next sound comes at 2740, where the quotient
    // drops to 10.
    if (mine.fuse_left / 250 != mine.fuse_ticks) {
      play_sound_placed(self, mine.entity, SoundRef::effect(89), 5, kOne, kOne);
      mine.fuse_ticks = mine.fuse_left / 250;
    }
    return false;
  }
  const std::uint32_t r = state.draw_main_random();
  // The bag is drawn whatever the settings, so that it stays in step.
  // The dud bag is pair 0 of the state's bag draw.
  const std::int32_t b = state.bag_draw(0, r).value_or(0);
  // The dud test looks further than the trigger did: a blast size of 50 searches 110 pixels around
  // the mine.
  const bool near = find_victim(state, mine, mine.blast_size * 2 + 10) != 0;
  // All four conditions must hold for a dud. An empty bag draw counts as 0 and therefore explodes.
  if (near && state.mine_duds != 0 && b != 0 && mine.no_dud == 0) {
    mine.fuse_left = 0;
    mine.triggered = 0;
    mine.dud = 1;
    // A distance is never negative, so a reach of -1 keeps the dud from finding a victim again.
    // Below version 31 a reach of 0 still lets one trigger it when both whole-pixel differences
    // are zero.
    mine.reach = state.settings.logic_version() < 31 ? 0 : -1;
    play_sound_placed(self, mine.entity, SoundRef::effect(90), 5, kOne, 2 * kOne);
    self.context().emit(events::DudMineShown{mine.entity.x, mine.entity.y, state.second_random});
    // Advanced after the event, which carries the value from before the step.
    state.second_random = advance_random(state.second_random, 0, 30);
    return false;
  }
  explode_mine(mine, self);
  return true;
}

/// A victim near an armed mine starts its fuse.
void probe(Mine& mine, ObjectRef self) {
  MatchState& state = self.state();
  const ObjectId victim = find_victim(state, mine, mine.reach);
  if (victim == 0) return;
  StatusBlock& status = state.status;
  if (status.sync_snapshot_taken == 0 && status.sync_replaying == 0) status.sync_ready = 1;
  play_sound_placed(self, mine.entity, SoundRef::effect(88), 5, kOne, kOne);
  const bool ally_rule = state.settings.ally_collision() >= 3;
  const bool enemy_rule = state.settings.enemy_collision() >= 3;
  // The versions differ only when both rules are 3 or more: from 486 on the mine may take a team,
  // below it the two conditions cancel out.
  const bool takes_team =
      state.settings.logic_version() >= 486 ? (ally_rule || enemy_rule) : (ally_rule != enemy_rule);
  // Only a mine without a team takes the victim's; that team is then passed to the blast and to
  // the side_blocks tests.
  if (mine.launch.team == 0 && takes_team) mine.launch.team = owner_team(state, victim);
  // A negative fuse means a random one of 0 to 2999 ms, drawn only now so that an untouched mine
  // uses no random number. A fuse of 0 or more is kept.
  if (mine.fuse_left < 0) mine.fuse_left = static_cast<std::int32_t>(state.draw_main_random() % 3000u);
  mine.triggered = 1;
  mine.fuse_ticks = mine.fuse_left / 250;
}

void mine_frame(Mine& mine, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  Entity& e = mine.entity;
  entity_message(self, e, message);
  const std::int32_t x = e.x;
  const std::int32_t y = e.y;
  const std::int32_t vy0 = e.vy;
  // Asked on each tick, even when the answer goes unused, because the call advances probe_phase.
  const bool due = probe_due(state, mine);

  // A negative arming_left waits for the mine to come to rest; a positive one loses 20 per tick
  // inside this condition, so 3000 lasts 150 ticks. The tick that finishes arming neither probes
  // nor counts the fuse.
  if ((mine.arming_left < 0 && !is_moving(e)) || (mine.arming_left > 0 && (mine.arming_left -= 20) <= 0)) {
    e.friction = state.settings.friction();
    e.climbs = 1;
    mine.arming_left = 0;
  } else if (mine.arming_left == 0) {
    if (mine.triggered != 0) {
      // The fuse stands still while the mine is in water. When count_fuse returns true the mine
      // has been removed, so the function must end at once.
      if (e.in_water == 0 && count_fuse(mine, self)) return;
    } else if (e.in_water == 0 && due && mine.armed != 0) {
      probe(mine, self);
    }
  }

  if ((y >> 16) >= state.frame_block.deep_limit) {
    unregister_mine(state, mine, self.id());
    remove_object(self, self.id());
    return;
  }
  if (is_moving(e) || mine.triggered != 0 || mine.arming_left != 0) {
    handles_bring_forward(state, mine.entity_handle);
    camera_reason(state, x, y, e.in_water != 0 ? 10 : 5);
    state.set_lose_control_timer(12);
  }
  if (e.in_water != 0) {
    // A quarter is added per tick, which gives one splash event every fourth tick in water. The
    // random draw follows the event so that the next one gets a new value.
    mine.bubble_progress += 0x4000;
    while (mine.bubble_progress >= 0x10000) {
      mine.bubble_progress -= 0x10000;
      self.context().emit(events::Splash{x, y, 0, 1, state.frame_block.water_level, state.second_random});
      state.draw_second_random();
    }
    if (mine.sunk == 0) {
      // Only the water bit stays in the mask, so a sunk mine no longer collides with land or
      // objects on its way to the deep limit.
      e.collision_mask = 0x400000;
      mine.sunk = 1;
    }
  }
  // splashed remembers the contact, so the landing sound plays once per touch, and only when
  // falling faster than one pixel per frame.
  if (mine.splashed == 0 && e.contact != 0) {
    mine.splashed = 1;
    if (vy0 > kOne) play_sound_placed(self, e, SoundRef::effect(57), 5, kOne, kOne);
  } else if (mine.splashed != 0 && e.contact == 0) {
    mine.splashed = 0;
  }
  if (!is_moving(e)) mine.reserved_12 = 0;
  // Kept last, since nothing may use the mine after it explodes.
  if (e.state != 0) explode_mine(mine, self);
}

}  // namespace

ObjectId create_mine(MatchState& state, std::optional<ObjectRef> self, ObjectId parent, const MineSpec& spec,
                     const ShotLaunch& launch, bool settle, bool no_dud) {
  Mine body;
  body.entity = Entity(state, kMineLayer, kMineShape);
  const ObjectId id = state.objects.add_child(parent, body);
  list_entity(state, id, kMineLayer);

  // From here on the work is done on the mine in the tree, not on the local body.
  Mine& mine = mine_at(state, id);
  mine.spec = spec;
  mine.launch = launch;
  mine.entity_handle = handles_take(state);
  handles_bring_forward(state, mine.entity_handle);
  mine.armed = 1;
  mine.blast_size = spec.blast_size;
  mine.reach = spec.reach;
  mine.layers = spec.trigger_layers;
  mine.fuse_left = spec.fuse;
  mine.arming_left = spec.arming;
  mine.fuse_ticks = spec.fuse / 250;
  mine.no_dud = no_dud ? 1 : 0;
  // 0x199A is about a tenth of 0x10000. A mine made in frame 7 starts at 45878 and reaches 0x10000
  // after three still steps, so resting mines tend to probe in the same frames.
  mine.probe_phase = static_cast<std::int32_t>(state.frame_block.frame % 10) * 0x199A;

  Entity& e = mine.entity;
  // Only bit 1, the landscape, is set while the mine is placed; the full mask follows afterwards.
  e.collision_mask = 2;
  place_entity(state, id, launch.x, launch.y);
  e.vx = launch.vx;
  e.vy = launch.vy;
  e.collision_mask = mine_mask(state);
  // Added as unsigned so that a large sum wraps instead of overflowing.
  const auto sum =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(launch.x) + static_cast<std::uint32_t>(launch.y));
  // The drag depends on the launch point and lies between about 0.80 and 0.85, so mines sink at
  // slightly different rates. For pixel (100, 200) the sum / 256 is 76800, cut to 11264; a
  // twentieth is 563, which gives 0xCEFF.
  e.water_drag = 0xCCCC + static_cast<std::int32_t>(static_cast<std::uint16_t>(sum / 256)) / 20;
  e.bounce_x = 0x9999;
  e.bounce_y = 0x9999;
  e.friction = 0;
  e.mass = 0x10000;
  e.solid = 1;
  e.climbs = 0;
  if (mine.arming_left <= 0) {
    e.friction = state.settings.friction();
    e.climbs = 1;
  }
  if (settle) {
    // The search starts one pixel below the launch point and keeps the last free row. If row 140
    // is the first blocked one, the mine rests at 139 and the slope is taken at 140. Water stops
    // the fall too.
    std::int32_t y = static_cast<std::int32_t>(static_cast<std::uint32_t>(launch.y) + 0x10000u);
    while ((y >> 16) < state.frame_block.water_level &&
           entity_hits(state, id, launch.x, y, e.shape, e.collision_mask) == 0) {
      e.x = launch.x;
      e.y = y;
      // Clears a positive resting count, which would make step_entity skip the mine, but keeps a
      // negative one.
      e.resting = std::min(e.resting, 0);
      y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + 0x10000u);
    }
    if (const auto slope = ground_slope(state, id, launch.x, y, 4)) {
      e.angle = static_cast<std::uint16_t>(fixed_atan(*slope));
    }
  }
  register_mine(state, self, id);
  return id;
}

ObjectId place_mine(MatchState& state, ObjectId parent, const MineSpec& spec, const ShotLaunch& launch, bool settle,
                    bool no_dud) {
  return create_mine(state, std::nullopt, parent, spec, launch, settle, no_dud);
}

ObjectId place_mine(ObjectRef self, ObjectId parent, const MineSpec& spec, const ShotLaunch& launch, bool settle,
                    bool no_dud) {
  return create_mine(self.state(), self, parent, spec, launch, settle, no_dud);
}

void sync_mine_list(MatchState& state, ObjectId except) {
  std::vector<ObjectId>& list = state.status.mine_ids;
  const auto slots = static_cast<std::size_t>(std::max(state.mine_limit, 0));
  // A matching length is taken as up to date, without looking at the entries.
  if (list.size() == slots) {
    return;
  }
  list.assign(slots, 0);
  for (const ObjectTree::Node& node : state.objects) {
    const Mine* mine = std::get_if<Mine>(&node.body);
    if (mine == nullptr || node.dead != 0 || node.id == except) {
      continue;
    }
    // When the list shrinks from 8 slots to 4, mines with index 4 to 7 live on outside it, and
    // unregister_mine later frees just their handle.
    if (mine->list_index >= 0 && static_cast<std::size_t>(mine->list_index) < slots) {
      list[static_cast<std::size_t>(mine->list_index)] = node.id;
    }
  }
}

void register_mine(MatchState& state, std::optional<ObjectRef> self, ObjectId id) {
  // The new mine is left out because it has not been given its slot yet.
  sync_mine_list(state, id);
  std::vector<ObjectId>& list = state.status.mine_ids;
  auto slot = std::ranges::find(list, ObjectId{0});
  if (slot == list.end()) {
    if (list.empty()) {
      note_fidelity(state.fidelity_notes, kNoMineRoomNote);
      return;
    }
    // The earliest registered mine makes room; the first in slot order on
    // a tie.
    auto oldest = list.end();
    std::uint32_t oldest_frame = 0;
    for (auto it = list.begin(); it != list.end(); ++it) {
      const ObjectTree::Node* node = state.objects.find(*it);
      const Mine* mine = node == nullptr ? nullptr : std::get_if<Mine>(&node->body);
      if (mine != nullptr && (oldest == list.end() || mine->registered_frame < oldest_frame)) {
        oldest = it;
        oldest_frame = mine->registered_frame;
      }
    }
    // No slot holds a mine that can still be found, so the first one is reused.
    if (oldest == list.end()) {
      oldest = list.begin();
    }
    const ObjectId old = *oldest;
    *oldest = 0;
    if (ObjectTree::Node* node = state.objects.find(old); node != nullptr) {
      if (const Mine* mine = std::get_if<Mine>(&node->body)) {
        handles_release(state, mine->entity_handle);
      }
      // Full removal needs an object reference. At set-up there is none, and the old mine is only
      // passed to unlist_entity.
      if (self) {
        remove_object(*self, old);
      } else {
        unlist_entity(state, old);
      }
    }
    slot = oldest;
  }
  *slot = id;
  Mine& mine = mine_at(state, id);
  mine.registered_frame = state.frame_block.frame;
  mine.list_index = static_cast<std::int32_t>(slot - list.begin());
}

void unregister_mine(MatchState& state, Mine& mine, ObjectId id) {
  std::vector<ObjectId>& list = state.status.mine_ids;
  // The slot may have gone to another mine meanwhile, so it is cleared only if it still holds this
  // id.
  if (mine.list_index >= 0 && static_cast<std::size_t>(mine.list_index) < list.size() &&
      list[static_cast<std::size_t>(mine.list_index)] == id) {
    list[static_cast<std::size_t>(mine.list_index)] = 0;
  }
  handles_release(state, mine.entity_handle);
}

ObjectId find_victim(const MatchState& state, const Mine& mine, std::int32_t reach) {
  for (const ObjectId id : state.entities.ids) {
    if (id == 0) continue;
    const Entity* e = entity_of(state, id);
    // A layer of 32 or more is turned away first, because shifting a 32-bit value that far is
    // undefined.
    if (e == nullptr || e->layer >= 32 || ((static_cast<std::uint32_t>(mine.layers) >> e->layer) & 1u) == 0) continue;
    const auto dx = static_cast<std::int32_t>(static_cast<std::uint32_t>(mine.entity.x) - static_cast<std::uint32_t>(e->x));
    const auto dy = static_cast<std::int32_t>(static_cast<std::uint32_t>(mine.entity.y) - static_cast<std::uint32_t>(e->y));
    // The first match in list order wins, not the nearest. The shift rounds down, so half a pixel
    // counts as 0 on one side and 1 on the other.
    if (std::abs(dx >> 16) + std::abs(dy >> 16) <= reach) return id;
  }
  return 0;
}

bool probe_due(const MatchState& state, Mine& mine) {
  const std::int32_t s = std::abs(mine.entity.vx) + std::abs(mine.entity.vy);
  const auto frame = static_cast<std::int32_t>(state.frame_block.frame);
  if (state.settings.logic_version() < 29) {
    // Faster mines probe more often: at 1.5 pixels per frame n is 10 - 6 = 4, so every fourth
    // frame, and a still mine probes every tenth.
    const std::int32_t n = std::max(1, 10 - (static_cast<std::int32_t>(static_cast<std::uint32_t>(s) << 2) >> 16));
    return frame % n == 0;
  }
  const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(0x28000 - s) << 2);
  // The same idea with a running phase. A still mine has d = 0xA0000 and steps by 0x199A; at 1.5
  // pixels per frame the step is 0x4001, and from 2.25 on the mine probes in each frame.
  const std::int32_t step =
      d < 0x10000 ? 0x10000 : static_cast<std::int32_t>(std::int64_t{0x100000000} / d + 1);
  mine.probe_phase += step;
  const bool due = mine.probe_phase >= 0x10000;
  // The remainder is kept, so changes of speed do not restart the wait.
  if (due) mine.probe_phase -= 0x10000;
  if (step == 0x199A) {
    // A still mine drifts back into step with the frame counter.
    const auto target = static_cast<std::uint16_t>((frame % 10) * 0x199A);
    std::int32_t diff = static_cast<std::uint16_t>(target - static_cast<std::uint16_t>(mine.probe_phase));
    // Takes the shorter way round the 16-bit circle: target 0 and phase 65000 differ by 536, not
    // by 65000, and the phase snaps to the target.
    if (diff > 0x8000) diff -= 0x10000;
    if (std::abs(diff) > 0x51F) {
      mine.probe_phase = static_cast<std::uint16_t>(mine.probe_phase + 0x51F);
    } else {
      mine.probe_phase = target;
    }
  }
  return due;
}

void Mine::handle_message(Mine& mine, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  switch (message.type) {
    case kinds::kFrameTick:
      mine_frame(mine, message, self);
      return;
    case kinds::kPassedOn:
      return;
    case kinds::kRoundOver:
      // Clearing both flags stops a running fuse and keeps the mine from probing again.
      mine.triggered = 0;
      mine.armed = 0;
      return;
    case kinds::kExplosion:
      if (state.side_blocks(seven_words(message)[6], mine.launch.team)) return;
      // Comes before the blow is applied, so that the friction is already in place when the entity
      // handles it.
      arming_friction(state, mine);
      silence_hit_report(message, state);
      entity_message_unreported(self, mine.entity, message);
      return;
    case kinds::kPush:
      if (state.side_blocks(seven_words(message)[6], mine.launch.team)) return;
      arming_friction(state, mine);
      entity_message(self, mine.entity, message);
      return;
    default:
      entity_message(self, mine.entity, message);
      return;
  }
}

bool Mine::hit(ObjectId other, std::int32_t side, ObjectRef self) {
  // The loudness is a fifth of the summed speed, so 5 pixels per frame gives kOne. It is taken
  // before collide, which changes the speed.
  const std::int32_t v = (std::abs(entity.vx) + std::abs(entity.vy)) / 5;
  if (self.state().quake_strength == 0 && v != 0) play_sound_at(self, entity, SoundRef::effect(107), v, 0);
  return collide(self, entity, other, side);
}

void Mine::add_speed(std::int32_t dx, std::int32_t dy, ObjectRef self) {
  arming_friction(self.state(), *this);
  entity.vx += dx;
  entity.vy += dy;
}

std::int32_t Mine::take_hit(ObjectId from, std::int32_t side, ObjectRef self) {
  arming_friction(self.state(), *this);
  return exchange_speed(self, entity, from, side);
}

}  // namespace pvr::sim
