/// @file waiting_connections_test.cpp Connections waiting for a place, over
/// loopback on a clock of the test's: the order they are offered in, the
/// room a full list makes, an address's share, and the ends of a wait.
#include "network/waiting_connections.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "loopback.h"

namespace pvr::network {
namespace {

using test::eventually;
using test::readable_bytes;

constexpr std::uint32_t kStranger = 0xCB007109;  // 203.0.113.9
constexpr std::uint32_t kRelay = 0x7F000001;

/// Ready once what came begins with "JOIN".
bool joined(utils::ByteView bytes) { return utils::text_of(bytes).starts_with("JOIN"); }

struct Guests {
  /// A guest that has sent `first`, and the host's end of it, on which those
  /// bytes wait to be read.
  Connection connect(std::string_view first = {}) {
    Connection& client = *clients.emplace_back(std::make_unique<Connection>("127.0.0.1", server.endpoint.port));
    if (!first.empty()) client.send(utils::bytes_of(first));
    Connection accepted = server.accept(client);
    EXPECT_TRUE(eventually([&] {
      client.poll();
      return readable_bytes(accepted.handle()) == static_cast<int>(first.size());
    }));
    return accepted;
  }
  /// The guest's end has seen the host's end close.
  bool closed(std::size_t guest) {
    return eventually([&] { return ended(clients[guest]->poll()); });
  }
  bool open(std::size_t guest) { return clients[guest]->poll() == ConnectionState::open; }

