/// @file bench_sim_round.cpp Speed of whole frame steps of a busy scripted
/// round: six teams of eight worms among mines and oil drums, with shots,
/// fires and rope swings, played turn by turn for 3,000 frames, with a null
/// and with a counting observer, as a multiple of real time (50 frames a
/// second); and the sync checksum of that round's state halfway.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "sim/core/state_image.h"
#include "support/scripted_rounds.h"

namespace {

using namespace pvr;

constexpr int kBusyFrames = 3000;

/// Counts what the frames tell, as a view or the sound would look at it.
class TellCount : public sim::MatchObserver {
 public:
  void on_message(sim::ObjectId, const sim::Message&) override { ++told; }
  void on_event(const sim::Event& event) override { told += event.index(); }
  void on_command(const sim::InputMessage&) override { ++told; }
  std::uint64_t told = 0;
};

// Argument 1: a counting observer.
void BM_BusyRoundFrames(benchmark::State& s) {
  const test::ScriptedRoundSpec spec = test::busy_round();
  const sim::MatchState start = test::scripted_round(spec);
  TellCount counting;
  sim::MatchObserver* observer = s.range(0) != 0 ? &counting : nullptr;
  std::int64_t turns = 0;
  for (auto _ : s) {
    s.PauseTiming();
    sim::MatchState state = start;
    test::TurnScript script(spec.plans);
    s.ResumeTiming();
    for (int f = 0; f < kBusyFrames; ++f) test::step_scripted(state, script, observer);
    benchmark::DoNotOptimize(state.main_random);
    turns = state.objects.manager_at(state.objects.root_id()).turn_count;
  }
  benchmark::DoNotOptimize(counting.told);
  const double frames = static_cast<double>(s.iterations()) * kBusyFrames;
  s.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  s.counters["times_real_time"] = benchmark::Counter(frames / 50.0, benchmark::Counter::kIsRate);
  s.counters["turns"] = static_cast<double>(turns);
}
BENCHMARK(BM_BusyRoundFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BusyRoundChecksum(benchmark::State& s) {
  const test::ScriptedRoundSpec spec = test::busy_round();
  sim::MatchState state = test::scripted_round(spec);
  test::TurnScript script(spec.plans);
  for (int f = 0; f < kBusyFrames / 2; ++f) test::step_scripted(state, script);
  for (auto _ : s) benchmark::DoNotOptimize(sim::state_checksum(state));
  s.counters["objects"] = static_cast<double>(state.objects.size());
}
BENCHMARK(BM_BusyRoundChecksum)->Unit(benchmark::kMicrosecond);

}  // namespace
