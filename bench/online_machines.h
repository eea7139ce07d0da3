/// @file online_machines.h The machines of an online round that the
/// benchmarks play in one process: each a timed simulation, its session,
/// the engine in its online mode and a scripted input; and the round's
/// frames, each machine in turn, as a playing match's turns take them.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "match_engine/engine/engine.h"
#include "protocol/session/game_session.h"
#include "ratio.h"
#include "sim/core/match_state.h"
#include "support/recorded_round.h"
#include "timed_simulation.h"

namespace pvr::bench {

struct OnlineMachine {
  OnlineMachine(std::unique_ptr<match_engine::Simulation> inner, test::StepScript script)
      : simulation(std::move(inner)), input(std::move(script)) {}

  /// The engine in its online mode over the machine's session, from its
  /// starting state: it records and counts its frames, and its clock is the
  /// machine's milliseconds.
  void start_engine(const sim::MatchState& start, std::int32_t start_checksum) {
    match_engine::EngineOptions options;
    options.clock = [this] { return now_ms * 64 / 1000; };
    options.record = true;
    options.count_frames = true;
    engine.emplace(simulation, start, start_checksum, std::move(options),
                   match_engine::OnlineMode{session.get(), &input});
  }

  TimedSimulation simulation;
  std::unique_ptr<protocol::session::GameSession> session;
  std::optional<match_engine::Engine> engine;
  test::ScriptedInput input;
  std::uint64_t now_ms = 0;
};

/// What a round's frames took: the thread's processor time of the online
/// step (the engine's exchange, the session's packets, the links' pumping)
/// and of the simulations apart.
struct OnlineFrames {
  std::uint64_t frames = 0;
  double online_seconds = 0;
  double sim_seconds = 0;
};

/// Each frame each machine in turn: its clock 20 ms on, `pump` (the
/// round's links) with that time, its session's step and the engine's
/// online frame; until every machine's round is over, or for at most
/// `frame_limit` frames.
template <typename Pump>
OnlineFrames play_online_frames(std::vector<std::unique_ptr<OnlineMachine>>& machines, std::uint64_t frame_limit,
                                Pump pump) {
  const auto over = [&] {
    return std::ranges::all_of(machines, [](const auto& m) { return m->engine->round_end().phase() == 5; });
  };
  const double start = detail::thread_seconds();
  OnlineFrames taken;
  for (; taken.frames < frame_limit && !over(); ++taken.frames) {
    for (auto& machine : machines) {
      machine->now_ms += 20;
      pump(machine->now_ms);
      machine->session->step();
      machine->engine->count_frame();
      benchmark::DoNotOptimize(machine->engine->set_live_input(&machine->input));
    }
  }
  const double all = detail::thread_seconds() - start;
  for (const auto& machine : machines) taken.sim_seconds += machine->simulation.seconds();
  taken.online_seconds = all - taken.sim_seconds;
  return taken;
}

}  // namespace pvr::bench
