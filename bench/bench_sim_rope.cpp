/// @file bench_sim_rope.cpp Cost of a Ninja Rope swing on a 1920 x 696 land:
/// a worm shoots its rope to a ceiling between two pillars and swings by its
/// keys for 500 frames, wrapping the rope around the pillars and unwrapping
/// it, reported per frame with the frames bent and unbent;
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

constexpr int kSwingFrames = 500;

void fill_land(LandBitmap& land, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) test::set_land_pixel(land, x, y, true);
  }
}

/// The worm of team 1 stands 115 pixels below a ceiling between two pillars
/// that hang 70 pixels from it, 12 pixels to either side of its column; it
/// takes the rope, aims straight up and shoots it, so that it hangs from the
/// ceiling between the pillars.
MatchState rope_round() {
  test::WormRoundSpec spec;
  spec.width = 1920;
  spec.height = 696;
  spec.floor = 220;
  MatchState state = test::weapon_round(spec);
  fill_land(state.land_bitmap, 0, 0, spec.width, 100);
  for (const std::uint32_t x : {936u, 972u}) fill_land(state.land_bitmap, x, 100, x + 12, 170);
  const auto key = [](MessageKind kind, std::vector<std::uint32_t> words = {}) {
    const auto length = static_cast<std::int32_t>(4 * words.size());
    return InputMessage{static_cast<std::int32_t>(kind), 0, std::move(words), length};
  };
  for (std::uint32_t f = 0; f < 100; ++f) {
    std::vector<InputMessage> in;
    if (f == 30) in.push_back(key(kinds::kSelectWeapon, {1, 1, 37, 1}));
    if (f >= 35 && f < 75) in.push_back(key(kinds::kKeyUp));
    if (f == 80) in.push_back(key(kinds::kKeyFire));
    if (f == 81) in.push_back(key(kinds::kKeyFireRelease));
    step_frame(state, in, StepOptions{}, nullptr, &test::kShotRules);
  }
  return state;
}

/// Half a swing each way, near the rope's own period: the swing grows until
/// the rope wraps around a pillar and comes off it on the way back.
std::vector<InputMessage> swing_keys(int frame) {
  const MessageKind key = (frame / 50) % 2 == 0 ? kinds::kKeyRight : kinds::kKeyLeft;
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
