/// @file lan_host.h A stand-in local-network host for the tests: a UDP
/// socket bound to 127.255.255.255 on a port the system gives, answering
/// every game query with its announcement, on a thread of the test.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "protocol/lan/announcement.h"

namespace pvr::test {

/// The loopback range's broadcast address, the tests' local network.
inline constexpr std::uint32_t kLoopbackBroadcast = 0x7FFFFFFF;

class LanHost {
 public:
  explicit LanHost(protocol::lan::Game game);
  ~LanHost();
  LanHost(const LanHost&) = delete;
  LanHost& operator=(const LanHost&) = delete;

  /// The port queries go to (on 127.255.255.255); 0 when the socket didn't open.
  std::uint16_t port() const { return port_; }
  /// The next answers announce this game.
  void set_game(protocol::lan::Game game);
  /// How many queries it answered.
  int answered() const { return answered_; }

 private:
  void serve();

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::mutex mutex_;
  protocol::lan::Game game_;
  std::thread thread_;
};

}  // namespace pvr::test
