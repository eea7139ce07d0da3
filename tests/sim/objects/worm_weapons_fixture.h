/// @file worm_weapons_fixture.h A weapon round for the tests of the weapons
/// a worm uses in hand: two teams of one worm, an observer that also keeps
/// every push and pellet blast delivered, and ways to stand worms and to find a weapon by
/// its class and variant.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/message_kinds.h"
#include "sim/core/observer_log.h"
#include "sim/objects/worm.h"
#include "support/weapon_round.h"

namespace pvr::sim::test {

struct DeliveredPush {
  ObjectId receiver = 0;
  std::vector<std::uint32_t> words;
};

/// The observer log that keeps the words of every push (message 75).
class PushLog : public ObserverLog {
 public:
  void on_message(ObjectId receiver, const Message& message) override {
    if (message.type == kinds::kPush) pushes.push_back({receiver, {message.payload.begin(), message.payload.end()}});
    if (message.type == kinds::kArcExplosion) blasts.push_back({receiver, {message.payload.begin(), message.payload.end()}});
    ObserverLog::on_message(receiver, message);
  }
  std::vector<DeliveredPush> pushes_to(ObjectId id) const {
    std::vector<DeliveredPush> found;
    for (const DeliveredPush& p : pushes) {
      if (p.receiver == id) found.push_back(p);
    }
    return found;
  }
  std::vector<DeliveredPush> pushes;
  /// Message 118, the gun pellets' blasts.
  std::vector<DeliveredPush> blasts;
};

inline WormRoundSpec two_team_spec(std::int32_t logic = 500, std::uint32_t width = 160) {
  WormRoundSpec spec;
  spec.teams = 2;
  spec.logic = logic;
  spec.width = width;
  return spec;
}

struct HandWeaponFixture {
  explicit HandWeaponFixture(const WormRoundSpec& spec = two_team_spec()) : state(weapon_round(spec)) {
    // Cut shapes 1 to 15: 4 x 4 squares about their centres.
    LandBitmap square = blank_land(4, 4);
    for (std::uint32_t y = 0; y < 4; ++y) {
      for (std::uint32_t x = 0; x < 4; ++x) set_land_pixel(square, x, y, true);
    }
    for (std::size_t k = 1; k < state.land.cut_shapes.size(); ++k) state.land.cut_shapes[k] = ShapeMask{0, 2, 2, square};
  }

  ObjectId id(std::int32_t t = 1) const { return state.worm_object(t, 1); }
  Worm& worm(std::int32_t t = 1) { return std::get<Worm>(state.objects.at(id(t)).body); }
  ObjectRef ref(std::int32_t t = 1) { return ObjectRef(context, id(t)); }
  /// Puts worm t at the whole pixel (x, y), at rest.
  void stand(std::int32_t t, std::int32_t x, std::int32_t y) {
    Entity& e = worm(t).entity;
    e.x = x * 0x10000;
    e.y = y * 0x10000;
    e.vx = e.vy = 0;
  }
  /// The first weapon of this class and variant.
  std::uint32_t weapon_of(std::int32_t cls, std::int32_t variant) const {
    for (std::uint32_t w = 1; w < kWeaponCount; ++w) {
      if (state.weapons[w].words[12] == cls && state.weapons[w].words[13] == variant) return w;
    }
    return 0;
  }
  std::size_t notes(std::string_view text) const {
    std::size_t n = 0;
    for (const std::string_view note : state.fidelity_notes) n += note == text ? 1 : 0;
    return n;
  }
  /// The messages of a type that reached the landscape.
  std::size_t to_landscape(std::uint32_t type) const {
    const ObjectId land = state.objects.find_by_tag(0, kClassLandscape);
    std::size_t n = 0;
    for (const Seen& s : log.seen) n += s.receiver == land && s.type == type ? 1 : 0;
    return n;
  }
  /// Frames until the worms have fallen onto the floor and stand.
  void settle_on_floor() {
    for (int i = 0; i < 60; ++i) step();
  }
  void step(std::vector<InputMessage> inputs = {}) {
    step_frame(state, inputs, StepOptions{}, &log, &test::kShotRules);
  }

  MatchState state;
  PushLog log;
  StepContext context{state, &log, &test::kShotRules};
};

}  // namespace pvr::sim::test
