/// @file weapon_trace.cpp The weapon-trace command of pvr-simtool.
#include "weapon_trace.h"

#include <fmt/format.h>

#include <bit>
#include <string>
#include <variant>
#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/worm.h"
#include "support/weapon_round.h"
#include "trace_inputs.h"
#include "trace_messages.h"

namespace pvr::tools {

namespace {

namespace kinds = sim::kinds;

constexpr std::uint32_t kBazooka = 1;
// Frames run from 0 to 239. The last scripted input falls in frame 140, which leaves 99 more
// frames for the shot to fly and explode.
constexpr std::uint32_t kWeaponTraceFrames = 240;

/// The inputs of a frame: the weapon is selected, the aim raised, the fire
/// key held to charge and released.
std::vector<sim::InputMessage> weapon_inputs_at(std::uint32_t frame) {
  std::vector<sim::InputMessage> inputs;
  // The length comes from add_input at 4 bytes per word, so these four words make a 16-byte
  // payload.
  if (frame == 30) add_input(inputs, kinds::kSelectWeapon, {1, 1, kBazooka, 1});
  // The step gets a fresh input list each frame, so the aim key is sent again in each of the 80
  // frames from 35 to 114.
  if (frame >= 35 && frame < 115) add_input(inputs, kinds::kKeyUp);
  // Fire is sent once, not repeated like the aim key. The charge lasts until the release 20 frames
  // later, so the gap between the two frame numbers sets the shot's power.
  if (frame == 120) add_input(inputs, kinds::kKeyFire);
  if (frame == 140) add_input(inputs, kinds::kKeyFireRelease);
  return inputs;
}

/// Prints what the turn of the weapon tells the root, and the explosion's
/// events.
class TraceObserver : public sim::MatchObserver {
 public:
  explicit TraceObserver(sim::ObjectId root) : root_(root) {}
  void on_message(sim::ObjectId receiver, const sim::Message& message) override {
    // The observer is told the receiver of each message; only those that reach the root are
    // printed.
    if (receiver != root_) return;
    const char* name = nullptr;
    // This is an upper limit: print_root_message also stops at the payload's end, so a shorter
    // message prints fewer words.
    std::size_t words = 1;
    switch (message.type) {
      case kinds::kWeaponUsed: name = "weapon used"; words = 8; break;
      case kinds::kShotMade: name = "shot made"; break;
      case kinds::kShotGone: name = "shot gone"; break;
      case kinds::kExplosion: name = "explosion"; words = 7; break;
      case kinds::kHitReport: name = "hit report"; break;
      // Leaving here for other kinds keeps name from being null at the print below.
      default: return;
    }
    print_root_message(message, name, words);
  }
  void on_event(const sim::Event& event) override {
    if (const auto* e = std::get_if<sim::events::ExplosionShown>(&event)) {
      fmt::print("  event explosion shown at {} {} strength {}\n", e->x, e->y, e->strength);
    } else if (const auto* c = std::get_if<sim::events::CraterPicture>(&event)) {
      fmt::print("  event crater picture kind {} size {} value {}\n", c->kind, c->size, c->second);
    }
  }
  void on_command(const sim::InputMessage&) override {}

 private:
  sim::ObjectId root_;
};

// Counts the set bits of the bitmap, so a byte of 0xF0 adds 4. Comparing two counts shows how much
// land was cut between them.
std::size_t land_pixels(const sim::LandBitmap& land) {
  std::size_t n = 0;
  for (const std::uint8_t byte : land.bits) n += static_cast<std::size_t>(std::popcount(byte));
  return n;
}

}  // namespace

int run_weapon_trace() {
  sim::test::WormRoundSpec spec;
  spec.width = 320;
  spec.height = 128;
  spec.floor = 100;
  sim::MatchState state = sim::test::weapon_round(spec);
  const sim::ObjectId worm_id = state.worm_object(1, 1);
  TraceObserver observer(state.objects.root_id());
  // Counted before the first step, so that a cut in frame 0 would be reported too.
  std::size_t pixels = land_pixels(state.land_bitmap);
  fmt::print("land pixels {}\n", pixels);
  fmt::print("each frame: its number, its messages and events, then\n");
  fmt::print("  state aim power health | shots: id x y vx vy fuse\n");
  for (std::uint32_t frame = 0; frame < kWeaponTraceFrames; ++frame) {
    fmt::print("{}\n", frame);
    // The observer prints while the step runs, so its lines come between the frame number above
    // and the state line below.
    sim::step_frame(state, weapon_inputs_at(frame), sim::StepOptions{}, &observer, &sim::test::kShotRules);
    // Looked up by id after every step, because the step may have removed the worm. A node still
    // in the tree but marked dead ends the trace as well.
    const sim::ObjectTree::Node* node = state.objects.find(worm_id);
    if (node == nullptr || node->dead != 0) {
      fmt::print("the worm is gone\n");
      break;
    }
    const sim::Worm& worm = std::get<sim::Worm>(node->body);
    std::string shots;
    for (const sim::ObjectTree::Node& n : state.objects) {
      const auto* shot = std::get_if<sim::Projectile>(&n.body);
      // The tree holds objects of several types; those that aren't projectiles, and dead ones, are
      // left out of the line.
      if (shot == nullptr || n.dead != 0) continue;
      const sim::Entity& e = shot->entity;
      shots += fmt::format(" | {} {} {} {} {} {}", n.id, e.x, e.y, e.vx, e.vy, shot->fuse_left);
    }
    fmt::print("  {} {} {} {}{}\n", worm.entity.state, worm.aim_angle, worm.power, state.worm(1, 1).health(), shots);
    // The base moves with each change, so the cut is that of this frame alone: from 1000 to 990
    // pixels prints "990 (10 cut)".
    if (const std::size_t now = land_pixels(state.land_bitmap); now != pixels) {
      fmt::print("  land pixels {} ({} cut)\n", now, pixels - now);
      pixels = now;
    }
  }
  // Reached after an early break too, so the closing lines are printed and 0 is returned even when
  // the worm is gone.
  fmt::print("weapon load {}\n", state.status.weapon_load);
  fmt::print("notes:{}\n", state.fidelity_notes.empty() ? " none" : "");
  for (const std::string_view note : state.fidelity_notes) fmt::print("  {}\n", note);
  return 0;
}

}  // namespace pvr::tools
