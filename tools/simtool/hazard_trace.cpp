/// @file hazard_trace.cpp The hazard-trace command of pvr-simtool.
#include "hazard_trace.h"

#include <fmt/format.h>

#include <bit>
#include <string>
#include <variant>
#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/mines.h"
#include "sim/objects/oil_drums.h"
#include "support/hazard_round.h"
#include "support/weapon_round.h"

namespace pvr::tools {

namespace {

namespace kinds = sim::kinds;

// A fixture round is filled with drums and mines at fixed places and stepped for 500 frames, with
// one walking key as its sole input. The observer prints while a step runs and the loop prints the
// state once it is done, so a frame's explosions stand between its number and its figures. The
// land is measured by counting the set bits of its bitmap, and a line is added in the frames where
// that count changed.
constexpr std::uint32_t kHazardTraceFrames = 500;
/// The worm walks right from this frame on.
constexpr std::uint32_t kWalkFrom = 200;
/// Worms trigger these mines within 20 pixels; a one-second fuse.
constexpr sim::MineSpec kFieldMine{.reach = 20, .arming = 0, .trigger_layers = 4, .fuse = 1000, .blast_size = 30};

std::vector<sim::InputMessage> hazard_inputs_at(std::uint32_t frame) {
  std::vector<sim::InputMessage> inputs;
  // The key is sent anew in each frame from 200 on; frames 0 to 199 step with an empty list.
  if (frame >= kWalkFrom) inputs.push_back(sim::InputMessage{static_cast<std::int32_t>(kinds::kKeyRight), 0, {}, 0});
  return inputs;
}

/// Prints the explosions and pushes that reach the root.
class HazardObserver : public sim::MatchObserver {
 public:
  explicit HazardObserver(sim::ObjectId root) : root_(root) {}
  void on_message(sim::ObjectId receiver, const sim::Message& message) override {
    // Explosion messages that go to other receivers are passed over, so the blast isn't listed
    // again for each object it reaches.
    if (receiver != root_ || message.type != kinds::kExplosion) return;
    std::string text;
    // At most seven words are printed, fewer when the payload is shorter. The cast shows them
    // signed, so a word of 0xFFFFFFFF reads -1.
    for (std::size_t i = 0; i < 7 && i < message.payload.size(); ++i) {
      text += fmt::format(" {}", static_cast<std::int32_t>(message.payload[i]));
    }
    fmt::print("  explosion from {}:{}\n", message.sender, text);
  }
  void on_event(const sim::Event& event) override {
    if (const auto* d = std::get_if<sim::events::DudMineShown>(&event)) {
      fmt::print("  event dud mine at {} {}\n", d->x, d->y);
    }
  }
  void on_command(const sim::InputMessage&) override {}

 private:
  sim::ObjectId root_;
};

std::size_t hazard_land_pixels(const sim::LandBitmap& land) {
  std::size_t n = 0;
  // One bit is one pixel, and the order of the bits within a byte doesn't matter to the sum: 0xF0
  // adds 4.
  for (const std::uint8_t byte : land.bits) n += static_cast<std::size_t>(std::popcount(byte));
  return n;
}

}  // namespace

int run_hazard_trace() {
  sim::test::WormRoundSpec spec;
  spec.width = 640;
  spec.height = 128;
  spec.floor = 100;
  sim::MatchState state = sim::test::weapon_round(spec);
  sim::test::add_hazard_kit(state);
  // The round's own slot counts: the settings' are not known to the
  // program (see MatchState::mine_limit).
  state.mine_limit = 4;
  state.fire_limit = 48;
  state.mine_duds = 1;
  // Entries 0, 3, 6 and 9 become 1 and the other six 0. The count set below must equal the number
  // of entries filled here.
  for (std::size_t i = 0; i < 10; ++i) state.bags[0].values[i] = static_cast<std::int32_t>(i % 3 == 0 ? 1 : 0);
  state.bags[0].count = 10;
  const sim::ObjectId launcher = state.objects.find_by_tag(0, sim::kClassObjectListener);
  std::vector<sim::ObjectId> drums;
  // Positions are 16.16 fixed point, so pixel 40 is passed as 2621440; the printing below shifts
  // back by 16.
  for (const std::int32_t x : {40, 76, 120}) drums.push_back(sim::create_oil_drum(state, launcher, x << 16, 40 << 16, 1));
  for (const std::int32_t x : {360, 380, 400, 420, 440}) {
    sim::place_mine(state, launcher, kFieldMine, sim::ShotLaunch{.x = x << 16, .y = 60 << 16}, true, false);
  }
  // The state is written straight into the body, with no message sent. std::get throws if the node
  // holds anything but an oil drum.
  std::get<sim::OilDrum>(state.objects.at(drums.front()).body).entity.state = 1;

  HazardObserver observer(state.objects.root_id());
  // Taken after the set-up, so that only what the steps cut is reported.
  std::size_t pixels = hazard_land_pixels(state.land_bitmap);
  fmt::print("land pixels {}\n", pixels);
  fmt::print("each frame: its number and explosions, then\n");
  fmt::print("  worm x y health | fires: live made | mines: id x y fuse | drums: id x y heat\n");
  for (std::uint32_t frame = 0; frame < kHazardTraceFrames; ++frame) {
    fmt::print("{}\n", frame);
    sim::step_frame(state, hazard_inputs_at(frame), sim::StepOptions{}, &observer, &sim::test::kShotRules);
    std::string line;
    if (const sim::Entity* worm = sim::entity_of(state, state.worm_object(1, 1)); worm != nullptr) {
      line = fmt::format("  {} {} {}", worm->x >> 16, worm->y >> 16, state.worm(1, 1).health());
    } else {
      line = "  no worm";
    }
    std::size_t fires = 0;
    std::string mines;
    std::string drum_text;
    for (const sim::ObjectTree::Node& n : state.objects) {
      // A node marked dead can still stand in the tree; it is neither counted nor listed.
      if (n.dead != 0) continue;
      if (std::holds_alternative<sim::Fire>(n.body)) {
        ++fires;
      } else if (const auto* m = std::get_if<sim::Mine>(&n.body)) {
        // A dud prints a word in place of its fuse, which keeps four columns for each mine.
        mines += fmt::format(" {} {} {} {}", n.id, m->entity.x >> 16, m->entity.y >> 16,
                             m->dud != 0 ? std::string("dud") : fmt::format("{}", m->fuse_left));
      } else if (const auto* d = std::get_if<sim::OilDrum>(&n.body)) {
        drum_text += fmt::format(" {} {} {} {}", n.id, d->entity.x >> 16, d->entity.y >> 16, d->heat);
      }
    }
    // The live fires were counted in the tree just now, while the number made comes from the
    // round's own serial, so the two can differ.
    fmt::print("{} | {} {} |{} |{}\n", line, fires, state.status.fire_serial, mines, drum_text);
    if (const std::size_t now = hazard_land_pixels(state.land_bitmap); now != pixels) {
      fmt::print("  land pixels {} ({} cut)\n", now, pixels - now);
      // Moving the baseline on makes each line tell one frame's cut: counts of 1000, 950 and 940
      // print 50 and then 10.
      pixels = now;
    }
  }
  fmt::print("notes:{}\n", state.fidelity_notes.empty() ? " none" : "");
  for (const std::string_view note : state.fidelity_notes) fmt::print("  {}\n", note);
  return 0;
}

}  // namespace pvr::tools
