/// @file game_list.h The games a player can join: WormNET's rooms with
/// their games, read by the WormNET client, and the games announced on the
/// local network, found by LanFinder; both made into one kind of row for
/// the join page. Main thread only; polled with the millisecond clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/endpoint.h"
#include "network/socket.h"
#include "protocol/lan/announcement.h"
#include "wormnet/join_list_config.h"
#include "wormnet/wormnet_client.h"

namespace pvr::wormnet {

/// A game that can be joined. Texts are UTF-8.
struct GameRow {
  std::string name;
  std::string host;
  /// The room's name; empty for a local-network game.
  std::string room;
  std::string topic;
  /// Two letters, or empty.
  std::string country;
  bool password = false;
  bool local = false;
  /// Dotted IPv4.
  std::string address;
  std::uint16_t port = 0;
  /// 0 for a local-network game.
  std::int32_t game_id = 0;
  friend bool operator==(const GameRow&, const GameRow&) = default;
};

/// A WormNET room with its games.
struct RoomRow {
  /// The name as the pages show it (UTF-8).
  std::string name;
  std::string topic;
  std::int32_t users = 0;
  std::vector<GameRow> games;
  bool games_read = false;
  /// The channel's bytes as the IRC server names it: what a game hosted
  /// in the room is listed under, so that the room's list finds it.
  std::string channel;
  friend bool operator==(const RoomRow&, const RoomRow&) = default;
};

/// What the join page shows of the WormNET side.
enum class ListStatus : std::uint8_t {
  connecting = 0,   ///< no pass has ended yet
  read = 1,         ///< the last pass read the lists
  unreachable = 2,  ///< it failed for any reason not below
  refused_with_words = 3,  ///< the login was refused; the client text holds the server's words
  nick_refused = 4,
  refused = 5,  ///< the server answered 465
  lists_failed = 6,  ///< the rooms were read, but none of their games
};

/// The client's settings for a join list: the defaults, the server, and the
/// nick made from the player's name ("Worm" for an empty one).
WormnetSettings wormnet_settings_of(const JoinListConfig& config);

/// A room's row: its games listed as 1 with a port that doesn't wrap, by
/// game id, highest first, equal ids in the order read.
RoomRow room_row_of(const Channel& channel);

/// A game announced on the local network; the address and the announced
/// port together name it.
struct LanEntry {
  /// The sender's IPv4 address, host order.
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  protocol::lan::Game game;
  /// When an open announcement of it was last read.
  std::int64_t seen = 0;
};

/// Why the local network can't be searched.
enum class LanProblem : std::uint8_t {
  none = 0,
  no_socket = 1,  ///< the search's UDP socket didn't open, or can't broadcast
  no_route = 2,   ///< the query can't go out: no route to the broadcast address
  not_sent = 3,   ///< the query can't go out for another reason
};

/// Sends one query: 0 when it went out, else the socket error number.
using QuerySender = std::function<std::int32_t(network::Socket&, network::Endpoint, utils::ByteView)>;
/// The program's: `network::Socket::send_to`.
std::int32_t send_query(network::Socket& socket, network::Endpoint to, utils::ByteView query);

/// Finds local-network games: a query every 2 s to the broadcast endpoint,
/// the answers read, entries gone 6 s after their last open announcement.
class LanFinder {
 public:
  static constexpr std::int64_t kQueryEvery = 2000;
  static constexpr std::int64_t kLifetime = 6000;
  /// Datagrams read per update, skipped ones counted.
  static constexpr std::uint32_t kReadsPerUpdate = 64;
  /// Local games kept at most; further new ones are not taken.
  static constexpr std::size_t kMaxEntries = 64;

  explicit LanFinder(network::Endpoint broadcast, QuerySender send = send_query);

  /// Queries when due, reads and expires; true when the games or any of
  /// their fields changed.
  bool update(std::int64_t now);

  const std::vector<LanEntry>& entries() const { return entries_; }
  /// Why the last query didn't go out; none once one does. A query that
  /// would wait changes nothing.
  LanProblem problem() const { return problem_; }
  /// The socket's own endpoint, once open.
  std::optional<network::Endpoint> local_endpoint() const { return socket_.local_endpoint(); }

 private:
  bool read_announcements(std::int64_t now);
  std::size_t expire(std::int64_t now);

  network::Endpoint broadcast_;
  QuerySender send_;
  LanProblem problem_ = LanProblem::none;
  network::Socket socket_;
  std::int64_t next_query_ = 0;
  std::vector<LanEntry> entries_;
};

/// The list of games to join, owned by the join page's state.
class GameList {
 public:
  explicit GameList(const JoinListConfig& config);

  /// Advances everything once: the first pass, the driver, the local games,
  /// and the rows when something changed.
  void update(std::int64_t now);
  /// Reads the list again (unless a pass runs).
  void restart(std::int64_t now);

  bool busy() const { return driver_->busy(); }
  std::int64_t retry_at() const { return driver_->client().retry_at(); }
  std::int64_t read_at() const { return driver_->client().lists_done_at(); }
  ListStatus status() const;
  /// The refusal text of the last pass, as UTF-8.
  const std::string& client_text() const { return client_text_; }
  /// The status a refused login came with, when that alone refused (0
  /// otherwise).
  std::int32_t refused_status() const { return refused_status_; }
  LanProblem lan_problem() const { return finder_ ? finder_->problem() : LanProblem::none; }
  const std::vector<RoomRow>& rooms() const { return rooms_; }
  /// The local-network games first, then each room's games in room order.
  const std::vector<GameRow>& rows() const { return rows_; }
  std::size_t local_count() const { return local_count_; }
  const WormnetDriver& driver() const { return *driver_; }
  const LanFinder* finder() const { return finder_.get(); }

 private:
  void rebuild_rooms();
  void rebuild_rows();

  std::unique_ptr<WormnetDriver> driver_;
  std::unique_ptr<LanFinder> finder_;
  std::vector<RoomRow> rooms_;
  std::vector<GameRow> rows_;
  std::size_t local_count_ = 0;
  bool started_ = false;
  bool read_once_ = false;
  PassReason last_reason_ = PassReason::read;
  std::string client_text_;
  std::int32_t refused_status_ = 0;
};

}  // namespace pvr::wormnet
