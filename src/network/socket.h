/// @file socket.h Owning socket handles and the thin non-blocking layer over
/// the platform's IPv4 sockets. Nothing here waits on the network, logs or
/// throws: every failure is a value.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "network/endpoint.h"
#include "utils/bytes.h"

namespace pvr::network {

class Connection;

/// The outcome of one non-blocking call.
enum class IoStatus : std::uint8_t {
  done = 0,
  would_block = 1,  ///< for a connect: still in progress
  closed = 2,       ///< a stream receive read 0 bytes: the peer closed
  failed = 3,
};

struct IoResult {
  IoStatus status = IoStatus::failed;
  /// Bytes moved; 0 unless done.
  std::uint64_t bytes = 0;
};

/// A datagram receive also names the sender (when done).
struct DatagramResult {
  IoResult result;
  std::optional<Endpoint> sender;
};

/// One received UDP datagram.
struct Datagram {
  Endpoint sender;
  /// At most kMaxDatagramBytes.
  utils::Bytes bytes;
};

/// Longer datagrams are skipped by Socket::receive_from.
inline constexpr std::size_t kMaxDatagramBytes = 2048;
/// Datagrams one Socket::receive_from reads at most, skipped ones included,
/// so that no sender can keep a call reading.
inline constexpr std::uint32_t kReadsPerReceive = 64;

/// Why a socket did not open.
enum class OpenError : std::uint8_t {
  no_socket = 0,    ///< no socket could be made or made non-blocking
  not_bound = 1,    ///< the endpoint could not be bound
  not_listening = 2,
};

/// The socket error numbers of the platform the outside game runs on, which
/// the stream layers report and compare against. POSIX error codes are turned
/// into them by os::last_error.
namespace socket_error {
inline constexpr std::int32_t interrupted = 10004;
inline constexpr std::int32_t would_block = 10035;  ///< also a connect in progress
inline constexpr std::int32_t not_a_socket = 10038;
inline constexpr std::int32_t message_too_long = 10040;
inline constexpr std::int32_t address_in_use = 10048;
inline constexpr std::int32_t network_unreachable = 10051;
inline constexpr std::int32_t network_reset = 10052;
inline constexpr std::int32_t connection_aborted = 10053;
inline constexpr std::int32_t connection_reset = 10054;
inline constexpr std::int32_t not_connected = 10057;
inline constexpr std::int32_t timed_out = 10060;
inline constexpr std::int32_t connection_refused = 10061;
inline constexpr std::int32_t host_unreachable = 10065;
/// Any other failure.
inline constexpr std::int32_t other = 10000;
}  // namespace socket_error

namespace os {

/// A socket descriptor; kInvalidHandle means none.
using Handle = int;
inline constexpr Handle kInvalidHandle = -1;

/// The socket error number (socket_error above) of the last failed call on
/// this thread.
std::int32_t last_error();

/// A non-blocking IPv4 socket (UDP when datagram is set, else TCP); the
/// invalid handle on any failure.
Handle open_socket(bool datagram);
void close_socket(Handle handle);
bool bind_socket(Handle handle, Endpoint endpoint);
bool listen_socket(Handle handle);
/// A waiting connection, switched to non-blocking; the invalid handle when
/// none waits or on failure.
Handle accept_socket(Handle listening);
/// done when connected at once, would_block while in progress, else failed.
IoStatus connect_socket(Handle handle, Endpoint endpoint);
/// Whether a connect in progress has finished, with a zero time-out: done,
/// would_block (still in progress) or failed.
IoStatus connect_status(Handle handle);
/// Sends never raise SIGPIPE; a count is cut to 2,147,483,647 bytes.
IoResult send_bytes(Handle handle, utils::ByteView bytes);
IoResult receive_bytes(Handle handle, std::span<std::byte> buffer);
IoResult send_datagram(Handle handle, Endpoint to, utils::ByteView bytes);
/// Reads on past reset reports of earlier datagrams; a datagram longer than
/// the buffer is reported done with the buffer's whole length.
DatagramResult receive_datagram(Handle handle, std::span<std::byte> buffer);
std::optional<Endpoint> local_name(Handle handle);
std::optional<Endpoint> peer_name(Handle handle);
bool enable_broadcast(Handle handle);
/// Turns off the stream's coalescing of small sends (TCP_NODELAY), so that
/// each turn's few bytes leave at once instead of waiting for the peer's
/// acknowledgement of the last ones.
bool send_without_delay(Handle handle);

}  // namespace os

/// The move-only owner of a listening TCP socket or of a UDP socket. Closing
/// twice is harmless; the destructor closes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(os::Handle handle) : handle_(handle) {}
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  bool is_open() const { return handle_ != os::kInvalidHandle; }
  os::Handle handle() const { return handle_; }
  /// Gives the handle up without closing it.
  os::Handle release();

  /// An accepted connection, open (include "network/connection.h" to use
  /// it); none when none waits or accepting failed.
  std::optional<Connection> accept();
  /// The endpoint actually bound (the port chosen for port 0).
  std::optional<Endpoint> local_endpoint() const;
  bool allow_broadcast();
  /// The next datagram of at most kMaxDatagramBytes; longer ones are skipped
  /// and the next read at once, up to kReadsPerReceive reads. None when
  /// nothing waits, the read failed or only long ones were read.
  std::optional<Datagram> receive_from();
  /// The same within a budget of reads shared by several calls: every
  /// datagram read, kept or skipped, takes one; none once it is 0.
  std::optional<Datagram> receive_from(std::uint32_t& reads_left);
  /// True only when every byte went out; a datagram that would block is not
  /// sent.
  bool send_to(Endpoint to, utils::ByteView bytes);
  void close();

 private:
  os::Handle handle_ = os::kInvalidHandle;
};

/// A listening TCP socket on the endpoint; what was made so far is closed on
/// failure.
std::expected<Socket, OpenError> open_listening(Endpoint endpoint);
/// A UDP socket bound to the endpoint.
std::expected<Socket, OpenError> open_datagram(Endpoint endpoint);

}  // namespace pvr::network
