/// @file kind_traces.cpp The strike-trace and gas-trace commands of pvr-simtool.
#include "kind_traces.h"

#include <fmt/format.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/weapons.h"
#include "sim/objects/worm.h"
#include "support/weapon_round.h"
#include "trace_inputs.h"

namespace pvr::tools {

namespace {

namespace kinds = sim::kinds;

// Both traces start from the same small land and share one loop; they differ in the weapon's row
// and in a function that gives the inputs of each frame, so the loop needs to know nothing of the
// weapon. The observer prints messages and events while a step runs, and the objects are read from
// the state once the step is done. The observer holds a reference to that state, which must
// therefore outlive it. The loop ends early when the worm's object goes.
constexpr std::uint32_t kAirStrike = 27;
constexpr std::uint32_t kDynamite = 21;

using Inputs = std::function<std::vector<sim::InputMessage>(std::uint32_t)>;

/// Prints what reaches the root (shots, explosions) and the poison that
/// reaches the worms.
class KindObserver : public sim::MatchObserver {
 public:
  explicit KindObserver(const sim::MatchState& state) : state_(state) {}
  void on_message(sim::ObjectId receiver, const sim::Message& message) override {
    const char* name = nullptr;
    // One word is printed unless the kind asks for more below.
    std::size_t words = 1;
    // The root's messages are narrowed to four kinds. Poison is looked for only at the other
    // receivers, as the switch's default drops whatever else reaches the root.
    if (receiver == state_.objects.root_id()) {
      switch (message.type) {
        case kinds::kWeaponUsed: name = "weapon used"; words = 8; break;
        case kinds::kShotMade: name = "shot made"; break;
        case kinds::kShotGone: name = "shot gone"; break;
        case kinds::kExplosion: name = "explosion"; words = 7; break;
        default: return;
      }
    } else if (message.type == kinds::kPoisoned) {
      name = "poisoned";
      words = 3;
    } else {
      return;
    }
    std::string text;
    // Stops at the payload's end when it holds fewer words than the kind asks for.
    for (std::size_t i = 0; i < words && i < message.payload.size(); ++i) {
      text += fmt::format(" {}", static_cast<std::int32_t>(message.payload[i]));
    }
    fmt::print("  message {} ({}) from {} to {}:{}\n", message.type, name, message.sender, receiver, text);
  }
  void on_event(const sim::Event& event) override {
    if (const auto* e = std::get_if<sim::events::ExplosionShown>(&event)) {
      fmt::print("  event explosion shown at {} {} strength {}\n", e->x, e->y, e->strength);
    } else if (const auto* s = std::get_if<sim::events::SoundPlay>(&event)) {
      fmt::print("  event sound {} kind {} channel {}\n", s->sound.id, s->sound.kind, s->channel);
    }
  }
  void on_command(const sim::InputMessage&) override {}

