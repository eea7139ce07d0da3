/// @file connection_test.cpp TCP connections against test servers on the
/// loopback addresses: connecting through address lists, refusals, peers
/// that close or fail, graceful closes, per-poll limits and full buffers.
#include "network/connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

#include "loopback.h"

namespace pvr::network {
namespace {

using test::eventually;
using test::kLoopback;
using test::poll_until;
using test::wait_while_progress;

utils::Bytes filled(std::size_t size, int seed) {
  utils::Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::byte>((seed + i * 13) & 0xFF);
  return out;
}

/// Bytes `offset` to `offset + count` of an endless stream.
utils::Bytes filled_at(std::size_t offset, std::size_t count) {
  utils::Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = offset + i;
    out[i] = static_cast<std::byte>((at * 13 + at / 509) & 0xFF);
  }
  return out;
}

/// Polls both ends until the receiver has `count` bytes, appending them.
bool receive_all(Connection& sender, Connection& connection, utils::Bytes& into, std::size_t count) {
  return wait_while_progress(
      [&] {
        sender.poll();
        connection.poll();
        const auto got = connection.take_received();
        into.insert(into.end(), got.begin(), got.end());
        return into.size() >= count;
      },
      [&] { return into.size(); });
}

/// A loopback port that nothing listens on.
std::uint16_t closed_port() {
  test::Server server;
  return server.endpoint.port;
}

TEST(Connection, ConnectsToADottedAddressWithoutALookup) {
  test::Server server;
  Connection client("127.0.0.1", server.endpoint.port);
  EXPECT_EQ(client.state(), ConnectionState::resolving);
  // The first poll makes the first connect attempt.
  EXPECT_NE(client.poll(), ConnectionState::resolving);
  Connection peer = server.accept(client);
  ASSERT_TRUE(poll_until(client, ConnectionState::open));
  EXPECT_EQ(client.peer_endpoint(), server.endpoint);
  ASSERT_TRUE(client.local_endpoint().has_value());
  EXPECT_EQ(client.local_endpoint()->address, kLoopback);

  client.send(filled(300, 1));
  peer.send(filled(200, 2));
  utils::Bytes at_peer;
  utils::Bytes at_client;
  ASSERT_TRUE(receive_all(client, peer, at_peer, 300));
  ASSERT_TRUE(receive_all(peer, client, at_client, 200));
  EXPECT_EQ(at_peer, filled(300, 1));
  EXPECT_EQ(at_client, filled(200, 2));
}

TEST(Connection, BytesQueuedBeforeOpeningGoOutOnceOpen) {
  test::Server server;
  Connection client(ipv4_text(kLoopback), server.endpoint.port);
  client.send(filled(1000, 3));
  EXPECT_EQ(client.unsent(), 1000u);
  Connection peer = server.accept(client);
  ASSERT_TRUE(eventually([&] { return client.poll() == ConnectionState::open && client.unsent() == 0; }));
  utils::Bytes got;
  ASSERT_TRUE(receive_all(client, peer, got, 1000));
  EXPECT_EQ(got, filled(1000, 3));
}

TEST(Connection, ARefusedConnectionFailsForGood) {
  Connection client("127.0.0.1", closed_port());
  client.send(filled(10, 0));
  ASSERT_TRUE(poll_until(client, ConnectionState::failed));
  EXPECT_EQ(client.unsent(), 0u);
  EXPECT_EQ(client.poll(), ConnectionState::failed);
  EXPECT_FALSE(client.peer_endpoint().has_value());
  client.send(filled(10, 0));
  EXPECT_EQ(client.unsent(), 0u) << "bytes after the end are dropped";
}

TEST(Connection, TriesTheNextAddressWhenOneRefuses) {
  // 127.0.0.1 refuses the port that the server holds on 127.0.0.2.
  test::Server server(0x7F000002);
  auto answer = std::make_shared<NameLookup::Answer>();
  answer->addresses = {kLoopback, 0x7F000002};
  answer->done.store(true, std::memory_order_release);
  Connection client(NameLookup(answer), server.endpoint.port);
  ASSERT_TRUE(poll_until(client, ConnectionState::open));
  EXPECT_EQ(client.peer_endpoint(), server.endpoint);
}

TEST(Connection, WaitsForTheLookupAndFailsOnAnEmptyAnswer) {
  auto answer = std::make_shared<NameLookup::Answer>();
  Connection client(NameLookup(answer), 17011);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(client.poll(), ConnectionState::resolving);
  answer->done.store(true, std::memory_order_release);
  EXPECT_EQ(client.poll(), ConnectionState::failed);

  // The empty host text is looked up too, and finds nothing without asking anyone.
  Connection unnamed("", 17011);
  EXPECT_TRUE(poll_until(unnamed, ConnectionState::failed));
}

TEST(Connection, ConnectsThroughALookupOfTheLoopbackName) {
  test::Server server;
  Connection client("localhost", server.endpoint.port);
  ASSERT_TRUE(poll_until(client, ConnectionState::open));
  // Dropping a connection whose lookup still runs leaves the thread to end alone.
  { Connection dropped("localhost", server.endpoint.port); }
}

TEST(Connection, ClosingWithNothingQueuedEndsAtOnce) {
  Connection resolving("127.0.0.1", closed_port());
  resolving.close();
  EXPECT_EQ(resolving.state(), ConnectionState::closed);
  EXPECT_EQ(resolving.poll(), ConnectionState::closed);

  test::OpenPair pair;
  pair.client.close();
  EXPECT_EQ(pair.client.state(), ConnectionState::closed);
  EXPECT_FALSE(pair.client.peer_endpoint().has_value());
  EXPECT_TRUE(poll_until(pair.peer, ConnectionState::closed)) << "the peer sees the close";
}

TEST(Connection, ClosingWithBytesQueuedSendsThemFirst) {
  test::Server server;
  Connection client("127.0.0.1", server.endpoint.port);
  client.send(filled(10000, 4));
  client.close();
  EXPECT_EQ(client.state(), ConnectionState::resolving);
  client.send(filled(5, 5));
  EXPECT_EQ(client.unsent(), 10000u) << "a send after close is dropped";
  Connection peer = server.accept(client);
  utils::Bytes got;
  ASSERT_TRUE(wait_while_progress(
      [&] {
        client.poll();
        const auto state = peer.poll();
        const auto more = peer.take_received();
        got.insert(got.end(), more.begin(), more.end());
        return state == ConnectionState::closed;
      },
      [&] { return got.size(); }));
  EXPECT_EQ(got, filled(10000, 4));
  EXPECT_EQ(client.state(), ConnectionState::closed);
}

TEST(Connection, KeepsWhatAPeerSentBeforeClosing) {
  test::OpenPair pair;
  Connection& client = pair.client;
  Connection& peer = pair.peer;
  peer.send(filled(100, 6));
  peer.close();
  ASSERT_EQ(peer.poll(), ConnectionState::closed);
  ASSERT_TRUE(poll_until(client, ConnectionState::closed));
  EXPECT_EQ(client.take_received(), filled(100, 6));
  EXPECT_TRUE(client.take_received().empty());
}

TEST(Connection, APeerThatResetsFailsTheConnection) {
  test::Server server;
  Connection client("127.0.0.1", server.endpoint.port);
  os::Handle peer = os::kInvalidHandle;
  ASSERT_TRUE(eventually([&] {
    client.poll();
    return (peer = os::accept_socket(server.socket.handle())) != os::kInvalidHandle;
  }));
  ASSERT_TRUE(poll_until(client, ConnectionState::open));
  // Closing with a zero linger time resets the connection.
  const linger abort{1, 0};
  ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort)), 0);
  os::close_socket(peer);
  // Sending to the reset peer must fail the connection, not raise SIGPIPE.
  client.send(filled(10, 0));
  EXPECT_TRUE(poll_until(client, ConnectionState::failed));
  EXPECT_EQ(client.unsent(), 0u);
}

