/// @file wormnet_client.h The reader of WormNET's directory: it logs in over
/// HTTP, reads the room list from the IRC server the login names and leaves,
/// then asks for each room's games; it does so again every minute, skipping
/// the steps whose results are still fresh. WormnetClient is a state machine
/// that queues actions; WormnetDriver carries them out over real
/// connections. Main thread only; nothing here logs but the exchange
/// (a reply not accepted or cut short) and the driver (an IRC server that
/// takes nothing).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "network/closing_connections.h"
#include "network/connection.h"
#include "wormnet/http.h"
#include "wormnet/http_exchange.h"
#include "wormnet/irc_lines.h"
#include "wormnet/join_list_config.h"

namespace pvr::wormnet {

/// What a WormNET client is made with.
struct WormnetSettings {
  std::string server_host = std::string(kDefaultWormnetHost);
  std::uint16_t server_port = kDefaultWormnetPort;
  std::string nick = "Worm";
  IrcIdentity identity;
};

struct IrcConnect {
  std::string host;
  std::uint16_t port = 0;
  friend bool operator==(const IrcConnect&, const IrcConnect&) = default;
};
struct IrcLine {
  std::string text;
  friend bool operator==(const IrcLine&, const IrcLine&) = default;
};
struct IrcDisconnect {
  friend bool operator==(const IrcDisconnect&, const IrcDisconnect&) = default;
};

/// What the client asks its driver to do, in the order queued.
using WormnetAction = std::variant<HttpRequest, IrcConnect, IrcLine, IrcDisconnect>;

/// One room with its games.
struct Channel {
  std::string name;
  std::int32_t users = 0;
  std::int32_t order = 0;
  std::string topic;
  std::vector<GameEntry> games;
  /// Set once a game list of this room was read.
  bool games_read = false;
};

enum class ClientState : std::uint8_t {
  idle = 0,        ///< never started
  login = 1,       ///< the Login.asp request is out
  irc = 2,         ///< connecting to IRC, logging in, reading the room list
  game_lists = 3,  ///< one GameList.asp after another
  done = 4,        ///< the pass is over, with its reason
};

/// Why a pass ended (state done).
enum class PassReason : std::uint8_t {
  read = 0,             ///< every room's list asked for, not all failed
  request_failed = 1,   ///< the login, or every game list, got no reply
  login_refused = 2,    ///< the login reply was not accepted
  no_irc_server = 3,    ///< the login named no usable IRC server
  irc_unreachable = 4,  ///< the IRC connection ended before it opened
  irc_lost = 5,         ///< it ended after it opened, or the server sent ERROR
  nick_refused = 6,     ///< nine retried nicks were refused
  banned = 7,           ///< the server answered 465
  irc_timed_out = 8,    ///< the IRC step lasted 30 s
  pass_timed_out = 9,   ///< the whole pass lasted 120 s
  lists_failed = 10,    ///< the rooms were read, but every room's game list failed
};

class WormnetClient {
 public:
  /// Rooms kept of one room list, the first listed.
  static constexpr std::size_t kMaxRooms = 256;
  static constexpr std::int64_t kRetryAfter = 60000;
  static constexpr std::int64_t kRoomsFreshFor = 300000;
  static constexpr std::int64_t kIrcTimeLimit = 30000;
  /// A directory answering each list just in time would otherwise hold a
  /// pass of many rooms for an hour.
  static constexpr std::int64_t kPassTimeLimit = 120000;

  explicit WormnetClient(WormnetSettings settings);

  /// Begins a pass in state idle or done; does nothing otherwise.
  void start(std::int64_t now);
  /// The time-driven steps: the retry, and the IRC and pass time limits.
  void tick(std::int64_t now);
  /// The end of the HTTP request last queued.
  void on_http_reply(std::string_view bytes, std::int64_t now);
  void on_http_failed(std::int64_t now);
  void on_irc_connected();
  void on_irc_bytes(std::string_view bytes, std::int64_t now);
  void on_irc_closed(std::int64_t now);
  /// The queued actions in order; the queue is left empty.
  std::vector<WormnetAction> take_actions();

