/// @file socket_test.cpp Listening and datagram sockets on the loopback
/// address, and the platform's error numbers.
#include "network/socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "loopback.h"
#include "network/connection.h"

namespace pvr::network {
namespace {

using test::eventually;
using test::kLoopback;

// The count includes the descriptor the directory iterator itself holds. That one is there on each
// call, so two counts can be compared, but a single count is no exact number.
std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Byte i is the low byte of seed + i: seed 254 gives FE, FF, 00. Different seeds give different
// contents from the first byte on, which tells the tests which datagram arrived.
utils::Bytes socket_filled(std::size_t size, int seed) {
  utils::Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::byte>((seed + i) & 0xFF);
  return out;
}

TEST(SocketErrors, PosixCodesBecomeThePlatformsNumbers) {
  const std::vector<std::pair<int, std::int32_t>> cases = {
      {EAGAIN, 10035},      {EWOULDBLOCK, 10035}, {EINPROGRESS, 10035}, {EBADF, 10038},       {ENOTSOCK, 10038},
      {EMSGSIZE, 10040},    {EADDRINUSE, 10048},  {ENETRESET, 10052},   {ECONNABORTED, 10053}, {ECONNRESET, 10054},
      {EPIPE, 10054},       {ENOTCONN, 10057},    {ETIMEDOUT, 10060},   {ECONNREFUSED, 10061}, {ENOMEM, 10000},
  };
  for (const auto& [code, number] : cases) {
    // Set right before the read, since any library call in between may change errno.
    errno = code;
    EXPECT_EQ(os::last_error(), number) << code;
  }
}

TEST(Socket, ListensOnAChosenPortAndAcceptsOpenConnections) {
  test::Server server;
  ASSERT_TRUE(server.socket.is_open());
  EXPECT_EQ(server.endpoint.address, kLoopback);
  EXPECT_NE(server.endpoint.port, 0);
  // No client exists yet, so accept has to come back with nothing rather than block.
  EXPECT_FALSE(server.socket.accept().has_value()) << "nothing waits yet";

  Connection client(ipv4_text(kLoopback), server.endpoint.port);
  Connection accepted = server.accept(client);
  EXPECT_EQ(accepted.state(), ConnectionState::open);
  EXPECT_EQ(accepted.local_endpoint(), server.endpoint);
  // The server can have the connection before the client has noticed that it is open, so the
  // client is polled to open before its local endpoint is compared.
  ASSERT_TRUE(test::poll_until(client, ConnectionState::open));
  EXPECT_EQ(accepted.peer_endpoint(), client.local_endpoint());
}

TEST(Socket, APortAnotherSocketHoldsIsNotBoundAndLeavesNothingOpen) {
  test::Server holder;
  // Counted once the holder is open, so the only thing that could raise the later count is a
  // descriptor left behind by the failed open.
  const std::size_t before = open_descriptors();
  // The holder's endpoint carries the port the system picked, not 0, so this asks for the very
  // port in use.
  const auto second = open_listening(holder.endpoint);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), OpenError::not_bound);
  EXPECT_EQ(open_descriptors(), before);

  auto udp = open_datagram({kLoopback, 0});
  ASSERT_TRUE(udp.has_value());
  const auto taken = open_datagram(*udp->local_endpoint());
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error(), OpenError::not_bound);
}

TEST(Socket, ClosingIsFinalAndHarmlessTwice) {
  auto socket = open_datagram({kLoopback, 0});
  ASSERT_TRUE(socket.has_value());
  Socket moved = std::move(*socket);
  // The move hands the descriptor over: the source reads as closed, and only the new owner closes
  // it.
  EXPECT_FALSE(socket->is_open());
  EXPECT_TRUE(moved.is_open());
  EXPECT_TRUE(moved.allow_broadcast());
  moved.close();
  moved.close();
  EXPECT_FALSE(moved.is_open());
  // After the close each call reports failure or nothing, without a crash or an old endpoint.
  EXPECT_FALSE(moved.send_to({kLoopback, 9}, socket_filled(4, 0)));
  EXPECT_FALSE(moved.receive_from().has_value());
  EXPECT_FALSE(moved.local_endpoint().has_value());
}

