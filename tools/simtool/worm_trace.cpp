/// @file worm_trace.cpp The worm-trace command of pvr-simtool.
#include "worm_trace.h"

#include <fmt/format.h>

#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/worm.h"
#include "support/worm_round.h"

namespace pvr::tools {

namespace {

/// The script: (first frame, key kind or 0 for none), each key held until
/// the next entry.
struct Phase {
  std::uint32_t from;
  std::uint32_t key;
};

// Entries must stay in ascending order of frame, because key_at takes the last one that has begun.
// Right is held in frames 40 to 69, the action key in frame 70 alone, nothing from 71 to 109, and
// right again from 110 to the end.
constexpr Phase kPhases[] = {{0, 0},
                             {40, sim::kinds::kKeyRight},
                             {70, sim::kinds::kKeyAction},
                             {71, 0},
                             {110, sim::kinds::kKeyRight}};
constexpr std::uint32_t kLastFrame = 400;

std::uint32_t key_at(std::uint32_t frame) {
  std::uint32_t key = 0;
  for (const Phase& phase : kPhases) {
    // There is no early exit, so later entries override earlier ones: frame 75 passes 0, 40, 70
    // and 71 and ends with no key.
    if (frame >= phase.from) key = phase.key;
  }
  return key;
}

}  // namespace

int run_worm_trace() {
  sim::MatchState state = sim::test::worm_round(sim::test::WormRoundSpec{});
  const sim::ObjectId id = state.worm_object(1, 1);
  fmt::print("frame state x y vx vy health\n");
  for (std::uint32_t frame = 0; frame < kLastFrame; ++frame) {
    std::vector<sim::InputMessage> inputs;
    // Key 0 leaves the list empty, so the step runs without inputs.
    if (const std::uint32_t key = key_at(frame); key != 0) {
      inputs.push_back(sim::InputMessage{static_cast<std::int32_t>(key), 0, {}, 0});
    }
    sim::step_frame(state, inputs, sim::StepOptions{}, nullptr, &sim::test::kWormRules);
    const sim::ObjectTree::Node* node = state.objects.find(id);
    // The step may have removed the worm, so it is looked up again before its body is read.
    if (node == nullptr) {
      fmt::print("lost in frame {}\n", frame);
      break;
    }
    const sim::Worm& worm = std::get<sim::Worm>(node->body);
    const sim::Entity& e = worm.entity;
    fmt::print("{} {} {} {} {} {} {}\n", frame, e.state, e.x, e.y, e.vx, e.vy, state.worm(1, 1).health());
  }
  fmt::print("notes:{}\n", state.fidelity_notes.empty() ? " none" : "");
  for (const std::string_view note : state.fidelity_notes) fmt::print("  {}\n", note);
  return 0;
}

}  // namespace pvr::tools
