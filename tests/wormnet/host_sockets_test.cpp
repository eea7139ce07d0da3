/// @file host_sockets_test.cpp The hosted game's sockets on loopback: the
/// local network's responder, the WormNET listing against the stand-in
/// directory and the relay through the stand-in WormNAT2 proxy.
#include "wormnet/host_sockets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "network/connection.h"
#include "network/loopback.h"
#include "network/socket.h"
#include "protocol/lan/announcement.h"
#include "support/nat_proxy.h"
#include "support/progress_wait.h"
#include "support/wormnet_directory.h"
#include "wormnet/game_text.h"

namespace pvr::wormnet {
namespace {
namespace host_sockets_test {

using network::Connection;
using network::ConnectionState;
using network::Endpoint;
using test::eventually;
using test::NatProxy;
using test::WormnetDirectory;

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::uint32_t kLocalBroadcast = 0x7FFFFFFF;

// Text between UTF-8 and the game's single-byte characters. What has no counterpart becomes '?' on
// the way in, one for each character rather than each byte, and U+FFFD on the way out.
TEST(GameText, ConversionsBothWays) {
  EXPECT_EQ(to_game_text("Grüße"), "Gr\xFC\xDF" "e");
  EXPECT_EQ(to_game_text("Жук"), "???");
  EXPECT_EQ(to_game_text("a\x01" "b"), "a?b");
  EXPECT_EQ(to_game_text("\xE2\x82"), "?");           // a cut three-byte character
  EXPECT_EQ(to_game_text("\xC3" "a"), "?a");          // a lead byte without its continuation
  EXPECT_EQ(to_game_text("\xF0\x9F\x98\x80!"), "?!");  // beyond the game's text
  EXPECT_EQ(to_game_text("\xE2\x82\xAC"), "\x80");     // the euro sign
  // 0xA0, the no-break space, comes out as a plain space.
  EXPECT_EQ(utf8_text("a\xA0" "b"), "a b");
  EXPECT_EQ(utf8_text("\x81"), "\xEF\xBF\xBD");
  // An IRC text: UTF-8 as it stands, else the game's text.
  EXPECT_EQ(irc_text("#Zürich-Ω"), "#Zürich-Ω");
  // A lone 0xFC isn't valid UTF-8, so the whole text is read as the game's instead, and its 0xA0
  // turns into a space.
  EXPECT_EQ(irc_text("#Z\xFCrich\xA0" "1"), "#Zürich 1");
  // Control characters are replaced even in valid UTF-8; a NUL, below, ends the text.
  EXPECT_EQ(irc_text("\x03" "4red\x7F"), "\xEF\xBF\xBD" "4red\xEF\xBF\xBD");
  EXPECT_EQ(irc_text(std::string_view("a\0b", 3)), "a");
}

// Counts the entries of /proc/self/fd, so it needs Linux. The iterator's own descriptor is in the
// count as well, which makes only the comparison of two counts meaningful.
std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator{}));
}

/// An observer of the local network's broadcasts and a client that queries.
struct LanWatch {
  // Port 0 lets the system pick free ports, so tests running side by side don't collide. The
  // observer binds the broadcast address to receive what is sent there.
  LanWatch() {
    observer = std::move(*network::open_datagram({kLocalBroadcast, 0}));
    client = std::move(*network::open_datagram({kLoopback, 0}));
  }
  HostingOptions options() const {
    HostingOptions options;
    options.game_name = "Fort";
    options.player_name = "Hoster";
    options.game_endpoint = {kLoopback, 0};
    // The responder binds a free loopback port and announces to the port the observer was given,
    // not to a fixed one.
    options.lan = LanAnswerConfig{{kLoopback, 0}, {kLocalBroadcast, observer.local_endpoint()->port}, 1};
    return options;
  }
  /// The next announcement a socket receives.
  static std::optional<protocol::lan::Game> next(network::Socket& socket) {
    std::optional<network::Datagram> got;
    if (!eventually([&] { return (got = socket.receive_from()).has_value(); })) return std::nullopt;
    auto game = protocol::lan::read_lan_announcement(got->bytes);
    EXPECT_EQ(got->bytes.size(), protocol::lan::kAnnouncementBytes);
    return game ? std::optional(*game) : std::nullopt;
  }
  /// Queries, then sends from the same socket a datagram too long to read,
  /// and pumps until that one was skipped: the query before it has been
  /// read by then. Whether it was answered.
  bool answered(HostSockets& sockets, std::int64_t now) {
    const LanResponder& responder = *sockets.responder();
    // Both counters only grow, so they are read before sending and compared afterwards. The
    // overlong one tells when the query has been handled, which lets the caller see "not answered"
    // without waiting for silence.
    const std::uint64_t before = responder.answered();
    const std::uint64_t skipped = responder.overlong();
    client.send_to(*sockets.lan_endpoint(), protocol::lan::game_query());
    client.send_to(*sockets.lan_endpoint(), utils::Bytes(network::kMaxDatagramBytes + 1));
    EXPECT_TRUE(eventually([&] {
      sockets.pump(now);
      return responder.overlong() > skipped;
    }));
    return responder.answered() > before;
  }
  network::Socket observer;
  network::Socket client;
};

