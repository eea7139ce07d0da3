/// @file bench_online_play.cpp Three machines of an online round in one
/// process, a host and two guests over stream links on 127.0.0.1, each
/// stepping through the engine's online mode as a playing match does: the
/// online step's own cost per frame per machine (the engine's exchange, the
/// session's packets and the links' pumping, in the thread's processor
/// time) beside the simulation's, and the bytes each machine sends a second
/// of the round's 50 frames. Two rounds: the stand-in folder's round on the
/// game's simulation, its machine in play aiming, and a busy turn that never
/// ends, a guest's key every frame relayed by the host, on a simulation that
/// only counts frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/match.h"
#include "game/online/online_link.h"
#include "idle_simulation.h"
#include "match_engine/engine/engine.h"
#include "match_engine/engine/game_simulation.h"
#include "online_machines.h"
#include "online_starts.h"
#include "ratio.h"
#include "timed_simulation.h"
#include "support/loopback_links.h"
#include "support/online_round.h"
#include "support/recorded_round.h"

namespace {

using namespace pvr::match_engine;

constexpr std::size_t kMachines = 3;
/// Two minutes of the round, or less when it ends before.
constexpr std::uint64_t kFrames = 2 * 60 * 50;
constexpr double kFramesPerSecond = 50;

/// The settings facts of a machine of the round whose simulation is idle:
/// the round's players, this machine's slot and the session's time-outs.
SettingsFacts idle_facts(std::int8_t own) {
  SettingsFacts facts;
  facts.player_count = kMachines;
  facts.local_player = own;
  facts.stall_timeout = kSessionTimeout;
  facts.backlog_timeout = kSessionTimeout;
  return facts;
}

/// The starting state of a busy turn for machine m: logic version 500,
/// three players, the in-play guest's team in play.
constexpr std::size_t kInPlay = 2;
pvr::sim::MatchState busy_start(std::size_t m) {
  pvr::sim::MatchState state;
  state.settings.set_i32(0, 500);
  state.settings.set_byte(288, kMachines);
  state.settings.set_byte(289, static_cast<std::uint8_t>(m));
  for (std::size_t j = 0; j < kMachines; ++j) state.settings.set_i32(292 + 4 * j, 500);
  state.status.active_local = m == kInPlay ? 1 : 0;
  state.status.active_remote = m == kInPlay ? 0 : 1;
  state.status.active_last_player = kInPlay;
  return state;
}

/// A worm of the team aiming up for a second, then down, a key every frame.
std::vector<pvr::sim::InputMessage> aiming_keys(const pvr::sim::MatchState& state, std::uint32_t team) {
  const bool up = state.frame_block.frame % 100 < 50;
  return {{up ? pvr::sim::kinds::kKeyUp : pvr::sim::kinds::kKeyDown, 0, {team}, 4}};
}

/// The team in play of the game's simulation aims; none between turns.
std::vector<pvr::sim::InputMessage> team_in_play_aiming(const pvr::sim::MatchState& state) {
  const std::uint32_t team = pvr::test::online_team_in_play(state);
  if (team == 0) return {};
  return aiming_keys(state, team);
}

/// The busy turn's team 1 aims.
std::vector<pvr::sim::InputMessage> first_team_aiming(const pvr::sim::MatchState& state) {
  return aiming_keys(state, 1);
}

/// What the rounds of a benchmark took, added up.
struct Figures {
  double online_seconds = 0;
  double sim_seconds = 0;
  std::uint64_t frames = 0;
  std::array<std::uint64_t, kMachines> sent{};
};

/// Plays a round from the machines' starting states, each frame each
/// machine in turn pumping the links, running its session's step and the
/// engine's online frame, as a playing match's turn does, until every
/// machine's round is over or for at most `frames` frames. False when the
/// round's links or sessions didn't set up.
template <typename MakeSimulation>
bool play_round(const std::array<pvr::sim::MatchState, kMachines>& states, MakeSimulation make_simulation,
                const pvr::test::StepScript& script, std::uint64_t frame_limit, benchmark::State& state,
                Figures& figures) {
  state.PauseTiming();
  pvr::test::LoopbackStar star(kMachines - 1);
  if (star.host_ends.size() != kMachines - 1) return false;
  std::vector<std::unique_ptr<pvr::bench::OnlineMachine>> machines;
  for (std::size_t m = 0; m < kMachines; ++m) {
    auto& machine = *machines.emplace_back(std::make_unique<pvr::bench::OnlineMachine>(make_simulation(m), script));
    auto session = pvr::game::make_round_session(states[m], m == 0 ? star.host_links() : star.guest_links(m - 1));
    if (!session) return false;
    machine.session = std::move(*session);
    machine.start_engine(states[m], static_cast<std::int32_t>(make_simulation(m)->state_checksum(states[m])));
  }
  state.ResumeTiming();

  const pvr::bench::OnlineFrames taken =
      pvr::bench::play_online_frames(machines, frame_limit, [&](std::uint64_t) { star.pump(); });
  figures.online_seconds += taken.online_seconds;
  figures.sim_seconds += taken.sim_seconds;
  figures.frames += taken.frames;
  for (const auto& end : star.host_ends) figures.sent[0] += end->sent_bytes;
  for (std::size_t g = 0; g < star.guest_ends.size(); ++g) figures.sent[g + 1] += star.guest_ends[g]->sent_bytes;
  return true;
}

/// The counters: the online step's processor time per frame per machine
/// (online_per_frame, aimed under 100 us) beside the simulation's
/// (sim_per_frame), the frames of a round, and each machine's bytes sent a
/// second of the round (host_bytes_per_s, guest1_..., guest2_...).
void report(benchmark::State& state, const Figures& figures) {
  const double machine_frames = static_cast<double>(figures.frames) * kMachines;
  state.counters["online_per_frame"] = figures.online_seconds / machine_frames;
  state.counters["sim_per_frame"] = figures.sim_seconds / machine_frames;
  state.counters["frames"] = static_cast<double>(figures.frames) / static_cast<double>(state.iterations());
  const double round_seconds = static_cast<double>(figures.frames) / kFramesPerSecond;
  state.counters["host_bytes_per_s"] = static_cast<double>(figures.sent[0]) / round_seconds;
  state.counters["guest1_bytes_per_s"] = static_cast<double>(figures.sent[1]) / round_seconds;
  state.counters["guest2_bytes_per_s"] = static_cast<double>(figures.sent[2]) / round_seconds;
}

/// The stand-in folder's round of three teams on the game's simulation, to
/// its end or for two minutes.
void online_round_loopback(benchmark::State& state) {
  const auto* from = pvr::bench::online_starts<kMachines>();
  if (!from) {
    state.SkipWithError("the round's matches weren't made");
    return;
  }
  const std::array<pvr::sim::MatchState, kMachines> states{*from->states[0], *from->states[1], *from->states[2]};
  Figures figures;
  for (auto _ : state) {
    if (!play_round(states, [](std::size_t) { return std::make_unique<GameSimulation>(); }, team_in_play_aiming,
                    kFrames, state, figures)) {
      state.SkipWithError("the round's links or sessions didn't set up");
      return;
    }
  }
  report(state, figures);
}
BENCHMARK(online_round_loopback)->Unit(benchmark::kMillisecond);

/// A turn of the second guest that lasts two minutes, a key every frame.
void online_busy_turn_loopback(benchmark::State& state) {
  const std::array<pvr::sim::MatchState, kMachines> states{busy_start(0), busy_start(1), busy_start(2)};
  Figures figures;
  for (auto _ : state) {
    if (!play_round(states,
                    [](std::size_t m) {
                      return std::make_unique<pvr::bench::IdleSimulation>(idle_facts(static_cast<std::int8_t>(m)));
                    },
                    first_team_aiming, kFrames, state, figures)) {
      state.SkipWithError("the round's links or sessions didn't set up");
      return;
    }
  }
  report(state, figures);
}
BENCHMARK(online_busy_turn_loopback)->Unit(benchmark::kMillisecond);

}  // namespace
