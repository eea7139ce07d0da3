/// @file lobby_games.cpp The idle online games.
#include "app/lobby_games.h"

#include <utility>

namespace pvr::app {

HostGame::HostGame(pvr::startup::NetworkConfig network, bool wormnat2)
    : network_(std::move(network)), wormnat2_(wormnat2) {}

std::optional<ToastText> HostGame::update(pvr::rmlui::UI&, bool lobby_active, std::uint64_t) {
  if (!lobby_active && closing_turns_ > 0) --closing_turns_;
  return std::nullopt;
}

std::optional<ToastText> JoinedGame::update(pvr::rmlui::UI&, bool, std::uint64_t) { return std::nullopt; }

JoinPage::JoinPage(pvr::startup::JoinListConfig config) : config_(std::move(config)) {}

void JoinPage::set_player_name(std::string name) { config_.nick = std::move(name); }

void JoinPage::update(pvr::rmlui::UI&, bool, std::uint64_t) {}

}  // namespace pvr::app
