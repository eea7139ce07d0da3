/// @file menu_lobby.h What the menu holds of the lobby pages while a lobby
/// game lives: the lobby page's questions, its map window, the focus saved
/// before the chat line and before each question, the joined game's
/// password countdown, and the lobby's teams, map and guests as the
/// application feeds them every turn; with the lobby model's setters the
/// menu calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lobby_page/lobby_page.h"
#include "app/lobby_rows/lobby_rows.h"
#include "app/page_texts/page_texts.h"
#include "rmlui/ui.h"
#include "utils/bytes.h"

namespace pvr::app {

/// The joined game's password state: whether a password is asked, and the
/// milliseconds left before it must be given.
struct PasswordState {
  bool asked = false;
  std::optional<std::uint64_t> ms_left;
  friend bool operator==(const PasswordState&, const PasswordState&) = default;
};

/// The whole seconds of a countdown, rounded up; none unless a password is
/// asked with a time left.
std::optional<std::int64_t> password_seconds(const PasswordState& state);

/// Where the focus on a team place goes when the lobby's teams change: it
/// follows the player's own place. On the place that adds a team it goes
/// to the player's team just added (named `own_team`) once the rows show
/// it, else to where that place is now; on a team, to that team's place, or
/// to the place that adds one when the team is gone. None when the focus
/// stays (it is on no team place, or the place didn't move).
std::optional<std::string> own_place_focus(std::string_view focused, const std::vector<LobbyTeamRow>& before,
                                           const std::vector<LobbyTeamRow>& after, std::string_view own_team = {});

/// The hosted game's map as the lobby shows it: its name, its number and
/// its map file.
struct LobbyMap {
  std::string name;
  std::optional<std::int32_t> number;
  std::optional<utils::Bytes> bytes;
};

/// The menu's lobby fields.
struct MenuLobby {
  /// The element focused before the chat line took the focus.
  std::string chat_focus;
  bool password = false;
  /// The password flag changed; the focus follows once the lobby page shows.
  bool focus_pending = false;
  bool between_rounds = false;
  bool leave_question = false;
  std::string leave_focus;
  std::optional<std::int64_t> countdown;
  LobbyMap map;
  bool map_window = false;
  std::vector<std::string> guest_names;
  std::optional<std::string> remove_question;
  std::string remove_focus;
  /// The player the host sends away next, for the send_player_away command.
  std::string send_away;
  /// The map the menu made for the hosted game, for the use_edited_map command.
  std::optional<utils::Bytes> edited_map;
  std::vector<LobbyTeamRow> rows;
  /// The name of the team the player added last, until the rows show it.
  std::string own_team;
  /// The chat's lines as last followed: their number and the newest.
  std::size_t chat_count = 0;
  std::optional<rmlui::ModelRow> chat_last;
};

}  // namespace pvr::app