// A local game is open straight from the constructor, which also sends the first announcement
// before any pump. start() then sends a last one marked closed, stops the answers and closes the
// listening socket.
TEST(HostSockets, LocalNetworkGameAnnouncesAnswersAndStops) {
  LanWatch watch;
  HostSockets sockets(watch.options(), 1000);
  ASSERT_EQ(sockets.state(), OpeningState::open);
  // A game that isn't listed on WormNET has this fixed id instead of one from the directory.
  EXPECT_EQ(sockets.game_id(), "extern");
  EXPECT_NE(sockets.port(), 0);
  const auto first = LanWatch::next(watch.observer);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->open);
  EXPECT_EQ(first->port, sockets.port());
  EXPECT_EQ(first->name, "Fort");

  ASSERT_TRUE(watch.answered(sockets, 1000));
  const auto answer = LanWatch::next(watch.client);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->open);
  // One answer a second for each sender.
  EXPECT_FALSE(watch.answered(sockets, 1500));
  EXPECT_TRUE(watch.answered(sockets, 2000));
  LanWatch::next(watch.client);

  sockets.start();
  EXPECT_EQ(sockets.state(), OpeningState::started);
  const auto last = LanWatch::next(watch.observer);
  ASSERT_TRUE(last);
  EXPECT_FALSE(last->open);
  // At 5000 the limit for one sender has long run out, so only start() can be the cause of the
  // silence. The responder still reads the datagrams, or the wait inside would fail.
  EXPECT_FALSE(watch.answered(sockets, 5000));
  // The listening socket is closed.
  Connection late("127.0.0.1", sockets.port());
  EXPECT_TRUE(eventually([&] { return late.poll() == ConnectionState::failed; }));
}

/// Each sender queries once, in batches, each batch followed by a datagram
/// too long to read from its last sender; pumps at `now` until every batch
/// was read. The answers given.
std::uint64_t flood(HostSockets& sockets, std::vector<network::Socket>& senders, std::int64_t now) {
  const LanResponder& responder = *sockets.responder();
  const std::uint64_t before = responder.answered();
  // Small batches keep the responder's receive buffer from overflowing, which would drop queries
  // or the marker unseen. The last batch may be shorter: 200 senders make six of 32 and one of 8.
  constexpr std::size_t kBatch = 32;
  for (std::size_t first = 0; first < senders.size(); first += kBatch) {
    const std::size_t end = std::min(senders.size(), first + kBatch);
    for (std::size_t i = first; i < end; ++i) {
      EXPECT_TRUE(senders[i].send_to(*sockets.lan_endpoint(), protocol::lan::game_query()));
    }
    const std::uint64_t skipped = responder.overlong();
    // Sent after the batch's queries, so once it is counted as overlong they have been read too.
    senders[end - 1].send_to(*sockets.lan_endpoint(), utils::Bytes(network::kMaxDatagramBytes + 1));
    EXPECT_TRUE(eventually([&] {
      sockets.pump(now);
      return responder.overlong() > skipped;
    }));
  }
  return responder.answered() - before;
}

