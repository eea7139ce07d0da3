/// @file lobby_rows.h What the lobby page shows of a lobby: its players, its
/// teams, its chat and whether a round can start. Every text is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvr::app {

struct LobbyPlayerRow {
  std::string name;
  bool host = false;
  bool ready = false;
  bool back = false;
  bool lost = false;
  bool left = false;
  friend bool operator==(const LobbyPlayerRow&, const LobbyPlayerRow&) = default;
};

struct LobbyTeamRow {
  std::string team_name;
  std::string owner_name;
  std::uint8_t colour = 0;
  std::uint8_t worms = 0;
  std::int8_t handicap = 0;
  std::uint8_t wins = 0;
  std::uint64_t team_number = 0;
  friend bool operator==(const LobbyTeamRow&, const LobbyTeamRow&) = default;
};

struct LobbyChatEntry {
  /// 0 a line, 1 a system line, 2 a private line to this player, 3 one this
  /// player sent.
  std::uint8_t kind = 0;
  std::string sender;
  std::string recipient;
  std::string text;
  friend bool operator==(const LobbyChatEntry&, const LobbyChatEntry&) = default;
};

struct StartProblem {
  std::string name;
  bool map = false;
  bool scheme = false;
  friend bool operator==(const StartProblem&, const StartProblem&) = default;
};

struct StartCheck {
  bool has_team = false;
  bool everyone_ready = false;
  std::vector<StartProblem> problems;
  bool version_mix = false;
  bool can_start = false;
};

}  // namespace pvr::app
