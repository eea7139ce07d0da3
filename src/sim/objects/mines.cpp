/// @file mines.cpp Making mines and the mine list.
#include "sim/objects/mines.h"

#include <algorithm>
#include <variant>

#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/services.h"

namespace pvr::sim {

namespace {

constexpr std::uint32_t kMineLayer = 10;
constexpr std::uint32_t kMineShape = 2;

Mine& mine_at(MatchState& state, ObjectId id) {
  return std::get<Mine>(state.objects.at(id).body);
}

/// The collision mask of a mine that has been placed.
std::uint32_t mine_mask(const MatchState& state) {
  std::uint32_t mask = 0x421846;
  if (state.land.object_collision_level >= 2) mask += 0x20;
  if (state.land.object_collision_level >= 8) mask += 0x10;
  return mask;
}

}  // namespace

ObjectId create_mine(MatchState& state, std::optional<ObjectRef> self, ObjectId parent, const MineSpec& spec,
                     const ShotLaunch& launch, bool settle, bool no_dud) {
  Mine body;
  body.entity = Entity(state, kMineLayer, kMineShape);
  const ObjectId id = state.objects.add_child(parent, body);
  list_entity(state, id, kMineLayer);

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
  mine.probe_phase = static_cast<std::int32_t>(state.frame_block.frame % 10) * 0x199A;

  Entity& e = mine.entity;
  e.collision_mask = 2;
  place_entity(state, id, launch.x, launch.y);
  e.vx = launch.vx;
  e.vy = launch.vy;
  e.collision_mask = mine_mask(state);
  const auto sum =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(launch.x) + static_cast<std::uint32_t>(launch.y));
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
    std::int32_t y = static_cast<std::int32_t>(static_cast<std::uint32_t>(launch.y) + 0x10000u);
    while ((y >> 16) < state.frame_block.water_level &&
           entity_hits(state, id, launch.x, y, e.shape, e.collision_mask) == 0) {
      e.x = launch.x;
      e.y = y;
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
  if (list.size() == slots) {
    return;
  }
  list.assign(slots, 0);
  for (const ObjectTree::Node& node : state.objects) {
    const Mine* mine = std::get_if<Mine>(&node.body);
    if (mine == nullptr || node.dead != 0 || node.id == except) {
      continue;
    }
    if (mine->list_index >= 0 && static_cast<std::size_t>(mine->list_index) < slots) {
      list[static_cast<std::size_t>(mine->list_index)] = node.id;
    }
  }
}

void register_mine(MatchState& state, std::optional<ObjectRef> self, ObjectId id) {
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
    if (oldest == list.end()) {
      oldest = list.begin();
    }
    const ObjectId old = *oldest;
    *oldest = 0;
    if (ObjectTree::Node* node = state.objects.find(old); node != nullptr) {
      if (const Mine* mine = std::get_if<Mine>(&node->body)) {
        handles_release(state, mine->entity_handle);
      }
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
  if (mine.list_index >= 0 && static_cast<std::size_t>(mine.list_index) < list.size() &&
      list[static_cast<std::size_t>(mine.list_index)] == id) {
    list[static_cast<std::size_t>(mine.list_index)] = 0;
  }
  handles_release(state, mine.entity_handle);
}

}  // namespace pvr::sim
