/// @file lobby_view.h What a lobby game, hosted or joined, hands the lobby
/// page at each refresh: borrowed views into its own state, alive for that
/// one refresh only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/lobby_rows/lobby_rows.h"
#include "assets/schemes/scheme_in_use.h"

namespace pvr::app {

/// The hosting side's status.
struct HostStatus {
  /// The hosted game's opening state: 0 reaching the WormNAT2 proxy, 1
  /// listing on WormNET, 2 open, 3 started, 4 failed, 5 closed.
  std::uint8_t state = 5;
  /// The failure reason 1 to 9 while the state is 4.
  std::uint8_t reason = 0;
  /// WormNET's own words when it refused the listing (reason 7).
  std::string_view wormnet_text;
  /// The status WormNET refused the listing with when it gave no words (0
  /// otherwise).
  std::int32_t wormnet_status = 0;
  /// The game was reached through the WormNAT2 proxy and that link is gone.
  bool proxy_left = false;
  /// The address WormNET lists the game at; empty while none is known.
  std::string_view listed_address;
  /// The most players the game takes.
  std::uint64_t player_limit = 0;
  /// The index in the view's teams of the team open for editing.
  std::optional<std::uint64_t> open_team;
  /// The chat line the host is typing.
  std::string_view typed;
  /// All false and empty unless the lobby is in its first phase.
  StartCheck check;
  /// The lobby host's phase, 0 when there is none.
  std::uint8_t phase = 0;
};

/// The joining side's status.
struct GuestStatus {
  /// 0 connecting, 1 joining, 2 in the lobby, 3 between rounds, 4 match
  /// over, 5 closed.
  std::uint8_t state = 0;
  /// In state 5, why the game ended (the guest's close reason).
  std::uint8_t reason = 0;
  /// This player's nick as sent to the game.
  std::string_view nick;
  std::string_view typed;
  bool ready_allowed = false;
  /// The host started a round and waits for this player to be ready.
  bool host_waits = false;
  /// The game asked for a password and the guest is still joining.
  bool asks_password = false;
  std::string_view password;
  /// Milliseconds left to send the password, never below 0.
  std::optional<std::int64_t> password_left;
  /// The password went out and the answer is awaited.
  bool password_sent = false;
  /// The game's country text from the list of games to join.
  std::string_view country;
};

/// Between two rounds of a match.
struct RoundBreak {
  /// The match has its winner; the next step is back to the lobby.
  bool match_over = false;
  /// Rounds played so far; the next round is rounds + 1.
  std::int32_t rounds = 0;
  /// The winner's colour for the banner, below 0 for none.
  std::int32_t winner_colour = -1;
  /// The host may take everyone back to the lobby now.
  bool back_allowed = false;
  /// Players whose game is too old to go back to the lobby between rounds.
  std::span<const std::string> too_old;
  bool ready_allowed = false;
  bool start_allowed = false;
  /// Enough sides are left for another round.
  bool enough_sides = true;
};

/// The hosting side's status or the joining side's.
using LobbyStatus = std::variant<HostStatus, GuestStatus>;

struct LobbyView {
  std::string_view name;
  /// The WormNET room; none for a game on the local network.
  std::optional<std::string_view> room;
  std::string_view host_name;
  /// In player-slot order (the host first on the hosting side).
  std::span<const LobbyPlayerRow> players;
  /// In place order.
  std::span<const LobbyTeamRow> teams;
  /// Another team may be added now.
  bool can_add = false;
  std::span<const LobbyChatEntry> chat;
  std::optional<assets::SchemeInUse> scheme;
  std::string_view map_name;
  LobbyStatus status = HostStatus{};
  /// Present exactly while the game is between two rounds of a match.
  std::optional<RoundBreak> round_break;

  /// The placed teams, plus the add row while one may be added outside a
  /// round break; at most 6.
  std::uint64_t team_rows_shown() const;
  bool hosting() const { return std::holds_alternative<HostStatus>(status); }
};

}  // namespace pvr::app
