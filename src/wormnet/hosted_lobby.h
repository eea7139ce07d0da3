/// @file hosted_lobby.h The runtime of a game this machine hosts: its
/// sockets, the lobby Host once the game is open, one connection per guest
/// slot, the round links while a round runs, and the rows of the lobby page.
/// Ticked once a turn with the main loop's "now"; main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lobby_rows/lobby_rows.h"
#include "game/round/round_outcome.h"
#include "network/closing_connections.h"
#include "network/connection.h"
#include "protocol/lobby/host.h"
#include "wormnet/host_sockets.h"
#include "wormnet/round_links.h"

namespace pvr::wormnet {

/// How a round ended, as the application hands it over.
struct RoundResult {
  game::RoundOutcome outcome = game::RoundOutcome::back_to_setup;
  std::int32_t winner_colour = -1;
  bool has_winner = false;
  friend bool operator==(const RoundResult&, const RoundResult&) = default;
};

struct RefusalRow {
  std::string name;
  std::string address;
  protocol::lobby::RefusalKind kind = protocol::lobby::RefusalKind::full;
};

/// The scheme part of the lobby settings.
struct LobbyScheme {
  std::int32_t number = -1;
  std::uint8_t edited = 0;
  assets::SchemeBlock block{};
  std::int32_t need = -7;
};

class HostedLobby {
 public:
  /// Connections taken from the sockets in one tick at most.
  static constexpr int kAcceptsPerTick = 16;
  static constexpr std::int64_t kServiceIntervalMs = 10;
  static constexpr std::int64_t kHeartbeatMs = 2000;
  /// A guest connection holding more unsent bytes is ended: a guest that
  /// never reads can't grow the host.
  static constexpr std::uint64_t kMaxUnsent = protocol::session::StreamLink::kMaxPending;
  /// A connection being closed whose peer hasn't taken its last bytes in
  /// this long is closed at once; past kMaxClosing such connections the
  /// oldest is. A peer that never reads can't hold the host's descriptors.
  static constexpr std::int64_t kClosingWaitMs = network::ClosingConnections::kWaitMs;
  static constexpr std::size_t kMaxClosing = network::ClosingConnections::kMost;
  /// Every connection taken in the lobby runs its join exchange at once,
  /// beside the slots (Host::open_exchange), and takes a slot only once its
  /// details are right; it is told the game is full only when every
  /// player's place is taken. At most this many join at once: past it the
  /// oldest that owes an answer is closed for the new one.
  static constexpr std::size_t kMaxJoining = protocol::lobby::kMaxExchanges;

  HostedLobby(HostingOptions options, const protocol::lobby::SchemeSource& schemes, std::int64_t now);

  void tick(std::int64_t now);
  void close();
  /// Closed and without a WormNET request left.
  bool closed() const { return closed_ && !sockets_.closing(); }

  std::optional<std::size_t> add_team(std::uint32_t team_number, utils::ByteView team_block);
  bool remove_team(std::size_t place);
  bool step_colour(std::size_t place, int delta);
  bool step_handicap(std::size_t place, int delta);
  bool step_worms(std::size_t place, int delta);
  bool send_away(std::string_view name);
  void say(std::string_view typed);
  bool toggle_ready();
  bool start(std::int32_t start_value);
  bool next_round();
  void round_over(RoundResult result, std::uint32_t next_start_value, std::int64_t now);
  bool back_to_lobby();
  const OnlineRound* round() const { return links_.round() ? &*links_.round() : nullptr; }

  std::vector<app::LobbyPlayerRow> players() const;
  std::vector<app::LobbyTeamRow> team_rows() const;
  std::vector<app::LobbyChatEntry> chat_entries() const;
  app::StartCheck start_check() const;
  std::string map_name() const;
  LobbyScheme scheme() const;
  std::vector<RefusalRow> take_refusals();
  std::vector<std::string> too_old_names() const;

  const HostSockets& sockets() const { return sockets_; }
  const protocol::lobby::Host* host() const { return host_ ? &*host_ : nullptr; }
  protocol::lobby::Host* host() { return host_ ? &*host_ : nullptr; }
  const GuestConnections& connections() const { return connections_; }
  /// Connections still closing.
  std::size_t closing_count() const { return closing_.size(); }
  /// Connections in their join exchange, without a slot yet.
  std::size_t joining_count() const { return joining_.size(); }
  std::uint32_t rounds_played() const { return rounds_played_; }
  const RoundResult& last_result() const { return last_result_; }
  const HostingOptions& options() const { return options_; }

 private:
  void make_host();
  void accept_guests(std::int64_t now);
  void pump_joining(std::int64_t now);
  /// Polls a joining connection and hands the Host what came; false when
  /// the connection ended.
  bool pump_joining(network::Connection& connection, std::size_t id, std::int64_t now);
  void seat_settled(std::int64_t now);
  void close_over_exchanges(std::int64_t now);
  void send_outgoing();
  void report_pending(std::int64_t now);
  void close_gone_guests(std::int64_t now);
  void end_overfull_guests();
  void finish_closing(std::int64_t now);
  void end_slot(std::size_t slot);
  bool apply_step(std::size_t place, const std::function<void(protocol::lobby::Host&)>& step);

  const protocol::lobby::SchemeSource* schemes_;
  HostingOptions options_;
  protocol::lobby::LobbySettings initial_;
  HostSockets sockets_;
  std::optional<protocol::lobby::Host> host_;
  GuestConnections connections_;
  network::ClosingConnections closing_;
  struct Joining {
    std::size_t exchange = 0;
    network::Connection connection;
  };
  /// In the order they came; as many as the Host's exchanges.
  std::deque<Joining> joining_;
  std::int64_t next_report_ = 0;
  std::int64_t heartbeat_ = 0;
  RoundLinks links_;
  std::uint32_t rounds_played_ = 0;
  RoundResult last_result_;
  bool closed_ = false;
};

/// The lobby page's rows of 13 player records.
std::vector<app::LobbyPlayerRow> players_from(const std::array<protocol::lobby::LobbyPlayer, protocol::lobby::kLobbyPlayers>& players,
                                              bool between, const std::vector<std::size_t>& lost,
                                              const std::vector<std::size_t>& left);
std::vector<app::LobbyTeamRow> team_rows_from(const std::vector<protocol::lobby::PlaceTeam>& places,
                                              const std::array<protocol::lobby::LobbyPlayer, protocol::lobby::kLobbyPlayers>& players);
/// `own_name` in the game's text: a private line this player sent is kind 3.
std::vector<app::LobbyChatEntry> chat_entries_from(const std::deque<protocol::lobby::ChatLine>& chat,
                                                   std::string_view own_name);

}  // namespace pvr::wormnet