 private:
  const sim::MatchState& state_;
};

/// The objects of the weapons' kinds, one line.
std::string kind_objects(const sim::MatchState& state) {
  std::string text;
  std::size_t clouds = 0;
  std::string last_cloud;
  for (const sim::ObjectTree::Node& n : state.objects) {
    if (n.dead != 0) continue;
    if (const auto* s = std::get_if<sim::Strike>(&n.body)) {
      text += fmt::format(" | strike {} {} {} {} {}", n.id, s->x, s->releasing, s->reach, s->spec.drops);
    } else if (const auto* p = std::get_if<sim::Projectile>(&n.body)) {
      // Positions and speeds are printed unshifted, so that movement of less than a pixel shows;
      // an x of 240 pixels reads 15728640.
      text += fmt::format(" | shot {} {} {} {} {}", n.id, p->entity.x, p->entity.y, p->entity.vx, p->entity.vy);
    } else if (const auto* c = std::get_if<sim::TimedCharge>(&n.body)) {
      text += fmt::format(" | charge {} {} {} {} {} {}", n.id, c->entity.x, c->entity.y, c->arming, c->fuse,
                          c->gas_share);
    } else if (const auto* g = std::get_if<sim::GasCloud>(&n.body)) {
      ++clouds;
      // Overwritten by each cloud met, so it ends as the last one in the tree's order. A charge
      // can leave many clouds, and one line couldn't list them readably.
      last_cloud = fmt::format("{} {} {} {}", n.id, g->x, g->y, g->age);
    }
  }
  if (clouds != 0) text += fmt::format(" | {} clouds, last {}", clouds, last_cloud);
  return text;
}

/// The worm and the objects are printed every `every` frames, the messages
/// and events of every frame.
int run_kind_trace(sim::MatchState& state, const Inputs& inputs, std::uint32_t frames, std::uint32_t every) {
  // Taken once, so that the loop follows this very object and notices when it goes.
  const sim::ObjectId worm_id = state.worm_object(1, 1);
  KindObserver observer(state);
  fmt::print("each frame: its number, its messages and events, then every {} frames\n", every);
  fmt::print("  worm state health | strike id x releasing reach drops | shot id x y vx vy\n");
  fmt::print("  | charge id x y arming fuse gas | clouds, the last: id x y age\n");
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    fmt::print("{}\n", frame);
    sim::step_frame(state, inputs(frame), sim::StepOptions{}, &observer, &sim::test::kShotRules);
    const sim::ObjectTree::Node* node = state.objects.find(worm_id);
    // Tested in each frame, before the frames that print no state are skipped. The closing figures
    // are still printed after the break, and the exit code stays 0.
    if (node == nullptr || node->dead != 0) {
      fmt::print("the worm is gone\n");
      break;
    }
    // With 5, the state is printed at frames 0, 5, 10 and so on. A value of 0 would divide by
    // zero.
    if (frame % every != 0) continue;
    const sim::Worm& worm = std::get<sim::Worm>(node->body);
    fmt::print("  {} {}{}\n", worm.entity.state, state.worm(1, 1).health(), kind_objects(state));
  }
  fmt::print("weapon load {}\n", state.status.weapon_load);
  fmt::print("quirk codes:{}\n", state.quirk_codes.empty() ? " none" : "");
  for (const std::uint8_t code : state.quirk_codes) fmt::print("  {}\n", code);
  fmt::print("notes:{}\n", state.fidelity_notes.empty() ? " none" : "");
  for (const std::string_view note : state.fidelity_notes) fmt::print("  {}\n", note);
  return 0;
}

sim::MatchState trace_round() {
  sim::test::WormRoundSpec spec;
  spec.width = 320;
  spec.height = 128;
  spec.floor = 100;
  return sim::test::weapon_round(spec);
}

}  // namespace

int run_strike_trace() {
  sim::MatchState state = trace_round();
  // The target: 80 pixels right of the worm, on the floor; flying right.
  const std::uint32_t point = 240u | (96u << 16);
  const Inputs inputs = [point](std::uint32_t frame) {
    std::vector<sim::InputMessage> in;
    // The choice, the target and the fire key go in frames of their own, two apart, so each has
    // been stepped before the next arrives. The other frames send nothing.
    if (frame == 30) add_input(in, kinds::kSelectWeapon, {1, 1, kAirStrike, 1});
    // The target is a single word with x in its low half and y in its high half: 96 * 65536 + 240
    // = 6291696.
    if (frame == 32) add_input(in, kinds::kTakeTarget, {1, 1, point, 1, 1});
    if (frame == 34) add_input(in, kinds::kKeyFire);
    return in;
  };
  return run_kind_trace(state, inputs, 200, 1);
}

int run_gas_trace() {
  sim::MatchState state = trace_round();
  // A row that sets a timed charge down: its gas carries poison 5, its
  // blast strength 30.
  sim::WeaponEntry& row = state.weapons[kDynamite];
  // The row is a reference into this trace's own state, and it must be rewritten before frame 30,
  // when the weapon is chosen.
  row.words[sim::weapon_words::kClass] = 2;
  row.words[sim::weapon_words::kLauncher] = 3;
  row.words[15] = 0;
  row.words[16] = 0;
  row.words[17] = 5;
  row.words[18] = 30;
  const Inputs inputs = [](std::uint32_t frame) {
    std::vector<sim::InputMessage> in;
    if (frame == 30) add_input(in, kinds::kSelectWeapon, {1, 1, kDynamite, 1});
    // No target is sent in this trace; the fire key alone follows the choice of the weapon.
    if (frame == 34) add_input(in, kinds::kKeyFire);
    return in;
  };
  // 560 frames printed every 5 give 112 state lines, the last at frame 555, if the worm lasts that
  // long.
  return run_kind_trace(state, inputs, 560, 5);
}

}  // namespace pvr::tools
