/// @file entities.cpp The entity lists and the services dispatched on kind.
#include "sim/objects/entities.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <variant>

#include "sim/objects/collision.h"
#include "sim/objects/physics.h"
#include "sim/objects/projectiles.h"
#include "sim/objects/services.h"
#include "sim/objects/weapon_kinds.h"

namespace pvr::sim {

namespace {

// Picks out the bodies with a direct member called team, so owner_team reads a new kind that has
// one without a branch of its own. A body that keeps its team deeper needs its own branch there.
template <class Body>
concept HasTeam = requires(Body& b) { b.team; };

/// The outside game's class of each kind, by the kind's index.
constexpr std::array<std::uint8_t, 18> kGameClasses{6, 7, 10, 18, 28, 23, 21, 11, 15, 8, 30, 24, 12, 25, 17, 26, 9, 19};

// Folds missing and dead into one null answer. Dead nodes can still be found in the tree, so a
// plain find is not enough for a service that acts on the object.
ObjectTree::Node* live_node(MatchState& state, ObjectId id) {
  ObjectTree::Node* node = state.objects.find(id);
  return node != nullptr && node->dead == 0 ? node : nullptr;
}

// Flags the node and walks down through its children. Nodes are not erased here, and the child
// lists stay as they were.
void mark_dead(ObjectTree& tree, ObjectId id) {
  ObjectTree::Node* node = tree.find(id);
  if (node == nullptr) {
    return;
  }
  node->dead = 1;
  // The ids are copied so that the loop does not lean on the node's own storage while the
  // recursion works on the tree.
  const std::vector<ObjectId> children = node->children.ids;
  for (const ObjectId child : children) {
    if (child != 0) {
      mark_dead(tree, child);
    }
  }
}

/// The sound of a hit during the step: at the entity, louder for faster
/// entities, silent while the earth quakes.
void hit_sound(ObjectRef self, const Entity& entity, std::uint16_t sound) {
  if (self.state().quake_strength != 0) {
    return;
  }
  // Integer fifth of the summed speeds in 16.16: vx 0x10000 and vy -0x8000 give 98304 / 5 = 19660.
  const std::int32_t volume = (std::abs(entity.vx) + std::abs(entity.vy)) / 5;
  play_sound_at(self, entity, SoundRef::effect(sound), volume, 0);
}

// The arc and the flag are cleared together so that they cannot disagree about whether the entity
// is on a line.
void clear_line(Entity& entity) {
  entity.planned_arc.clear();
  entity.on_line = 0;
}

}  // namespace

// The dead flag is not looked at, so a dead worm whose node is still in the tree counts as a worm.
bool is_worm(const MatchState& state, ObjectId id) {
  const ObjectTree::Node* node = state.objects.find(id);
  return node != nullptr && kind_of(node->body) == ObjectKind::Worm;
}

std::optional<std::uint8_t> game_class(const MatchState& state, ObjectId id) {
  const ObjectTree::Node* node = state.objects.find(id);
  if (node == nullptr) {
    return std::nullopt;
  }
  // The table must follow the order of the body variant's alternatives. An index past its 18
  // entries makes at() throw, so a new kind needs an entry here too.
  return kGameClasses.at(node->body.index());
}

// Dead objects still answer with their team. A 0 can mean a missing object or one without a team,
// and burn_objects in the fire code skips its team rules on it.
std::int32_t owner_team(const MatchState& state, ObjectId id) {
  const ObjectTree::Node* node = state.objects.find(id);
  if (node == nullptr) {
    return 0;
  }
  return std::visit(
      [](const auto& b) -> std::int32_t {
        using Body = std::decay_t<decltype(b)>;
        // The branch order matters: the gravestone has to be caught before the HasTeam test, which
        // would otherwise return any team member it has.
        if constexpr (std::is_same_v<Body, Mine> || std::is_same_v<Body, Projectile>) {
          return b.launch.team;
        } else if constexpr (std::is_same_v<Body, Gravestone>) {
          // The dead worm's team, but the stone belongs to no team.
          return 0;
        } else if constexpr (HasTeam<Body>) {
          return b.team;
        } else {
          return 0;
        }
      },
      node->body);
}

// Does not write the entity's own layer field. The caller must have set it to the same layer,
// because set_layer and unlist_entity use that field to find the list to remove from. A layer out
// of range still enters the pass order but no layer list.
void list_entity(MatchState& state, ObjectId id, std::uint32_t layer) {
  // The cached collision object is dropped whenever the lists change, here as in set_layer and
  // unlist_entity, so a cached answer cannot outlive the lists it came from.
  state.status.collision_cache.object = 0;
  state.entities.push(id);
  if (layer < MatchState::kLayerCount) {
    state.layers[layer].push(id);
  }
}

void set_layer(MatchState& state, ObjectId id, std::uint32_t layer) {
  Entity* entity = entity_of(state, id);
  // Asking for the current layer returns early, which also keeps the entity's place in the pass
  // order.
  if (entity == nullptr || entity->layer == layer) {
    return;
  }
  // Both layers are checked before anything is touched, so a refused move leaves the lists and the
  // field in agreement.
  if (entity->layer >= MatchState::kLayerCount || layer >= MatchState::kLayerCount) {
    note_fidelity(state.fidelity_notes, "an entity layer out of range");
    return;
  }
  state.status.collision_cache.object = 0;
  state.layers[entity->layer].remove(id);
  state.entities.remove(id);
  // Written after the removal, which needs the old layer; set earlier, the id would stay behind in
  // the old layer's list.
  entity->layer = layer;
  state.entities.push(id);
  state.layers[layer].push(id);
}

void unlist_entity(MatchState& state, ObjectId id) {
  state.status.collision_cache.object = 0;
  // An object without an entity skips the lists and is still killed below.
  if (const Entity* entity = entity_of(state, id); entity != nullptr) {
    if (entity->layer < MatchState::kLayerCount) {
      state.layers[entity->layer].remove(id);
    }
    state.entities.remove(id);
  }
  kill_object(state, id);
}

void kill_object(MatchState& state, ObjectId id) {
  ObjectTree::Node* node = state.objects.find(id);
  if (node == nullptr || node->dead != 0) {
    return;
  }
  // Just the top object is unhooked from its parent; the descendants keep their links to each
  // other and are flagged by mark_dead.
  if (ObjectTree::Node* parent = state.objects.find(node->parent); parent != nullptr) {
    parent->children.remove(id);
  }
  mark_dead(state.objects, id);
}

void remove_object(ObjectRef self, ObjectId id) {
  // Sent before the object is marked dead, and also when the id is missing.
  self.context().emit(events::LoopStop{.object = id});
  unlist_entity(self.state(), id);
}

std::int32_t divide_by_mass(MatchState& state, std::int32_t value, std::int32_t mass) {
  if (mass != 0) {
    // Widened first because the product needs up to 48 bits. A mass of 0x10000 leaves the value as
    // it is, and 0x20000 halves it; 0x10000 over a mass of 2 gives 2^31, which does not fit and
    // ends in the note and 0.
    const std::int64_t q = (static_cast<std::int64_t>(value) * 0x10000) / mass;
    if (q >= std::numeric_limits<std::int32_t>::min() && q <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(q);
    }
  }
  note_fidelity(state.fidelity_notes, "a division WA.exe faults on (an entity's mass)");
  return 0;
}

// Any nonzero pinned value refuses the push, so entity_message raises negative ones to 0 first.
// Spin is added without regard to mass, and true is returned even when a division fell back to 0.
bool push(ObjectRef self, ObjectId id, std::int32_t dx, std::int32_t dy, std::int32_t spin) {
  ObjectTree::Node* node = live_node(self.state(), id);
  Entity* entity = node == nullptr ? nullptr : entity_in(node->body);
  if (entity == nullptr || entity->pinned != 0) {
    return false;
  }
  entity->vx += divide_by_mass(self.state(), dx, entity->mass);
  entity->vy += divide_by_mass(self.state(), dy, entity->mass);
  entity->spin += spin;
  return true;
}

// Each kind answers with its own rule where it has one (the worm, the mine,
// the strike worm, the shots, arrows and timed charges); every other kind
// answers with the shared rule of the Entity.

void add_speed(ObjectRef self, ObjectId id, std::int32_t dx, std::int32_t dy) {
  ObjectTree::Node* node = live_node(self.state(), id);
  Entity* entity = node == nullptr ? nullptr : entity_in(node->body);
  if (entity == nullptr) {
    return;
  }
  if (Worm* worm = std::get_if<Worm>(&node->body)) {
    // The reference is rebuilt around id, because self is the object that asks and the rule must
    // act on the one asked.
    worm->add_speed(dx, dy, ObjectRef(self.context(), id));
    return;
  }
  if (Mine* mine = std::get_if<Mine>(&node->body)) {
    mine->add_speed(dx, dy, ObjectRef(self.context(), id));
    return;
  }
  // Unlike push, the shared rule neither divides by mass nor looks at pinned.
  entity->vx += dx;
  entity->vy += dy;
}

std::int32_t take_hit(ObjectRef self, ObjectId id, ObjectId from, std::int32_t side) {
  ObjectTree::Node* node = live_node(self.state(), id);
  Entity* entity = node == nullptr ? nullptr : entity_in(node->body);
  if (entity == nullptr) {
    return 0;
  }
  if (Worm* worm = std::get_if<Worm>(&node->body)) {
    return worm->take_hit(from, side, ObjectRef(self.context(), id));
  }
  if (kind_of(node->body) == ObjectKind::StrikeWorm) {
    return strike_worm_take_hit(ObjectRef(self.context(), id), from, side);
  }
  if (Mine* mine = std::get_if<Mine>(&node->body)) {
    return mine->take_hit(from, side, ObjectRef(self.context(), id));
  }
  switch (kind_of(node->body)) {
    case ObjectKind::Gravestone:
    case ObjectKind::Projectile:
    case ObjectKind::Arrow:
    case ObjectKind::TimedCharge:
      return exchange_speed(ObjectRef(self.context(), id), *entity, from, side);
    // Kinds not named above give 0, the same answer as a missing object, and their speed is left
    // alone.
    default:
      return 0;
  }
}

bool hit_during_step(ObjectRef self, ObjectId id, ObjectId other, std::int32_t side) {
  ObjectTree::Node* node = live_node(self.state(), id);
  Entity* entity = node == nullptr ? nullptr : entity_in(node->body);
  if (entity == nullptr) {
    return false;
  }
  const ObjectRef own(self.context(), id);
  if (Worm* worm = std::get_if<Worm>(&node->body)) {
    return worm->hit_during_step(other, side, own);
  }
  switch (kind_of(node->body)) {
    case ObjectKind::Projectile:
      return projectile_hit(own, other, side);
    case ObjectKind::Arrow:
      return arrow_hit(own, other, side);
    case ObjectKind::TimedCharge:
      return timed_charge_hit(own, other, side);
    case ObjectKind::StrikeWorm:
      return strike_worm_hit(own, other, side);
    default:
      break;
  }
  if (Mine* mine = std::get_if<Mine>(&node->body)) {
    return mine->hit(other, side, own);
  }
  // These sounds come before collide because their volume is read from the entity's speed at this
  // moment. Other kinds that get here collide without a sound from this switch.
  switch (kind_of(node->body)) {
    case ObjectKind::Gravestone:
      hit_sound(own, *entity, 109);
      break;
    case ObjectKind::Crate:
      hit_sound(own, *entity, 110);
      break;
    case ObjectKind::OilDrum:
      hit_sound(own, *entity, 114);
      break;
    default:
      break;
  }
  return collide(own, *entity, other, side);
}

void line_hit(ObjectRef self, ObjectId id, ObjectId other) {
  ObjectTree::Node* node = live_node(self.state(), id);
  Entity* entity = node == nullptr ? nullptr : entity_in(node->body);
  if (Worm* worm = node == nullptr ? nullptr : std::get_if<Worm>(&node->body)) {
    worm->line_hit(other, ObjectRef(self.context(), id));
  } else if (entity != nullptr) {
    rebound(self.state(), *entity, other);
  }
}

void end_line(ObjectRef self, ObjectId id) {
  ObjectTree::Node* node = live_node(self.state(), id);
  if (Worm* worm = node == nullptr ? nullptr : std::get_if<Worm>(&node->body)) {
    worm->end_line(ObjectRef(self.context(), id));
  } else if (Entity* entity = node == nullptr ? nullptr : entity_in(node->body); entity != nullptr) {
    clear_line(*entity);
  }
}

void water_changed(ObjectRef self, ObjectId id) {
  ObjectTree::Node* node = live_node(self.state(), id);
  if (node != nullptr && kind_of(node->body) == ObjectKind::Projectile) {
    projectile_water_changed(ObjectRef(self.context(), id));
  } else if (node != nullptr && kind_of(node->body) == ObjectKind::Arrow) {
    // A projectile or an arrow replaces the shared splash with its own answer; worms take the
    // shared one below.
    arrow_water_sound(ObjectRef(self.context(), id));
  } else if (const Entity* entity = node == nullptr ? nullptr : entity_in(node->body); entity != nullptr) {
    play_splash(ObjectRef(self.context(), id), *entity);
  }
}

void skimmed(ObjectRef self, ObjectId id) {
  ObjectTree::Node* node = live_node(self.state(), id);
  if (const Entity* entity = node == nullptr ? nullptr : entity_in(node->body); entity != nullptr) {
    play_bump(ObjectRef(self.context(), id), *entity);
  }
  // Here the kind's own rule follows the shared bump instead of replacing it.
  if (Worm* worm = node == nullptr ? nullptr : std::get_if<Worm>(&node->body)) {
    worm->skimmed(ObjectRef(self.context(), id));
  } else if (node != nullptr && kind_of(node->body) == ObjectKind::StrikeWorm) {
    strike_worm_skimmed(ObjectRef(self.context(), id));
  }
}

}  // namespace pvr::sim