std::vector<network::Socket> senders_at(std::uint32_t first_address, std::uint32_t addresses, int count) {
  std::vector<network::Socket> senders;
  for (int i = 0; i < count; ++i) {
    senders.push_back(std::move(*network::open_datagram({first_address + static_cast<std::uint32_t>(i) % addresses, 0})));
  }
  return senders;
}

TEST(HostSockets, TheLocalNetworkIsAnsweredOnceASecondPerAddressAndBoundedInAll) {
  LanWatch watch;
  HostSockets sockets(watch.options(), 1000);
  ASSERT_TRUE(LanWatch::next(watch.observer));
  // 512 ports of one address are one sender: one answer a second.
  std::vector<network::Socket> ports = senders_at(kLoopback, 1, 512);
  EXPECT_EQ(flood(sockets, ports, 1000), 1u);
  // 999 ms after the answer at 1000 no port may get another; at 2000 the address gets one again.
  EXPECT_EQ(flood(sockets, ports, 1999), 0u);
  EXPECT_EQ(flood(sockets, ports, 2000), 1u);

  // 200 addresses: at most kMaxAnswersPerSecond answers in any second.
  std::vector<network::Socket> addresses = senders_at(0x7F000100, 200, 200);
  EXPECT_EQ(flood(sockets, addresses, 5000), LanResponder::kMaxAnswersPerSecond);
  // Senders left out at 5000 have had no answer of their own, so here it is the bound on the total
  // that keeps them waiting. It lifts at 6000, a full second later.
  EXPECT_EQ(flood(sockets, addresses, 5999), 0u);
  EXPECT_EQ(flood(sockets, addresses, 6000), LanResponder::kMaxAnswersPerSecond);
}

TEST(HostSockets, SendersOffTheLocalNetworksAreNotAnswered) {
  // An address followed by its mask, as one flat list.
  const std::vector<std::uint32_t> own{0xC0000205, 0xFFFFFF00};  // 192.0.2.5/24
  EXPECT_TRUE(is_local_sender(0x7F000001, {}));
  EXPECT_TRUE(is_local_sender(0x0A010203, {}));
  EXPECT_TRUE(is_local_sender(0xC0000299, own));
  EXPECT_FALSE(is_local_sender(0xC0000399, own));
  EXPECT_FALSE(is_local_sender(0x08080808, own));
}

// A port that is already bound, TCP or UDP, fails the opening in the constructor with a reason of
// its own, and whatever was opened before the failure is closed again.
TEST(HostSockets, TakenPortsOpenNothing) {
  LanWatch watch;
  auto held_tcp = network::open_listening({kLoopback, 0});
  ASSERT_TRUE(held_tcp);
  auto held_udp = network::open_datagram({kLoopback, 0});
  ASSERT_TRUE(held_udp);
  HostingOptions tcp_taken = watch.options();
  tcp_taken.game_endpoint = *held_tcp->local_endpoint();
  // Taken after both ports are held, so these descriptors are in the count and only what
  // HostSockets leaves open could change it.
  const std::size_t before = open_descriptors();
  {
    HostSockets sockets(tcp_taken, 0);
    EXPECT_EQ(sockets.state(), OpeningState::failed);
    EXPECT_EQ(sockets.reason(), OpeningFailure::port_taken);
    // Checked while the failed object still exists: the sockets must be gone at the failure, not
    // only in the destructor.
    EXPECT_EQ(open_descriptors(), before);
  }
  HostingOptions udp_taken = watch.options();
  // The game's port is still 0 and thus free, so only the UDP bind can fail here.
  udp_taken.lan->bind = *held_udp->local_endpoint();
  {
    HostSockets sockets(udp_taken, 0);
    EXPECT_EQ(sockets.state(), OpeningState::failed);
    EXPECT_EQ(sockets.reason(), OpeningFailure::lan_taken);
    EXPECT_EQ(open_descriptors(), before);
  }
}

HostingOptions room_options(const WormnetDirectory& directory, std::string own_address) {
  HostingOptions options;
  options.game_name = "Fort";
  options.player_name = "Hoster";
  options.game_endpoint = {kLoopback, 0};
  options.listing = WormnetListing{"127.0.0.1", directory.port(), std::nullopt, std::move(own_address), "AnythingGoes"};
  return options;
}