  ClientState state() const { return state_; }
  PassReason reason() const { return reason_; }
  /// The refused login's error line (empty otherwise), at most 200 bytes.
  const std::string& error_text() const { return error_text_; }
  /// The status a refused login came with when it had no error line and
  /// the status itself refused (0 otherwise).
  std::int32_t refused_status() const { return refused_status_; }
  const std::vector<Channel>& rooms() const { return rooms_; }
  const std::string& current_nick() const { return current_nick_; }
  /// The login lines were queued on the current IRC connection.
  bool logged_in() const { return state_ == ClientState::irc && logged_in_; }
  const std::optional<IrcServer>& irc_server() const { return irc_server_; }
  /// -1 before the first room list.
  std::int64_t rooms_read_at() const { return rooms_read_; }
  /// -1 before the first pass that asked for every game list.
  std::int64_t lists_done_at() const { return lists_done_; }
  std::int64_t retry_at() const { return retry_at_; }

 private:
  void send_http(const std::string& path);
  void connect_irc(std::int64_t now);
  void on_irc_message(const IrcMessage& message, std::int64_t now);
  void on_list_end(std::int64_t now);
  void next_game_list(std::int64_t now);
  void retry_nick(std::int32_t code, std::int64_t now);
  void fail(PassReason reason, std::int64_t now);

  WormnetSettings settings_;
  std::vector<WormnetAction> actions_;
  CookieJar cookies_;
  std::optional<IrcServer> irc_server_;
  IrcLineBuffer lines_;
  bool logged_in_ = false;
  std::string base_nick_;
  std::string current_nick_;
  std::int32_t nick_tries_ = 0;
  std::vector<ChannelEntry> listed_;
  std::vector<Channel> rooms_;
  std::size_t next_room_ = 0;
  std::size_t failed_lists_ = 0;
  ClientState state_ = ClientState::idle;
  PassReason reason_ = PassReason::read;
  std::string error_text_;
  std::int32_t refused_status_ = 0;
  std::int64_t irc_started_ = 0;
  std::int64_t rooms_read_ = -1;
  std::int64_t lists_done_ = -1;
  std::int64_t retry_at_ = 0;
  std::int64_t pass_started_ = 0;
};

/// A client with the connections that carry out its actions: at most one
/// HTTP exchange, the IRC connection, and IRC connections still sending
/// their last lines. Every call into the client is followed at once by its
/// actions. Destroying the driver drops every connection.
class WormnetDriver {
 public:
  /// Bytes queued towards the IRC server at most: the client sends a few
  /// lines and a PONG for each PING, so a server holding more unread is
  /// taking nothing and is dropped, as a lost connection.
  static constexpr std::uint64_t kMaxIrcUnsent = 64 * 1024;

  explicit WormnetDriver(WormnetSettings settings);

  /// Starts a pass unless one runs.
  void refresh(std::int64_t now);
  /// Once per turn: the client's time, the exchange, the IRC connection and
  /// the closing connections.
  void tick(std::int64_t now);
  /// Whether a pass ended since the last call.
  bool take_finished();
  /// The client is in a pass (login, IRC or game lists).
  bool busy() const { return busy_; }

  const WormnetClient& client() const { return client_; }
  /// The bytes queued towards the IRC server (0 without a connection).
  std::uint64_t irc_unsent() const { return irc_ ? irc_->unsent() : 0; }
  /// IRC connections still sending their QUIT, each for at most
  /// ClosingConnections::kWaitMs.
  const network::ClosingConnections& closing() const { return closing_; }

 private:
  void note_busy();
  void run_actions(std::int64_t now);
  void after_client(std::int64_t now);

  WormnetClient client_;
  std::optional<HttpExchange> exchange_;
  std::optional<network::Connection> irc_;
  bool irc_open_ = false;
  /// The IRC server stopped taking what is sent: its connection was
  /// dropped and the client is still to hear of it.
  bool irc_dropped_ = false;
  network::ClosingConnections closing_;
  bool busy_ = false;
  bool finished_ = false;
};

}  // namespace pvr::wormnet
