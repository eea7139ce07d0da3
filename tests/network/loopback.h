/// @file loopback.h Test servers on 127.0.0.1 and bounded waits. No test
/// reaches any address outside the loopback range.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "network/connection.h"
#include "network/socket.h"

namespace pvr::network::test {

inline constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1

/// Calls `done` until it gives true, for at most five seconds.
template <typename Done>
bool eventually(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

/// Polls a connection until it reaches a state (or the wait runs out).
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

}  // namespace pvr::network::test
