/// @file loopback_guest.h Our lobby Guest at the end of a real loopback
/// connection, driven by the test as a joined game's runtime drives it: what
/// the connection reads goes to the Guest, what the Guest queues goes out;
/// once the Guest closes for a round its stream becomes a stream link over
/// the same connection, and comes back to it after the round. A tap cuts
/// the same bytes into lobby messages, so that a test can tell what came.
/// Header-only, without a test framework; its users link the network, lobby
/// and session libraries.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "network/connection.h"
#include "network/socket.h"
#include "protocol/lobby/extension.h"
#include "protocol/lobby/guest.h"
#include "protocol/lobby/message.h"
#include "protocol/session/frame.h"
#include "protocol/session/link.h"
#include "support/progress_wait.h"

namespace pvr::test {

/// What our Guest joins with: a name, the game's key, and the program's
/// own extension record.
inline protocol::lobby::GuestJoin guest_join(std::string name, std::string key = "extern") {
  protocol::lobby::GuestJoin join;
  join.name = std::move(name);
  join.game_key = std::move(key);
  join.extension_source = protocol::lobby::ExtensionSource{0, true, 0, 0, 1, protocol::lobby::kStampBase};
  join.seed = 7;
  return join;
}

class LoopbackGuest {
 public:
  /// 127.0.0.1 in host order.
  static constexpr std::uint32_t kLoopback = 0x7F000001;

  /// Connects to 127.0.0.1:port from 127.0.0.1, or from another loopback
  /// address (`source`, host order). A receive buffer above 0 is set on the
  /// socket before it connects (the system keeps a size set, and the window
  /// the host sees follows it).
  LoopbackGuest(protocol::lobby::GuestJoin join, const protocol::lobby::SchemeSource& schemes, std::uint16_t port,
                std::int64_t now, int receive_buffer = 0, std::uint32_t source = kLoopback)
      : guest(std::move(join), schemes, now), connection(connect(port, receive_buffer, source)) {}

  /// One turn: polls, hands what came to the Guest or to the round's link,
  /// and sends what they queued. A guest that isn't reading does nothing.
  network::ConnectionState pump(std::int64_t now) {
    if (!reading) return connection.state();
    const network::ConnectionState state = connection.poll();
    if (!joined && !holds_join && state == network::ConnectionState::open) {
      joined = true;
      guest.start_join(now);
    }
    const utils::Bytes bytes = connection.take_received();
    tap_bytes(bytes);
    if (round) {
      if (!bytes.empty()) round->feed(bytes);
      send(round->take_outgoing());
    } else if (joined && guest.state() != protocol::lobby::GuestState::closed) {
      if (!bytes.empty()) guest.receive(bytes, now);
      guest.check_timeouts(now);
      send(guest.take_outgoing());
      if (guest.state() == protocol::lobby::GuestState::closed &&
          guest.reason() == protocol::lobby::CloseReason::round_started) {
        round.emplace(guest.take_stream());
      }
    }
    // A stay that ended (the player left, was refused or sent away): its
    // last words go out and the connection closes.
    if (!round && guest.state() == protocol::lobby::GuestState::closed &&
        guest.reason() != protocol::lobby::CloseReason::round_started) {
      send(guest.take_outgoing());
      connection.close();
    }
    const bool ended = state == network::ConnectionState::closed || state == network::ConnectionState::failed;
    if (ended && guest.state() != protocol::lobby::GuestState::closed) guest.lose_connection();
    return connection.state();
  }

  /// The round is over: what the link still holds goes out, and its stream
  /// goes back to the Guest.
  void end_round(game::RoundOutcome outcome, std::optional<std::uint8_t> winner, std::int64_t now) {
    if (!round) return;
    send(round->take_outgoing());
    guest.round_over(round->take_stream(), outcome, winner, now);
    round.reset();
    send(guest.take_outgoing());
  }

  /// Lobby messages of this id the tap saw.
  std::size_t count(protocol::lobby::MessageId id) const {
    std::size_t n = 0;
    for (const std::uint16_t seen : ids) n += seen == protocol::lobby::id_of(id) ? 1 : 0;
    return n;
  }

  protocol::lobby::Guest guest;
  network::Connection connection;
  /// The Guest's stream while a round runs.
  std::optional<protocol::session::StreamLink> round;
  /// Ids of every lobby message that came, in order.
  std::vector<std::uint16_t> ids;
  /// Bytes that came over the connection.
  std::size_t received = 0;
  /// Cleared: the guest reads and sends nothing (its host's bytes pile up).
  bool reading = true;
  /// Set: the connection opens but the join waits until it is cleared.
  bool holds_join = false;

 private:
  static network::Connection connect(std::uint16_t port, int receive_buffer, std::uint32_t source) {
    if (receive_buffer <= 0 && source == kLoopback) return network::Connection("127.0.0.1", port);
    const network::os::Handle handle = network::os::open_socket(false);
    if (receive_buffer > 0) setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof(receive_buffer));
    if (source != kLoopback) network::os::bind_socket(handle, {source, 0});
    network::os::connect_socket(handle, {0x7F000001, port});
    eventually([&] { return network::os::connect_status(handle) != network::IoStatus::would_block; });
    return network::Connection(network::Socket(handle));
  }

  void send(const utils::Bytes& bytes) {
    if (!bytes.empty()) connection.send(bytes);
  }

  void tap_bytes(const utils::Bytes& bytes) {
    received += bytes.size();
    (void)tap_.append(bytes);
    while (auto message = tap_.read_frame(protocol::session::kLobbyFrameMaximum)) {
      ids.push_back(protocol::lobby::read_message_id(*message).value_or(0xFFFF));
    }
    // The session frames the tap skips leave answers it never sends.
    (void)tap_.take_answers();
  }

  bool joined = false;
  protocol::session::FramedStream tap_;
};

}  // namespace pvr::test