TEST(Socket, SkipsDatagramsLongerThan2048Bytes) {
  auto receiver = open_datagram({kLoopback, 0});
  auto sender = open_datagram({kLoopback, 0});
  ASSERT_TRUE(receiver && sender);
  const Endpoint to = *receiver->local_endpoint();
  EXPECT_FALSE(receiver->receive_from().has_value()) << "nothing waits";

  // The long datagram goes first, so getting the 100 bytes first shows that it was passed over and
  // not returned cut short.
  ASSERT_TRUE(sender->send_to(to, socket_filled(3000, 1)));
  ASSERT_TRUE(sender->send_to(to, socket_filled(100, 2)));
  ASSERT_TRUE(sender->send_to(to, socket_filled(2048, 3)));
  std::optional<Datagram> got;
  ASSERT_TRUE(eventually([&] { return (got = receiver->receive_from()).has_value(); }));
  EXPECT_EQ(got->bytes, socket_filled(100, 2));
  EXPECT_EQ(got->sender, *sender->local_endpoint());
  ASSERT_TRUE(eventually([&] { return (got = receiver->receive_from()).has_value(); }));
  EXPECT_EQ(got->bytes, socket_filled(2048, 3)) << "exactly 2048 bytes is kept whole";
}

TEST(Socket, ReadsOnAfterADatagramWasRefused) {
  auto socket = open_datagram({kLoopback, 0});
  auto peer = open_datagram({kLoopback, 0});
  ASSERT_TRUE(socket && peer);
  // A port nobody holds any more refuses what is sent to it.
  Endpoint gone;
  {
    auto closed = open_datagram({kLoopback, 0});
    ASSERT_TRUE(closed.has_value());
    gone = *closed->local_endpoint();
  }
  EXPECT_TRUE(socket->send_to(gone, socket_filled(10, 0)));
  // The refusal must not surface as a datagram, and the peer's message sent after it must still
  // get through.
  EXPECT_FALSE(socket->receive_from().has_value());
  ASSERT_TRUE(peer->send_to(*socket->local_endpoint(), socket_filled(5, 9)));
  std::optional<Datagram> got;
  ASSERT_TRUE(eventually([&] { return (got = socket->receive_from()).has_value(); }));
  EXPECT_EQ(got->bytes, socket_filled(5, 9));
}

TEST(Socket, SkippedDatagramsCountTowardTheReadsOfACall) {
  auto receiver = open_datagram({kLoopback, 0});
  auto sender = open_datagram({kLoopback, 0});
  ASSERT_TRUE(receiver && sender);
  const Endpoint to = *receiver->local_endpoint();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(sender->send_to(to, socket_filled(3000, 1)));
  ASSERT_TRUE(sender->send_to(to, socket_filled(10, 2)));
  // Wait until all six are in: the last one is readable once the budget
  // covers the five long ones.
  std::uint32_t reads_left = 0;
  ASSERT_TRUE(eventually([&] {
    int waiting = 0;
    return ioctl(receiver->handle(), FIONREAD, &waiting) == 0 && waiting > 0;
  }));
  reads_left = 3;
  // Budget 3 against five long datagrams: three are read and dropped, which leaves two long ones
  // and the short one queued.
  EXPECT_FALSE(receiver->receive_from(reads_left).has_value());
  EXPECT_EQ(reads_left, 0u) << "three long datagrams took the three reads";
  // With a budget of 0 nothing is taken from the queue, so the two long ones are still ahead of
  // the short one.
  EXPECT_FALSE(receiver->receive_from(reads_left).has_value()) << "no reads left";
  std::optional<Datagram> got;
  ASSERT_TRUE(eventually([&] {
    // The call counts the budget down through its reference, so each try needs a fresh one; a
    // spent budget would make every retry fail. Three is just enough here: two reads drop the
    // remaining long datagrams and the third returns the short one.
    reads_left = 3;
    return (got = receiver->receive_from(reads_left)).has_value();
  }));
  EXPECT_EQ(got->bytes, socket_filled(10, 2));
}

}  // namespace
}  // namespace pvr::network
