/// @file team_extras.h What the team pages, Match setup and the counting of
/// offline matches share around the team records: default worm names, kill
/// tallies by team name and team points.
///
/// Counts come from the team file, so every sum wraps in 32 bits (as the
/// outside game's do) rather than overflowing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assets/teams/team_file.h"

namespace pvr::game {
struct RoundSetup;
}

namespace pvr::assets {

/// The kills a match collected for one of its team places 0-5.
struct TeamTally {
  std::int32_t kills = 0;
  std::int32_t team_kills = 0;
  friend bool operator==(const TeamTally&, const TeamTally&) = default;
};

/// One of the 64 names a new team's worms are drawn from (number AND 63).
std::string_view default_worm_name(std::uint32_t number);

/// The index 0-5 of the first present team entry of the round's set-up
/// record with that name (each cut at its first NUL within 16 bytes).
std::optional<std::size_t> find_team_by_name(const pvr::game::RoundSetup& setup, std::span<const char> name);
/// Adds a counted round's kills into the tallies of the teams by name.
void add_team_tallies(std::span<TeamTally, 6> tallies, const pvr::game::RoundSetup& setup);

/// 3 x won + 2 x kills - 2 x lost - team kills (first counts), wrapping.
std::int32_t team_points(const WgtTeam& team);
/// The sum of the two counts of a statistic (0-4), wrapping.
std::int32_t team_statistic_total(const WgtTeam& team, std::size_t statistic);
/// Twice team_points, wrapping (the saved-teams page writes "{} pts").
std::int32_t team_points_doubled(const WgtTeam& team);
/// team_points_doubled, or 0 when it is negative.
std::int32_t team_points_shown(const WgtTeam& team);

/// Wrapping 32-bit arithmetic on counts read from the file.
inline std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace pvr::assets
