/// @file lobby_texts.h The lobby page's texts and field groups: the end of a
/// joined game, the hosting failures, the round break's lines, the status
/// and controls of each side, and the rows of players, team places, the
/// open team and chat. Pure functions of a view.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/lobby_page/lobby_view.h"
#include "app/page_texts/page_texts.h"
#include "protocol/lobby/guest.h"
#include "rmlui/models.h"

namespace pvr::app {

/// The team places of a lobby.
inline constexpr std::uint64_t kTeamPlaces = 6;
/// Adds the fields of `more` the map doesn't hold yet: a merged group never
/// replaces a field.
void merge_fields(rmlui::ModelContents& fields, rmlui::ModelContents more);

// Value texts.

/// Why a joined game ended; empty when the player left (or for no reason).
std::string_view join_failure_text(protocol::lobby::CloseReason reason);
/// "-25%", empty, "+25%" by the sign: a team row's short mark.
std::string_view handicap_mark(std::int32_t handicap);
/// The names' possessives joined by " and ", then "game is" (one name) or
/// "games are".
std::string games_phrase(std::span<const std::string> names);
/// The scheme's wins needed, 0 without a scheme.
std::int32_t lobby_wins(const LobbyView& view);
std::string lobby_match_length_text(const LobbyView& view);
/// The text of a hosting failure 1 to 9 (WormNET's own words for 7 when it
/// gave any, cut to 200 characters, else the status it refused with); 10 is
/// a password the game's text can't carry; empty for any other.
std::string hosting_failure_text(std::uint8_t reason, std::string_view wormnet_text, std::int32_t wormnet_status = 0);
/// The reason of a password with a character the game's text can't carry.
inline constexpr std::uint8_t kPasswordRefused = 10;
/// The most of WormNET's own words the page shows.
inline constexpr std::size_t kWormnetWordsShown = 200;

// Round breaks.

/// The summary a round break gives the banner and the standings.
RoundSummary lobby_round_summary(const RoundBreak& round_break, const LobbyView& view);
/// The view's placed teams as the banner takes them, in place order.
std::vector<RoundTeam> lobby_round_teams(const LobbyView& view);
/// "between", the leave question's texts, "lock_line", "title" and the
/// banner's fields.
rmlui::ModelContents round_fields(const LobbyView& view);
/// The leave question's title, line and button text.
struct LeaveTexts {
  std::string title;
  std::string line;
  std::string text;
};
/// `players` counts every player of the game, this machine's own too.
LeaveTexts leave_dialog_texts(bool hosting, bool match_over, std::uint64_t players);
/// The start and back buttons' eight fields: the host's between rounds with
/// a break, else those of the lobby phase.
rmlui::ModelContents start_button_fields(const std::optional<RoundBreak>& round_break,
                                         std::span<const LobbyPlayerRow> players);
std::string back_to_lobby_help(const RoundBreak& round_break);
std::string host_round_help(const RoundBreak& round_break);
std::string host_round_line(const RoundBreak& round_break, std::span<const LobbyPlayerRow> players);
std::string everyone_back_line(std::span<const LobbyPlayerRow> players);
std::string guest_round_help(const RoundBreak& round_break, std::span<const LobbyPlayerRow> players);
std::string guest_round_line(const RoundBreak& round_break, const LobbyView& view, const GuestStatus& guest,
                             std::span<const LobbyPlayerRow> players);
/// A player row's state word and chip.
struct PlayerState {
  std::string_view state;
  std::string_view chip;
  friend bool operator==(const PlayerState&, const PlayerState&) = default;
};
PlayerState player_state_text(const LobbyPlayerRow& player, const LobbyView& view, bool all_back);

// Status and controls.

/// The ready button shows: on the hosting side outside a round break or in
/// one that can go on; on the joining side in the lobby or in a break whose
/// match goes on.
bool lobby_ready_shows(const LobbyView& view);
/// The whole seconds left of a countdown, rounded up.
std::int64_t seconds_left(std::int64_t ms);

/// The listed address is a dotted IPv4 address inside a private range.
bool listed_privately(std::string_view listed_address);
/// The host's start line outside a round break.
std::string host_start_line(const HostStatus& host, std::span<const LobbyPlayerRow> players);
/// The 22 fields of the hosting or the joining side, with the start and
/// back fields merged in.
rmlui::ModelContents host_view_fields(const LobbyView& view, const HostStatus& host,
                                      std::span<const LobbyPlayerRow> players);
rmlui::ModelContents guest_view_fields(const LobbyView& view, const GuestStatus& guest,
                                       std::span<const LobbyPlayerRow> players);

// Rows.

/// The players the rows show: the view's, or on an open hosting side with
/// none yet, the host alone.
std::vector<LobbyPlayerRow> lobby_row_players(const LobbyView& view);
/// "player-" and the index.
std::string player_row_id(std::uint64_t index);
std::vector<rmlui::ModelRow> lobby_player_rows(const LobbyView& view, std::span<const LobbyPlayerRow> players,
                                               std::uint64_t team_rows_shown);
rmlui::ModelRow lobby_team_row(std::uint64_t index, const LobbyTeamRow* team, const LobbyView& view,
                               std::uint64_t player_rows);
/// "team_open" and the open team's seven fields.
rmlui::ModelContents open_team_fields(const LobbyView& view);
std::vector<rmlui::ModelRow> lobby_chat_rows(const LobbyView& view);

}  // namespace pvr::app
