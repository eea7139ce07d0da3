/// @file hazard_fixture.h The weapon round with what mines, oil drums and
/// fires need: the fires' listener, the land cut shapes a fire burns with,
/// the drum's collision shape, and ways to count what a round holds.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "sim/core/listeners.h"
#include "sim/objects/fire.h"
#include "sim/objects/mines.h"
#include "sim/objects/oil_drums.h"
#include "weapon_fixture.h"

namespace pvr::sim::test {

/// The drum's collision shape 9: 8 x 8 pixels, its origin at the centre.
inline constexpr std::uint32_t kDrumShape = 9;

struct HazardFixture : WeaponFixture {
  explicit HazardFixture(const WormRoundSpec& spec = {}) : WeaponFixture(spec) {
    fire_listener = setup::make_listener_23(state);
    // Cut shapes 12 to 15, 5 x 5 pixels down to 2 x 2.
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::uint32_t side = 5 - k;
      LandBitmap bits = blank_land(side, side);
      for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) set_land_pixel(bits, x, y, true);
      }
      state.land.cut_shapes[12 + k] =
          ShapeMask{0, static_cast<std::int32_t>(side / 2), static_cast<std::int32_t>(side / 2), bits};
    }
    LandBitmap drum_bits = blank_land(8, 8);
    for (std::uint32_t y = 0; y < 8; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) set_land_pixel(drum_bits, x, y, true);
    }
    state.land.collision_shapes[kDrumShape] = ShapeMask{0, 4, 4, drum_bits};
  }

  Fire& fire(ObjectId id) { return std::get<Fire>(state.objects.at(id).body); }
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
