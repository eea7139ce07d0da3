/// @file live_irc_flood_test.cpp An IRC server that floods PINGs and reads
/// nothing, on loopback: what the client queues towards it stays bounded, it
/// is dropped, and its connection, once closing, keeps neither what it sends
/// nor its place past the wait. The clock is the test's own.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>

#include "live_support.h"
#include "support/blocking_sockets.h"

namespace pvr::wormnet::test {
namespace {

/// Accepts one connection and sends it PINGs as fast as it takes them,
/// never reading. Each PING is long and its answer short, so that the
/// client's answers pile up slower than the PINGs arrive.
class PingFlood {
 public:
  PingFlood() {
    const pvr::test::LoopbackListener listener = pvr::test::listen_on_loopback(4);
    listen_fd_ = listener.fd;
    port_ = listener.port;
    if (listen_fd_ >= 0) thread_ = std::thread([this] { serve(); });
  }
  ~PingFlood() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) close(listen_fd_);
  }
  PingFlood(const PingFlood&) = delete;
  PingFlood& operator=(const PingFlood&) = delete;

  std::uint16_t port() const { return port_; }
  std::uint64_t sent() const { return sent_; }

 private:
  void serve() {
    int fd = -1;
    while (!stop_ && fd < 0) {
      pollfd watched{listen_fd_, POLLIN, 0};
      if (::poll(&watched, 1, 20) > 0) fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (fd < 0) return;
    // A small receive buffer: the client's lines stop going out soon.
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::string pings;
    while (pings.size() < 60000) pings += "PING a :" + std::string(90, 'x') + "\r\n";
    while (!stop_) {
      pollfd watched{fd, POLLOUT, 0};
      if (::poll(&watched, 1, 20) <= 0) continue;
      const ssize_t put = send(fd, pings.data(), pings.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      if (put > 0) sent_ += static_cast<std::uint64_t>(put);
    }
    close(fd);
  }

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::thread thread_;
};

/// A line is the most one answer adds past the limit.
constexpr std::uint64_t kQueuedAtMost = WormnetDriver::kMaxIrcUnsent + 512;

/// A driver whose directory names the flooding server as its IRC server,
/// its pass begun at time 0.
class IrcFlood : public ::testing::Test {
 protected:
  IrcFlood() { driver.refresh(0); }

  static const WormnetDirectory& naming(WormnetDirectory& directory, std::uint16_t port) {
    directory.set_irc("127.0.0.1", port, "pass");
    return directory;
  }

  PingFlood flood;
  WormnetDirectory directory;
  WormnetDriver driver{settings_for(naming(directory, flood.port()))};
};

TEST_F(IrcFlood, AServerThatReadsNothingIsDroppedWithTheQueueBounded) {
  ASSERT_NE(flood.port(), 0);
  // The clock stands still: the pass can only end by the drop.
  std::uint64_t most = 0;
  ASSERT_TRUE(pvr::test::wait_while_progress(
      [&] {
        driver.tick(0);
        most = std::max(most, driver.irc_unsent());
        // Far past the bound ends the wait too, for the check below to say so.
        return driver.take_finished() || most > 16 * kQueuedAtMost;
      },
      [&] { return flood.sent(); }));
  EXPECT_EQ(driver.client().state(), ClientState::done);
  EXPECT_EQ(driver.client().reason(), PassReason::irc_lost);
  EXPECT_GT(most, 0u) << "the client's answers did pile up";
  EXPECT_LE(most, kQueuedAtMost);
  EXPECT_EQ(driver.irc_unsent(), 0u);
  EXPECT_TRUE(driver.closing().empty()) << "a server that reads nothing isn't waited for";
  EXPECT_EQ(driver.client().retry_at(), WormnetClient::kRetryAfter);
}

TEST_F(IrcFlood, AClosingConnectionDropsWhatItReadsAndEndsAfterItsWait) {
  ASSERT_NE(flood.port(), 0);
  // Until answers pile up in the client's own queue, far more than its
  // login lines or what the system still takes.
  ASSERT_TRUE(pvr::test::wait_while_progress(
      [&] {
        driver.tick(0);
        return driver.irc_unsent() > WormnetDriver::kMaxIrcUnsent / 2 || !driver.busy();
      },
      [&] { return flood.sent(); }));
  ASSERT_TRUE(driver.busy());
  ASSERT_LT(driver.irc_unsent(), WormnetDriver::kMaxIrcUnsent);

  // The IRC step's time is up: the connection closes with its QUIT queued
  // behind the answers the server never takes.
  std::int64_t now = WormnetClient::kIrcTimeLimit;
  driver.tick(now);
  EXPECT_EQ(driver.client().reason(), PassReason::irc_timed_out);
  ASSERT_EQ(driver.closing().size(), 1u);
  const std::uint64_t flooded = flood.sent();
  ASSERT_TRUE(pvr::test::wait_while_progress(
      [&] {
        driver.tick(now);
        return flood.sent() > flooded + 4 * 1024 * 1024 || driver.closing().empty() ||
               driver.closing().held_bytes() > kQueuedAtMost;
      },
      [&] { return flood.sent(); }));
  ASSERT_EQ(driver.closing().size(), 1u) << "still sending before its wait is over";
  EXPECT_LE(driver.closing().held_bytes(), kQueuedAtMost);

  now += network::ClosingConnections::kWaitMs;
  driver.tick(now);
  EXPECT_TRUE(driver.closing().empty());
}

}  // namespace
}  // namespace pvr::wormnet::test