/// Pumps at a fixed "now" until the state leaves the given one.
bool pump_past(HostSockets& sockets, OpeningState state, std::int64_t now) {
  return eventually([&] {
    sockets.pump(now);
    return sockets.state() != state;
  });
}

TEST(HostSockets, DirectWormnetGameIsOpenOnceListed) {
  WormnetDirectory directory;
  HostSockets sockets(room_options(directory, "127.0.0.2"), 0);
  EXPECT_EQ(sockets.state(), OpeningState::listing);
  EXPECT_EQ(sockets.game_id(), "");
  // The Login and the Create both happen within this state; it ends when the directory's reply to
  // the Create brings the id.
  ASSERT_TRUE(pump_past(sockets, OpeningState::listing, 0));
  ASSERT_EQ(sockets.state(), OpeningState::open);
  ASSERT_EQ(directory.games("AnythingGoes").size(), 1u);
  EXPECT_EQ(sockets.game_id(), std::to_string(directory.games("AnythingGoes")[0].id));
  EXPECT_EQ(sockets.listed_address(), "127.0.0.2");

  // A direct join on the listening port.
  Connection guest("127.0.0.1", sockets.port());
  std::optional<JoiningConnection> joined;
  // Both ends need driving: poll() moves the guest's connection forward and pump() the host's
  // sockets, until accept() hands the guest over.
  ASSERT_TRUE(eventually([&] {
    guest.poll();
    sockets.pump(0);
    return (joined = sockets.accept()).has_value();
  }));
  EXPECT_EQ(joined->address, kLoopback);

  // Only begins the farewell; the request that takes the game off the list goes out while pumping
  // continues, until closing() turns false.
  sockets.close();
  EXPECT_TRUE(eventually([&] {
    sockets.pump(0);
    return !sockets.closing();
  }));
  // Either message removes the game, so the sum is tested: one of them, and not both.
  EXPECT_EQ(directory.count("Game.asp?Cmd=Failed") + directory.count("Game.asp?Cmd=Close"), 1);
}

