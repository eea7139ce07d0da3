/// @file lobby_games.cpp The idle online games.
#include "app/lobby_games.h"

#include <utility>

#include "app/lobby_page/lobby_page.h"

namespace pvr::app {

HostGame::HostGame(pvr::startup::NetworkConfig network, bool wormnat2)
    : network_(std::move(network)), wormnat2_(wormnat2) {}

std::optional<ToastText> HostGame::update(pvr::rmlui::UI&, bool lobby_active, std::uint64_t) {
  if (!lobby_active && closing_turns_ > 0) --closing_turns_;
  return std::nullopt;
}

void LobbyGame::refresh_lobby(rmlui::UI& ui) {
  HostStatus closed;
  closed.state = 5;
  LobbyView view;
  view.status = closed;
  show_lobby_page(ui, view, lobby_shown_);
}

std::optional<std::uint64_t> LobbyGame::add_team(std::uint8_t, const assets::WgtTeam&, rmlui::UI&) {
  return std::nullopt;
}
void LobbyGame::type(std::string_view) {}
void LobbyGame::say(std::string_view, rmlui::UI&) {}
void LobbyGame::ready(rmlui::UI&) {}

void HostGame::set_name(std::string_view) {}
void HostGame::set_password(std::string_view) {}
void HostGame::set_wormnat2(bool on, rmlui::UI&) { wormnat2_ = on; }
void HostGame::choose_room(const std::optional<std::string>&, std::string_view, rmlui::UI&) {}
void HostGame::open(std::string_view, const std::filesystem::path&, const assets::BuiltinSchemes&, std::uint32_t,
                    rmlui::UI&) {}
void HostGame::start(const std::filesystem::path&, std::uint32_t, rmlui::UI&) {}
void HostGame::back_to_lobby(const std::filesystem::path&, std::uint32_t, rmlui::UI&) {}
std::optional<std::string> HostGame::open_team(std::optional<std::uint64_t>, rmlui::UI&) { return std::nullopt; }
std::optional<std::string> HostGame::remove_team(rmlui::UI&) { return std::nullopt; }
void HostGame::step_colour(std::int32_t, rmlui::UI&) {}
void HostGame::step_worms(std::int32_t, rmlui::UI&) {}
void HostGame::step_handicap(std::int32_t, rmlui::UI&) {}
void HostGame::send_away(std::string_view, rmlui::UI&) {}
void HostGame::choose_own_map(const utils::Bytes&, std::optional<std::uint32_t>, rmlui::UI&) {}

std::optional<ToastText> JoinedGame::update(pvr::rmlui::UI&, bool, std::uint64_t) { return std::nullopt; }
std::optional<ToastText> JoinedGame::join(const ListedGame&, std::string_view, const assets::BuiltinSchemes&,
                                          std::uint32_t, rmlui::UI&) {
  return std::nullopt;
}
void JoinedGame::send_password(rmlui::UI&) {}
void JoinedGame::take_back_team(std::uint64_t, rmlui::UI&) {}

JoinPage::JoinPage(pvr::startup::JoinListConfig config) : config_(std::move(config)) {}

void JoinPage::set_player_name(std::string name) { config_.nick = std::move(name); }

void JoinPage::update(pvr::rmlui::UI&, bool, std::uint64_t) {}

std::optional<ListedGame> JoinPage::game_at(std::uint64_t) const { return std::nullopt; }
std::optional<std::optional<std::string>> JoinPage::room_at(std::uint64_t) const { return std::nullopt; }
void JoinPage::select_lit(std::string_view) {}

}  // namespace pvr::app
