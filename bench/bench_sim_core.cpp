/// @file bench_sim_core.cpp Speed of the simulation's arithmetic, of a
/// whole-state copy, of a broadcast down a wide tree and of idle frames.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "sim/core/fixed_math.h"
#include "sim/core/frame_step.h"
#include "sim/core/listeners.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace {

using namespace pvr::sim;

void BM_Isqrt(benchmark::State& s) {
  std::uint64_t v = 0x123456789ull;
  for (auto _ : s) {
    benchmark::DoNotOptimize(isqrt(v));
    // Unsigned arithmetic wraps modulo 2^64. With an odd addend and a multiplier that leaves 1
    // modulo 4, the sequence visits every 64-bit value before it repeats, so the inputs differ in
    // size and can't be predicted.
    v = v * 6364136223846793005ull + 1442695040888963407ull;
  }
}
BENCHMARK(BM_Isqrt);

void BM_Atan2(benchmark::State& s) {
  std::uint32_t a = 0;
  for (auto _ : s) {
    // The sine and cosine are computed inside the loop, so the time reported is for all three
    // calls, not the arctangent alone.
    benchmark::DoNotOptimize(fixed_atan2(fixed_sin(a), fixed_cos(a)));
    a += 977;
  }
}
BENCHMARK(BM_Atan2);

void BM_ExactDivide(benchmark::State& s) {
  std::int64_t b = -466212255954307014;
  for (auto _ : s) {
    benchmark::DoNotOptimize(exact_divide(b, 442718.37866981473));
    // The small step keeps the dividend's magnitude near its start; signed overflow would take
    // about 10^15 iterations.
    b += 7919;
  }
}
BENCHMARK(BM_ExactDivide);

void BM_ExactSqrt(benchmark::State& s) {
  std::uint64_t a = 1174991954159512717ull;
  // Only the starting value is checked for a root; the loop times later values whatever the
  // result.
  if (!exact_sqrt(a)) {
    s.SkipWithError("no square root");
    return;
  }
  for (auto _ : s) {
    benchmark::DoNotOptimize(exact_sqrt(a));
    a += 7919;
  }
}
BENCHMARK(BM_ExactSqrt);

MatchState wide_state(int objects) {
  MatchState state;
  const ObjectId root = state.objects.add_root(Manager{});
  const ObjectId parent = setup::make_listener_25(state);
  for (int i = 0; i < objects; ++i) {
    // The tag is the index cut to 8 bits: 256 objects get 0 to 255, and a 257th would get 0 again.
    state.objects.add_child(parent, Worm{BodyTag{static_cast<std::uint8_t>(i), kClassWorm}});
  }
  // 240 bytes a row hold 1920 pixels at one bit each, so every copy carries 167,040 bytes of land
  // however many objects there are.
  state.land_bitmap = LandBitmap{1920, 696, 240, std::vector<std::uint8_t>(240 * 696)};
  (void)root;
  return state;
}

void BM_StateCopy(benchmark::State& s) {
  const MatchState state = wide_state(static_cast<int>(s.range(0)));
  for (auto _ : s) {
    // The copy is destroyed at the end of each iteration, so freeing it is timed too.
    MatchState copy = state;
    benchmark::DoNotOptimize(copy.objects.size());
  }
}
BENCHMARK(BM_StateCopy)->Arg(16)->Arg(256);

void BM_Broadcast(benchmark::State& s) {
  MatchState state = wide_state(static_cast<int>(s.range(0)));
  StepContext context(state, nullptr);
  Message message;
  message.type = 2;
  message.sender = 1;
  for (auto _ : s) {
    context.deliver_message(1, message);
  }
  // Items are the worms under the listener; the root and the listener aren't counted.
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
BENCHMARK(BM_Broadcast)->Arg(16)->Arg(256);

/// Counts what it is told, as the cheapest real observer would.
class CountingObserver : public MatchObserver {
 public:
  void on_message(ObjectId, const Message&) override { ++messages; }
  void on_event(const Event&) override { ++events; }
  void on_command(const InputMessage&) override { ++commands; }
  std::uint64_t messages = 0, events = 0, commands = 0;
};

// An otherwise idle round (the root and its three build-time listeners)
// stepped 10,000 frames without inputs; items are frames.
void idle_frames(benchmark::State& s, MatchObserver* observer) {
  constexpr int kFrames = 10'000;
  for (auto _ : s) {
    // Stepping changes the state, so each iteration builds a new one with the clock stopped.
    s.PauseTiming();
    MatchState state;
    state.settings.set_i32(0, 500);
    state.objects.add_root(Manager{});
    setup::make_listener_25(state);
    setup::make_listener_24(state);
    setup::make_listener_23(state);
    s.ResumeTiming();
    for (int frame = 0; frame < kFrames; ++frame) {
      step_frame(state, {}, StepOptions{}, observer);
    }
    benchmark::DoNotOptimize(state.frame_block.frame);
  }
  s.SetItemsProcessed(s.iterations() * kFrames);
}

// The baseline for the counting run below: the same frames with no observer to call.
void BM_IdleFramesNullObserver(benchmark::State& s) {
  idle_frames(s, nullptr);
}
BENCHMARK(BM_IdleFramesNullObserver)->Unit(benchmark::kMillisecond);

void BM_IdleFramesCountingObserver(benchmark::State& s) {
  // One observer serves all iterations, so its counts add up across them.
  CountingObserver observer;
  idle_frames(s, &observer);
  benchmark::DoNotOptimize(observer.messages);
}
BENCHMARK(BM_IdleFramesCountingObserver)->Unit(benchmark::kMillisecond);

}  // namespace
