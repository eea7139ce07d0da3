/// @file connection.h The program's one TCP stream type: a non-blocking
/// connection with its own buffers, advanced by one poll per turn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "network/endpoint.h"
#include "network/name_lookup.h"
#include "network/socket.h"
#include "utils/byte_queue.h"
#include "utils/bytes.h"

namespace pvr::network {

enum class ConnectionState : std::uint8_t {
  resolving = 0,   ///< waiting for the lookup's answer or the first connect attempt
  connecting = 1,  ///< a connect is in progress
  open = 2,
  closed = 3,  ///< ended in order, by this side after draining or by the peer
  failed = 4,  ///< no address could be reached, or a send or receive failed
};

/// Whether a connection in this state has ended for good (closed or failed).
inline bool ended(ConnectionState state) { return state == ConnectionState::closed || state == ConnectionState::failed; }

/// A TCP connection, main thread only. It knows no frames or protocols: its
/// owner hands it whole byte strings to send and takes what it received.
/// States closed and failed are final; in them the socket is closed and
/// nothing is queued, while received bytes stay until taken.
class Connection {
 public:
  /// Reads taken by one poll, each of at most kReadBytes.
  static constexpr int kReadsPerPoll = 16;
  static constexpr std::size_t kReadBytes = 4096;

  /// To a dotted IPv4 address (no lookup), or else to the addresses a
  /// lookup of the text finds. Nothing happens until the first poll.
  Connection(const std::string& host, std::uint16_t port);
  /// To every address of a lookup's answer in turn, once it is done.
  Connection(NameLookup lookup, std::uint16_t port);
  /// An accepted, non-blocking socket: open at once.
  explicit Connection(Socket accepted);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  /// Advances one step without waiting: takes the lookup's answer, starts
  /// or checks a connect, sends what it can and reads at most
  /// kReadsPerPoll * kReadBytes bytes. Returns the state after it.
  ConnectionState poll();
  /// Queues bytes; dropped without a report once closing or ended. Bytes
  /// queued before the connection opens go out once it does.
  void send(utils::ByteView bytes);
  /// Everything received and not yet taken, in every state.
  utils::Bytes take_received();
  /// How many received bytes wait to be taken.
  std::uint64_t received_bytes() const { return received_.size(); }
  /// A graceful close: ends at once when nothing is queued, else after a
  /// later poll has sent the last byte. The final state is closed.
  void close();

  ConnectionState state() const { return state_; }
  /// Bytes queued and not yet sent.
  std::uint64_t unsent() const { return send_buffer_.size(); }
  /// The memory the send buffer holds: it follows the unsent bytes (at most
  /// four times them, or 128 KiB), whatever has gone out before.
  std::uint64_t send_buffer_held() const { return send_buffer_.held(); }
  /// The remote endpoint while open; none in every other state.
  std::optional<Endpoint> peer_endpoint() const;
  /// The local endpoint recorded when the connection opened.
  std::optional<Endpoint> local_endpoint() const { return local_; }
  /// The socket while there is one (the invalid handle before a connect
  /// starts and once ended), for looking into the system's side of it.
  os::Handle handle() const { return socket_; }

 private:
  void take_parts(Connection& other);
  void drop_socket();
  void try_next_address();
  void finish(ConnectionState state);
  void read_available();
  void became_open();

  std::optional<NameLookup> lookup_;
  std::vector<std::uint32_t> addresses_;
  std::uint64_t next_address_ = 0;
  std::uint16_t port_ = 0;
  os::Handle socket_ = os::kInvalidHandle;
  /// What is queued and not yet sent; what goes out is taken from its front.
  utils::ByteQueue send_buffer_;
  utils::Bytes received_;
  bool closing_ = false;
  ConnectionState state_ = ConnectionState::resolving;
  std::optional<Endpoint> local_;
};

}  // namespace pvr::network
