/// @file bench_sim_rope.cpp Cost of a Ninja Rope swing on a 1920 x 696 land:
/// a worm hangs from a ceiling on a 240-pixel rope among pillars that it
/// wraps around, swinging by its keys for 500 frames, reported per frame;
/// and the Bungee's fall estimate under the gravity that takes the most
/// rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/match_state.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/lines.h"
#include "sim/objects/worm.h"
#include "sim/objects/worm_actions.h"
#include "support/weapon_round.h"

namespace {

using namespace pvr::sim;

constexpr std::int32_t kOne = 0x10000;
constexpr int kSwingFrames = 500;

void fill_land(LandBitmap& land, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) test::set_land_pixel(land, x, y, true);
  }
}

/// The worm of team 1 hangs 240 pixels below the ceiling at x = 960, with
/// pillars hanging from the ceiling close to both sides of its rope, so
/// that each swing wraps the rope around one and unwraps it on the way back.
MatchState rope_round() {
  test::WormRoundSpec spec;
  spec.width = 1920;
  spec.height = 696;
  spec.floor = 600;
  MatchState state = test::weapon_round(spec);
  fill_land(state.land_bitmap, 0, 0, spec.width, 100);
  for (const std::uint32_t x : {936u, 980u}) fill_land(state.land_bitmap, x, 100, x + 8, 300);
  StepContext context(state, nullptr, &test::kShotRules);
  const ObjectId id = state.worm_object(1, 1);
  Worm& worm = state.worm_body(1, 1);
  worm.entity.x = 960 * kOne;
  worm.entity.y = 340 * kOne;
  worm.entity.vx = worm.entity.vy = 0;
  start_line(state, worm.entity, 960 * kOne, 100 * kOne, 240 * kOne, 0x8000);
  worm.enter_state(123, ObjectRef(context, id));
  worm.entity.vx = 6 * kOne;
  return state;
}

std::vector<InputMessage> swing_keys(int frame) {
  const MessageKind key = (frame / 60) % 2 == 0 ? kinds::kKeyRight : kinds::kKeyLeft;
  return {InputMessage{static_cast<std::int32_t>(key), 0, {}, 0}};
}

void BM_RopeSwingFrame(benchmark::State& s) {
  const MatchState start = rope_round();
  std::int64_t frames = 0;
  std::int64_t bent_frames = 0;
  std::int64_t most_bends = 0;
  std::int64_t unbent = 0;
  for (auto _ : s) {
    s.PauseTiming();
    MatchState state = start;
    s.ResumeTiming();
    const ObjectId worm = state.worm_object(1, 1);
    std::int64_t last_bends = 0;
    for (int f = 0; f < kSwingFrames; ++f) {
      step_frame(state, swing_keys(f), StepOptions{}, nullptr, &test::kShotRules);
      if (state.objects.find(worm) == nullptr) {
        static std::string why;
        why = "the worm left the round at swing frame " + std::to_string(f) + " of frame " +
              std::to_string(state.frame_block.frame);
        for (const auto note : state.fidelity_notes) why += std::string("; ") + std::string(note);
        s.SkipWithError(why.c_str());
        return;
      }
      // Counting the bends costs a pass over at most 64 steps.
      std::int64_t bends = 0;
      for (const LineStep& step : state.worm_body(1, 1).entity.planned_arc) bends += step.bend != 0 ? 1 : 0;
      bent_frames += bends != 0 ? 1 : 0;
      most_bends = std::max(most_bends, bends);
      unbent += bends < last_bends ? 1 : 0;
      last_bends = bends;
    }
    frames += kSwingFrames;
    benchmark::DoNotOptimize(state.main_random);
  }
  s.counters["per_frame"] = benchmark::Counter(static_cast<double>(frames),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  s.counters["bent_frames"] = benchmark::Counter(static_cast<double>(bent_frames), benchmark::Counter::kAvgIterations);
  s.counters["most_bends"] = static_cast<double>(most_bends);
  // Frames in which a bend came undone.
  s.counters["unbent_frames"] = benchmark::Counter(static_cast<double>(unbent), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RopeSwingFrame)->Unit(benchmark::kMillisecond);

/// A gravity of -1 takes 2^31 + 1 rounds of the estimate's loop.
void BM_BungeeFallHostileGravity(benchmark::State& s) {
  std::int32_t g = -1;
  for (auto _ : s) {
    benchmark::DoNotOptimize(g);
    benchmark::DoNotOptimize(bungee_fall(0, g));
  }
}
BENCHMARK(BM_BungeeFallHostileGravity)->Unit(benchmark::kNanosecond);

}  // namespace
