/// @file bench_match_input.cpp Speed of the match input and the team step
/// for one display frame of live play: the frame's keys, the step's options
/// and its messages, with a team of this machine in turn walking, aiming and
/// moving its target cursor.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "controls/match_input/match_input.h"
#include "support/input_round.h"

namespace {

using namespace pvr::controls;
using namespace pvr::controls::test;

void BM_MatchInputFrame(benchmark::State& s) {
  InputRound round;
  for (std::int32_t t = 1; t <= 4; ++t) round.add_team(t, t == 1 ? 0 : 1).weapon = 15;
  round.team_body(1).traits[2] = 1;  // aims at a point: the cursor moves
  round.begin_turn(1);
  round.input.take_frame(round.state, round.keys, {});
  round.input.observe(pvr::sim::events::CursorPlaced{1, 500 * kPx, 300 * kPx, 0});
  round.press(key::left);
  round.press(key::up);
  std::int32_t dx = 1;
  for (auto _ : s) {
    round.move(dx, 0);
    dx = -dx;
    round.input.take_frame(round.state, round.keys, {});
    benchmark::DoNotOptimize(round.input.take_ui_actions());
    benchmark::DoNotOptimize(round.input.step_options(round.state, round.keys));
    benchmark::DoNotOptimize(round.input.step_input(round.state, round.keys));
  }
}
BENCHMARK(BM_MatchInputFrame);

}  // namespace
