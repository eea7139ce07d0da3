/// @file bench_replay.cpp Speed of playing a recording headless, as
/// pvr-replay plays it: a 20-minute round of two teams walking, jumping and
/// firing, recorded by our own simulation on the stand-in folder, played
/// from its start to its end (the "realtime" counter is play time over wall
/// time: 1,000 means a thousand times faster than the round was played);
/// and the time to the first step, reading the recording and loading its
/// match from the folder.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "support/recorded_round.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace {

/// 20 minutes of 50 frames a second.
constexpr std::uint64_t kRoundFrames = 20 * 60 * 50;

struct BusyRound {
  pvr::test::TempDir dir;
  std::filesystem::path game;
  std::filesystem::path file;
  std::uint64_t steps = 0;
  pvr::assets::BuiltinSchemes schemes;
};

/// A worm's keys in a cycle of 6 seconds: walking left and right, a jump,
/// and the fire key held and let go.
std::vector<pvr::sim::InputMessage> busy_keys(const pvr::sim::MatchState& state) {
  namespace kinds = pvr::sim::kinds;
  const std::uint32_t t = state.frame_block.frame % 300;
  auto key = [](pvr::sim::MessageKind kind) {
    return std::vector<pvr::sim::InputMessage>{{.kind = kind, .spare = 0, .words = {}, .length = 0}};
  };
  if (t < 60) return key(kinds::kKeyLeft);
  if (t >= 60 && t < 120) return key(kinds::kKeyRight);
  if (t == 130) return key(kinds::kKeyAction);
  if (t >= 160 && t < 200) return key(kinds::kKeyFire);
  if (t == 200) return key(kinds::kKeyFireRelease);
  return {};
}

const BusyRound* busy_round() {
  static BusyRound* round = [] {
    // The match's lines of every load would drown the figures.
    spdlog::set_level(spdlog::level::warn);
    auto* made = new BusyRound;
    made->game = made->dir.path() / "game";
    pvr::test::write_standin_folder(made->game);
    auto recorded = pvr::test::record_round(made->game, pvr::test::two_team_header(),
                                            pvr::test::seeded_map_block(7), kRoundFrames, busy_keys);
    if (!recorded) return static_cast<BusyRound*>(nullptr);
    made->steps = recorded->steps;
    made->file = made->dir.write("busy.WAgame", recorded->file);
    made->schemes = *pvr::filesystem::read_builtin_schemes(pvr::filesystem::GameFolder(made->game));
    return made;
  }();
  return round;
}

std::expected<pvr::game::Match, std::string> load(const BusyRound& round) {
  return pvr::game::Match::from_recording(round.file, round.game, round.schemes, pvr::controls::default_bindings(),
                                          {});
}

void BM_ReplayBusyRound(benchmark::State& s) {
  const BusyRound* round = busy_round();
  if (!round) {
    s.SkipWithError("the busy round doesn't record");
    return;
  }
  std::uint64_t frames = 0;
  for (auto _ : s) {
    s.PauseTiming();
    auto match = load(*round);
    s.ResumeTiming();
    if (!match) {
      s.SkipWithError("the recording doesn't play");
      break;
    }
    while (!match->end().ended) match->play_recording_frame();
    frames += match->playing().steps;
    benchmark::DoNotOptimize(match->playing().engine.state().frame_block.frame);
  }
  // Play time (20 ms a step) over wall time.
  s.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) * 0.02, benchmark::Counter::kIsRate);
  s.counters["recorded_steps"] = static_cast<double>(round->steps);
}
BENCHMARK(BM_ReplayBusyRound)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReplayTimeToFirstStep(benchmark::State& s) {
  const BusyRound* round = busy_round();
  if (!round) {
    s.SkipWithError("the busy round doesn't record");
    return;
  }
  for (auto _ : s) {
    auto match = load(*round);
    if (!match) {
      s.SkipWithError("the recording doesn't play");
      break;
    }
    match->play_recording_frame();
    benchmark::DoNotOptimize(match->playing().steps);
  }
}
BENCHMARK(BM_ReplayTimeToFirstStep)->Unit(benchmark::kMillisecond);

}  // namespace
