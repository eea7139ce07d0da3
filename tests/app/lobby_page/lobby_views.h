/// @file lobby_views.h Lobby views for the lobby page's tests, pictures and
/// benchmark: a scene owns the rows and texts a view borrows, and each
/// builder below sets one up (a host alone, the host with Alice, a round
/// break, a joiner asked for a password...).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lobby_page/lobby_view.h"
#include "assets/schemes/scheme_options.h"

namespace pvr::test {

/// What a view borrows, kept alive with it.
struct LobbyScene {
  std::string name = "Friday fun";
  std::optional<std::string> room;
  std::string host_name = "Ada";
  std::vector<app::LobbyPlayerRow> players;
  std::vector<app::LobbyTeamRow> teams;
  bool can_add = false;
  std::vector<app::LobbyChatEntry> chat;
  std::optional<assets::SchemeInUse> scheme;
  std::string map_name = "Beach Hut";
  app::LobbyStatus status = app::HostStatus{};
  std::optional<app::RoundBreak> round_break;
  std::vector<std::string> too_old;

  app::LobbyView view() const {
    app::LobbyView view;
    view.name = name;
    if (room) view.room = *room;
    view.host_name = host_name;
    view.players = players;
    view.teams = teams;
    view.can_add = can_add;
    view.chat = chat;
    view.scheme = scheme;
    view.map_name = map_name;
    view.status = status;
    view.round_break = round_break;
    if (view.round_break) view.round_break->too_old = too_old;
    return view;
  }
  app::HostStatus& host() { return std::get<app::HostStatus>(status); }
  app::GuestStatus& guest() { return std::get<app::GuestStatus>(status); }
};

/// A built-in scheme: 45 s turns, 15 min rounds, two wins needed.
inline assets::SchemeInUse lobby_scheme(std::uint8_t wins = 2) {
  assets::SchemeBlock block{};
  block[assets::lobby_option_byte(assets::LobbyOption::turn_time)] = 45;
  block[assets::lobby_option_byte(assets::LobbyOption::round_time)] = 15;
  block[assets::lobby_option_byte(assets::LobbyOption::wins)] = wins;
  block[assets::lobby_option_byte(assets::LobbyOption::worm_energy)] = 100;
  return assets::SchemeInUse(2, false, block);
}

inline app::LobbyPlayerRow player(std::string name, bool host = false, bool ready = false, bool back = false) {
  return {std::move(name), host, ready, back, false, false};
}

inline app::LobbyTeamRow team(std::string name, std::string owner, std::uint8_t colour, std::uint8_t worms = 4,
                              std::uint64_t number = 0, std::uint8_t wins = 0) {
  return {std::move(name), std::move(owner), colour, worms, 0, wins, number};
}

/// Opening state 5 and nothing in it: what the model starts as.
inline LobbyScene startup_scene() {
  LobbyScene scene;
  scene.name.clear();
  scene.host_name.clear();
  scene.map_name.clear();
  app::HostStatus host;
  host.state = 5;
  scene.status = host;
  return scene;
}

/// Ada hosts alone on the local network, not ready, with a team placed.
inline LobbyScene host_alone_scene() {
  LobbyScene scene;
  scene.players = {player("Ada", true)};
  scene.teams = {team("Copper Kettles", "Ada", 0, 4, 11)};
  scene.can_add = true;
  scene.scheme = lobby_scheme();
  app::HostStatus host;
  host.state = 2;
  host.player_limit = 7;
  host.check.has_team = true;
  host.check.everyone_ready = true;
  scene.status = host;
  return scene;
}

/// Ada hosts on the local network with Alice, neither ready, one team
/// placed, and a few chat lines.
inline LobbyScene host_with_alice_scene() {
  LobbyScene scene = host_alone_scene();
  scene.players.push_back(player("Alice"));
  scene.teams.push_back(team("Night Owls", "Alice", 1, 3, 12));
  scene.host().check.everyone_ready = false;
  scene.chat = {{0, "Alice", "", "hello! ready when you are"}, {1, "Ada", "", "Ada waves"},
                {2, "Alice", "Ada", "nice map"}};
  return scene;
}

/// Ada's game listed on WormNET in the room Harbour at a private address.
inline LobbyScene listed_scene() {
  LobbyScene scene = host_alone_scene();
  scene.room = "Harbour";
  scene.host().listed_address = "192.168.1.20";
  return scene;
}

/// After round 1 of a match of two wins, won by Red: Alice is back, Carl
/// still coming back.
inline LobbyScene round_break_scene() {
  LobbyScene scene;
  scene.players = {player("Ada", true, false, true), player("Alice", false, true, true), player("Carl")};
  scene.teams = {team("Copper Kettles", "Ada", 0, 4, 11, 1), team("Night Owls", "Alice", 1, 3, 12, 0),
                 team("Tin Soldiers", "Carl", 1, 4, 13, 0)};
  scene.scheme = lobby_scheme();
  scene.chat = {{0, "Alice", "", "good round"}};
  app::HostStatus host;
  host.state = 3;
  host.phase = 2;
  host.player_limit = 7;
  scene.status = host;
  app::RoundBreak round_break;
  round_break.rounds = 1;
  round_break.winner_colour = 0;
  round_break.back_allowed = true;
  round_break.ready_allowed = true;
  scene.round_break = round_break;
  return scene;
}

/// After round 3, Blue took the match; everyone is back.
inline LobbyScene match_over_scene() {
  LobbyScene scene = round_break_scene();
  for (auto& p : scene.players) p.back = true;
  scene.teams[0].wins = 1;
  scene.teams[1].wins = 2;
  scene.teams[2].wins = 2;
  scene.host().phase = 3;
  scene.round_break->rounds = 3;
  scene.round_break->winner_colour = 1;
  scene.round_break->match_over = true;
  scene.round_break->ready_allowed = false;
  return scene;
}

/// Bea joining Ada's game, asked for a password with `left_ms` left.
inline LobbyScene joiner_password_scene(std::int64_t left_ms = 3000) {
  LobbyScene scene;
  scene.map_name.clear();
  app::GuestStatus guest;
  guest.state = 1;
  guest.nick = "Bea";
  guest.asks_password = true;
  guest.password = "sec";
  guest.password_left = left_ms;
  guest.country = "NZ";
  scene.status = guest;
  return scene;
}

/// Bea's joined game, ended by the host for a wrong password (reason 5).
inline LobbyScene joiner_closed_scene() {
  LobbyScene scene = joiner_password_scene();
  scene.guest().state = 5;
  scene.guest().reason = 5;
  scene.guest().asks_password = false;
  scene.guest().password_left.reset();
  return scene;
}

}  // namespace pvr::test
