/// @file bench_match_objects.cpp The object walk and its drawers for one
/// frame of a crowded round: 48 worms with their names, aim and icons, and
/// 100 other objects (crates with countdowns, mines with fuses, shots in
/// flight with fuse labels, oil drums, fires), every moving object previewed
/// by the simulation. The frame's copy of the state is made once: its cost
/// belongs to the frame build.
#include <benchmark/benchmark.h>

#include <vector>

#include "renderer/match_view/object_walk.h"
#include "sim/objects/placement.h"

namespace {

using namespace pvr;
namespace mv = renderer::match_view;

// One pixel in 16.16 fixed point.
constexpr std::int32_t kOne = 0x10000;

/// Text pictures that are already made: every label answers at once.
class ReadyLabels final : public mv::LabelPictures {
 public:
  // The text's length stands in as the picture id, so labels of equal length share one: "Worm" and
  // "Team" both get 4. It never fails, so the walk's path for a failed label isn't measured.
  std::expected<mv::PicturePlacement, std::int32_t> draw(std::int32_t, const mv::TextStyle& style) override {
    return mv::PicturePlacement{static_cast<std::uint32_t>(style.text.size()), 40, 12};
  }
};

/// Every object's labels from the one store of made pictures.
class ReadyLabelStore final : public mv::LabelStore {
 public:
  // Holds a reference only, so the labels must outlive the store.
  explicit ReadyLabelStore(ReadyLabels& labels) : labels_(labels) {}
  mv::LabelPictures& object(sim::ObjectId) override { return labels_; }
  mv::LabelPictures& projectile(sim::ObjectId) override { return labels_; }
  mv::LabelPictures& worm(sim::ObjectId) override { return labels_; }
  void drop(sim::ObjectId) override {}

