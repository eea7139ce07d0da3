/// @file loopback_links.h Stream links of a round's machines over real TCP
/// connections on 127.0.0.1: a host listening for its guests, each end a
/// StreamLink whose bytes the pump moves to and from its connection, as a
/// lobby's runtime does every turn. Header-only, without a test framework
/// (benchmarks use it too): its users link the network and the session
/// libraries, and check that every guest was connected.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "network/connection.h"
#include "network/socket.h"
#include "protocol/session/link.h"
#include "support/progress_wait.h"
#include "utils/bytes.h"

namespace pvr::test {

/// A connection and the link over it.
struct LinkedConnection {
  explicit LinkedConnection(pvr::network::Connection c) : connection(std::move(c)) {}
  pvr::network::Connection connection;
  pvr::protocol::session::StreamLink link{pvr::protocol::session::FramedStream{}};
  /// The link's bytes handed to the connection so far.
  std::uint64_t sent_bytes = 0;

  /// One turn, as a round's link pump takes it: received bytes to the link,
  /// a lost connection fails the link; else the link's count of unsent bytes
  /// updated and its bytes sent with one more poll.
  void pump() {
    const auto state = connection.poll();
    link.feed(connection.take_received());
    if (state == pvr::network::ConnectionState::failed || state == pvr::network::ConnectionState::closed) {
      link.fail(pvr::protocol::session::link_error::connection_lost);
      return;
    }
    link.set_unsent(connection.unsent());
    if (auto outgoing = link.take_outgoing(); !outgoing.empty()) {
      sent_bytes += outgoing.size();
      connection.send(outgoing);
      connection.poll();
    }
  }
};

/// The links of a star of machines: the host's toward each guest, in slot
/// order, and each guest's to the host.
struct LoopbackStar {
  static constexpr std::uint32_t kLoopbackAddress = 0x7F000001;  // 127.0.0.1

  /// Connects the guests one by one; one that can't be connected ends the
  /// set-up, leaving fewer host ends than guests.
  explicit LoopbackStar(std::size_t guests) {
    auto listening = pvr::network::open_listening({kLoopbackAddress, 0});
    if (!listening) return;
    server = std::move(*listening);
    const std::uint16_t port = server->local_endpoint().value_or(pvr::network::Endpoint{}).port;
    for (std::size_t g = 0; g < guests; ++g) {
      auto& guest = guest_ends.emplace_back(
          std::make_unique<LinkedConnection>(pvr::network::Connection(pvr::network::ipv4_text(kLoopbackAddress), port)));
      std::optional<pvr::network::Connection> accepted;
      const bool accepting = eventually([&] {
        guest->connection.poll();
        return (accepted = server->accept()).has_value();
      });
      if (!accepting || !accepted) return;
      if (!eventually([&] { return guest->connection.poll() == pvr::network::ConnectionState::open; })) return;
      host_ends.push_back(std::make_unique<LinkedConnection>(std::move(*accepted)));
    }
  }

  std::vector<pvr::protocol::session::Link*> host_links() const {
    std::vector<pvr::protocol::session::Link*> links;
    for (const auto& end : host_ends) links.push_back(&end->link);
    return links;
  }
  std::vector<pvr::protocol::session::Link*> guest_links(std::size_t guest) const { return {&guest_ends.at(guest)->link}; }

  void pump() {
    for (auto& end : host_ends) end->pump();
    for (auto& end : guest_ends) end->pump();
  }

  std::optional<pvr::network::Socket> server;
  std::vector<std::unique_ptr<LinkedConnection>> host_ends;
  std::vector<std::unique_ptr<LinkedConnection>> guest_ends;
};

}  // namespace pvr::test