  test::Server server;
  std::vector<std::unique_ptr<Connection>> clients;
};

/// The order `offer` gives, by the first bytes each sent, taking none.
std::vector<std::string> offered(WaitingConnections& waiting) {
  std::vector<std::string> order;
  waiting.offer([&](WaitingConnections::Waiting& w) {
    order.emplace_back(utils::text_of(w.received));
    return false;
  });
  return order;
}

TEST(WaitingConnections, TheReadyAreOfferedFirstAndEachInTheOrderTheyCame) {
  Guests guests;
  WaitingConnections waiting(joined);
  std::int64_t now = 1'000;
  ASSERT_TRUE(waiting.add(guests.connect("hi 1"), kRelay, now++));
  ASSERT_TRUE(waiting.add(guests.connect("JOIN 2"), kRelay, now++));
  ASSERT_TRUE(waiting.add(guests.connect(), kRelay, now++));
  ASSERT_TRUE(waiting.add(guests.connect("JOIN 4"), kRelay, now++));
  EXPECT_EQ(waiting.ready_count(), 2u) << "bytes already come count when a connection is added";
  EXPECT_EQ(offered(waiting), (std::vector<std::string>{"JOIN 2", "JOIN 4", "hi 1", ""}));

  // The third sends its join later: still behind the ones ready before it
  // that came earlier, never before them.
  guests.clients[2]->send(utils::bytes_of("JOIN 3"));
  ASSERT_TRUE(eventually([&] {
    guests.clients[2]->poll();
    waiting.poll(now);
    return waiting.ready_count() == 3;
  }));
  EXPECT_EQ(offered(waiting), (std::vector<std::string>{"JOIN 2", "JOIN 3", "JOIN 4", "hi 1"}));

  // One taken leaves; the others keep their order.
  std::optional<Connection> taken;
  waiting.offer([&](WaitingConnections::Waiting& w) {
    if (utils::text_of(w.received) != "JOIN 3") return false;
    taken = std::move(w.connection);
    return true;
  });
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->state(), ConnectionState::open);
  EXPECT_EQ(offered(waiting), (std::vector<std::string>{"JOIN 2", "JOIN 4", "hi 1"}));
  EXPECT_TRUE(guests.open(2));
}

TEST(WaitingConnections, AFullListMakesRoomOnlyByOneNotReadyAndAnAddressHasItsShare) {
  Guests guests;
  WaitingConnections waiting(joined);
  const std::int64_t now = 1'000;
  for (std::size_t i = 0; i < WaitingConnections::kMost; ++i) {
    const bool ready = i != 3 && i != 5;
    ASSERT_TRUE(waiting.add(guests.connect(ready ? "JOIN" : "hi"), kRelay, now));
  }
  // A newcomer takes the place of the oldest that isn't ready, then of the
  // next; with every one ready, the newcomer is closed at once.
  ASSERT_TRUE(waiting.add(guests.connect("JOIN"), kRelay, now));
  EXPECT_TRUE(guests.closed(3));
  EXPECT_TRUE(guests.open(5));
  ASSERT_TRUE(waiting.add(guests.connect(), kRelay, now));
  EXPECT_TRUE(guests.closed(5));
  ASSERT_TRUE(waiting.add(guests.connect("JOIN"), kRelay, now)) << "the one that sent nothing made room";
  const std::size_t turned_away = guests.clients.size();
  EXPECT_FALSE(waiting.add(guests.connect("JOIN"), kRelay, now));
  EXPECT_TRUE(guests.closed(turned_away));
  EXPECT_EQ(waiting.size(), WaitingConnections::kMost);
  EXPECT_EQ(waiting.ready_count(), WaitingConnections::kMost);
  for (std::size_t i = 0; i < turned_away; ++i) {
    const bool made_room = i == 3 || i == 5 || i == WaitingConnections::kMost + 1;
    EXPECT_EQ(guests.open(i), !made_room) << i;
  }

  // One address other than loopback waits twice at most, ready or not, and
  // the others are not moved for it.
  WaitingConnections shared(joined);
  for (int i = 0; i < static_cast<int>(WaitingConnections::kMostPerAddress); ++i) {
    ASSERT_TRUE(shared.add(guests.connect(i == 0 ? "JOIN" : "hi"), kStranger, now));
  }
  const std::size_t third = guests.clients.size();
  EXPECT_FALSE(shared.add(guests.connect("JOIN"), kStranger, now));
  EXPECT_TRUE(guests.closed(third));
  EXPECT_TRUE(shared.add(guests.connect("JOIN"), kStranger + 1, now));
  EXPECT_TRUE(shared.add(guests.connect("JOIN"), kRelay, now));
  EXPECT_TRUE(shared.add(guests.connect("JOIN"), kRelay, now));
  EXPECT_TRUE(shared.add(guests.connect("JOIN"), kRelay + 1, now)) << "every loopback connection counts alone";
  EXPECT_EQ(shared.size(), 6u);
}

TEST(WaitingConnections, AWaitEndsWithItsConnectionPastItsBytesOrPastItsTime) {
  Guests guests;
  WaitingConnections waiting(joined);
  const std::int64_t start = 1'000;
  ASSERT_TRUE(waiting.add(guests.connect("JOIN ready"), kRelay, start));
  ASSERT_TRUE(waiting.add(guests.connect("hi"), kRelay, start));
  ASSERT_TRUE(waiting.add(guests.connect("JOIN talker"), kRelay, start));
  ASSERT_TRUE(waiting.add(guests.connect("JOIN leaver"), kRelay, start));
  EXPECT_GT(waiting.held_bytes(), 0u);

  // The leaver hangs up; the talker goes on past the bytes a wait may hold.
  guests.clients[3]->close();
  const std::string more(WaitingConnections::kMostBytes, 'x');
  guests.clients[2]->send(utils::bytes_of(more));
  ASSERT_TRUE(eventually([&] {
    guests.clients[2]->poll();
    waiting.poll(start);
    return waiting.size() == 2;
  }));
  EXPECT_TRUE(guests.closed(2));
  EXPECT_EQ(offered(waiting), (std::vector<std::string>{"JOIN ready", "hi"}));

  // One that isn't ready goes after its shorter wait; a ready one waits on,
  // past 30 s, until its whole wait is over.
  waiting.poll(start + WaitingConnections::kUnreadyWaitMs - 1);
  EXPECT_EQ(waiting.size(), 2u);
  waiting.poll(start + WaitingConnections::kUnreadyWaitMs);
  EXPECT_EQ(offered(waiting), (std::vector<std::string>{"JOIN ready"}));
  EXPECT_TRUE(guests.closed(1));
  waiting.poll(start + 30'001);
  waiting.poll(start + WaitingConnections::kReadyWaitMs - 1);
  EXPECT_EQ(waiting.size(), 1u);
  EXPECT_TRUE(guests.open(0));
  waiting.poll(start + WaitingConnections::kReadyWaitMs);
  EXPECT_TRUE(waiting.empty());
  EXPECT_TRUE(guests.closed(0));
  EXPECT_EQ(waiting.held_bytes(), 0u);
}

}  // namespace
}  // namespace pvr::network
