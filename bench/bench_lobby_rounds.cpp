/// @file bench_lobby_rounds.cpp The hosted and the joined lobby runtimes in
/// one process over loopback. The join of a guest to a game with an own map
/// of 300,000 bytes, on the real clock, beside its pacing floor (the map's
/// 59 pieces, one a service of 10 ms). And a round of three machines whose
/// links the lobbies made (a host and two joined guests, through the join,
/// the hand-over and the round, the lobbies ticked as the application ticks
/// them), beside the same round over hand-made stream links: the online
/// step's processor time per frame per machine, the engine's exchange, the
/// session's packets and the links' pumping, without the simulation's.
/// And the break between two rounds of those three machines, from their
/// round_over to the next round's start with every player ready, on a
/// "now" that moves 16 ms a tick: when each machine shows the break, when
/// the next round starts beside the first answer heartbeat, and the
/// hosting machine's processor time beside its ticks' floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "game/match.h"
#include "game/online/online_link.h"
#include "match_engine/engine/engine.h"
#include "match_engine/engine/game_simulation.h"
#include "online_machines.h"
#include "online_starts.h"
#include "protocol/lobby/host_fixture.h"
#include "ratio.h"
#include "support/loopback_links.h"
#include "support/online_round.h"
#include "support/recorded_round.h"
#include "timed_simulation.h"
#include "wormnet/hosted_lobby.h"
#include "wormnet/joined_lobby.h"

