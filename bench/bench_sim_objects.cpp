/// @file bench_sim_objects.cpp Speed of the physics pass: 100 crates falling
/// and bouncing on a 1920 x 696 land for 1,000 frames, with and without
/// stopping each other.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/objects/falling_crates.h"
#include "sim/objects/physics.h"

namespace {

using namespace pvr::sim;

constexpr int kCrates = pvr::sim::test::kFallingCrates;
constexpr int kFrames = 1000;

void BM_PhysicsHundredCrates(benchmark::State& s) {
  const MatchState start = pvr::sim::test::falling_crates(s.range(0) != 0);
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
