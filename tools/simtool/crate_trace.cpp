/// @file crate_trace.cpp The crate trace: the round's crates and gravestones
/// are compared from frame to frame, and what a frame changed is printed
/// with the crate events it told.
#include "crate_trace.h"

#include <fmt/format.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "sim/objects/crates.h"
#include "sim/objects/gravestones.h"
#include "support/timed_round.h"

namespace pvr::tools {

namespace {

constexpr std::int32_t kTraceOne = 0x10000;
constexpr int kTraceFrames = 1000;
/// The scripted frames: a crate over the first team's worm, the worm
/// announced (as the worm of a turn in play is) once the crate rests on it,
/// a gravestone, and a crate opened.
constexpr std::uint32_t kCrateOverWormFrame = 30;
constexpr std::uint32_t kAnnounceFrame = 150;
constexpr std::uint32_t kGravestoneFrame = 200;
constexpr std::uint32_t kOpenFrame = 560;

/// The events of a frame that concern crates and gravestones.
class CrateEvents : public sim::MatchObserver {
 public:
  void on_message(sim::ObjectId, const sim::Message&) override {}
  void on_command(const sim::InputMessage&) override {}
  void on_event(const sim::Event& event) override {
    std::string text;
    if (const auto* touch = std::get_if<sim::events::TouchShown>(&event)) {
      text = fmt::format("taken by {}.{} ({})", touch->team, touch->worm, touch->result);
    } else if (const auto* blast = std::get_if<sim::events::ExplosionShown>(&event)) {
      text = fmt::format("explosion {} at ({}, {})", blast->strength, blast->x >> 16, blast->y >> 16);
    } else if (std::holds_alternative<sim::events::Splash>(event)) {
      text = "bubble";
    } else if (const auto* sound = std::get_if<sim::events::SoundPlay>(&event)) {
      const std::uint16_t id = sound->sound.id;
      if (sound->sound.kind != sim::SoundRef::kEffect || (id != 20 && id != 52 && id != 59 && id != 67 && id != 81)) {
        return;
      }
      text = fmt::format("sound {}", id);
    } else {
      return;
    }
    if (!names.empty()) names += ", ";
    names += text;
  }
  std::string names;
};

/// What the trace shows of a crate or a gravestone.
std::string describe(const sim::ObjectTree::Node& node) {
  if (const auto* crate = std::get_if<sim::Crate>(&node.body)) {
    return fmt::format("crate {} kind {} weapon {} x {} state {}", node.id, crate->spec.kind, crate->spec.weapon,
                       crate->entity.x >> 16, crate->entity.state);
  }
  if (const auto* stone = std::get_if<sim::Gravestone>(&node.body)) {
    return fmt::format("gravestone {} of team {} x {} sunk {}", node.id, stone->team, stone->entity.x >> 16,
                       stone->sunk);
  }
  return {};
}

/// The crates and gravestones of the round by id; a resting one is listed
/// with its row, a moving one without it, so that a fall prints once.
std::map<sim::ObjectId, std::string> objects_of(const sim::MatchState& state) {
  std::map<sim::ObjectId, std::string> found;
  for (const sim::ObjectTree::Node& node : state.objects) {
    if (node.dead != 0) continue;
    const std::string text = describe(node);
    if (text.empty()) continue;
    const sim::Entity* e = sim::entity_of(state, node.id);
    const bool still = e->vx == 0 && e->vy == 0;
    found[node.id] = still ? fmt::format("{} y {}", text, e->y >> 16) : text + " moving";
  }
  return found;
}

}  // namespace

int run_crate_trace() {
  test::TimedRoundSpec spec;
  spec.turn_seconds = 3;
  spec.round_seconds = 14;
  sim::MatchState state = test::timed_round(spec);
  // The fixture's shapes have no crate: a 12 x 12 box standing on its
  // origin's row.
  state.land.collision_shapes[5] = test::box_shape(12, 12, 6, 11);
  sim::MatchSettings& settings = state.settings;
  settings.set_u16(238, 4);  // at most four crates on the map
  settings.set_byte(241, 25);  // health crates give 25
  settings.set_byte(73, 1);  // a drop every 250 frames too
  const std::int32_t crate_kinds[] = {1, 2, 4, 1};
  state.bags[6] = {};
  state.bags[7] = {};
  for (const std::int32_t k : crate_kinds) state.bags[6].values[static_cast<std::size_t>(state.bags[6].count++)] = k;
  for (const std::int32_t w : {1, 3, 6, 62, 64}) {
    state.weapons[static_cast<std::size_t>(w)].words[9] = 1;   // crate weight
    state.weapons[static_cast<std::size_t>(w)].words[10] = 2;  // uses in a crate
  }
  fmt::print("crates: 2 teams of one worm, turn 3 s, round 14 s, at most 4 crates, kinds 1 2 4 1, drops every "
             "250 frames\n");

  std::map<sim::ObjectId, std::string> last = objects_of(state);
  for (int n = 0; n < kTraceFrames; ++n) {
    CrateEvents events;
    sim::StepContext scripted(state, &events, &sim::object_rules());
    const sim::ObjectRef root(scripted, state.objects.root_id());
    const std::uint32_t frame = state.frame_block.frame + 1;
    if (frame == kCrateOverWormFrame) {
      if (const sim::Entity* worm = sim::entity_of(state, state.worm_object(1, 1))) {
        sim::CrateSpec crate;
        crate.kind = sim::kWeaponCrate;
        crate.weapon = 3;
        crate.count = 2;
        crate.x = worm->x;
        crate.y = worm->y - 60 * kTraceOne;
        sim::make_crate(root, crate, sim::kWithParachute);
      }
    } else if (frame == kAnnounceFrame) {
      state.worm_body(1, 1).announced = 1;
    } else if (frame == kGravestoneFrame) {
      sim::place_gravestone(root, 2, 300 * kTraceOne, 40 * kTraceOne, 1);
    } else if (frame == kOpenFrame) {
      for (const sim::ObjectTree::Node& node : state.objects) {
        if (node.dead == 0 && std::holds_alternative<sim::Crate>(node.body)) {
          sim::Message open;
          open.type = sim::kinds::kOpenCrate;
          open.sender = root.id();
          scripted.deliver_message(node.id, open);
          break;
        }
      }
    }
    test::step_quietly(state, &events);
    const std::map<sim::ObjectId, std::string> now = objects_of(state);
    std::vector<std::string> changes;
    for (const auto& [id, text] : now) {
      const auto was = last.find(id);
      if (was == last.end()) {
        changes.push_back("new " + text);
      } else if (was->second != text) {
        changes.push_back(text);
      }
    }
    for (const auto& [id, text] : last) {
      if (now.find(id) == now.end()) changes.push_back(fmt::format("gone {}", id));
    }
    if (!changes.empty() || !events.names.empty()) {
      std::string line = fmt::format("{:>5}", state.frame_block.frame);
      for (const std::string& change : changes) line += " | " + change;
      if (!events.names.empty()) line += " | " + events.names;
      fmt::print("{}\n", line);
    }
    last = now;
  }
  const sim::Manager& m = test::manager_of(state);
  fmt::print("end: frame {}, crates on the map {}, crates dropped {}, team 1 worm crates {}, team 2 worm crates {}\n",
             state.frame_block.frame, state.status.crate_count, m.crates_dropped, state.worm(1, 1).words[6],
             state.worm(2, 1).words[6]);
  fmt::print("notes:{}\n", state.fidelity_notes.empty() ? " none" : "");
  for (const std::string_view note : state.fidelity_notes) fmt::print("  {}\n", note);
  return 0;
}

}  // namespace pvr::tools
