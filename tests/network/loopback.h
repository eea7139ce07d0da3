/// @file loopback.h Test servers on 127.0.0.1, pairs of connected ends and
/// the waits on them. No test reaches any address outside the loopback range.
#pragma once

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "network/connection.h"
#include "network/socket.h"
#include "support/progress_wait.h"

namespace pvr::network::test {

using pvr::test::eventually;
using pvr::test::wait_while_progress;

inline constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1

/// Polls a connection until it reaches a state (or the wait gives up).
inline bool poll_until(Connection& connection, ConnectionState state) {
  return eventually([&] { return connection.poll() == state; });
}

/// A listening socket on a free loopback port.
struct Server {
  explicit Server(std::uint32_t address = kLoopback) {
    auto opened = open_listening({address, 0});
    EXPECT_TRUE(opened.has_value());
    if (opened) socket = std::move(*opened);
    endpoint = socket.local_endpoint().value_or(Endpoint{});
  }
  /// The next connection to come in, polling the client that makes it.
  Connection accept(Connection& client) {
    std::optional<Connection> accepted;
    EXPECT_TRUE(eventually([&] {
      client.poll();
      return (accepted = socket.accept()).has_value();
    }));
    return accepted ? std::move(*accepted) : Connection(Socket());
  }

  Socket socket;
  Endpoint endpoint;
};

/// A client connected to a loopback server, both ends open.
struct OpenPair {
  OpenPair() : client(ipv4_text(kLoopback), server.endpoint.port), peer(server.accept(client)) {
    EXPECT_TRUE(poll_until(client, ConnectionState::open));
  }

  Server server;
  Connection client;
  Connection peer;
};

/// The size the system gives a socket's buffer (SO_SNDBUF or SO_RCVBUF); -1
/// when it can't be read.
inline int buffer_size(os::Handle handle, int option) {
  int size = 0;
  socklen_t length = sizeof(size);
  return getsockopt(handle, SOL_SOCKET, option, &size, &length) == 0 ? size : -1;
}

/// Bytes that wait to be read on a socket.
inline int readable_bytes(os::Handle handle) {
  int count = 0;
  return ioctl(handle, FIONREAD, &count) == 0 ? count : -1;
}

/// Whether everything a stream socket has sent was acknowledged by its
/// peer's system, where it waits to be read: nothing queued, nothing in
/// flight.
inline bool acked_by_peer(os::Handle handle) {
  int queued = 0;
  return ioctl(handle, SIOCOUTQ, &queued) == 0 && queued == 0;
}

/// Connections waiting on a listening socket to be accepted; -1 when it
/// can't be read.
inline int accept_queue(os::Handle listening) {
  tcp_info info{};
  socklen_t length = sizeof(info);
  return getsockopt(listening, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 ? static_cast<int>(info.tcpi_unacked) : -1;
}

/// Both ends open, made from sockets of the test's own so that their buffers
/// are sized before they connect (a size set is kept, not grown by the
/// system) and can be looked into after: the handles stay the connections'.
struct SocketPair {
  /// The client's send buffer and the accepted end's receive buffer, in
  /// bytes; 0 leaves the system's own.
  SocketPair(int client_send_buffer, int peer_receive_buffer)
      : client_handle(connect_client(server, client_send_buffer, peer_receive_buffer)),
        peer_handle(accept_peer(server)),
        client(Socket(client_handle)),
        peer(Socket(peer_handle)) {}

  static void set_buffer(os::Handle handle, int option, int size) {
    if (size > 0) {
      EXPECT_EQ(setsockopt(handle, SOL_SOCKET, option, &size, sizeof(size)), 0);
    }
  }
  static os::Handle connect_client(Server& server, int send_buffer, int peer_receive_buffer) {
    // An accepted socket takes the listening socket's buffer sizes.
    set_buffer(server.socket.handle(), SO_RCVBUF, peer_receive_buffer);
    const os::Handle handle = os::open_socket(false);
    EXPECT_NE(handle, os::kInvalidHandle);
    set_buffer(handle, SO_SNDBUF, send_buffer);
    EXPECT_NE(os::connect_socket(handle, server.endpoint), IoStatus::failed);
    return handle;
  }
  /// Once the server has the connection, the client's end is open too.
  static os::Handle accept_peer(Server& server) {
    os::Handle handle = os::kInvalidHandle;
    EXPECT_TRUE(eventually([&] { return (handle = os::accept_socket(server.socket.handle())) != os::kInvalidHandle; }));
    return handle;
  }

  Server server;
  os::Handle client_handle;
  os::Handle peer_handle;
  Connection client;
  Connection peer;
};

}  // namespace pvr::network::test
