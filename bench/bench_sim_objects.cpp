/// @file bench_sim_objects.cpp Speed of the physics pass: 100 crates falling
/// and bouncing on a 1920 x 696 land for 1,000 frames, with and without
/// stopping each other.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/objects/entities.h"
#include "sim/objects/physics.h"

namespace {

using namespace pvr::sim;

constexpr std::int32_t kOne = 0x10000;
constexpr int kCrates = 100;
constexpr int kFrames = 1000;

LandBitmap bitmap(std::uint32_t width, std::uint32_t height, std::uint32_t floor) {
  LandBitmap b;
  b.width = width;
  b.height = height;
  b.row_bytes = (width + 31) / 32 * 4;
  b.bits.assign(b.row_bytes * height, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    // A floor with a gentle hill every 64 pixels, so that crates also roll.
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t hill = (x % 64 < 32 ? x % 64 : 64 - x % 64) / 4;
      if (y + hill >= floor) {
        b.bits[y * b.row_bytes + x / 8] = static_cast<std::uint8_t>(b.bits[y * b.row_bytes + x / 8] | (1u << (x & 7)));
      }
    }
  }
  return b;
}

/// With mutual set the crates also stop each other (layer 11).
MatchState falling_round(bool mutual) {
  MatchState state;
  state.settings.set_i32(0, 500);
  state.settings.set_i32(76, 0xCCCC);
  state.land.width = 1920;
  state.land.height = 696;
  state.land_bitmap = bitmap(1920, 696, 640);
  state.land.collision_shapes[1] = ShapeMask{1, 0, 0, {}};
  state.land.collision_shapes[6] = ShapeMask{0, 6, 6, bitmap(12, 12, 0)};
  state.world_water.water_line = 680;
  state.world_water.gravity = 0x6666;
  state.frame_block.deep_limit = 800;
  state.world_settling = {0x66, 0x66, 0, 0, 0x66, 0x66, 0, 0, 0x66, 0x66, 0, 0};
  const ObjectId root = state.objects.add_root(Manager{});
  const ObjectId land = state.objects.add_child(root, Landscape{});
  Entity& ground = *entity_of(state, land);
  ground = Entity(state, 1, 1);
  ground.solid = 1;
  ground.pinned = 1;
  ground.y = 0;
  list_entity(state, land, 1);
  for (int i = 0; i < kCrates; ++i) {
    const ObjectId id = state.objects.add_child(root, Crate{});
    Entity& e = *entity_of(state, id);
    e = Entity(state, 11, 6);
    e.solid = 1;
    e.collision_mask = 2 | (mutual ? 1u << 11 : 0u) | 0x400000;
    e.bounce_x = e.bounce_y = 0x9999;
    e.x = (20 + 19 * i) * kOne;
    e.y = (50 + (i * 37) % 400) * kOne;
    e.vx = ((i % 7) - 3) * kOne;
    list_entity(state, id, 11);
  }
  return state;
}

void BM_PhysicsHundredCrates(benchmark::State& s) {
  const MatchState start = falling_round(s.range(0) != 0);
  for (auto _ : s) {
    s.PauseTiming();
    MatchState state = start;
    StepContext context(state, nullptr);
    s.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) {
      physics_pass(ObjectRef(context, state.objects.root_id()));
      ++state.frame_block.frame;
    }
    benchmark::DoNotOptimize(state.entities.ids.data());
  }
  s.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(s.iterations()) * kFrames,
                                                  benchmark::Counter::kIsRate);
  s.counters["entity_frames_per_s"] = benchmark::Counter(
      static_cast<double>(s.iterations()) * kFrames * kCrates, benchmark::Counter::kIsRate);
}
// Argument 1: the crates stop each other; 0: only the land stops them.
BENCHMARK(BM_PhysicsHundredCrates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