// One block for each way the listing can fail, with a fresh directory so that a fault doesn't leak
// into the next: a refusal with text, an unreachable server, a Create without an answer, and an
// address that can't be listed.
TEST(HostSockets, WormnetFailures) {
  {
    WormnetDirectory directory;
    directory.set_fault(WormnetDirectory::Fault::error_line, "Game.asp", "Room is full");
    HostSockets sockets(room_options(directory, "127.0.0.2"), 0);
    ASSERT_TRUE(pump_past(sockets, OpeningState::listing, 0));
    EXPECT_EQ(sockets.reason(), OpeningFailure::wormnet_refused);
    EXPECT_EQ(sockets.failure_text(), "Room is full");
  }
  {
    WormnetDirectory directory;
    HostingOptions options = room_options(directory, "127.0.0.2");
    // Nothing listens on this port, so the connection itself fails, which needs no clock.
    options.listing->server_port = test::unused_loopback_port();
    HostSockets sockets(options, 0);
    ASSERT_TRUE(pump_past(sockets, OpeningState::listing, 0));
    EXPECT_EQ(sockets.reason(), OpeningFailure::wormnet_unreachable);
  }
  {
    WormnetDirectory directory;
    directory.set_fault(WormnetDirectory::Fault::no_answer, "Game.asp");
    HostSockets sockets(room_options(directory, "127.0.0.2"), 0);
    // Waits until the directory holds the unanswered Create. Without this the jump in time below
    // could hit the Login instead.
    ASSERT_TRUE(eventually([&] {
      sockets.pump(0);
      return directory.held() == 1;
    }));
    // The Create went out at 0: a wait of exactly 30000 ms is still allowed, one more ends it.
    sockets.pump(30'000);
    EXPECT_EQ(sockets.state(), OpeningState::listing);
    sockets.pump(30'001);
    EXPECT_EQ(sockets.state(), OpeningState::failed);
    EXPECT_EQ(sockets.reason(), OpeningFailure::wormnet_timeout);
  }
  {
    WormnetDirectory directory;
    HostSockets sockets(room_options(directory, "127.0.0.1"), 0);
    ASSERT_TRUE(pump_past(sockets, OpeningState::listing, 0));
    EXPECT_EQ(sockets.reason(), OpeningFailure::no_address);
  }
}

TEST(HostSockets, AStatusThatRefusesIsToldAtOnce) {
  // The clock stands still: only the reply itself can end the listing.
  const struct {
    std::string path;
    std::string status_line;
    std::int32_t status;
  } cases[] = {
      {"Game.asp", "HTTP/1.0 500 Internal Server Error", 500},
      {"Game.asp", "HTTP/1.1 400 Bad Request", 400},
      {"Login.asp", "HTTP/1.0 400 Bad Request", 400},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.path + " " + refusal.status_line);
    WormnetDirectory directory;
    directory.set_fault(WormnetDirectory::Fault::refused, refusal.path, refusal.status_line);
    HostSockets sockets(room_options(directory, "127.0.0.2"), 0);
    ASSERT_TRUE(pump_past(sockets, OpeningState::listing, 0));
    EXPECT_EQ(sockets.state(), OpeningState::failed);
    EXPECT_EQ(sockets.reason(), OpeningFailure::wormnet_refused);
    // The fault sets a status line but no error line, so there is no text to show and the status
    // is all the user can be told.
    EXPECT_EQ(sockets.failure_text(), "");
    EXPECT_EQ(sockets.failure_status(), refusal.status);
    EXPECT_TRUE(directory.games("AnythingGoes").empty());
  }
}

HostingOptions proxied_options(const WormnetDirectory& directory, const NatProxy& proxy) {
  // The own address stays empty because the directory is to list the proxy's address and public
  // port.
  HostingOptions options = room_options(directory, "");
  options.listing->proxy = ProxyServer{"127.0.0.1", proxy.port()};
  return options;
}

// The proxy is reached first because its public port goes into the listing; only then does the
// listing begin. Losing the proxy's control connection later must not end the game, which goes on
// taking direct joins.
TEST(HostSockets, ProxiedGameRelaysPlayersAndSurvivesTheProxy) {
  WormnetDirectory directory;
  NatProxy proxy;
  HostSockets sockets(proxied_options(directory, proxy), 0);
  EXPECT_EQ(sockets.state(), OpeningState::reaching_proxy);
  ASSERT_TRUE(pump_past(sockets, OpeningState::reaching_proxy, 0));
  ASSERT_TRUE(pump_past(sockets, OpeningState::listing, 0));
  ASSERT_EQ(sockets.state(), OpeningState::open);
  const std::string listed = "127.0.0.1:" + std::to_string(proxy.public_port());
  ASSERT_EQ(directory.games("AnythingGoes").size(), 1u);
  EXPECT_EQ(directory.games("AnythingGoes")[0].address, listed);
  // The requests are searched for the address as sent, with the colon either plain or as %3A,
  // since both mean the same in a query.
  bool create_seen = false;
  for (const std::string& request : directory.requests()) {
    create_seen |= request.find("HostIP=" + listed) != std::string::npos ||
                   request.find("HostIP=127.0.0.1%3A" + std::to_string(proxy.public_port())) != std::string::npos;
  }
  EXPECT_TRUE(create_seen);
  // Empty although the game is listed: the listed address is the proxy's, not one of this host.
  EXPECT_EQ(sockets.listed_address(), "");

  Connection player("127.0.0.1", proxy.public_port());
  std::optional<JoiningConnection> joined;
  ASSERT_TRUE(eventually([&] {
    player.poll();
    sockets.pump(0);
    return (joined = sockets.accept()).has_value();
  }));
  EXPECT_EQ(joined->address, kLoopback);
  const utils::ByteView hello_view = utils::bytes_of(std::string_view("hello"));
  const utils::Bytes hello(hello_view.begin(), hello_view.end());
  player.send(hello);
  utils::Bytes got;
  // TCP may deliver the five bytes in several parts, so they are gathered until enough have come.
  ASSERT_TRUE(eventually([&] {
    player.poll();
    joined->connection.poll();
    const utils::Bytes more = joined->connection.take_received();
    got.insert(got.end(), more.begin(), more.end());
    return got.size() >= hello.size();
  }));
  EXPECT_EQ(got, hello);

  proxy.drop_control();
  ASSERT_TRUE(eventually([&] {
    sockets.pump(0);
    return sockets.proxy_left();
  }));
  // The game stays open without its proxy, and a player who connects to the listening port
  // directly still gets in.
  EXPECT_EQ(sockets.state(), OpeningState::open);
  Connection direct("127.0.0.1", sockets.port());
  ASSERT_TRUE(eventually([&] {
    direct.poll();
    sockets.pump(0);
    return sockets.accept().has_value();
  }));
}

/// A proxied game pumped until it is open; its public port.
std::uint16_t open_through_proxy(HostSockets& sockets) {
  EXPECT_TRUE(pump_past(sockets, OpeningState::reaching_proxy, 0));
  EXPECT_TRUE(pump_past(sockets, OpeningState::listing, 0));
  EXPECT_EQ(sockets.state(), OpeningState::open);
  const auto port = sockets.relay() ? sockets.relay()->control().public_port() : std::nullopt;
  return port.value_or(0);
}

TEST(HostSockets, TheStandInProxyServesAGameForEachControlConnection) {
  WormnetDirectory directory;
  NatProxy proxy;
  {
    // The block destroys the first game before the others open, so the proxy is seen to serve new
    // ones after one has gone.
    HostSockets first(proxied_options(directory, proxy), 0);
    EXPECT_NE(open_through_proxy(first), 0);
    first.close();
  }
  ASSERT_TRUE(eventually([&] { return proxy.open_games() == 0; }));
  // One after another, then two at once: each game its own public port,
  // and a player at one reaches that game alone.
  HostSockets second(proxied_options(directory, proxy), 0);
  HostSockets third(proxied_options(directory, proxy), 0);
  const std::uint16_t second_port = open_through_proxy(second);
  const std::uint16_t third_port = open_through_proxy(third);
  ASSERT_NE(second_port, 0);
  ASSERT_NE(third_port, 0);
  EXPECT_NE(second_port, third_port);
  // Counts every control connection so far, the closed first game's included, while open_games()
  // counts just the two still running.
  EXPECT_EQ(proxy.controls(), 3);
  EXPECT_EQ(proxy.open_games(), 2);
  // Runs the check in both directions. The other game is pumped and asked in every round, so a
  // player sent to the wrong host is caught while the right one is still waiting.
  for (const auto& [port, host, other] : {std::tuple{second_port, &second, &third}, std::tuple{third_port, &third, &second}}) {
    Connection player("127.0.0.1", port);
    std::optional<JoiningConnection> joined;
    ASSERT_TRUE(eventually([&] {
      player.poll();
      other->pump(0);
      EXPECT_FALSE(other->accept());
      host->pump(0);
      return (joined = host->accept()).has_value();
    }));
  }
  EXPECT_TRUE(eventually([&] { return proxy.relayed() == 2; }));
  second.close();
  EXPECT_TRUE(eventually([&] { return proxy.open_games() == 1; }));
}

TEST(HostSockets, ProxyFailures) {
  struct Case {
    NatProxy::Fault fault;
    std::int64_t now;
    OpeningFailure reason;
  };
  // These faults are told by what the proxy sends or by its closing, so time stands still at 0: a
  // port of zero, a missing port, and a connection closed before the port came.
  for (const Case& c : {Case{NatProxy::Fault::zero_port, 0, OpeningFailure::proxy_no_port},
                        Case{NatProxy::Fault::no_port, 0, OpeningFailure::proxy_no_port},
                        Case{NatProxy::Fault::close_before_port, 0, OpeningFailure::proxy_unreachable}}) {
    WormnetDirectory directory;
    NatProxy proxy(c.fault);
    HostSockets sockets(proxied_options(directory, proxy), 0);
    ASSERT_TRUE(pump_past(sockets, OpeningState::reaching_proxy, c.now));
    EXPECT_EQ(sockets.state(), OpeningState::failed);
    EXPECT_EQ(sockets.reason(), c.reason);
  }
  WormnetDirectory directory;
  NatProxy silent(NatProxy::Fault::silent);
  HostSockets sockets(proxied_options(directory, silent), 0);
  ASSERT_TRUE(eventually([&] {
    // Pumps just short of the limit until the proxy has the control connection, so the time-out
    // below is that of a silent proxy, not of a connection still being made.
    sockets.pump(29'999);
    return silent.has_control();
  }));
  sockets.pump(29'999);
  EXPECT_EQ(sockets.state(), OpeningState::reaching_proxy);
  // The wait ends at 30000 exactly, one millisecond earlier than the listing's, which allows 30000
  // and ends at 30001.
  sockets.pump(30'000);
  EXPECT_EQ(sockets.reason(), OpeningFailure::proxy_timeout);
}

TEST(HostSockets, RelayConnectionsNotOpenInTenSecondsAreDropped) {
  WormnetDirectory directory;
  NatProxy proxy(NatProxy::Fault::swallowing_ports);
  HostSockets sockets(proxied_options(directory, proxy), 0);
  ASSERT_TRUE(pump_past(sockets, OpeningState::reaching_proxy, 0));
  ASSERT_TRUE(pump_past(sockets, OpeningState::listing, 0));
  ASSERT_EQ(sockets.state(), OpeningState::open);
  // A player comes; the proxy's word names a port that never answers.
  Connection player("127.0.0.1", proxy.public_port());
  // `now` is held at 1000, so that is when the relay connection starts and the two pumps below can
  // measure from it.
  ASSERT_TRUE(eventually([&] {
    player.poll();
    sockets.pump(1000);
    return sockets.relay()->pending() == 1;
  }));
  // One millisecond short of the limit the connection is kept; at the limit it is dropped. Only
  // that player is lost, and the game stays open.
  sockets.pump(1000 + NatRelay::kOpenWaitMs - 1);
  EXPECT_EQ(sockets.relay()->pending(), 1u);
  sockets.pump(1000 + NatRelay::kOpenWaitMs);
  EXPECT_EQ(sockets.relay()->pending(), 0u);
  EXPECT_EQ(sockets.state(), OpeningState::open);
}

// Needless words from the proxy must not pile up: those that come before the game is open are
// discarded, and later the connections under way stay within kMaxPending. A direct player is
// handed out ahead of the relayed ones.
TEST(HostSockets, FloodedWordsAreBoundedAndPrefersTheListeningSocket) {
  WormnetDirectory directory;
  NatProxy proxy(NatProxy::Fault::flood, 40);
  HostSockets sockets(proxied_options(directory, proxy), 0);
  ASSERT_TRUE(pump_past(sockets, OpeningState::reaching_proxy, 0));
  // The flood came with the public port, before the game was open: dropped.
  ASSERT_TRUE(pump_past(sockets, OpeningState::listing, 0));
  ASSERT_EQ(sockets.state(), OpeningState::open);
  EXPECT_EQ(sockets.relay()->control().queued(), 0u);
  EXPECT_LE(sockets.relay()->pending(), NatRelay::kMaxPending);

  // Players through the proxy and one direct: the direct one comes first.
  std::vector<Connection> players;
  for (int i = 0; i < 8; ++i) players.emplace_back("127.0.0.1", proxy.public_port());
  Connection direct("127.0.0.1", sockets.port());
  // Stops at six relayed players out of eight because the bound may hold some back. The bound is
  // checked in every round, not only at the end.
  ASSERT_TRUE(eventually([&] {
    for (Connection& player : players) player.poll();
    direct.poll();
    sockets.pump(0);
    EXPECT_LE(sockets.relay()->pending(), NatRelay::kMaxPending);
    return proxy.relayed() >= 6 && direct.state() == ConnectionState::open;
  }));
  // Until the direct connection waits in the listening socket's queue.
  ASSERT_TRUE(eventually([&] { return network::test::accept_queue(sockets.listening()->handle()) == 1; }));
  sockets.pump(0);
  const auto first = sockets.accept();
  ASSERT_TRUE(first);
  EXPECT_NE(first->connection.peer_endpoint()->port, 0);
  // The listening port as the local end proves this is the direct player: a relayed connection is
  // dialled out to the proxy and has a local port of its own.
  EXPECT_EQ(first->connection.local_endpoint()->port, sockets.port());

  // Starting the game drops the relay connections still under way, and players who were waiting
  // are no longer handed out.
  sockets.start();
  sockets.pump(0);
  EXPECT_EQ(sockets.relay()->pending(), 0u);
  EXPECT_FALSE(sockets.accept());
}

}  // namespace host_sockets_test
}  // namespace
}  // namespace pvr::wormnet