TEST(Connection, OnePollReadsAtMost64KiB) {
  // The receiving end's buffer holds all that is sent, so that its first
  // poll finds more than one poll may read.
  test::SocketPair pair(0, 1 << 20);
  const std::size_t size = 100000;
  pair.client.send(filled(size, 7));
  const auto waiting = [&] { return test::readable_bytes(pair.peer_handle); };
  ASSERT_TRUE(wait_while_progress(
      [&] {
        pair.client.poll();
        return waiting() == static_cast<int>(size);
      },
      waiting));
  utils::Bytes got;
  std::vector<std::size_t> reads;
  ASSERT_TRUE(wait_while_progress(
      [&] {
        pair.peer.poll();
        const auto more = pair.peer.take_received();
        reads.push_back(more.size());
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= size;
      },
      [&] { return got.size(); }));
  EXPECT_EQ(reads.front(), std::size_t{65536});
  for (const std::size_t read : reads) EXPECT_LE(read, std::size_t{65536});
  EXPECT_EQ(got, filled(size, 7));
}

TEST(Connection, ASendThatWouldBlockWaitsForTheNextPoll) {
  // Buffers of a size set aren't grown by the system. The bytes sent are
  // far more than both hold while the peer reads nothing: four times what
  // the system says they hold, since it queues a little past its own count
  // and takes a little more each time it probes a closed window.
  test::SocketPair pair(64 << 10, 64 << 10);
  Connection& client = pair.client;
  Connection& peer = pair.peer;
  const int send_buffer = test::buffer_size(pair.client_handle, SO_SNDBUF);
  const int receive_buffer = test::buffer_size(pair.peer_handle, SO_RCVBUF);
  ASSERT_GT(send_buffer, 0);
  ASSERT_GT(receive_buffer, 0);
  const std::size_t size = 4 * static_cast<std::size_t>(send_buffer + receive_buffer);
  client.send(filled(size, 8));
  // One poll sends what the buffers take and keeps the rest, however long
  // the system takes to move the bytes on.
  ASSERT_EQ(client.poll(), ConnectionState::open);
  ASSERT_GT(client.unsent(), 0u) << "the buffers took all " << size << " bytes";
  ASSERT_LT(client.unsent(), size) << "the poll sent nothing";
  utils::Bytes got;
  ASSERT_TRUE(receive_all(client, peer, got, size));
  EXPECT_EQ(got, filled(size, 8));
  EXPECT_EQ(client.unsent(), 0u);
  EXPECT_EQ(client.state(), ConnectionState::open);
}

