/// @file hazard_fixture.h The weapon round with what mines, oil drums and
/// fires need, and ways to reach them and count what a round holds.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "sim/objects/fire.h"
#include "sim/objects/mines.h"
#include "sim/objects/oil_drums.h"
#include "support/hazard_round.h"
#include "weapon_fixture.h"

namespace pvr::sim::test {

struct HazardFixture : WeaponFixture {
  explicit HazardFixture(const WormRoundSpec& spec = {}) : WeaponFixture(spec) {
    fire_listener = add_hazard_kit(state);
  }

  Fire& fire(ObjectId id) { return fire_at(state.objects, id); }
  Mine& mine(ObjectId id) { return std::get<Mine>(state.objects.at(id).body); }
  OilDrum& drum(ObjectId id) { return std::get<OilDrum>(state.objects.at(id).body); }

  /// The live fires in id order.
  std::vector<ObjectId> fires() const {
    std::vector<ObjectId> ids;
    for (const ObjectTree::Node& node : state.objects) {
      if (node.dead == 0 && std::holds_alternative<Fire>(node.body)) ids.push_back(node.id);
    }
    return ids;
  }

  /// A fire at (x, y) in pixels, still, of team 0, that never spreads.
  static FireSpec fire_spec(std::int32_t x, std::int32_t y) {
    return FireSpec{.x = x * kOne, .y = y * kOne, .push_word = 1, .lifetime = 5000, .spread_delay = 100};
  }

  /// The explosions sent to the root, as their first seven words.
  std::vector<std::vector<std::uint32_t>> explosions;
  void keep_explosions() {
    log.hook = [this](ObjectId receiver, const Message& message) {
      if (receiver == root() && message.type == kinds::kExplosion) {
        explosions.emplace_back(message.payload.begin(), message.payload.begin() + 7);
      }
    };
  }

  ObjectId fire_listener = 0;
};

}  // namespace pvr::sim::test
