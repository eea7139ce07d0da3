/// @file nat_proxy.cpp The stand-in WormNAT2 proxy.
#include "support/nat_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <fstream>

namespace pvr::test {

namespace {

// Binds to port 0, so the system picks a free port, which getsockname then reads back. On failure
// the result is -1 and `port` keeps the value it had.
int listen_loopback(std::uint16_t& port, int backlog = 16) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Asks without waiting. A hang-up or error counts as readable too, so that the recv or accept that
// follows gets to see it. Callers test this first because the sockets block and one thread serves
// them all.
bool readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

/// Copies what waits on `from` to `to`; false when `from` ended.
bool relay(int from, int to) {
  // Takes one chunk per call; what is left waits for the next pass. The loop is needed because
  // send may take part of the chunk, and MSG_NOSIGNAL turns a closed receiver into a false result
  // where SIGPIPE would end the test program.
  std::array<char, 16384> buffer;
  const ssize_t got = ::recv(from, buffer.data(), buffer.size(), 0);
  if (got <= 0) return false;
  for (ssize_t sent = 0; sent < got;) {
    const ssize_t now = ::send(to, buffer.data() + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
    if (now <= 0) return false;
    sent += now;
  }
  return true;
}

}  // namespace

// Listens briefly to learn a free port, then lets it go, so a connect there is refused as long as
// nobody else takes the port. Gives 0 when no listener could be made.
std::uint16_t unused_loopback_port() {
  std::uint16_t port = 0;
  const int fd = listen_loopback(port);
  if (fd >= 0) ::close(fd);
  return port;
}

// The thread starts last: by then the listener and port_ are set, so the port can be used as soon
// as the constructor returns.
NatProxy::NatProxy(Fault fault, int count) : fault_(fault), count_(count) {
  listen_fd_ = listen_loopback(port_);
  thread_ = std::thread([this] { serve(); });
}

// The join comes before any closing, since the serving thread works on the same games and
// descriptors until it sees stop_.
NatProxy::~NatProxy() {
  stop_ = true;
  thread_.join();
  for (Game& game : games_) close_game(game);
  for (const int fd : swallowing_fds_) ::close(fd);
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

int NatProxy::swallowing_listener(std::uint16_t& port) {
  const int listener = listen_loopback(port, 0);
  if (listener < 0) return -1;
  swallowing_fds_.push_back(listener);
  // A queue of length 0 drops every connect unless the system answers with
  // SYN cookies; then one connection still gets in, and once it waits in
  // the full queue every later connect is dropped unanswered.
  int cookies = 1;
  // If the file can't be opened, `cookies` keeps its 1 and the filler connection is made.
  std::ifstream("/proc/sys/net/ipv4/tcp_syncookies") >> cookies;
  if (cookies == 0) return listener;
  const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  swallowing_fds_.push_back(filler);
  // Waits, without a time limit, until the filler is in the queue; before that a later connect
  // could still take its place. Nobody accepts it, so the queue stays full.
  pollfd queued{listener, POLLIN, 0};
  ::poll(&queued, 1, -1);
  return listener;
}

// Just raises a flag; the serving thread closes the control connections on its next pass, so
// games_ is touched by one thread while that thread runs.
void NatProxy::drop_control() { drop_control_ = true; }

// Low byte first: 0x1234 goes out as 34 12. A game whose control connection is gone gets nothing.
void NatProxy::send_word(const Game& game, std::uint16_t word) {
  const std::array<unsigned char, 2> bytes{static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>(word >> 8)};
  if (game.control >= 0) ::send(game.control, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Goes through pointers so that the members themselves become -1. That makes a second call
// harmless, and a player of -1 is the mark by which serve_game drops the pair.
void NatProxy::close_pair(Pair& pair) {
  for (int* fd : {&pair.player, &pair.proxy_listen, &pair.host}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void NatProxy::close_game(Game& game) {
  for (Pair& pair : game.pairs) close_pair(pair);
  game.pairs.clear();
  for (int* fd : {&game.control, &game.public_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// Plays the faults that show at the greeting; dead and swallowing ports pass through the default
// case and act once a player comes.
void NatProxy::on_control(Game& game) {
  ++controls_;
  switch (fault_) {
    case Fault::silent:
      return;
    case Fault::zero_port:
      send_word(game, 0);
      return;
    case Fault::no_port:
      send_word(game, 0xFFFF);
      return;
    case Fault::close_before_port:
      ::close(game.control);
      game.control = -1;
      return;
    default:
      break;
  }
  std::uint16_t public_port = 0;
  game.public_fd = listen_loopback(public_port);
  send_word(game, public_port);
  public_port_ = public_port;
  // The public listener stays open here, so players can still connect although the host can't be
  // told of them.
  if (fault_ == Fault::close_after_port) {
    ::close(game.control);
    game.control = -1;
  } else if (fault_ == Fault::flood) {
    // Sends count_ further port words right behind the public port, with no player and no listener
    // behind them.
    for (int i = 0; i < count_; ++i) send_word(game, unused_loopback_port());
  }
}

void NatProxy::serve_game(Game& game) {
  // The host never writes on its control connection: what comes there is
  // its end, and with it the game's public port goes.
  if (game.control >= 0 && readable(game.control)) {
    std::array<char, 256> ignored;
    if (::recv(game.control, ignored.data(), ignored.size(), 0) <= 0) {
      ::close(game.control);
      game.control = -1;
      if (game.public_fd >= 0) ::close(game.public_fd);
      game.public_fd = -1;
    }
  }
  // A player came: the host is told a port of its own for this player and is expected to connect
  // there. With dead or swallowing ports the pair gets no listener, so it holds the player's
  // connection open without a host.
  if (game.public_fd >= 0 && readable(game.public_fd)) {
    const int player = ::accept(game.public_fd, nullptr, nullptr);
    if (player >= 0) {
      Pair pair;
      pair.player = player;
      std::uint16_t proxy_port = 0;
      if (fault_ == Fault::dead_ports) {
        proxy_port = unused_loopback_port();
      } else if (fault_ == Fault::swallowing_ports) {
        swallowing_listener(proxy_port);
      } else {
        pair.proxy_listen = listen_loopback(proxy_port);
      }
      send_word(game, proxy_port);
      game.pairs.push_back(pair);
    }
  }
  for (Pair& pair : game.pairs) {
    if (pair.proxy_listen >= 0 && readable(pair.proxy_listen)) {
      // One host connection per player: the listener closes after the first accept.
      pair.host = ::accept(pair.proxy_listen, nullptr, nullptr);
      ::close(pair.proxy_listen);
      pair.proxy_listen = -1;
      if (pair.host >= 0) ++relayed_;
    }
    // Until the host is there, the player's bytes wait in its socket and nothing is lost.
    if (pair.host < 0) continue;
    bool alive = true;
    // The second direction is skipped once the first has ended, and either end closes both sides.
    if (readable(pair.player)) alive = relay(pair.player, pair.host);
    if (alive && readable(pair.host)) alive = relay(pair.host, pair.player);
    if (!alive) close_pair(pair);
  }
  // Erased after the loop, as removing pairs inside it would invalidate the iteration.
  std::erase_if(game.pairs, [](const Pair& pair) { return pair.player < 0; });
}

void NatProxy::serve() {
  while (!stop_) {
    // The list is rebuilt every pass because games and pairs come and go. It just ends the sleep
    // early; what is ready is asked again through readable(). The 5 ms limit lets stop_ and
    // drop_control_ be noticed on quiet connections.
    std::vector<pollfd> watched;
    if (listen_fd_ >= 0) watched.push_back({listen_fd_, POLLIN, 0});
    for (const Game& game : games_) {
      if (game.control >= 0) watched.push_back({game.control, POLLIN, 0});
      if (game.public_fd >= 0) watched.push_back({game.public_fd, POLLIN, 0});
      for (const Pair& pair : game.pairs) {
        if (pair.proxy_listen >= 0) watched.push_back({pair.proxy_listen, POLLIN, 0});
        // A player without a host isn't watched: its unread bytes would end every poll at once and
        // keep the thread spinning.
        if (pair.host >= 0) {
          watched.push_back({pair.player, POLLIN, 0});
          watched.push_back({pair.host, POLLIN, 0});
        }
      }
    }
    ::poll(watched.data(), watched.size(), 5);
    // The exchange takes the request back as it is read, so one call drops the connections of one
    // moment and later games keep theirs.
    if (drop_control_.exchange(false)) {
      for (Game& game : games_) {
        if (game.control >= 0) ::close(game.control);
        game.control = -1;
      }
    }
    if (listen_fd_ >= 0 && readable(listen_fd_)) {
      const int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd >= 0) {
        games_.push_back(Game{fd, -1, {}});
        on_control(games_.back());
      }
    }
    for (Game& game : games_) serve_game(game);
    // A game is gone once its control connection and its last player are.
    std::erase_if(games_, [](const Game& game) { return game.control < 0 && game.public_fd < 0 && game.pairs.empty(); });
    // Counted in a local and stored once, so a test reading open_games_ doesn't meet a
    // half-finished count; it can be one pass behind.
    int open = 0;
    for (const Game& game : games_) open += game.control >= 0 ? 1 : 0;
    open_games_ = open;
  }
}

}  // namespace pvr::test