TEST(Connection, TheSendBuffersMemoryFollowsTheUnsentBytesUnderASteadyBacklog) {
  test::OpenPair pair;
  Connection& client = pair.client;
  Connection& peer = pair.peer;
  std::size_t queued = 0;
  const auto queue_bytes = [&](std::size_t count) {
    client.send(filled_at(queued, count));
    queued += count;
  };
  // Keep some of what is queued unsent: the platform's buffers are full.
  constexpr std::size_t kPiece = 64 * 1024;
  const auto keep_backlog = [&] {
    while (client.poll() == ConnectionState::open && client.unsent() < kPiece) queue_bytes(kPiece);
  };
  keep_backlog();
  // Then the peer reads and the client queues as much again, so that the
  // backlog stays while many times it passes through. A buffer that kept
  // every byte sent since it last emptied would grow with all of it.
  // The wait gives up only when nothing arrives for a long time.
  std::size_t received = 0;
  ASSERT_TRUE(wait_while_progress(
      [&] {
        const bool open = peer.poll() == ConnectionState::open;
        const auto got = peer.take_received();
        const bool in_order = got == filled_at(received, got.size());
        received += got.size();
        queue_bytes(got.size());
        keep_backlog();
        const std::uint64_t bound = std::max<std::uint64_t>(4 * client.unsent(), 2 * utils::ByteQueue::kSmallHold);
        const bool held_to_bound = client.send_buffer_held() <= bound;
        EXPECT_TRUE(open && in_order && client.state() == ConnectionState::open);
        EXPECT_TRUE(held_to_bound) << client.send_buffer_held() << " held with " << client.unsent()
                                   << " unsent after " << received << " received";
        return !open || !in_order || !held_to_bound || received >= (std::size_t{4} << 20);
      },
      [&] { return received; }));
  EXPECT_GE(received, std::size_t{4} << 20);
}

TEST(Connection, MovesKeepTheStreamGoing) {
  test::OpenPair pair;
  Connection& first = pair.client;
  first.send(filled(50, 9));
  Connection second(std::move(first));
  EXPECT_EQ(first.unsent(), 0u);
  Connection third("127.0.0.1", closed_port());
  third = std::move(second);
  EXPECT_EQ(third.unsent(), 50u);
  utils::Bytes got;
  third.poll();
  ASSERT_TRUE(receive_all(third, pair.peer, got, 50));
  EXPECT_EQ(got, filled(50, 9));
}

}  // namespace
}  // namespace pvr::network
