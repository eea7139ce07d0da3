/// @file joined_lobby.h The runtime of a game this machine has joined: the
/// connection to the host, the lobby Guest behind it, the round's link when
/// the host starts a round, and the rows of the lobby page. Ticked once a
/// turn with the main loop's "now"; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lobby_rows/lobby_rows.h"
#include "network/connection.h"
#include "protocol/lobby/extension.h"
#include "protocol/lobby/guest.h"
#include "wormnet/hosted_lobby.h"
#include "wormnet/round_links.h"

namespace pvr::wormnet {

/// What the joined game hands its lobby runtime.
struct JoinRequest {
  /// A dotted IPv4 address, or a name to look up.
  std::string host_address;
  std::uint16_t port = 0;
  /// UTF-8.
  std::string nick;
  /// "extern" for a game of the local network, else its WormNET id.
  std::string game_key = "extern";
  /// UTF-8; sent when the host asks.
  std::optional<std::string> password;
  /// Handed to the Guest unchanged.
  std::uint8_t mark = 1;
  protocol::lobby::ExtensionSource extension_source;
  std::uint32_t seed = 0;
};

/// The round a Guest was told to start, as this machine sees it.
RoundDescription describe_joined_round(const protocol::lobby::Guest& guest, std::string_view own_name, bool listed);

class JoinedLobby {
 public:
  /// Connection bytes the host has not taken past which the host counts as
  /// gone: a host that never reads can't grow this machine.
  static constexpr std::uint64_t kMaxUnsent = HostedLobby::kMaxUnsent;
  /// A connection closing this long after the stay ended is dropped: the
  /// player never waits on a host that stopped reading.
  static constexpr std::int64_t kCloseWaitMs = 5'000;
  /// The most bytes of a typed chat line.
  static constexpr std::size_t kMaxSaid = 500;

  JoinedLobby(JoinRequest request, const protocol::lobby::SchemeSource& schemes, std::int64_t now);

  void tick(std::int64_t now);
  /// The connection to the host has ended.
  bool closed() const;
  void leave();
  /// False, and nothing sent, for a password the game's text can't carry:
  /// a password changed on its way could open another game.
  bool send_password(std::string_view text);
  /// True when the line marked the player away.
  bool say(std::string_view typed);
  bool add_team(std::uint32_t team_number, utils::ByteView team_block);
  bool take_back_team(std::size_t place);
  void round_over(RoundResult result, std::int64_t now);
  const OnlineRound* round() const { return round_ ? &*round_ : nullptr; }

  std::vector<app::LobbyPlayerRow> players() const;
  std::vector<app::LobbyTeamRow> team_rows() const;
  std::vector<app::LobbyChatEntry> chat_entries() const;
  std::string map_name() const;
  /// Once the Guest knows the game's scheme.
  std::optional<LobbyScheme> scheme() const;

  const protocol::lobby::Guest& guest() const { return guest_; }
  /// The player's ready mark goes through the Guest.
  protocol::lobby::Guest& guest() { return guest_; }
  const JoinRequest& request() const { return request_; }
  /// The request's password couldn't be carried and was not given.
  bool password_refused() const { return password_refused_; }
  std::int32_t rounds_played() const { return rounds_played_; }
  const RoundResult& last_result() const { return last_result_; }
  /// None once a connection that stopped closing was dropped.
  const network::Connection* connection() const { return connection_ ? &*connection_ : nullptr; }

 private:
  void make_round_link();
  void send_outgoing();
  void start_closing(std::int64_t now);
  void drop_stalled_close(std::int64_t now);

  /// Set while the request is converted: declared first.
  bool password_refused_ = false;
  JoinRequest request_;
  std::optional<network::Connection> connection_;
  protocol::lobby::Guest guest_;
  std::unique_ptr<RoundLink> link_;
  std::optional<OnlineRound> round_;
  std::int32_t rounds_played_ = 0;
  RoundResult last_result_;
  bool connected_reported_ = false;
  bool connection_ended_ = false;
  bool closing_started_ = false;
  std::int64_t close_deadline_ = 0;
};

}  // namespace pvr::wormnet
