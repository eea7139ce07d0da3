/// @file host_sockets.h The network side of a hosted game: the listening
/// socket joining players connect to, the local network's query responder,
/// the relay through a WormNAT2 proxy and the WormNET listing. Main thread
/// only; driven by pump with the main loop's "now".
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network/connection.h"
#include "network/endpoint.h"
#include "network/socket.h"
#include "protocol/lan/announcement.h"
#include "protocol/lobby/host.h"
#include "wormnet/game_announcer.h"
#include "wormnet/nat_control.h"

namespace pvr::wormnet {

/// Where the local network's queries are read and announcements broadcast.
struct LanAnswerConfig {
  network::Endpoint bind{0, 17012};
  network::Endpoint broadcast{0xFFFFFFFF, 17012};
  std::uint32_t broadcast_flag = 1;
};

struct ProxyServer {
  std::string host;
  std::uint16_t port = 9301;
};

/// How a game of a WormNET room is listed.
struct WormnetListing {
  std::string server_host;
  std::uint16_t server_port = 80;
  std::optional<ProxyServer> proxy;
  /// Dotted IPv4; empty with a proxy or when no usable own address is known.
  std::string own_address;
  std::string room;
};

/// What a hosted game is opened with; the lobby settings are the Host's.
struct HostingOptions {
  std::string game_name;
  std::string player_name;
  std::uint8_t has_password = 0;
  network::Endpoint game_endpoint{0, 17011};
  std::optional<LanAnswerConfig> lan;
  std::optional<WormnetListing> listing;
  /// What the lobby Host is made from; the sockets don't read it.
  protocol::lobby::LobbySettings settings;
};

enum class OpeningState : std::uint8_t {
  reaching_proxy = 0,
  listing = 1,
  open = 2,
  started = 3,
  failed = 4,
  closed = 5,
};

enum class OpeningFailure : std::uint8_t {
  none = 0,
  port_taken = 1,
  lan_taken = 2,
  proxy_unreachable = 3,
  proxy_no_port = 4,
  proxy_timeout = 5,
  wormnet_unreachable = 6,
  wormnet_refused = 7,
  wormnet_timeout = 8,
  no_address = 9,
  /// The password holds a character the game's text can't carry.
  bad_password = 10,
};

/// Answers the local network's game queries, only to senders on this
/// machine's own networks, at most once a second to each sender's address
/// whatever its port, and at most kMaxAnswersPerSecond times a second in
/// all, so that forged senders can't turn the 8-byte query into a stream of
/// 188-byte answers toward anyone.
class LanResponder {
 public:
  /// Datagrams one answer pass reads at most.
  static constexpr std::uint32_t kReadsPerPump = 64;
  static constexpr std::int64_t kAnswerIntervalMs = 1000;
  /// Answers of any second, to every sender together; also the most
  /// senders remembered for the interval.
  static constexpr std::size_t kMaxAnswersPerSecond = 32;

  /// None when the socket can't be opened or broadcast can't be allowed.
  static std::optional<LanResponder> open(const LanAnswerConfig& config);

  /// Reads waiting datagrams and answers queries while `open_flag` is set.
  void answer(const protocol::lan::Game& game, std::int64_t now);
  void broadcast(const protocol::lan::Game& game);
  std::optional<network::Endpoint> local_endpoint() const { return socket_.local_endpoint(); }
  /// Datagrams too long to read, counted over the responder's life.
  std::uint64_t overlong() const { return overlong_; }
  std::uint64_t answered() const { return answered_; }

 private:
  struct Answered {
    std::uint32_t address = 0;
    std::int64_t at = 0;
  };
  bool may_answer(network::Endpoint sender, std::int64_t now);

