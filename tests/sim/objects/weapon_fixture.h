/// @file weapon_fixture.h The weapon round for the tests of explosions,
/// shots and firing: an observer that keeps everything, a context with the
/// object kinds' rules, and ways to make shots and send messages.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/observer_log.h"
#include "sim/objects/projectiles.h"
#include "sim/core/fixed_math.h"
#include "sim/objects/worm.h"
#include "support/weapon_round.h"

namespace pvr::sim::test {

using pvr::sim::kOne;

struct WeaponFixture {
  explicit WeaponFixture(const WormRoundSpec& spec = {}) : state(weapon_round(spec)) {}

  ObjectId worm_id() const { return state.worm_object(1, 1); }
  Worm& worm() { return std::get<Worm>(state.objects.at(worm_id()).body); }
  ObjectRef worm_ref() { return ObjectRef(context, worm_id()); }
  ObjectId root() const { return state.objects.root_id(); }
  ObjectRef root_ref() { return ObjectRef(context, root()); }
  ObjectId launcher() const { return state.objects.find_by_tag(0, kClassObjectListener); }
  Projectile& shot(ObjectId id) { return std::get<Projectile>(state.objects.at(id).body); }
  bool alive(ObjectId id) const {
    const ObjectTree::Node* node = state.objects.find(id);
    return node != nullptr && node->dead == 0;
  }

  /// A plain shot in the air above the floor: no gravity, no fuse, a blast
  /// of size 20 (no spread), stopped by land and worms.
  static ShotSpec plain_spec() {
    ShotSpec spec;
    spec.shape = kShotShape;
    spec.main.collide_mask = 0x6;
    spec.main.blast_size = 20;
    spec.main.fuse = 10000;
    return spec;
  }
  static ShotLaunch launch_at(std::int32_t x, std::int32_t y, std::int32_t team = 1) {
    ShotLaunch launch;
    launch.team = team;
    launch.worm = 1;
    launch.x = x * kOne;
    launch.y = y * kOne;
    return launch;
  }
  ObjectId make_shot(const ShotSpec& spec, const ShotLaunch& launch, bool burst = false) {
    return create_projectile(root_ref(), launcher(), spec, launch, burst);
  }

  /// Delivers a message with these payload words to an object.
  void send(ObjectId to, std::uint32_t type, std::initializer_list<std::uint32_t> words = {}) {
    const std::vector<std::uint32_t> payload(words);
    Message message;
    message.type = type;
    message.sender = root();
    message.payload = payload;
    message.length = static_cast<std::int32_t>(payload.size() * 4);
    context.deliver_message(to, message);
  }

  void step(std::vector<InputMessage> inputs = {}) { step_frame(state, inputs, StepOptions{}, &log, &test::kShotRules); }
  /// Frames until the worm has fallen onto the floor and stands.
  void settle() {
    for (int i = 0; i < 60; ++i) step();
  }

  std::size_t notes(std::string_view text) const {
    std::size_t n = 0;
    for (const std::string_view note : state.fidelity_notes) n += note == text ? 1 : 0;
    return n;
  }
  /// The messages of a type that reached the root.
  std::size_t to_root(std::uint32_t type) const {
    std::size_t n = 0;
    for (const Seen& s : log.seen) n += s.receiver == root() && s.type == type ? 1 : 0;
    return n;
  }

  MatchState state;
  ObserverLog log;
  StepContext context{state, &log, &test::kShotRules};
};

}  // namespace pvr::sim::test
