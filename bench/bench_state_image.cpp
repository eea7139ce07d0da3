/// @file bench_state_image.cpp Speed of the state image on a full-size
/// round (a 1920 x 696 land, about 300 objects): the checksum, building and
/// reading the image, an instant replay's restore with the reannounce, and a
/// whole-state copy.
#include <benchmark/benchmark.h>

#include "sim/core/state_image.h"
#include "support/image_round_fixture.h"

namespace {

using namespace pvr::sim;

// The state is built on the first call and kept in a function-local static. It is handed out as
// const, so every benchmark here measures the same round and none can change it for the next. Each
// one calls this before its timing loop, which keeps the building out of the figures.
const MatchState& full_round() {
  static const MatchState state =
      pvr::test::make_image_round({.extra_objects = 280, .land_width = 1920, .land_height = 696});
  return state;
}

void BM_StateChecksum(benchmark::State& s) {
  const MatchState& state = full_round();
  for (auto _ : s) benchmark::DoNotOptimize(state_checksum(state));
  s.counters["objects"] = static_cast<double>(state.objects.size());
}
BENCHMARK(BM_StateChecksum)->Unit(benchmark::kMicrosecond);

void BM_BuildStateImage(benchmark::State& s) {
  const MatchState& state = full_round();
  std::size_t bytes = 0;
  for (auto _ : s) {
    const StateImage image = build_state_image(state);
    // The image's size is the sum of its two parts. Each pass overwrites it with the same figure,
    // and multiplying by the iterations after the loop gives the total for the throughput.
    bytes = image.hashed.size() + image.unhashed.size();
    benchmark::DoNotOptimize(bytes);
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * bytes));
}
BENCHMARK(BM_BuildStateImage)->Unit(benchmark::kMicrosecond);

void BM_ReadStateImage(benchmark::State& s) {
  const MatchState& state = full_round();
  const StateImage image = build_state_image(state);
  for (auto _ : s) {
    auto back = read_state_image(image, state.settings);
    benchmark::DoNotOptimize(back.has_value());
  }
}
BENCHMARK(BM_ReadStateImage)->Unit(benchmark::kMicrosecond);

void BM_RestoreWithReannounce(benchmark::State& s) {
  const MatchState& state = full_round();
  const StateImage snapshot = build_state_image(state);
  // Restoring writes into its target, so it needs a copy of the shared const state. The copy is
  // made once, so from the second pass on the restore goes over a state that was itself restored.
  MatchState live = state;
  for (auto _ : s) {
    if (!restore_for_instant_replay(live, snapshot)) s.SkipWithError("the snapshot did not read back");
    reannounce_objects(live, nullptr);
  }
}
BENCHMARK(BM_RestoreWithReannounce)->Unit(benchmark::kMicrosecond);

void BM_FullRoundCopy(benchmark::State& s) {
  const MatchState& state = full_round();
  for (auto _ : s) {
    // The copy goes out of scope at the end of each pass, so the time covers destroying it as well
    // as making it.
    MatchState copy = state;
    benchmark::DoNotOptimize(copy.objects.size());
  }
}
BENCHMARK(BM_FullRoundCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
