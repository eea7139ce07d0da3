/// @file socket.cpp The socket layer over POSIX sockets.
#include "network/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "network/connection.h"
#include "network/name_lookup.h"

namespace pvr::network {

namespace {

sockaddr_in to_platform(Endpoint endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  address.sin_addr.s_addr = htonl(endpoint.address);
  return address;
}

std::optional<Endpoint> from_platform(const sockaddr_storage& storage, socklen_t length) {
  if (length < static_cast<socklen_t>(sizeof(sockaddr_in)) || storage.ss_family != AF_INET) return std::nullopt;
  sockaddr_in address{};
  std::memcpy(&address, &storage, sizeof(address));
  return Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

/// Byte counts handed to the platform are cut to what a signed 32-bit count holds.
std::size_t platform_count(std::size_t count) { return count > INT_MAX ? std::size_t{INT_MAX} : count; }

bool set_non_blocking(os::Handle handle) {
  int on = 1;
  return ioctl(handle, FIONBIO, &on) == 0;
}

IoResult transfer_result(ssize_t moved) {
  if (moved >= 0) return {IoStatus::done, static_cast<std::uint64_t>(moved)};
  return {os::last_error() == socket_error::would_block ? IoStatus::would_block : IoStatus::failed, 0};
}

}  // namespace

namespace os {

std::int32_t last_error() {
  switch (errno) {
    case EINTR: return socket_error::interrupted;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN:
    // A non-blocking connect that has started reports this on POSIX.
    case EINPROGRESS: return socket_error::would_block;
    case EBADF:
    case ENOTSOCK: return socket_error::not_a_socket;
    case EMSGSIZE: return socket_error::message_too_long;
    case EADDRINUSE: return socket_error::address_in_use;
    case ENETUNREACH: return socket_error::network_unreachable;
    case ENETRESET: return socket_error::network_reset;
    case ECONNABORTED: return socket_error::connection_aborted;
    case ECONNRESET:
    case EPIPE: return socket_error::connection_reset;
    case ENOTCONN: return socket_error::not_connected;
    case ETIMEDOUT: return socket_error::timed_out;
    case ECONNREFUSED: return socket_error::connection_refused;
    case EHOSTUNREACH: return socket_error::host_unreachable;
    default: return socket_error::other;
  }
}

Handle open_socket(bool datagram) {
  if (!start_sockets()) return kInvalidHandle;
  const Handle handle = socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
  if (handle < 0) return kInvalidHandle;
  if (!set_non_blocking(handle)) {
    close_socket(handle);
    return kInvalidHandle;
  }
  return handle;
}

void close_socket(Handle handle) { ::close(handle); }

bool bind_socket(Handle handle, Endpoint endpoint) {
  // On the outside game's platform a port whose old connections linger in
  // TIME_WAIT can be bound again at once, while a port another socket
  // listens on can't; for TCP that is what SO_REUSEADDR gives here. (For
  // UDP it would let two sockets share a port, so it stays off there.)
  int type = 0;
  socklen_t type_length = sizeof(type);
  if (getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &type_length) == 0 && type == SOCK_STREAM) {
    const int on = 1;
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  }
  const sockaddr_in address = to_platform(endpoint);
  return bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

bool listen_socket(Handle handle) { return listen(handle, SOMAXCONN) == 0; }

Handle accept_socket(Handle listening) {
  // Asked first with a zero time-out: an accept on an empty queue makes a
  // socket in the system and drops it again, several times what asking
  // costs, and most calls, once a turn, find nothing.
  pollfd waiting{listening, POLLIN, 0};
  if (::poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0) return kInvalidHandle;
  const Handle handle = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  if (handle < 0) return kInvalidHandle;
  if (!set_non_blocking(handle)) {
    close_socket(handle);
    return kInvalidHandle;
  }
  return handle;
}

IoStatus connect_socket(Handle handle, Endpoint endpoint) {
  const sockaddr_in address = to_platform(endpoint);
  if (connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return IoStatus::done;
  return last_error() == socket_error::would_block ? IoStatus::would_block : IoStatus::failed;
}

IoStatus connect_status(Handle handle) {
  // poll rather than select: a descriptor above FD_SETSIZE must still work.
  pollfd watched{handle, POLLOUT, 0};
  const int ready = ::poll(&watched, 1, 0);
  if (ready == 0) return IoStatus::would_block;
  if (ready < 0 || (watched.revents & POLLNVAL) != 0) return IoStatus::failed;
  // A refused or failed connect shows as writable with the socket's error set.
  int error = 0;
  socklen_t length = sizeof(error);
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return IoStatus::failed;
  if ((watched.revents & (POLLERR | POLLHUP)) != 0) return IoStatus::failed;
  return IoStatus::done;
}

IoResult send_bytes(Handle handle, utils::ByteView bytes) {
  return transfer_result(::send(handle, bytes.data(), platform_count(bytes.size()), MSG_NOSIGNAL));
}

IoResult receive_bytes(Handle handle, std::span<std::byte> buffer) {
  const ssize_t moved = ::recv(handle, buffer.data(), platform_count(buffer.size()), 0);
  if (moved == 0 && !buffer.empty()) return {IoStatus::closed, 0};
  return transfer_result(moved);
}

IoResult send_datagram(Handle handle, Endpoint to, utils::ByteView bytes) {
  const sockaddr_in address = to_platform(to);
  return transfer_result(::sendto(handle, bytes.data(), platform_count(bytes.size()), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
}

DatagramResult receive_datagram(Handle handle, std::span<std::byte> buffer) {
  const std::size_t room = platform_count(buffer.size());
  for (;;) {
    sockaddr_storage from{};
    socklen_t from_length = sizeof(from);
    // MSG_TRUNC makes the call give a datagram's whole length, so that one
    // longer than the buffer is seen as such.
    const ssize_t length = ::recvfrom(handle, buffer.data(), room, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &from_length);
    if (length < 0) {
      const std::int32_t error = last_error();
      // A reset report of an earlier datagram ends nothing: read on.
      if (error == socket_error::network_reset || error == socket_error::connection_reset ||
          error == socket_error::connection_refused) {
        continue;
      }
      return {{error == socket_error::would_block ? IoStatus::would_block : IoStatus::failed, 0}, std::nullopt};
    }
    const auto moved = static_cast<std::size_t>(length) > room ? room : static_cast<std::size_t>(length);
    return {{IoStatus::done, moved}, from_platform(from, from_length)};
  }
}

std::optional<Endpoint> local_name(Handle handle) {
  sockaddr_storage storage{};
  socklen_t length = sizeof(storage);
  if (getsockname(handle, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return std::nullopt;
  return from_platform(storage, length);
}

std::optional<Endpoint> peer_name(Handle handle) {
  sockaddr_storage storage{};
  socklen_t length = sizeof(storage);
  if (getpeername(handle, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return std::nullopt;
  return from_platform(storage, length);
}

bool enable_broadcast(Handle handle) {
  const std::int32_t on = 1;
  return setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
}

bool send_without_delay(Handle handle) {
  const int on = 1;
  return setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0;
}

}  // namespace os

Socket::Socket(Socket&& other) noexcept : handle_(other.release()) {}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.release();
  }
  return *this;
}

Socket::~Socket() { close(); }

os::Handle Socket::release() {
  const os::Handle handle = handle_;
  handle_ = os::kInvalidHandle;
  return handle;
}

void Socket::close() {
  if (handle_ != os::kInvalidHandle) os::close_socket(handle_);
  handle_ = os::kInvalidHandle;
}

std::optional<Connection> Socket::accept() {
  if (!is_open()) return std::nullopt;
  const os::Handle accepted = os::accept_socket(handle_);
  if (accepted == os::kInvalidHandle) return std::nullopt;
  return Connection(Socket(accepted));
}

std::optional<Endpoint> Socket::local_endpoint() const {
  if (!is_open()) return std::nullopt;
  return os::local_name(handle_);
}

bool Socket::allow_broadcast() { return is_open() && os::enable_broadcast(handle_); }

std::optional<Datagram> Socket::receive_from() {
  std::uint32_t reads_left = kReadsPerReceive;
  return receive_from(reads_left);
}

std::optional<Datagram> Socket::receive_from(std::uint32_t& reads_left) {
  if (!is_open()) return std::nullopt;
  // One byte more than the largest datagram kept, so that a longer one
  // shows. On the stack: a poll that finds nothing, as most do, allocates
  // nothing.
  std::array<std::byte, kMaxDatagramBytes + 1> buffer;
  while (reads_left > 0) {
    const DatagramResult received = os::receive_datagram(handle_, buffer);
    if (received.result.status != IoStatus::done) return std::nullopt;
    --reads_left;
    if (received.result.bytes > kMaxDatagramBytes) continue;
    const auto end = buffer.begin() + static_cast<std::ptrdiff_t>(received.result.bytes);
    return Datagram{received.sender.value_or(Endpoint{}), utils::Bytes(buffer.begin(), end)};
  }
  return std::nullopt;
}

bool Socket::send_to(Endpoint to, utils::ByteView bytes) {
  if (!is_open()) return false;
  const IoResult sent = os::send_datagram(handle_, to, bytes);
  return sent.status == IoStatus::done && sent.bytes == bytes.size();
}

std::expected<Socket, OpenError> open_listening(Endpoint endpoint) {
  Socket socket(os::open_socket(false));
  if (!socket.is_open()) return std::unexpected(OpenError::no_socket);
  if (!os::bind_socket(socket.handle(), endpoint)) return std::unexpected(OpenError::not_bound);
  if (!os::listen_socket(socket.handle())) return std::unexpected(OpenError::not_listening);
  return socket;
}

std::expected<Socket, OpenError> open_datagram(Endpoint endpoint) {
  Socket socket(os::open_socket(true));
  if (!socket.is_open()) return std::unexpected(OpenError::no_socket);
  if (!os::bind_socket(socket.handle(), endpoint)) return std::unexpected(OpenError::not_bound);
  return socket;
}

}  // namespace pvr::network
