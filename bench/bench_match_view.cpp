/// @file bench_match_view.cpp One turn of the match view's composition at
/// 1920 x 1080 over a busy 1920 x 696 land: 300 craters heard (300 dirty
/// rectangles, 256 sent during the step and the rest at the frame), the
/// step, a tick, the turn, and the frame with a full list of 2,048 requests
/// on the GPU recorder, whose own cost is small beside the display's CPU
/// drawing. Beside it, the match view's sky and cloud requests alone (the
/// sky picture and 32 clouds of the stand-in folder's beach) at 960 x 540,
/// as the menu's sky draws them (bench_menu_backdrop.cpp).
#include <benchmark/benchmark.h>

#include <vector>

#include "game/menu_sky/menu_sky.h"
#include "game/world/match_world.h"
#include "renderer/draw/draw_commands.h"
#include "renderer/gpu/recorder.h"
#include "renderer/match_view/object_walk.h"
#include "sim/core/object_body.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace {

using namespace pvr;
namespace mv = renderer::match_view;

class NoSprites final : public renderer::SpriteSource {
 public:
  renderer::SpriteKind kind(std::uint32_t) const override { return renderer::SpriteKind::none; }
  std::optional<renderer::SpriteFrame> frame(std::uint32_t, std::int32_t) const override { return std::nullopt; }
  std::optional<renderer::DeviceFrame> device_frame(std::uint32_t, std::int32_t) const override {
    return std::nullopt;
  }
};

/// A full list of small fills over every band.
class BusyDrawers final : public mv::PartDrawers {
 public:
  std::optional<std::int32_t> draw(mv::FramePart part, const sim::MatchState&, const mv::ViewInfo&,
                                   renderer::DrawList& list) override {
    if (part != mv::FramePart::objects) return std::nullopt;
    for (std::int32_t i = 0; i < requests; ++i) {
      const std::int32_t x = (i * 37 % 1900) << 16;
      const std::int32_t y = (i * 53 % 680) << 16;
      list.push(renderer::FillRequest{(i % 30) << 16, static_cast<std::uint32_t>(i & 0xFF), x, y, x + (8 << 16),
                                      y + (8 << 16), 0});
    }
    return std::nullopt;
  }
  std::int32_t requests = 2048;
};

void BM_MatchViewTurn(benchmark::State& bench) {
  constexpr std::int32_t w = 1920;
  constexpr std::int32_t h = 696;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(1 + i * 7 % 250);
  const auto rb = static_cast<std::size_t>(mv::mask_row_bytes(w));
  std::vector<std::uint8_t> ones(rb * h, 0xFF);
  std::vector<std::uint8_t> soil(256 * 256, 9);
  NoSprites sprites;
  renderer::ImageSet images;
  game::WorldArt art;
  art.sprites = &sprites;
  art.images = &images;
  art.land.land = {w, h, w, pixels};
  art.land.collision_mask = {w, h, static_cast<std::int32_t>(rb), ones};
  art.land.soil_mask = {w, h, static_cast<std::int32_t>(rb), ones};
  art.land.soil = {256, 256, 256, soil};
  sim::MatchState state;
  state.objects.add_root(sim::Manager{});
  state.land.width = w;
  state.land.height = h;
  state.land.right_limit = w << 16;
  state.border_lines = {0, 0, w, h};
  state.world_water.water_line = h;
  state.settings.set_i32(0, 500);
  sim::setup::MatchRequest request;
  game::MatchWorld world(art, request, state, 1920, 1080, {}, false);
  BusyDrawers drawers;
  drawers.requests = static_cast<std::int32_t>(bench.range(0));
  const auto craters = static_cast<int>(bench.range(1));
  world.scene().set_drawers(&drawers);
  world.draw_frame(state, {});
  const game::TurnRates rates = game::make_turn_rates(16);
  std::uint32_t seed = 1;
  for (auto _ : bench) {
    for (int i = 0; i < craters; ++i) {
      seed = seed * 1664525u + 1013904223u;
      sim::events::ExplosionShown e;
      e.x = static_cast<std::int32_t>((seed >> 8) % w) << 16;
      e.y = static_cast<std::int32_t>((seed >> 20) % h) << 16;
      e.factored_strength = static_cast<std::int32_t>(seed % (bench.range(2) + 1));
      world.on_event(e);
    }
    world.step_taken(state);
    world.show_state(state);
    world.update_turn(state, rates);
    benchmark::DoNotOptimize(world.draw_frame(state, {}));
  }
}
// {requests, craters}: the whole turn, then without the requests, then
// without the land's changes.
BENCHMARK(BM_MatchViewTurn)->Args({2048, 300, 29})->Args({0, 300, 29})->Args({0, 300, 0})->Args({2048, 0, 0})->Unit(benchmark::kMillisecond);

// The sky picture and the clouds' requests through the draw list, the
// commands and the display onto the GPU recorder, as a match frame draws
// them, without the menu sky's own steps.
void BM_MatchViewSkyRequests(benchmark::State& bench) {
  static const test::TempDir dir;
  static const bool written = (test::write_standin_folder(dir.path()), true);
  (void)written;
  constexpr std::int32_t w = 960;
  constexpr std::int32_t h = 540;
  const std::vector<sim::DecorItem> clouds = game::make_menu_clouds(w);
  auto art = game::read_sky_art(filesystem::GameFolder(dir.path()), clouds);
  if (!art) {
    bench.SkipWithError(art.error().c_str());
    return;
  }
  const game::SkyPicture picture(std::move(art->gradient));
  renderer::gpu::Recorder recorder(w, h);
  renderer::Display display(recorder, *art->sprites, picture);
  const std::int32_t camera_y = ((clouds.front().y >> 16) + h / 2 - h / 8) << 16;
  const renderer::DrawView view{(w / 2) << 16, camera_y, (w / 2) << 16, camera_y};
  for (auto _ : bench) {
    display.set_origin((w / 2) << 16, (h / 2) << 16);
    renderer::DrawList list;
    mv::push_sky(1, picture.gradient().pixel(0, 0), false, list);
    for (const sim::DecorItem& cloud : clouds) mv::push_decor(mv::decor_record(cloud), 0, 5, list);
    auto commands = renderer::make_commands(list, view, nullptr, nullptr);
    for (const auto& command : *commands) benchmark::DoNotOptimize(display.run(command));
    benchmark::DoNotOptimize(recorder.take_frame());
  }
}
BENCHMARK(BM_MatchViewSkyRequests)->Unit(benchmark::kMicrosecond);

}  // namespace
