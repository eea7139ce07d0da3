/// @file lobby_games_view.cpp What the lobby games show of their lobby on
/// the lobby page, the focus moves that follow, and the texts of their
/// failures.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "app/lobby_games.h"
#include "app/lobby_page/lobby_page.h"
#include "app/page_texts/page_texts.h"

namespace pvr::app {

namespace {

using protocol::lobby::GuestState;
using protocol::lobby::HostPhase;

// Any nonzero `edited` counts as an edited scheme. Both refreshes pass their lobby's scheme
// through here, so the page gets one form for a hosted and a joined game.
std::optional<assets::SchemeInUse> scheme_in_use(const wormnet::LobbyScheme& scheme) {
  return assets::SchemeInUse(scheme.number, scheme.edited != 0, scheme.block);
}

}  // namespace

std::string hosted_failure_text(const wormnet::HostSockets& sockets) {
  return hosting_failure_text(static_cast<std::uint8_t>(sockets.reason()), sockets.failure_text(), sockets.failure_status());
}

std::string joined_end_text(protocol::lobby::CloseReason reason) { return std::string(join_failure_text(reason)); }

std::string hosted_failure_reason_password() { return hosting_failure_text(kPasswordRefused, {}); }

// Builds the same empty view as `closed_view()` in lobby_page.cpp and compares it with
// `lobby_shown_`, so repeated calls without a lobby send nothing once the closed view is shown.
void LobbyGame::refresh_lobby(rmlui::UI& ui) {
  HostStatus closed;
  closed.state = 5;
  LobbyView view;
  view.status = closed;
  show_lobby_page(ui, view, lobby_shown_);
}

void HostGame::refresh_lobby(rmlui::UI& ui) {
  if (!lobby_) {
    LobbyGame::refresh_lobby(ui);
    return;
  }
  // A lobby can exist without a Host, so each later use of `host` is guarded by a null test.
  const protocol::lobby::Host* host = lobby_->host();
  const HostPhase host_phase = phase();
  // The lists and the map name are held in locals that last until `show_lobby_page` returns, so
  // the view may refer to them.
  const auto players = lobby_->players();
  const auto teams = lobby_->team_rows();
  const auto chat = lobby_->chat_entries();
  const auto too_old = lobby_->too_old_names();
  const std::string map = lobby_->map_name();

  // The open team is looked for again: a team gone from its place closes.
  bool open_team_cleared = false;
  // The open team is remembered by name because its row can shift. If it was in row 3 and a row
  // above it goes, the search finds it in row 2 and the index follows.
  if (open_team_) {
    const auto found = std::find_if(teams.begin(), teams.end(),
                                    [&](const LobbyTeamRow& row) { return row.team_name == *open_team_; });
    if (host != nullptr && host_phase == HostPhase::lobby && found != teams.end()) {
      open_team_index_ = static_cast<std::uint64_t>(found - teams.begin());
    } else {
      // Only the name is reset. `open_team_index_` keeps the old row, which the focus move at the
      // end of this method still needs.
      open_team_.reset();
      open_team_cleared = true;
    }
  }

  const wormnet::HostSockets& sockets = lobby_->sockets();
  HostStatus status;
  status.state = static_cast<std::uint8_t>(sockets.state());
  status.reason = static_cast<std::uint8_t>(sockets.reason());
  status.wormnet_text = sockets.failure_text();
  status.wormnet_status = sockets.failure_status();
  status.proxy_left = sockets.proxy_left();
  status.listed_address = sockets.listed_address();
  status.player_limit = player_limit_;
  // Read after the search above, so the index belongs to the rows shown in this refresh; with no
  // open team the field stays unset.
  if (open_team_) status.open_team = open_team_index_;
  status.typed = chat_box_;
  status.check = lobby_->start_check();
  status.phase = host != nullptr ? static_cast<std::uint8_t>(host_phase) : 0;

  LobbyView view;
  view.name = game_name_;
  if (room_) view.room = *room_;
  view.host_name = sockets.nick();
  view.players = players;
  view.teams = teams;
  view.can_add = host != nullptr && host_phase == HostPhase::lobby;
  view.chat = chat;
  view.scheme = scheme_in_use(lobby_->scheme());
  view.map_name = map;
  view.status = status;
  if (host != nullptr && (host_phase == HostPhase::between_rounds || host_phase == HostPhase::match_over)) {
    RoundBreak round_break;
    round_break.match_over = host_phase == HostPhase::match_over;
    round_break.rounds = static_cast<std::int32_t>(lobby_->rounds_played());
    round_break.winner_colour = lobby_->last_result().winner_colour;
    round_break.back_allowed = host->can_go_back();
    round_break.too_old = too_old;
    round_break.ready_allowed = host->may_toggle_ready();
    round_break.start_allowed = host->can_start_next();
    round_break.enough_sides = host->enough_sides();
    view.round_break = round_break;
  }
  show_lobby_page(ui, view, lobby_shown_);

  // The focus is looked at only after the new fields are set. In a break without enough sides
  // `lobby_fields` turns `ready_shows` off, so a focus on Ready or Start moves to Back to the
  // lobby. The UI is updated first, so that the page has taken in the new fields when the focus is
  // asked for.
  const std::string focused = ui.focused_id("menu");
  if (view.round_break && !view.round_break->match_over && !view.round_break->enough_sides &&
      (focused == "lobby-ready" || focused == "lobby-start")) {
    ui.update();
    if (!ui.focus("menu", "lobby-back")) spdlog::warn("the lobby's Back to the lobby takes no focus");
  }
  // A focus left on the editor of a team now gone moves to the row in its place, or to the last
  // row shown. With old index 3 and three rows shown, min(2, 3) gives row 2. Testing for zero rows
  // first keeps the unsigned `shown_rows - 1` from wrapping.
  const std::uint64_t shown_rows = view.team_rows_shown();
  if (open_team_cleared && shown_rows > 0 && is_team_editor_control(focused)) {
    ui.update();
    if (!ui.focus("menu", team_row_id(std::min(shown_rows - 1, open_team_index_)))) {
      spdlog::warn("the lobby's row of a team gone takes no focus");
    }
  }
}

void JoinedGame::refresh_lobby(rmlui::UI& ui) {
  if (!lobby_) {
    LobbyGame::refresh_lobby(ui);
    return;
  }
  const protocol::lobby::Guest& guest = lobby_->guest();
  const auto players = lobby_->players();
  const auto teams = lobby_->team_rows();
  const auto chat = lobby_->chat_entries();
  const std::string map = lobby_->map_name();
  const PasswordState countdown = password_countdown();

  GuestStatus status;
  status.state = static_cast<std::uint8_t>(guest.state());
  status.reason = static_cast<std::uint8_t>(guest.reason());
  status.nick = nick_;
  status.typed = chat_box_;
  status.ready_allowed = guest.can_toggle_ready();
  status.host_waits = guest.start_pending();
  status.asks_password = countdown.asked;
  status.password = password_box_;
  // Without a running countdown `password_left` stays unset rather than zero.
  if (countdown.ms_left) status.password_left = static_cast<std::int64_t>(*countdown.ms_left);
  // A password sent earlier no longer counts here once the guest has left the joining state.
  status.password_sent = guest.state() == GuestState::joining && guest.password_sent();
  status.country = game_.country;

  LobbyView view;
  view.name = game_.name;
  // An empty room name leaves `view.room` unset, which `lobby_fields` turns into `local` and a
  // heading without a room.
  if (!game_.room.empty()) view.room = game_.room;
  view.host_name = game_.host;
  view.players = players;
  view.teams = teams;
  view.can_add = guest.state() == GuestState::lobby && teams.size() < 6;
  view.chat = chat;
  // A joined lobby may have no scheme yet; the view's scheme then stays unset and the page gets
  // `no_scheme_fields()`.
  if (const auto scheme = lobby_->scheme()) view.scheme = scheme_in_use(*scheme);
  view.map_name = map;
  view.status = status;
  if (guest.state() == GuestState::between_rounds || guest.state() == GuestState::match_over) {
    RoundBreak round_break;
    round_break.match_over = guest.state() == GuestState::match_over;
    round_break.rounds = lobby_->rounds_played();
    round_break.winner_colour = lobby_->last_result().winner_colour;
    // A fixed value, not a count of sides. For a guest, `ready_shows` in `lobby_fields` depends on
    // `match_over` alone during a break.
    round_break.enough_sides = true;
    view.round_break = round_break;
  }
  show_lobby_page(ui, view, lobby_shown_);
}

}  // namespace pvr::app
