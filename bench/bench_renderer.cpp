/// @file bench_renderer.cpp Benchmarks of the rendering back ends: 1,500
/// sprites of 32 x 32 in mixed modes drawn into a 1920 x 1080 surface and
/// recorded for the GPU, the commands of a full 2,048-request draw list,
/// and the blend tables of a 256-colour palette.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game/palette/blend_tables.h"
#include "renderer/draw/draw_commands.h"
#include "renderer/gpu/recorder.h"
#include "renderer/pictures/blit.h"

namespace {

using namespace pvr;

constexpr int kSprites = 1500;
constexpr int kSide = 32;

// Sixteen sprite pictures, a third of their pixels transparent, and 1,500
// draws of them across the picture in the modes a match uses most.
struct SpriteScene {
  std::vector<std::vector<std::uint8_t>> pictures;
  renderer::ColourTable table{};
  std::vector<renderer::PictureDraw> draws;

  SpriteScene() {
    std::mt19937 random(3);
    for (int p = 0; p < 16; ++p) {
      std::vector<std::uint8_t> bytes(kSide * kSide);
      for (auto& v : bytes) v = random() % 3 == 0 ? 0 : static_cast<std::uint8_t>(1 + random() % 200);
      pictures.push_back(std::move(bytes));
    }
    for (auto& v : table) v = static_cast<std::uint8_t>(random());
    const std::uint32_t modes[] = {
        renderer::draw_mode(renderer::DrawMode::non_zero),      renderer::draw_mode(renderer::DrawMode::non_zero),
        renderer::draw_mode(renderer::DrawMode::non_zero, 1),   renderer::draw_mode(renderer::DrawMode::non_zero, 4),
        renderer::draw_mode(renderer::DrawMode::opaque),        renderer::draw_mode(renderer::DrawMode::paint_over),
        renderer::draw_mode(renderer::DrawMode::non_zero, 16),  renderer::draw_mode(renderer::DrawMode::non_zero),
    };
    for (int i = 0; i < kSprites; ++i) {
      renderer::PictureDraw d;
      d.x = static_cast<std::int32_t>(random() % 1950) - 16;
      d.y = static_cast<std::int32_t>(random() % 1110) - 16;
      d.width = kSide;
      d.height = kSide;
      d.source = {kSide, kSide, kSide, pictures[static_cast<std::size_t>(i % 16)]};
      d.mode = modes[i % 8];
      // Every eighth draw goes through the table, in groups of four or turned.
      if (i % 8 == 0 || i % 8 == 6) d.table = &table;
      draws.push_back(d);
    }
  }
};

void draw_sprites(benchmark::State& state) {
  const SpriteScene scene;
  renderer::IndexedSurface surface(1920, 1080);
  for (auto _ : state) {
    for (const auto& d : scene.draws) benchmark::DoNotOptimize(renderer::draw_picture(surface, d));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSprites);
}
BENCHMARK(draw_sprites)->Unit(benchmark::kMicrosecond);

// The same frame recorded: every picture is unchanged after the first frame,
// so each draw costs a plan, a cache lookup and a byte comparison.
void record_sprites(benchmark::State& state) {
  const SpriteScene scene;
  renderer::gpu::Recorder recorder(1920, 1080);
  for (auto _ : state) {
    for (const auto& d : scene.draws) benchmark::DoNotOptimize(recorder.draw(d));
    benchmark::DoNotOptimize(recorder.take_frame());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSprites);
}
BENCHMARK(record_sprites)->Unit(benchmark::kMicrosecond);

// A full list: mostly sprites, with pictures, dots, fills and line strips,
// over twenty layers.
renderer::DrawList full_list() {
  std::mt19937 random(4);
  renderer::DrawList list;
  const auto layer = [&] { return static_cast<std::int32_t>(random() % 20) << 16; };
  const auto position = [&] { return static_cast<std::int32_t>(random() % 2000) << 16; };
  while (list.requests().size() < renderer::kDrawListCapacity) {
    bool pushed = false;
    switch (random() % 16) {
      case 0: pushed = list.push(renderer::WorldPictureRequest{layer(), position(), position(), 3, 30, 20, 0}); break;
      case 1: pushed = list.push(renderer::DotRequest{layer(), 1, 2, position(), position()}); break;
      case 2:
        pushed = list.push(renderer::FillRequest{layer(), 5, position(), position(), position(), position(), 0});
        break;
      case 3:
        pushed = list.push(renderer::DepthSpriteRequest{layer(), 3, position(), position(), 100 << 16, 7, 0});
        break;
      default: pushed = list.push(renderer::WorldSpriteRequest{layer(), position(), position(), 9, 0}); break;
    }
    if (!pushed) pushed = list.push(renderer::ScreenSpriteRequest{layer(), 0, 0, 9, 0});
    if (!pushed) break;
  }
  return list;
}

void make_commands(benchmark::State& state) {
  const renderer::DrawList list = full_list();
  const renderer::DrawView view{500 << 16, 300 << 16, 0, 0};
  std::vector<std::int32_t> layers;
  std::vector<std::int32_t> codes;
  for (auto _ : state) benchmark::DoNotOptimize(renderer::make_commands(list, view, &layers, &codes));
  state.counters["requests"] = static_cast<double>(list.requests().size());
}
BENCHMARK(make_commands)->Unit(benchmark::kMicrosecond);

void build_blend_table(benchmark::State& state) {
  std::mt19937 random(5);
  game::PaletteColours palette;
  for (auto& c : palette) {
    c = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
  }
  for (auto _ : state) benchmark::DoNotOptimize(game::build_blend_table(palette, false));
}
BENCHMARK(build_blend_table)->Unit(benchmark::kMillisecond);

}  // namespace