 private:
  ReadyLabels& labels_;
};

// Builds a root with six teams of eight worms beneath it and 100 other objects directly under the
// root. add_child is given each object after its fields are filled in.
sim::MatchState crowded_round() {
  sim::MatchState state;
  const sim::ObjectId root = state.objects.add_root(sim::Manager{});
  state.settings.set_i32(0, 500);
  state.land.right_limit = 1920 * kOne;
  state.land.top_limit = -200 * kOne;
  state.world_water.water_line = 680;
  state.handles.live_count = 148;
  // Each handle's depth is its own number. The objects below take handles 0 to 127 in the order
  // they are made: 48 worms first, then the 80 others that aren't fires.
  for (std::int32_t i = 0; i < 148; ++i) state.handles.depth[static_cast<std::size_t>(i)] = i;
  std::int32_t handle = 0;
  for (std::int32_t t = 1; t <= 6; ++t) {
    sim::Team team;
    team.team = t;
    team.colour = t - 1;
    const sim::ObjectId team_id = state.objects.add_child(root, team);
    for (std::int32_t n = 1; n <= 8; ++n) {
      sim::Worm w;
      w.team = static_cast<std::uint32_t>(t);
      w.worm = static_cast<std::uint32_t>(n);
      w.team_colour = t - 1;
      w.entity_handle = handle++;
      // Worms of a team stand 30 pixels apart and teams start 300 apart: team 1 covers 330 to 540,
      // team 2 630 to 840.
      w.entity.x = (t * 300 + n * 30) * kOne;
      w.entity.y = 400 * kOne;
      w.entity.state = 101;
      w.entity.moved = 1;
      w.entity.vx = kOne;
      w.facing = 1;
      w.animation.picture = 137;
      w.weapon = 1;
      w.aim_mode = 1;
      w.aim_shown = kOne;
      w.aim_angle = 0x8000;
      w.aim_angle_eased = 0x8000;
      w.cues[3].set_value(kOne);
      w.cues[1].set_value(kOne);
      w.hand_cue.set_value(kOne);
      w.cue_weapon = 1;
      // These copies write no terminating zero; what follows the characters is whatever a newly
      // made worm holds there.
      std::ranges::copy(std::string_view("Worm"), w.worm_name.begin());
      std::ranges::copy(std::string_view("Team"), w.team_name.begin());
      std::ranges::copy(std::string_view("100"), w.health_text.begin());
      state.objects.add_child(team_id, w);
    }
  }
  // i % 5 makes 20 of each kind. x runs from 20 to 1802 in steps of 18, and y takes seven heights
  // from 300 to 420. As 5 and 7 share no factor, each kind turns up at each height.
  for (std::int32_t i = 0; i < 100; ++i) {
    const std::int32_t x = (20 + i * 18) * kOne;
    const std::int32_t y = (300 + i % 7 * 20) * kOne;
    switch (i % 5) {
      case 0: {
        sim::Crate c;
        c.entity.x = x;
        c.entity.y = y;
        c.entity_handle = handle++;
        c.spec.kind = 1;
        c.spec.weapon = 10;
        c.fuse_ms = 4000;
        state.objects.add_child(root, c);
        break;
      }
      case 1: {
        sim::Mine m;
        m.entity.x = x;
        m.entity.y = y;
        m.entity_handle = handle++;
        m.triggered = 1;
        m.fuse_left = 2500;
        state.objects.add_child(root, m);
        break;
      }
      case 2: {
        sim::Projectile p;
        p.entity.x = x;
        p.entity.y = y;
        p.entity.vx = 3 * kOne;
        // y grows downwards, so a negative speed sends the shot up.
        p.entity.vy = -kOne;
        p.entity.moved = 1;
        p.entity_handle = handle++;
        p.fuse_left = 2000;
        p.stage.fuse = 5000;
        p.stage.picture = 60;
        state.objects.add_child(root, p);
        break;
      }
      case 3: {
        sim::OilDrum d;
        d.entity.x = x;
        d.entity.y = y;
        d.entity_handle = handle++;
        d.heat_limit = 50;
        state.objects.add_child(root, d);
        break;
      }
      default: {
        // A fire keeps its position and speed in its own fields, not in an entity, and takes no
        // handle.
        sim::Fire f;
        f.x = x;
        f.y = y;
        f.vx = kOne;
        f.loose = 1;
        state.objects.add_child(root, f);
        break;
      }
    }
  }
  return state;
}

void BM_ObjectWalk(benchmark::State& bench) {
  const sim::MatchState state = crowded_round();
  sim::MatchState copy = state;
  mv::ViewInfo view;
  // Half of 0x10000: the frame falls midway between two steps.
  view.step_fraction = 0x8000;
  view.width = 1920;
  view.height = 1080;
  view.origin_x = 960 * kOne;
  view.origin_y = 400 * kOne;
  view.worm_labels = 0;
  mv::ScenePictures pictures;
  std::vector<std::uint8_t> icon(32 * 32, 3);
  // The view points into the icon vector, which must therefore live as long as the pictures. Only
  // the second entry has an icon.
  pictures.worm_icons = {std::nullopt, renderer::PictureView{32, 32, 32, icon}};
  // Makes names for indices 0 to 70, which covers the crates' weapon 10.
  pictures.crate_names.assign(71, "Weapon");
  pictures.ready_text = "ready";
  ReadyLabels labels;
  mv::TeamVisibility visibility;
  visibility.visible.fill(1);
  mv::WalkInput in;
  in.state = &state;
  // One copy serves all iterations, so anything a walk changes in it is still there for the next.
  in.copy = &copy;
  in.preview = &sim::preview_motion;
  in.view = &view;
  in.pictures = &pictures;
  ReadyLabelStore label_store(labels);
  in.labels = {&label_store, &labels};
  in.visibility = &visibility;
  in.few_labels = false;
  mv::ObjectMemory memory;
  // The memory is brought up to date once, before the timing; all the walks then share it.
  memory.update(state, 0);
  std::size_t requests = 0;
  for (auto _ : bench) {
    // The list, the parts and the walk are made anew for each frame, so their set-up and the
    // list's growth are part of the measured time.
    renderer::DrawList list;
    mv::FrameParts parts;
    mv::ObjectWalk walk(in, memory, list, parts);
    // Only the root's direct children are passed in: 6 teams and 100 objects, 106 calls. The worms
    // are children of their teams, so they are reached through the team's call.
    for (const sim::ObjectId child : state.objects.at(state.objects.root_id()).children.ids) walk.draw_object(child);
    requests = list.requests().size();
    benchmark::DoNotOptimize(list);
  }
  // This is the request count of the last frame, not a sum over the run.
  bench.counters["requests"] = static_cast<double>(requests);
}
BENCHMARK(BM_ObjectWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
