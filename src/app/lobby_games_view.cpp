/// @file lobby_games_view.cpp What the lobby games show of their lobby on
/// the lobby page, and the texts of their failures.
#include <fmt/format.h>

#include "app/lobby_games.h"

namespace pvr::app {

std::string hosted_failure_text(const wormnet::HostSockets& sockets) {
  if (sockets.reason() == wormnet::OpeningFailure::bad_password) return hosted_failure_reason_password();
  return sockets.failure_text();
}

std::string joined_end_text(protocol::lobby::CloseReason reason) {
  return fmt::format("The game ended ({}).", static_cast<int>(reason));
}

std::string hosted_failure_reason_password() { return "The password has a character the game can't send."; }

void HostGame::refresh_lobby(rmlui::UI&) {}
void JoinedGame::refresh_lobby(rmlui::UI&) {}

}  // namespace pvr::app
