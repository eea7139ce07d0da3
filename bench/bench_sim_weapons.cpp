/// @file bench_sim_weapons.cpp Cost of explosions on a 1920 x 696 land: one
/// crater of the largest size, and a Cluster Bomb shot whose fragments
/// explode, timed frame by frame and reported by its most expensive frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/match_state.h"
#include "sim/objects/projectiles.h"
#include "sim/objects/worm.h"
#include "support/weapon_round.h"

namespace {

using namespace pvr::sim;

constexpr std::int32_t kOne = 0x10000;
constexpr std::int32_t kClusterBomb = 7;

test::WormRoundSpec full_size_round() {
  test::WormRoundSpec spec;
  spec.width = 1920;
  spec.height = 696;
  spec.floor = 400;
  spec.hills = true;
  return spec;
}

void BM_LargestCrater(benchmark::State& s) {
  MatchState start = test::weapon_round(full_size_round());
  std::fill(start.land_bitmap.bits.begin(), start.land_bitmap.bits.end(), std::uint8_t{0xFF});
  for (auto _ : s) {
    s.PauseTiming();
    MatchState state = start;
    s.ResumeTiming();
    state.cut_crater(200, 960, 348);  // radius 200, the largest
    benchmark::DoNotOptimize(state.land_bitmap.bits.data());
  }
}
BENCHMARK(BM_LargestCrater)->Unit(benchmark::kMicrosecond);

/// Each iteration fires the bomb and steps until the last fragment is gone;
/// the time reported is the iteration's slowest frame.
void BM_ClusterShotWorstFrame(benchmark::State& s) {
  const MatchState start = test::weapon_round(full_size_round());
  std::int64_t frames = 0;
  std::int64_t explosions = 0;
  for (auto _ : s) {
    MatchState state = start;
    {
      StepContext context(state, nullptr, &object_rules());
      const ObjectRef worm(context, state.worm_object(1, 1));
      ShotLaunch launch;
      launch.team = 1;
      launch.worm = 1;
      launch.x = 960 * kOne;
      launch.y = 200 * kOne;
      launch.vx = 2 * kOne;
      launch.vy = -4 * kOne;
      launch.fuse = 1000;
      launch_projectile(worm, state.weapons[kClusterBomb], launch);
    }
    double worst = 0;
    for (int f = 0; f < 600 && state.status.weapon_load != 0; ++f) {
      const std::int32_t load = state.status.weapon_load;
      const auto begin = std::chrono::steady_clock::now();
      step_frame(state, {}, StepOptions{}, nullptr, &object_rules());
      const auto end = std::chrono::steady_clock::now();
      worst = std::max(worst, std::chrono::duration<double>(end - begin).count());
      explosions += std::max(0, (load - state.status.weapon_load) / kProjectileWeight);
      ++frames;
    }
    s.SetIterationTime(worst);
  }
  s.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  s.counters["shots_ended"] = benchmark::Counter(static_cast<double>(explosions), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ClusterShotWorstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