  network::Socket socket_;
  LanAnswerConfig config_;
  std::vector<std::uint32_t> own_networks_;  // address, mask pairs
  /// One entry per answer of the last kAnswerIntervalMs, oldest first.
  std::deque<Answered> senders_;
  std::uint64_t overlong_ = 0;
  std::uint64_t answered_ = 0;
};

/// 127.0.0.0/8, the private ranges, or a directly connected subnet of one
/// of the interfaces (address and mask pairs, host byte order).
bool is_local_sender(std::uint32_t address, const std::vector<std::uint32_t>& own_networks);
/// This machine's IPv4 interfaces as address and mask pairs.
std::vector<std::uint32_t> own_networks();

enum class NatRelayState : std::uint8_t {
  waiting = 0,
  ready = 1,
  unreachable = 2,
  refused = 3,
  timed_out = 4,
  lost = 5,
};

/// The WormNAT2 relay: the control connection to the proxy, its reader, and
/// the data connections opened for incoming players.
class NatRelay {
 public:
  static constexpr std::int64_t kPortWaitMs = 30'000;
  static constexpr std::size_t kMaxPending = 6;
  /// A data connection not open by then is dropped, so that ports that
  /// swallow connects can't hold the places for TCP's own minutes.
  static constexpr std::int64_t kOpenWaitMs = 10'000;

  NatRelay(std::string host, std::uint16_t port, std::int64_t now);

  void pump(std::int64_t now, bool accepting);
  /// The first pending data connection that is open.
  std::optional<network::Connection> take_open();

  NatRelayState state() const { return state_; }
  const NatControl& control() const { return control_; }
  std::size_t pending() const { return pending_.size(); }

 private:
  struct Pending {
    network::Connection connection;
    std::int64_t deadline = 0;
  };
  void poll_control(std::int64_t now);
  void enter(NatRelayState state);

  std::string host_;
  std::optional<network::Connection> control_connection_;
  NatControl control_;
  std::vector<Pending> pending_;
  std::int64_t deadline_ = 0;
  NatRelayState state_ = NatRelayState::waiting;
};

/// A joining connection and its peer's address (host byte order).
struct JoiningConnection {
  network::Connection connection;
  std::uint32_t address = 0;
};

class HostSockets {
 public:
  HostSockets(const HostingOptions& options, std::int64_t now);

  void pump(std::int64_t now);
  std::optional<JoiningConnection> accept();
  void start();
  void close();
  /// A failure found before the sockets were built (the game's password):
  /// nothing opens.
  static HostSockets failed(const HostingOptions& options, OpeningFailure reason);

  /// The game's WormNET id, or "extern" for a game of the local network;
  /// empty unless open or started.
  std::string_view game_id() const;
  std::string_view listed_address() const;
  bool proxy_left() const;
  bool closing() const;

  OpeningState state() const { return state_; }
  OpeningFailure reason() const { return reason_; }
  const std::string& failure_text() const { return failure_text_; }
  /// The status WormNET refused the listing with, when it gave no words (0
  /// otherwise).
  std::int32_t failure_status() const { return failure_status_; }
  const std::string& nick() const { return nick_; }
  std::uint16_t port() const { return port_; }
  /// The responder's bound endpoint, for the tests and the tool.
  std::optional<network::Endpoint> lan_endpoint() const;
  /// The listening socket while it is open, for the tests and the tool.
  const network::Socket* listening() const { return listening_ ? &*listening_ : nullptr; }
  const LanResponder* responder() const { return responder_ ? &*responder_ : nullptr; }
  const NatRelay* relay() const { return relay_.get(); }
  const GameAnnouncer* announcer() const { return announcer_.get(); }

 private:
  struct Unopened {};
  HostSockets(const HostingOptions& options, Unopened);
  void open_sockets(const HostingOptions& options, std::int64_t now);
  void start_listing(std::string address, std::int32_t port, std::int64_t now);
  void become_open();
  void fail(OpeningFailure reason);
  void shut_down();
  protocol::lan::Game lan_game() const;

  std::string nick_;
  std::string game_name_;
  std::uint8_t has_password_ = 0;
  std::optional<WormnetListing> listing_;
  std::optional<network::Socket> listening_;
  std::uint16_t port_ = 0;
  std::optional<LanResponder> responder_;
  std::unique_ptr<NatRelay> relay_;
  std::unique_ptr<GameAnnouncer> announcer_;
  OpeningState state_ = OpeningState::open;
  OpeningFailure reason_ = OpeningFailure::none;
  std::string failure_text_;
  std::int32_t failure_status_ = 0;
};

}  // namespace pvr::wormnet
