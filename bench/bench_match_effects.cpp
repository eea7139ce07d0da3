/// @file bench_match_effects.cpp The view's own effects at their limits in
/// one frame of a 1920 x 1080 match view: 96 bubbles, 24 flames trailing
/// smoke, 48 puffs and two explosions' rings, 8 rising texts, 64 sprite
/// effects (bullet cases), 64 land particles over a 1920 x 696 land and 200
/// debris with the wind bar: one tick of every effect, then the frame's draw
/// of all of them (and, in the second case, their draw commands sorted as a
/// frame's are). The effects are refilled outside the timing whenever a kind
/// falls below its limit.
#include <benchmark/benchmark.h>

#include <vector>

#include "renderer/draw/draw_commands.h"
#include "renderer/match_view/match_scene.h"
#include "renderer/match_view/scene_effects.h"
#include "sim/core/object_body.h"

namespace {

using namespace pvr;
namespace mv = renderer::match_view;
constexpr std::int32_t kPx = 0x10000;

class Popups final : public mv::RisingTextPictures {
 public:
  std::expected<mv::TextPlacement, std::int32_t> draw(std::uint32_t id, std::int32_t,
                                                      const mv::RisingTextLook&) override {
    return mv::TextPlacement{id, 40, 12};
  }
  void drop(std::uint32_t) override {}
};

/// The effects at their limits.
mv::SceneEffects full_effects(const sim::MatchState& state, renderer::IndexedSurface& bar,
                              const std::vector<std::uint8_t>& wind, mv::RisingTextPictures& popups,
                              const renderer::IndexedSurface& land) {
  mv::SceneEffects e(7);
  const renderer::PictureView fill{64, 13, 64, wind};
  e.set_art({.wind_bar = &bar,
             .wind_bar_id = 0x80000001,
             .wind_left = fill,
             .wind_right = fill,
             .popups = &popups,
             .debris = true});
  e.build_weather(state);
  namespace ev = sim::events;
  std::uint32_t seed = 1;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 120; ++i) {
    e.hear(ev::Splash{static_cast<std::int32_t>(next() % 1900) * kPx, 680 * kPx, 0, 0, 400, next()});
  }
  e.hear(ev::SmokeBurst{900 * kPx, 300 * kPx, 30, 6 * kPx, next()});
  for (int i = 0; i < 6; ++i) e.hear(ev::FlameParticles{(200 + 250 * i) * kPx, 350 * kPx, 0, 10, next()});
  for (int i = 0; i < 2; ++i) e.hear(ev::CraterPicture{1, (500 + 800 * i) * kPx, 300 * kPx, 100, static_cast<std::int32_t>(next()), 1});
  for (int i = 0; i < 8; ++i) {
    ev::DamageLabel label;
    label.label.x = (100 + 200 * i) * kPx;
    label.label.y = 600 * kPx;
    label.label.text = {'1', '2', '5'};
    label.label.team_colour = i % 8;
    e.hear(label);
  }
  for (int i = 0; i < 64; ++i)
    e.hear(ev::WeaponFired{(30 * i) * kPx, 200 * kPx, i % 2 == 0 ? -1 : 1, 0, {}, 0x800, next()});
  const std::vector<std::uint8_t> mask(static_cast<std::size_t>((1920 + 7) / 8) * 696, 0);
  const mv::CollisionView collision{mask, (1920 + 7) / 8, 1920, 696};
  for (int i = 0; i < 64; ++i) {
    e.hear_land_change(
        {(30 * i) * kPx, 100 * kPx, static_cast<std::int32_t>(next() & 0xFFFF), next(), next(), 30 * i, 100}, land,
        collision);
  }
  return e;
}

void BM_EffectsAtTheirLimits(benchmark::State& bench) {
  sim::MatchState state;
  const sim::ObjectId root = state.objects.add_root(sim::Manager{});
  sim::Landscape landscape;
  landscape.width = 1920;
  landscape.wind_shown = 0x4000;
  state.objects.add_child(root, landscape);
  state.land.left_limit = 0;
  state.land.right_limit = 1920 * kPx;
  state.land.height = 696;
  state.world_water.water_line = 400;
  state.world_water.gravity = 0x1000;
  state.land_bitmap.width = 1920;
  state.land_bitmap.height = 696;
  state.land_bitmap.row_bytes = 240;
  state.land_bitmap.bits.assign(240 * 696, 0);
  for (std::size_t row = 500; row < 696; ++row) std::fill_n(state.land_bitmap.bits.begin() + row * 240, 240, 0xFF);
  renderer::IndexedSurface land(1920, 696);
  renderer::IndexedSurface bar(64, 18);
  std::vector<std::uint8_t> wind(64 * 13, 3);
  Popups popups;
  const mv::SceneEffects full = full_effects(state, bar, wind, popups, land);
  mv::SceneEffects effects = full;
  mv::ViewInfo view;
  view.width = 1920;
  view.height = 1080;
  view.hud_width = 1920;
  view.previous_hud_view_height = 1080;
  view.colours[7] = 7;
  view.colours[8] = 8;
  view.colours[9] = 9;
  view.step_fraction = 0x8000;
  const bool commands = bench.range(0) != 0;
  std::vector<sim::events::SoundPlay> sounds;
  std::size_t requests = 0;
  for (auto _ : bench) {
    const auto& f = effects.floating();
    if (f.bubbles() < 96 || f.flames() < 24 || f.puffs() < 48 || effects.sprites().count() < 64 ||
        effects.particles().count() < 64) {
      bench.PauseTiming();
      effects = full;
      bench.ResumeTiming();
    }
    sounds.clear();
    effects.show_state(state, 5, sounds);
    renderer::DrawList list;
    benchmark::DoNotOptimize(effects.draw_land(landscape, view, 5, 5 * kPx, list));
    benchmark::DoNotOptimize(effects.draw_floating(state, view, list));
    effects.draw_sprites_and_particles(state, view, list);
    requests = list.requests().size();
    if (commands)
      benchmark::DoNotOptimize(
          renderer::make_commands(list, {960 * kPx, 348 * kPx, 960 * kPx, 348 * kPx}, nullptr, nullptr));
    benchmark::ClobberMemory();
  }
  bench.counters["requests"] = static_cast<double>(requests);
}
// 0: the effects' tick and draw; 1: with the frame's sorted draw commands.
BENCHMARK(BM_EffectsAtTheirLimits)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
