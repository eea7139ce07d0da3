/// @file lan_host.cpp The stand-in local host's thread.
#include "support/lan_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pvr::test {

// Answers UDP game queries from a background thread, which starts only once the socket is bound
// and its port known; on failure port_ stays 0 and no thread runs. The thread shares game_ with
// set_game() under mutex_, while stop_ and answered_ are atomic.
LanHost::LanHost(protocol::lan::Game game) : game_(std::move(game)) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(kLoopbackBroadcast);
  socklen_t length = sizeof(address);
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// The join comes before the close because serve() still uses fd_.
LanHost::~LanHost() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

void LanHost::set_game(protocol::lan::Game game) {
  const std::lock_guard lock(mutex_);
  game_ = std::move(game);
}

void LanHost::serve() {
  while (!stop_) {
    pollfd watched{fd_, POLLIN, 0};
    // The 20 ms timeout bounds how long an idle thread takes to notice stop_.
    if (::poll(&watched, 1, 20) <= 0) continue;
    std::byte buffer[2048];
    sockaddr_in from{};
    socklen_t from_length = sizeof(from);
    const ssize_t got = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
    if (got <= 0 || !protocol::lan::is_game_query({buffer, static_cast<std::size_t>(got)})) continue;
    utils::Bytes announcement;
    {
      // The lock covers only building the announcement, so set_game() never waits for the send.
      const std::lock_guard lock(mutex_);
      announcement = protocol::lan::make_lan_announcement(game_);
    }
    sendto(fd_, announcement.data(), announcement.size(), 0, reinterpret_cast<sockaddr*>(&from), from_length);
    ++answered_;
  }
}

}  // namespace pvr::test
