/// @file steering_trace.cpp The rope-trace and homing-trace commands of
/// pvr-simtool.
#include "steering_trace.h"

#include <fmt/format.h>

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

// Serves both as the weapon word of the select message and as the index into state.weapons.
constexpr std::uint32_t kHomingMissile = 2;
constexpr std::uint32_t kNinjaRope = 37;

using Script = std::vector<sim::InputMessage> (*)(std::uint32_t frame);

/// The rope: selected, aimed up, shot; a swing to the right and back, a
/// climb, and the rope let go.
std::vector<sim::InputMessage> rope_inputs_at(std::uint32_t frame) {
  std::vector<sim::InputMessage> inputs;
  if (frame == 30) add_input(inputs, kinds::kSelectWeapon, {1, 1, kNinjaRope, 1});
  // A held key is one message per frame, here for the 40 frames 35 to 74; the fire key below is
  // instead a press and a separate release.
  if (frame >= 35 && frame < 75) add_input(inputs, kinds::kKeyUp);
  if (frame == 80) add_input(inputs, kinds::kKeyFire);
  if (frame == 81) add_input(inputs, kinds::kKeyFireRelease);
  if (frame >= 100 && frame < 160) add_input(inputs, kinds::kKeyRight);
  if (frame >= 200 && frame < 260) add_input(inputs, kinds::kKeyLeft);
  if (frame >= 280 && frame < 300) add_input(inputs, kinds::kKeyUp);
  // The last input of the script; run_rope_trace runs 360 frames, so 29 more follow in which the
  // worm moves without input.
  if (frame == 330) add_input(inputs, kinds::kKeyAction);
  return inputs;
}

/// The Homing Missile: selected, a target taken high up, aimed a
/// high, charged and released.
std::vector<sim::InputMessage> homing_inputs_at(std::uint32_t frame) {
  std::vector<sim::InputMessage> inputs;
  if (frame == 30) add_input(inputs, kinds::kSelectWeapon, {1, 1, kHomingMissile, 1});
  // The target is packed into one word, y in the high 16 bits and x in the low: row 40, column
  // 250, which lies inside the 320 by 128 land of run_homing_trace.
  if (frame == 32) add_input(inputs, kinds::kTakeTarget, {1, 1, (40u << 16) | 250u, 1, 1});
  if (frame >= 35 && frame < 135) add_input(inputs, kinds::kKeyUp);
  if (frame == 140) add_input(inputs, kinds::kKeyFire);
  // The release comes 28 frames after the press, and that gap is the charge; changing either frame
  // changes the shot.
  if (frame == 168) add_input(inputs, kinds::kKeyFireRelease);
  return inputs;
}

/// Prints what the turn of the weapon tells the root.
class SteeringObserver : public sim::MatchObserver {
 public:
  explicit SteeringObserver(sim::ObjectId root) : root_(root) {}
  void on_message(sim::ObjectId receiver, const sim::Message& message) override {
    // Only what reaches the root is printed; messages to other objects are dropped, whatever their
    // kind.
    if (receiver != root_) return;
    const char* name = nullptr;
    std::size_t words = 1;
    switch (message.type) {
      case kinds::kWeaponUsed: name = "weapon used"; words = 8; break;
      case kinds::kShotMade: name = "shot made"; break;
      case kinds::kShotGone: name = "shot gone"; break;
      case kinds::kShotSteered: name = "homing begins"; break;
      case kinds::kExplosion: name = "explosion"; words = 7; break;
      // Other kinds leave here, so name is always set by the time it is printed.
      default: return;
    }
    print_root_message(message, name, words);
  }
  void on_event(const sim::Event& event) override {
    if (const auto* line = std::get_if<sim::events::BoardLine>(&event)) {
      fmt::print("  event board line colour {}\n", line->line.colour());
    }
  }
  void on_command(const sim::InputMessage&) override {}

 private:
  sim::ObjectId root_;
};

// Sets the pixels of a rectangle whose right and bottom edges are excluded: x from x0 to x1 - 1, y
// from y0 to y1 - 1. It does no clipping, so callers pass rectangles inside the land, and it only
// adds land, never clears it.
void fill(sim::LandBitmap& land, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) sim::test::set_land_pixel(land, x, y, true);
  }
}

