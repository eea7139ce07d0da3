/// @file scripted_irc.h A small scripted IRC server on 127.0.0.1 for the
/// tests that must not depend on an installed daemon: it welcomes a client
/// after its USER line, answers "list" with its rooms, refuses the first
/// nicks when asked, and keeps every line it was sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pvr::test {

struct ScriptedRoom {
  std::string name;
  int users = 0;
  std::string topic;
};

class ScriptedIrc {
 public:
  explicit ScriptedIrc(std::vector<ScriptedRoom> rooms, int refused_nicks = 0);
  ~ScriptedIrc();
  ScriptedIrc(const ScriptedIrc&) = delete;
  ScriptedIrc& operator=(const ScriptedIrc&) = delete;

  std::uint16_t port() const { return port_; }
  /// Every line received (CR LF removed), in order.
  std::vector<std::string> lines() const;
  int connections() const { return connections_; }

 private:
  void serve();
  void talk(int fd);

  std::vector<ScriptedRoom> rooms_;
  int refused_nicks_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace pvr::test
