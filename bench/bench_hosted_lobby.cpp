/// @file bench_hosted_lobby.cpp The hosted lobby's tick with six idle guests
/// over loopback, side by side with the floor of polling six connections.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "assets/schemes/scheme_file.h"
#include "network/connection.h"
#include "network/socket.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/session/frame.h"
#include "ratio.h"
#include "wormnet/hosted_lobby.h"

namespace {

using pvr::network::Connection;

class Schemes : public pvr::protocol::lobby::SchemeSource {
 public:
  std::optional<pvr::assets::SchemeBlock> builtin(std::int32_t) const override { return std::nullopt; }
  std::array<std::uint8_t, pvr::assets::kExtendedSize> default_extended() const override { return {}; }
  bool check(const pvr::assets::SchemeBlock&) const override { return true; }
};

constexpr std::uint32_t kLoopback = 0x7F000001;

pvr::protocol::lobby::VersionBlock version_500() {
  auto block = pvr::protocol::lobby::make_version_block(0);
  block[0] = 16'000'500;
  return block;
}

void HostedLobbyIdleTick(benchmark::State& state) {
  auto observer = pvr::network::open_datagram({0x7FFFFFFF, 0});
  pvr::wormnet::HostingOptions options;
  options.game_name = "Bench";
  options.player_name = "Host";
  options.game_endpoint = {kLoopback, 0};
  options.lan = pvr::wormnet::LanAnswerConfig{{kLoopback, 0}, {0x7FFFFFFF, observer->local_endpoint()->port}, 1};
  options.settings.name = "Host";
  options.settings.extension_source = pvr::protocol::lobby::ExtensionSource{0, true, 0, 0, 1, pvr::protocol::lobby::kStampBase};
  Schemes schemes;
  std::int64_t now = 1000;
  pvr::wormnet::HostedLobby lobby(std::move(options), schemes, now);
  lobby.tick(now);
  std::vector<std::unique_ptr<Connection>> guests;
  for (int i = 0; i < 6; ++i) {
    auto guest = std::make_unique<Connection>("127.0.0.1", lobby.sockets().port());
    const std::string name = "Guest" + std::to_string(i);
    guest->send(pvr::protocol::session::make_frame(1, pvr::protocol::lobby::make_join_request(name, "extern", version_500())));
    guest->send(pvr::protocol::session::make_frame(1, pvr::protocol::lobby::make_join_details(name, {}, 1, "", 0)));
    guests.push_back(std::move(guest));
  }
  // Until everyone is in and the map and scheme have gone out.
  for (int i = 0; i < 2000; ++i) {
    lobby.tick(++now);
    for (auto& guest : guests) {
      guest->poll();
      guest->take_received();
    }
  }

  // The floor: six open connections polled, on the host's side of a pair.
  auto server = pvr::network::open_listening({kLoopback, 0});
  std::vector<Connection> clients;
  std::vector<Connection> floor;
  for (int i = 0; i < 6; ++i) {
    clients.emplace_back("127.0.0.1", server->local_endpoint()->port);
    std::optional<Connection> accepted;
    while (!accepted) {
      clients.back().poll();
      accepted = server->accept();
    }
    floor.push_back(std::move(*accepted));
  }

  for (auto _ : state) {
    const auto ratio = pvr::bench::interleaved_ratio(
        [&] { lobby.tick(++now); },
        [&] {
          for (Connection& connection : floor) {
            connection.poll();
            benchmark::DoNotOptimize(connection.take_received());
          }
        });
    pvr::bench::report(state, "tick_vs_polls", ratio);
  }
}
BENCHMARK(HostedLobbyIdleTick)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
