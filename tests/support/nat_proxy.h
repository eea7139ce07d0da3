/// @file nat_proxy.h A stand-in WormNAT2 proxy for the tests, on 127.0.0.1
/// with its own blocking sockets on a thread of the test, written apart from
/// the program's relay. It takes hosts' control connections on a port the
/// system gives, one per hosted game, as many as come, one after another
/// and at once; for each it sends a public port of its own as the first u16
/// word and listens on it; for each player who connects there it opens a
/// proxy port, sends its word on that game's control connection, takes the
/// host's data connection on it and relays bytes both ways. A game ends
/// when its host closes the control connection; its public port closes
/// then, and its relayed players stay until they end. It misbehaves on
/// demand, the same way for every game.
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

  /// Where the hosts' control connections go.
  std::uint16_t port() const { return port_; }
  /// The public port of the game whose port was sent last; 0 until one was.
  std::uint16_t public_port() const { return public_port_.load(); }
  /// Closes every control connection from the proxy's side (the proxy is lost).
  void drop_control();
  /// Players whose host data connection came, over every game.
  int relayed() const { return relayed_.load(); }
  /// A control connection was taken.
  bool has_control() const { return controls_.load() > 0; }
  /// Control connections taken so far, and those still open.
  int controls() const { return controls_.load(); }
  int open_games() const { return open_games_.load(); }

 private:
  struct Pair {
    int player = -1;
    int proxy_listen = -1;
    int host = -1;
  };
  /// One hosted game: its control connection, public port and players.
  struct Game {
    int control = -1;
    int public_fd = -1;
    std::vector<Pair> pairs;
  };
  void serve();
  void on_control(Game& game);
  void serve_game(Game& game);
  static void send_word(const Game& game, std::uint16_t word);
  static void close_pair(Pair& pair);
  static void close_game(Game& game);

  /// A listener whose full queue drops every connect unanswered.
  int swallowing_listener(std::uint16_t& port);

  Fault fault_;
  int count_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<std::uint16_t> public_port_{0};
  std::atomic<int> relayed_{0};
  std::atomic<int> controls_{0};
  std::atomic<int> open_games_{0};
  std::atomic<bool> drop_control_{false};
  std::atomic<bool> stop_{false};
  /// The serving thread's own.
  std::vector<Game> games_;
  std::vector<int> swallowing_fds_;
  std::thread thread_;
};

/// A port on 127.0.0.1 where nothing listens (bound once, then closed).
std::uint16_t unused_loopback_port();

}  // namespace pvr::test