// Owns the state and steps it with the script's inputs, printing a line of state after each step.
// The script is a plain function of the frame number, counted from 0 here, so the same starting
// state gets the same inputs on each run.
int run_trace(sim::MatchState state, Script script, std::uint32_t frames) {
  // The id is kept rather than a pointer, because a step may change the object tree; the node is
  // looked up afresh after each one.
  const sim::ObjectId worm_id = state.worm_object(1, 1);
  SteeringObserver observer(state.objects.root_id());
  fmt::print("each frame: its number, its messages and events, then\n");
  fmt::print("  state aim x y vx vy | rope: flying tip length bends | shots: id x y vx vy homing\n");
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    // Printed before the step, so that what the observer prints during it lands between the
    // frame's number and its state line.
    fmt::print("{}\n", frame);
    sim::step_frame(state, script(frame), sim::StepOptions{}, &observer, &sim::test::kShotRules);
    const sim::ObjectTree::Node* node = state.objects.find(worm_id);
    // A dead object can still be in the tree, so both cases count as gone. The trace then stops
    // early, and the worm's closing summary is skipped as well.
    if (node == nullptr || node->dead != 0) {
      fmt::print("the worm is gone\n");
      break;
    }
    const sim::Worm& worm = std::get<sim::Worm>(node->body);
    const sim::Entity& e = worm.entity;
    std::int32_t bends = 0;
    for (const sim::LineStep& step : e.planned_arc) bends += step.bend != 0 ? 1 : 0;
    std::string shots;
    for (const sim::ObjectTree::Node& n : state.objects) {
      const auto* shot = std::get_if<sim::Projectile>(&n.body);
      if (shot == nullptr || n.dead != 0) continue;
      const sim::Entity& s = shot->entity;
      // Each shot brings its own leading " | ", so the state line ends cleanly when no shot is
      // alive.
      shots += fmt::format(" | {} {} {} {} {} {}", n.id, s.x, s.y, s.vx, s.vy, shot->homing);
    }
    // The length is shown as 0 when the worm is not on a line, whatever line_length still holds;
    // the bends are counted either way.
    fmt::print("  {} {} {} {} {} {} | {} {} {} {}{}\n", e.state, worm.aim_angle, e.x, e.y, e.vx, e.vy, worm.rope_flying,
               worm.rope_tip,
               e.on_line != 0 ? e.line_length : 0, bends, shots);
  }
  if (const sim::ObjectTree::Node* node = state.objects.find(worm_id); node != nullptr && node->dead == 0) {
    const sim::Worm& worm = std::get<sim::Worm>(node->body);
    fmt::print("ropes left {} rope used {} shots fired {}\n", worm.ropes_left, worm.rope_used, worm.shots_fired);
  }
  fmt::print("quirks {}\n", state.quirk_codes.size());
  fmt::print("notes:{}\n", state.fidelity_notes.empty() ? " none" : "");
  for (const std::string_view note : state.fidelity_notes) fmt::print("  {}\n", note);
  return 0;
}

}  // namespace

int run_rope_trace() {
  sim::test::WormRoundSpec spec;
  spec.width = 320;
  spec.height = 160;
  spec.floor = 140;
  sim::MatchState state = sim::test::weapon_round(spec);
  // A ceiling over the worm and a pillar hanging from it to swing around.
  fill(state.land_bitmap, 0, 0, spec.width, 20);
  // The pillar covers columns 200 to 211 and rows 20 to 89, joining the ceiling's last row, 19,
  // and ending 50 rows above the floor value of 140, which leaves room to swing beneath it.
  fill(state.land_bitmap, 200, 20, 212, 90);
  return run_trace(std::move(state), &rope_inputs_at, 360);
}

int run_homing_trace() {
  sim::test::WormRoundSpec spec;
  spec.width = 320;
  spec.height = 128;
  spec.floor = 100;
  sim::MatchState state = sim::test::weapon_round(spec);
  // This reference points into state, so it has to be read before state is moved into run_trace
  // below.
  const sim::WeaponEntry& missile = state.weapons[kHomingMissile];
  // The main stage's homing mode, delay and time (ms) are words 49 to 51.
  fmt::print("homing mode {} delay {} time {}\n", missile.words[49], missile.words[50], missile.words[51]);
  return run_trace(std::move(state), &homing_inputs_at, 360);
}

}  // namespace pvr::tools
