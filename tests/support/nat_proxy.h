/// @file nat_proxy.h A stand-in WormNAT2 proxy for the tests, on 127.0.0.1
/// with its own blocking sockets on a thread of the test, written apart from
/// the program's relay. It takes the host's control connection on a port the
/// system gives, sends the public port as the first u16 word and listens on
/// it; for each player who connects there it opens a proxy port, sends its
/// word, takes the host's data connection on it and relays bytes both ways.
/// It misbehaves on demand.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace pvr::test {

class NatProxy {
 public:
  enum class Fault : std::uint8_t {
    none,
    silent,               ///< takes the control connection and never writes
    zero_port,            ///< the first word is 0
    no_port,              ///< the first word is 0xFFFF
    close_before_port,    ///< closes the control stream at once
    close_after_port,     ///< closes it right after the public port
    flood,                ///< after the public port, `count` words of ports where nothing listens
    dead_ports,           ///< each player's word names a port where nothing listens
    swallowing_ports,     ///< each player's word names a port whose connects are never answered
  };

  explicit NatProxy(Fault fault = Fault::none, int count = 0);
  ~NatProxy();
  NatProxy(const NatProxy&) = delete;
  NatProxy& operator=(const NatProxy&) = delete;

  /// Where the host's control connection goes.
  std::uint16_t port() const { return port_; }
  /// The public port players connect to; 0 until it was sent.
  std::uint16_t public_port() const { return public_port_.load(); }
  /// Closes the control connection from the proxy's side (the proxy is lost).
  void drop_control();
  /// Players whose host data connection came.
  int relayed() const { return relayed_.load(); }
  bool has_control() const { return has_control_.load(); }

 private:
  struct Pair {
    int player = -1;
    int proxy_listen = -1;
    int host = -1;
  };
  void serve();
  void on_control(int fd);
  void send_word(std::uint16_t word);
  void close_pair(Pair& pair);

  /// A listener whose full queue drops every connect unanswered.
  int swallowing_listener(std::uint16_t& port);

  Fault fault_;
  int count_;
  int listen_fd_ = -1;
  int control_fd_ = -1;
  int public_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<std::uint16_t> public_port_{0};
  std::atomic<int> relayed_{0};
  std::atomic<bool> has_control_{false};
  std::atomic<bool> drop_control_{false};
  std::atomic<bool> stop_{false};
  std::vector<Pair> pairs_;
  std::vector<int> swallowing_fds_;
  std::thread thread_;
};

/// A port on 127.0.0.1 where nothing listens (bound once, then closed).
std::uint16_t unused_loopback_port();

}  // namespace pvr::test
