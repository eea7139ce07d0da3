/// @file bench_sim_hazards.cpp Cost of fire on a 1920 x 696 land: a field of
/// eight oil drums set alight at once, burning until their fires and the
/// fires those spread are out, timed frame by frame and reported by the
/// most expensive frame. Run with the fire list's slots at 0 (every fire
/// lives, none is put out for room) and at 64.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <variant>
#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/match_state.h"
#include "sim/objects/oil_drums.h"
#include "support/hazard_round.h"
#include "support/weapon_round.h"

namespace {

using namespace pvr::sim;

constexpr std::int32_t kOne = 0x10000;

MatchState drum_field(std::int32_t fire_slots) {
  test::WormRoundSpec spec;
  spec.width = 1920;
  spec.height = 696;
  spec.floor = 400;
  spec.hills = true;
  MatchState state = test::weapon_round(spec);
  test::add_hazard_kit(state);
  state.fire_limit = fire_slots;
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  for (std::int32_t i = 0; i < 8; ++i) {
    const ObjectId id = create_oil_drum(state, launcher, (120 + 240 * i) * kOne, 300 * kOne, 1);
    std::get<OilDrum>(state.objects.at(id).body).entity.state = 1;
  }
  return state;
}

std::size_t live_fires(const MatchState& state) {
  std::size_t n = 0;
  for (const ObjectTree::Node& node : state.objects) n += node.dead == 0 && std::holds_alternative<Fire>(node.body);
  return n;
}

/// Each iteration steps the field until no fire is left (at most 2000
/// frames); the time reported is the iteration's slowest frame.
void BM_BurningDrumsWorstFrame(benchmark::State& s) {
  const MatchState start = drum_field(static_cast<std::int32_t>(s.range(0)));
  std::int64_t frames = 0;
  std::int64_t most = 0;
  for (auto _ : s) {
    MatchState state = start;
    double worst = 0;
    for (int f = 0; f < 2000; ++f) {
      const auto begin = std::chrono::steady_clock::now();
      step_frame(state, {}, StepOptions{}, nullptr, &test::kShotRules);
      const auto end = std::chrono::steady_clock::now();
      worst = std::max(worst, std::chrono::duration<double>(end - begin).count());
      ++frames;
      const auto fires = static_cast<std::int64_t>(live_fires(state));
      most = std::max(most, fires);
      if (f > 0 && fires == 0) break;
    }
    s.SetIterationTime(worst);
  }
  s.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  s.counters["most_fires"] = static_cast<double>(most);
}
BENCHMARK(BM_BurningDrumsWorstFrame)->Arg(0)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
