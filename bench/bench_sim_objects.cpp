/// @file bench_sim_objects.cpp Speed of the physics pass: 100 crates falling
/// and bouncing on a 1920 x 696 land for 1,000 frames, with and without
/// stopping each other; 48 worms (six teams of eight) walking and falling
/// on a land of that size for 1,000 frames; the controls' spot search on a
/// copy of a full-size state; and an input-free six-team round stepped from
/// turn to turn for 3,000 frames.
#include <benchmark/benchmark.h>

#include <cstdint>

#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/falling_crates.h"
#include "sim/objects/physics.h"
#include "sim/objects/placement.h"
#include "sim/objects/worm.h"
#include "support/timed_round.h"
#include "support/worm_round.h"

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

constexpr int kWorms = 48;

pvr::sim::test::WormRoundSpec full_size_round() {
  pvr::sim::test::WormRoundSpec spec;
  spec.width = 1920;
  spec.height = 696;
  spec.floor = 640;
  spec.teams = 6;
  spec.worms_per_team = 8;
  spec.hills = true;
  return spec;
}

// Whole frame steps: the worms fall onto the hills, then walk right for a
// second and left for a second by turns (every input reaches every worm),
// so that they climb, descend and fall off the hills' tops.
void BM_FortyEightWorms(benchmark::State& s) {
  const MatchState start = pvr::sim::test::worm_round(full_size_round());
  const std::vector<InputMessage> right{InputMessage{static_cast<std::int32_t>(kinds::kKeyRight), 0, {}, 0}};
  const std::vector<InputMessage> left{InputMessage{static_cast<std::int32_t>(kinds::kKeyLeft), 0, {}, 0}};
  const std::vector<InputMessage> none;
  for (auto _ : s) {
    s.PauseTiming();
    MatchState state = start;
    s.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) {
      const std::vector<InputMessage>& inputs = f < 50 ? none : (f / 50) % 2 == 0 ? right : left;
      step_frame(state, inputs, StepOptions{}, nullptr, &pvr::sim::test::kWormRules);
    }
    benchmark::DoNotOptimize(state.entities.ids.data());
  }
  s.counters["worm_frames_per_s"] = benchmark::Counter(static_cast<double>(s.iterations()) * kFrames * kWorms,
                                                       benchmark::Counter::kIsRate);
  // Seconds per frame of all 48 worms.
  s.counters["time_per_frame"] = benchmark::Counter(static_cast<double>(s.iterations()) * kFrames,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FortyEightWorms)->Unit(benchmark::kMillisecond);

// The spot search of the controls copies the whole state for each call.
void BM_NearestSpotOnCopy(benchmark::State& s) {
  const MatchState state = pvr::sim::test::worm_round(full_size_round());
  const ObjectId worm = state.worm_object(3, 4);
  for (auto _ : s) {
    benchmark::DoNotOptimize(nearest_spot_on_copy(state, SpotQuery{worm, 500 << 16, 600 << 16}));
  }
}
BENCHMARK(BM_NearestSpotOnCopy)->Unit(benchmark::kMicrosecond);

/// Counts what the frames tell, as a view or the sound would look at it.
class CountingObserver : public MatchObserver {
 public:
  void on_message(ObjectId, const Message&) override { ++messages; }
  void on_event(const Event& event) override { events += event.index(); }
  void on_command(const InputMessage&) override { ++commands; }
  std::uint64_t messages = 0;
  std::uint64_t events = 0;
  std::uint64_t commands = 0;
};

constexpr int kRoundFrames = 3000;

// Six teams of two worms play turns of 10 s that time out, with the waits
// between them; argument 1 adds a counting observer. The multiple of real
// time is the frames a second over the round's 50.
void BM_InputFreeSixTeamRound(benchmark::State& s) {
  pvr::test::TimedRoundSpec spec;
  spec.teams.assign(6, 2);
  spec.alliances = 6;
  spec.turn_seconds = 10;
  spec.round_seconds = 600;
  const MatchState start = pvr::test::timed_round(spec);
  CountingObserver counting;
  MatchObserver* observer = s.range(0) != 0 ? &counting : nullptr;
  for (auto _ : s) {
    s.PauseTiming();
    MatchState state = start;
    s.ResumeTiming();
    for (int f = 0; f < kRoundFrames; ++f) pvr::test::step_quietly(state, observer);
    benchmark::DoNotOptimize(state.main_random);
  }
  benchmark::DoNotOptimize(counting.messages);
  const double frames = static_cast<double>(s.iterations()) * kRoundFrames;
  s.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  s.counters["times_real_time"] = benchmark::Counter(frames / 50.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InputFreeSixTeamRound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