namespace {

using pvr::protocol::lobby::GuestState;
using pvr::protocol::session::Link;

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::size_t kMachines = 3;
constexpr std::uint64_t kFrames = 2 * 60 * 50;
/// 59 pieces of the map, one a service of 10 ms.
constexpr double kJoinFloorMs = 59 * 10;

std::int64_t clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

pvr::wormnet::HostingOptions hosting() {
  pvr::wormnet::HostingOptions options;
  options.game_name = "Bench";
  options.player_name = "Host";
  options.game_endpoint = {kLoopback, 0};
  options.settings = pvr::protocol::lobby::test::plain_settings();
  return options;
}

pvr::wormnet::JoinRequest request_to(std::uint16_t port, std::string nick) {
  pvr::wormnet::JoinRequest request;
  request.host_address = "127.0.0.1";
  request.port = port;
  request.nick = std::move(nick);
  request.extension_source = pvr::protocol::lobby::ExtensionSource{0, true, 0, 0, 1, pvr::protocol::lobby::kStampBase};
  return request;
}

/// A guest joins a game with a 300,000-byte own map: from the joined
/// lobby's making until it holds the whole map, on the real clock, beside
/// the floor the host's pacing sets.
void JoinWithAnOwnMap(benchmark::State& state) {
  pvr::protocol::lobby::test::FixedSchemes schemes;
  double total_ms = 0;
  for (auto _ : state) {
    pvr::wormnet::HostingOptions options = hosting();
    options.settings.map.data.resize(300'000);
    for (std::size_t i = 0; i < options.settings.map.data.size(); ++i) {
      options.settings.map.data[i] = std::byte{static_cast<std::uint8_t>(i * 13 + 1)};
    }
    pvr::wormnet::HostedLobby hosted(std::move(options), schemes, clock_ms());
    hosted.tick(clock_ms());
    const std::int64_t start = clock_ms();
    pvr::wormnet::JoinedLobby joined(request_to(hosted.sockets().port(), "Guest"), schemes, start);
    const auto done = [&] {
      const auto& guest = joined.guest();
      return guest.state() == GuestState::lobby && guest.next_piece() == -1 && guest.map_data().size() == 300'000;
    };
    while (!done()) {
      const std::int64_t now = clock_ms();
      hosted.tick(now);
      joined.tick(now);
    }
    total_ms += static_cast<double>(clock_ms() - start);
  }
  const double join_ms = total_ms / static_cast<double>(state.iterations());
  state.counters["join_ms"] = join_ms;
  state.counters["floor_ms"] = kJoinFloorMs;
  state.counters["ratio_to_floor"] = join_ms / kJoinFloorMs;
}
BENCHMARK(JoinWithAnOwnMap)->Iterations(5)->Unit(benchmark::kMillisecond);

std::vector<pvr::sim::InputMessage> team_in_play_aiming(const pvr::sim::MatchState& state) {
  const std::uint32_t team = pvr::test::online_team_in_play(state);
  if (team == 0) return {};
  const bool up = state.frame_block.frame % 100 < 50;
  return {{up ? pvr::sim::kinds::kKeyUp : pvr::sim::kinds::kKeyDown, 0, {team}, 4}};
}

/// The links of a round's machines and what moves their bytes each turn.
struct Rig {
  virtual ~Rig() = default;
  virtual std::vector<Link*> links(std::size_t machine) = 0;
  virtual void pump(std::uint64_t now_ms) = 0;
};

struct HandMadeRig final : Rig {
  pvr::test::LoopbackStar star{kMachines - 1};
  std::vector<Link*> links(std::size_t m) override { return m == 0 ? star.host_links() : star.guest_links(m - 1); }
  void pump(std::uint64_t) override { star.pump(); }
};

/// A hosted lobby and two joined ones brought to a round: joined, a team
/// each, ready, started, and the links handed over.
struct LobbyRig final : Rig {
  LobbyRig() : hosted(hosting(), schemes, now) {
    hosted.tick(now);
    for (const char* name : {"Bob", "Cid"}) {
      joined.push_back(std::make_unique<pvr::wormnet::JoinedLobby>(request_to(hosted.sockets().port(), name), schemes, now));
      // One after the other: the first to join is player 1.
      run_until([&] { return joined.back()->guest().state() == GuestState::lobby; });
    }
    hosted.add_team(0, pvr::protocol::lobby::test::team_block("Reds"));
    joined[0]->add_team(0, pvr::protocol::lobby::test::team_block("Blues"));
    joined[1]->add_team(0, pvr::protocol::lobby::test::team_block("Greens"));
    run_until([&] { return hosted.team_rows().size() == 3 && joined[1]->team_rows().size() == 3; });
    for (auto& guest : joined) {
      run_until([&] { return guest->guest().can_toggle_ready(); });
      guest->guest().send_ready();
    }
    run_until([&] { return hosted.host()->may_toggle_ready(); });
    hosted.toggle_ready();
    run_until([&] { return hosted.start_check().can_start; });
    started = hosted.start(44);
    run_until([&] { return hosted.round() && joined[0]->round() && joined[1]->round(); });
  }
  template <typename Done>
  void run_until(Done done) {
    for (int turns = 0; turns < 100'000 && !done(); ++turns) pump(static_cast<std::uint64_t>(++now));
  }
  bool ready() const { return started && hosted.round() && joined[0]->round() && joined[1]->round(); }
  std::vector<Link*> links(std::size_t m) override {
    return m == 0 ? hosted.round()->description.links : joined[m - 1]->round()->description.links;
  }
  void pump(std::uint64_t now_ms) override {
    const auto at = static_cast<std::int64_t>(now_ms);
    hosted.tick(at);
    for (auto& guest : joined) guest->tick(at);
  }

  pvr::protocol::lobby::test::FixedSchemes schemes;
  std::int64_t now = 1000;
  pvr::wormnet::HostedLobby hosted;
  std::vector<std::unique_ptr<pvr::wormnet::JoinedLobby>> joined;
  bool started = false;
};

struct Figures {
  double online_seconds = 0;
  std::uint64_t frames = 0;
  double per_frame() const { return frames == 0 ? 0 : online_seconds / (static_cast<double>(frames) * kMachines); }
};

/// The round from the starting states over the rig's links, each frame
/// each machine in turn pumping the links, stepping its session and the
/// engine's online frame, as a playing match's turn does.
bool play_round(Rig& rig, Figures& figures) {
  const auto* from = pvr::bench::online_starts<kMachines>();
  if (!from) return false;
  std::vector<std::unique_ptr<pvr::bench::OnlineMachine>> machines;
  for (std::size_t m = 0; m < kMachines; ++m) {
    auto& machine = *machines.emplace_back(std::make_unique<pvr::bench::OnlineMachine>(
        std::make_unique<pvr::match_engine::GameSimulation>(), team_in_play_aiming));
    auto session = pvr::game::make_round_session(*from->states[m], rig.links(m));
    if (!session) return false;
    machine.session = std::move(*session);
    pvr::match_engine::GameSimulation checker;
    machine.start_engine(*from->states[m], static_cast<std::int32_t>(checker.state_checksum(*from->states[m])));
  }
  const pvr::bench::OnlineFrames taken =
      pvr::bench::play_online_frames(machines, kFrames, [&](std::uint64_t now_ms) { rig.pump(now_ms); });
  figures.online_seconds += taken.online_seconds;
  figures.frames += taken.frames;
  return true;
}

/// online_per_frame of the lobbies' links and of hand-made ones, rounds in
/// turns, and their ratio (lobby_over_hand_made, aimed at 1.2 at most).
void OnlineStepOverLobbyLinks(benchmark::State& state) {
  Figures lobby;
  Figures hand_made;
  for (auto _ : state) {
    state.PauseTiming();
    HandMadeRig hand;
    LobbyRig lobbies;
    if (hand.star.host_ends.size() != kMachines - 1 || !lobbies.ready()) {
      state.SkipWithError("the round's links didn't set up");
      return;
    }
    state.ResumeTiming();
    if (!play_round(hand, hand_made) || !play_round(lobbies, lobby)) {
      state.SkipWithError("the round's sessions didn't set up");
      return;
    }
  }
  state.counters["lobby_online_per_frame"] = lobby.per_frame();
  state.counters["hand_made_online_per_frame"] = hand_made.per_frame();
  state.counters["lobby_over_hand_made"] = hand_made.per_frame() > 0 ? lobby.per_frame() / hand_made.per_frame() : 0;
  state.counters["frames"] = static_cast<double>(lobby.frames) / static_cast<double>(state.iterations());
}
BENCHMARK(OnlineStepOverLobbyLinks)->Iterations(3)->Unit(benchmark::kMillisecond);

constexpr std::int64_t kBreakTickMs = 16;

/// The three machines' round break once: from each one's round_over (the
/// host's first, as the application counts its round) until the host
/// starts the next round, every player readying as soon as it may, and the
/// round's links are made on all three.
struct BreakFigures {
  std::int64_t host_shows_ms = -1;
  std::int64_t guests_show_ms = -1;
  std::int64_t next_round_ms = -1;
  std::int64_t links_ms = -1;
  double host_seconds = 0;
  std::uint64_t ticks = 0;
};

bool round_break(LobbyRig& rig, BreakFigures& figures) {
  const pvr::wormnet::RoundResult result{pvr::game::RoundOutcome::goes_on, 0, true};
  const std::int64_t over = rig.now;
  rig.hosted.round_over(result, 77, over);
  for (auto& guest : rig.joined) guest->round_over(result, over);
  const auto guests_show = [&] {
    return std::ranges::all_of(rig.joined, [](const auto& g) { return g->guest().state() == GuestState::between_rounds; });
  };
  for (int tick = 0; tick < 1000 && figures.links_ms < 0; ++tick) {
    rig.now += kBreakTickMs;
    const std::int64_t since = rig.now - over;
    const double start = pvr::bench::detail::thread_seconds();
    rig.hosted.tick(rig.now);
    auto* host = rig.hosted.host();
    if (host != nullptr && figures.next_round_ms < 0) {
      if (host->may_toggle_ready() && !host->players()[0].ready()) rig.hosted.toggle_ready();
      if (rig.hosted.next_round()) figures.next_round_ms = since;
    }
    figures.host_seconds += pvr::bench::detail::thread_seconds() - start;
    ++figures.ticks;
    for (auto& joined : rig.joined) {
      joined->tick(rig.now);
      auto& guest = joined->guest();
      const auto own = static_cast<std::size_t>(guest.own_player());
      const bool ready = own < guest.players().size() && guest.players()[own].ready();
      if (guest.state() == GuestState::between_rounds && !ready && guest.can_toggle_ready()) guest.send_ready();
    }
    if (figures.host_shows_ms < 0 && host != nullptr &&
        host->phase() == pvr::protocol::lobby::HostPhase::between_rounds) {
      figures.host_shows_ms = since;
    }
    if (figures.guests_show_ms < 0 && guests_show()) figures.guests_show_ms = since;
    if (rig.ready()) figures.links_ms = since;
  }
  return figures.links_ms >= 0;
}

/// A round break of the three machines. Its three targets: each machine
/// shows the break on the first tick after its round_over (shows_ms 16);
/// the next round starts at the first answer heartbeat (next_round_ms: its
/// 2,000 and the few ticks its answers and the ready marks take, below a
/// second heartbeat's 4,000); the host's processor time for the whole break
/// stays under 1 ms besides the floor of its ticks (host_over_floor_ms),
/// the floor being as many ticks of the same host idle in the next round.
void RoundBreakOfThreeMachines(benchmark::State& state) {
  std::vector<BreakFigures> breaks;
  double floor_per_tick = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LobbyRig rig;
    if (!rig.ready()) {
      state.SkipWithError("the round's links didn't set up");
      return;
    }
    state.ResumeTiming();
    BreakFigures figures;
    if (!round_break(rig, figures)) {
      state.SkipWithError("the next round didn't start");
      return;
    }
    state.PauseTiming();
    // The floor: the same host ticked idle in the next round.
    constexpr int kIdleTicks = 500;
    const double start = pvr::bench::detail::thread_seconds();
    for (int tick = 0; tick < kIdleTicks; ++tick) {
      rig.now += kBreakTickMs;
      rig.hosted.tick(rig.now);
    }
    floor_per_tick += (pvr::bench::detail::thread_seconds() - start) / kIdleTicks;
    breaks.push_back(figures);
    state.ResumeTiming();
  }
  const auto worst = [&](auto field) {
    std::int64_t most = 0;
    for (const BreakFigures& f : breaks) most = std::max(most, f.*field);
    return static_cast<double>(most);
  };
  double over_floor_ms = 0;
  floor_per_tick /= static_cast<double>(breaks.size());
  for (const BreakFigures& f : breaks) {
    over_floor_ms = std::max(over_floor_ms, (f.host_seconds - floor_per_tick * static_cast<double>(f.ticks)) * 1000);
  }
  state.counters["host_shows_ms"] = worst(&BreakFigures::host_shows_ms);
  state.counters["guests_show_ms"] = worst(&BreakFigures::guests_show_ms);
  state.counters["next_round_ms"] = worst(&BreakFigures::next_round_ms);
  state.counters["links_ms"] = worst(&BreakFigures::links_ms);
  state.counters["heartbeat_ms"] = static_cast<double>(pvr::wormnet::HostedLobby::kHeartbeatMs);
  state.counters["host_over_floor_ms"] = over_floor_ms;
  state.counters["host_floor_ms"] = floor_per_tick * 1000 * static_cast<double>(breaks.back().ticks);
}
BENCHMARK(RoundBreakOfThreeMachines)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
