/// @file bench_hosted_lobby.cpp The hosted lobby over loopback: its tick with
/// six idle guests against the floor of polling six connections; six guests
/// flooding chat through it against the floor of reading and framing the
/// same bytes, with what it holds; a 300,000-byte own map paced to six of
/// our Guests against the pacing floor; the round's links once the guests
/// have drained; and, on the wall clock, how long a guest who knows the
/// password takes to reach the lobby beside strangers who join and fall
/// silent or guess, with the rate the guessers are told.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sys/resource.h>

#include <thread>
#include <vector>

#include "network/connection.h"
#include "network/socket.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/lobby/chat.h"
#include "protocol/lobby/host_fixture.h"
#include "protocol/session/frame.h"
#include "ratio.h"
#include "support/loopback_guest.h"
#include "wormnet/hosted_lobby.h"

namespace {

using pvr::network::Connection;
using pvr::utils::Bytes;

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::size_t kGuests = 6;

pvr::protocol::lobby::VersionBlock version_500() {
  auto block = pvr::protocol::lobby::make_version_block(0);
  block[0] = 16'000'500;
  return block;
}

/// A local-network game on loopback.
struct BenchHost {
  BenchHost() : observer(*pvr::network::open_datagram({0x7FFFFFFF, 0})), lobby(options(observer), schemes, now) {
    lobby.tick(now);
  }
  static pvr::wormnet::HostingOptions options(const pvr::network::Socket& observer) {
    pvr::wormnet::HostingOptions options;
    options.game_name = "Bench";
    options.player_name = "Host";
    options.game_endpoint = {kLoopback, 0};
    options.lan = pvr::wormnet::LanAnswerConfig{{kLoopback, 0}, {0x7FFFFFFF, observer.local_endpoint()->port}, 1};
    options.settings.name = "Host";
    options.settings.extension_source =
        pvr::protocol::lobby::ExtensionSource{0, true, 0, 0, 1, pvr::protocol::lobby::kStampBase};
    return options;
  }
  pvr::network::Socket observer;
  pvr::protocol::lobby::test::FixedSchemes schemes;
  std::int64_t now = 1000;
  pvr::wormnet::HostedLobby lobby;
};

/// Six guests of raw frames: joined, and everything that came read.
std::vector<std::unique_ptr<Connection>> join_raw_guests(BenchHost& host) {
  std::vector<std::unique_ptr<Connection>> guests;
  for (std::size_t i = 0; i < kGuests; ++i) {
    auto guest = std::make_unique<Connection>("127.0.0.1", host.lobby.sockets().port());
    const std::string name = "Guest" + std::to_string(i);
    guest->send(pvr::protocol::session::make_frame(1, pvr::protocol::lobby::make_join_request(name, "extern", version_500())));
    guest->send(pvr::protocol::session::make_frame(1, pvr::protocol::lobby::make_join_details(name, {}, 1, "", 0)));
    guests.push_back(std::move(guest));
  }
  // Until everyone is in and the map and scheme have gone out.
  for (int i = 0; i < 2000; ++i) {
    host.lobby.tick(++host.now);
    for (auto& guest : guests) {
      guest->poll();
      guest->take_received();
    }
  }
  return guests;
}

/// Six connected pairs: the floor's host ends and their clients.
struct FloorPairs {
  FloorPairs() : server(*pvr::network::open_listening({kLoopback, 0})) {
    for (std::size_t i = 0; i < kGuests; ++i) {
      clients.emplace_back("127.0.0.1", server.local_endpoint()->port);
      std::optional<Connection> accepted;
      while (!accepted) {
        clients.back().poll();
        accepted = server.accept();
      }
      ends.push_back(std::move(*accepted));
    }
  }
  pvr::network::Socket server;
  std::vector<Connection> clients;
  std::vector<Connection> ends;
};

void HostedLobbyIdleTick(benchmark::State& state) {
  BenchHost host;
  auto guests = join_raw_guests(host);
  FloorPairs floor;
  for (auto _ : state) {
    const auto ratio = pvr::bench::interleaved_ratio(
        [&] { host.lobby.tick(++host.now); },
        [&] {
          for (Connection& connection : floor.ends) {
            connection.poll();
            benchmark::DoNotOptimize(connection.take_received());
          }
        });
    pvr::bench::report(state, "tick_vs_polls", ratio);
  }
}
BENCHMARK(HostedLobbyIdleTick)->Iterations(1)->Unit(benchmark::kMillisecond);

/// What the host holds for its guests: the Host's queues and streams and
/// the connections' send buffers.
std::size_t held_by_host(const pvr::wormnet::HostedLobby& lobby) {
  std::size_t bytes = lobby.host()->chat().size();
  for (std::size_t slot = 0; slot < kGuests; ++slot) {
    const auto& guest = lobby.host()->slot(slot);
    bytes += guest.outgoing.capacity() + guest.stream.buffer_held();
    if (lobby.connections()[slot]) bytes += lobby.connections()[slot]->send_buffer_held();
  }
  return bytes;
}

void HostedLobbyChatFlood(benchmark::State& state) {
  BenchHost host;
  auto guests = join_raw_guests(host);
  FloorPairs floor;
  // 1 MB/s each: 10,000 bytes of chat lines each 10 ms of "now".
  std::array<Bytes, kGuests> slices;
  for (std::size_t g = 0; g < kGuests; ++g) {
    const std::string name = "Guest" + std::to_string(g);
    for (int line = 0; slices[g].size() < 10'000; ++line) {
      const Bytes frame = pvr::protocol::session::make_frame(
          1, pvr::protocol::lobby::make_chat("GLB:" + name + ":ALL:" + std::string(60, 'a' + line % 26)));
      slices[g].insert(slices[g].end(), frame.begin(), frame.end());
    }
  }
  std::array<pvr::protocol::session::FramedStream, kGuests> streams;
  std::size_t sink = 0;
  const auto flood = [&] {
    for (std::size_t g = 0; g < kGuests; ++g) guests[g]->send(slices[g]);
    for (auto& guest : guests) guest->poll();
    host.now += 10;
    host.lobby.tick(host.now);
    for (auto& guest : guests) {
      guest->poll();
      sink += guest->take_received().size();
    }
  };
  for (auto _ : state) {
    const auto ratio = pvr::bench::interleaved_ratio(flood, [&] {
      for (std::size_t g = 0; g < kGuests; ++g) floor.clients[g].send(slices[g]);
      for (Connection& client : floor.clients) client.poll();
      for (std::size_t g = 0; g < kGuests; ++g) {
        floor.ends[g].poll();
        (void)streams[g].append(floor.ends[g].take_received());
        while (auto frame = streams[g].read_frame(pvr::protocol::session::kLobbyFrameMaximum)) sink += frame->size();
      }
    });
    pvr::bench::report(state, "flood_vs_framing", ratio);
  }
  // Memory over the flood: what the host holds after 100 slices and after
  // 3,000 more.
  for (int i = 0; i < 100; ++i) flood();
  const std::size_t early = held_by_host(host.lobby);
  for (int i = 0; i < 3000; ++i) flood();
  benchmark::DoNotOptimize(sink);
  state.counters["held_bytes_at_100"] = static_cast<double>(early);
  state.counters["held_bytes_at_3100"] = static_cast<double>(held_by_host(host.lobby));
  state.counters["guests_kept"] = static_cast<double>(std::count_if(
      host.lobby.connections().begin(), host.lobby.connections().end(), [](const auto& c) { return c.has_value(); }));
}
BENCHMARK(HostedLobbyChatFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

std::int64_t clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/// Six of our Guests in the hosted lobby, on the main loop's clock.
struct GuestLobby {
  GuestLobby() {
    for (std::size_t i = 0; i < kGuests; ++i) {
      guests.push_back(std::make_unique<pvr::test::LoopbackGuest>(pvr::test::guest_join("Guest" + std::to_string(i)),
                                                                  host.schemes, host.lobby.sockets().port(), host.now));
    }
    run([&] {
      return std::all_of(guests.begin(), guests.end(), [](const auto& guest) {
        return guest->guest.state() == pvr::protocol::lobby::GuestState::lobby;
      });
    });
  }
  void turn(std::int64_t now) {
    host.now = now;
    host.lobby.tick(now);
    for (auto& guest : guests) guest->pump(now);
  }
  /// Turns 1 ms of "now" apart until done; the "now" it took.
  template <typename Done>
  std::int64_t run(Done done) {
    const std::int64_t start = host.now;
    while (!done() && host.now - start < 600'000) turn(host.now + 1);
    return host.now - start;
  }
  BenchHost host;
  std::vector<std::unique_ptr<pvr::test::LoopbackGuest>> guests;
};

void HostedLobbyOwnMapToSixGuests(benchmark::State& state) {
  // The pacing floor: one piece of 5,120 bytes per 10 ms service.
  constexpr std::size_t kMapBytes = 300'000;
  const std::size_t pieces = (kMapBytes + pvr::protocol::lobby::kMapPieceBytes - 1) / pvr::protocol::lobby::kMapPieceBytes;
  const double floor_ms = static_cast<double>(pieces) * static_cast<double>(pvr::wormnet::HostedLobby::kServiceIntervalMs);
  double took_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GuestLobby lobby;
    pvr::protocol::lobby::LobbyMap own;
    own.data.resize(kMapBytes);
    for (std::size_t i = 0; i < own.data.size(); ++i) own.data[i] = std::byte{static_cast<std::uint8_t>(i * 7 + 3)};
    const Bytes expected = own.data;
    state.ResumeTiming();
    // On the wall clock, as the application ticks it, going on from the
    // lobby's "now" (a clock that jumps ahead leaves a host silent for as
    // long, and its guests would leave it).
    const std::int64_t start = clock_ms();
    const std::int64_t offset = lobby.host.now - start;
    lobby.turn(start + offset);
    lobby.host.lobby.host()->set_map(std::move(own));
    const auto all_have_it = [&] {
      return std::all_of(lobby.guests.begin(), lobby.guests.end(),
                         [&](const auto& guest) { return guest->guest.map_data() == expected; });
    };
    while (!all_have_it() && clock_ms() - start < 60'000) {
      lobby.turn(clock_ms() + offset);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    took_ms = static_cast<double>(clock_ms() - start);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["floor_ms"] = floor_ms;
  state.counters["all_have_it_ms"] = took_ms;
  state.counters["vs_floor"] = took_ms / floor_ms;
}
BENCHMARK(HostedLobbyOwnMapToSixGuests)->Iterations(3)->Unit(benchmark::kMillisecond);

void HostedLobbyLinksOnTheFirstCheck(benchmark::State& state) {
  using pvr::protocol::lobby::test::team_block;
  std::int64_t waited = 0;
  for (auto _ : state) {
    GuestLobby lobby;
    pvr::wormnet::HostedLobby& hosted = lobby.host.lobby;
    // The six places are the guests'.
    for (auto& guest : lobby.guests) guest->guest.add_team(0, team_block(guest->guest.own_name() + "'s"));
    lobby.run([&] { return hosted.team_rows().size() == kGuests; });
    for (auto& guest : lobby.guests) guest->guest.send_ready();
    lobby.run([&] {
      const auto& players = hosted.host()->players();
      return std::all_of(players.begin() + 1, players.begin() + 1 + kGuests, [](const auto& p) { return p.ready(); });
    });
    hosted.toggle_ready();
    lobby.run([&] { return hosted.start_check().can_start; });
    hosted.start(1);
    // Every guest reads its share at once: the links come on the first check.
    waited = lobby.run([&] { return hosted.round() != nullptr; });
  }
  state.counters["now_ms_to_links"] = static_cast<double>(waited);
  state.counters["first_check_ms"] = static_cast<double>(pvr::wormnet::RoundLinks::kCheckIntervalMs);
}
BENCHMARK(HostedLobbyLinksOnTheFirstCheck)->Iterations(1)->Unit(benchmark::kMillisecond);

/// A local-network game on loopback with a password.
struct PasswordHost {
  PasswordHost() : observer(*pvr::network::open_datagram({0x7FFFFFFF, 0})), lobby(options(observer), schemes, now) {
    lobby.tick(now);
  }
  static pvr::wormnet::HostingOptions options(const pvr::network::Socket& observer) {
    pvr::wormnet::HostingOptions options = BenchHost::options(observer);
    options.settings.password = "secret";
    return options;
  }
  pvr::network::Socket observer;
  pvr::protocol::lobby::test::FixedSchemes schemes;
  std::int64_t now = 1000;
  pvr::wormnet::HostedLobby lobby;
};

/// Strangers on the wall clock, each coming again as soon as it is dropped
/// or told: silent ones connect from one of `addresses` loopback addresses,
/// send their join request and then nothing; guessers are our Guests with a
/// wrong password.
struct Strangers {
  Strangers(PasswordHost& host, std::size_t count, std::size_t addresses, bool guessing)
      : host(host), addresses(addresses), guessing(guessing) {
    for (std::size_t i = 0; i < count; ++i) {
      if (guessing) {
        guessers.push_back(guesser());
      } else {
        silent.push_back(joiner());
      }
    }
  }
  Connection joiner() {
    const auto source = static_cast<std::uint32_t>(0x7F000101 + made++ % addresses);
    const pvr::network::os::Handle handle = pvr::network::os::open_socket(false);
    pvr::network::os::bind_socket(handle, {source, 0});
    pvr::network::os::connect_socket(handle, {kLoopback, host.lobby.sockets().port()});
    pvr::test::eventually(
        [&] { return pvr::network::os::connect_status(handle) != pvr::network::IoStatus::would_block; });
    Connection connection{pvr::network::Socket(handle)};
    connection.send(pvr::protocol::session::make_frame(
        1, pvr::protocol::lobby::make_join_request("Stranger", "extern", version_500())));
    return connection;
  }
  std::unique_ptr<pvr::test::LoopbackGuest> guesser() {
    pvr::protocol::lobby::GuestJoin join = pvr::test::guest_join("Eve" + std::to_string(made));
    join.password = "guess" + std::to_string(made++);
    return std::make_unique<pvr::test::LoopbackGuest>(std::move(join), host.schemes, host.lobby.sockets().port(), host.now);
  }
  void turn(std::int64_t now) {
    for (Connection& connection : silent) {
      const auto connection_state = connection.poll();
      connection.take_received();
      if (pvr::network::ended(connection_state)) connection = joiner();
    }
    for (auto& stranger : guessers) {
      stranger->pump(now);
      if (stranger->guest.state() != pvr::protocol::lobby::GuestState::closed) continue;
      if (stranger->guest.reason() == pvr::protocol::lobby::CloseReason::wrong_password) ++told;
      stranger = guesser();
    }
  }
  PasswordHost& host;
  std::size_t addresses;
  bool guessing;
  std::vector<Connection> silent;
  std::vector<std::unique_ptr<pvr::test::LoopbackGuest>> guessers;
  std::size_t made = 0;
  std::size_t told = 0;
};

/// Args: strangers, their loopback addresses, guessing (1) or silent (0).
/// On the wall clock, the host ticking about once a millisecond.
void HostedLobbyGuestBesideStrangers(benchmark::State& state) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 8192) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto addresses = static_cast<std::size_t>(state.range(1));
  const bool guessing = state.range(2) != 0;
  double slowest_ms = 0;
  double told_per_minute = 0;
  for (auto _ : state) {
    PasswordHost host;
    Strangers strangers(host, count, addresses, guessing);
    const std::int64_t offset = host.now - clock_ms();
    const auto turn = [&] {
      host.now = clock_ms() + offset;
      host.lobby.tick(host.now);
      strangers.turn(host.now);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // Ten seconds of the crowd first, well past the start of the guessing
    // bound.
    const std::int64_t warm = clock_ms();
    while (clock_ms() - warm < 10'000) turn();
    const std::size_t told_before = strangers.told;
    const std::int64_t measured = clock_ms();
    for (const char* name : {"Anna", "Bert", "Cara"}) {
      pvr::protocol::lobby::GuestJoin join = pvr::test::guest_join(name);
      join.password = "secret";
      pvr::test::LoopbackGuest guest(std::move(join), host.schemes, host.lobby.sockets().port(), host.now);
      const std::int64_t start = clock_ms();
      while (clock_ms() - start < 60'000 && guest.guest.state() != pvr::protocol::lobby::GuestState::lobby &&
             guest.guest.state() != pvr::protocol::lobby::GuestState::closed) {
        turn();
        guest.pump(host.now);
      }
      if (guest.guest.state() != pvr::protocol::lobby::GuestState::lobby) state.SkipWithError("a guest didn't get in");
      slowest_ms = std::max(slowest_ms, static_cast<double>(clock_ms() - start));
      guest.guest.leave();
      for (int i = 0; i < 50; ++i) {
        turn();
        guest.pump(host.now);
      }
    }
    told_per_minute = static_cast<double>(strangers.told - told_before) * 60'000.0 /
                      static_cast<double>(std::max<std::int64_t>(1, clock_ms() - measured));
  }
  state.counters["slowest_guest_ms"] = slowest_ms;
  if (guessing) {
    state.counters["told_wrong_per_minute"] = told_per_minute;
    state.counters["bound_per_minute"] = 60'000.0 / static_cast<double>(pvr::protocol::lobby::kCheckIntervalMs);
  }
}
BENCHMARK(HostedLobbyGuestBesideStrangers)
    ->Args({14, 1, 0})
    ->Args({80, 1, 0})
    ->Args({500, 1, 0})
    ->Args({80, 40, 0})
    ->Args({14, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
