/// @file round_setup.h The set-up of a finished offline round, as far as the
/// team statistics read it: who played, who won how many rounds, and the kills
/// each team place collected.
///
/// The match layer owns the full record; this is the part of it that
/// counting a match into the team file needs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pvr::game {

/// One of the six team entries of a round's set-up record.
struct RoundTeamEntry {
  bool present = false;
  std::int8_t player = -1;          ///< the machine's player, negative for none
  std::int8_t round_wins = 0;       ///< rounds this team has won in the match
  std::array<char, 17> name{};      ///< NUL-padded, up to 16 characters
  std::int8_t team_id = -1;         ///< the team's id in Match setup
};

/// One entry of a team place's kill list.
struct KillEntry {
  std::int32_t kills = 0;
  std::int32_t team_kills = 0;
};

struct RoundSetup {
  std::array<RoundTeamEntry, 6> teams{};
  std::int8_t local_player = 0;
  /// The match request's scheme block; byte 24 is the wins a match needs.
  std::array<std::uint8_t, 402> scheme_block{};
  /// The match request's six teams' names, NUL-padded.
  std::array<std::array<char, 17>, 6> request_team_names{};
  /// For each team place, the kills of the round.
  std::vector<std::vector<KillEntry>> kill_lists;
};

}  // namespace pvr::game
