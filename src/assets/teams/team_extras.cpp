/// @file team_extras.cpp Default worm names, kill tallies and team points.
#include "assets/teams/team_extras.h"

#include <algorithm>

#include "game/round/round_setup.h"

namespace pvr::assets {

namespace {

// The count of 64 belongs to the mask in default_worm_name: another size needs another way to wrap
// the number.
constexpr std::array<std::string_view, 64> kWormNames = {
    "Noodle",       "Pickles",     "Gumboot",       "Turnip",      "Mudlark",       "Bramble",    "Pebble",
    "Sprocket",     "Biscuit",     "Fudge",         "Wobble",      "Gristle",       "Nibbles",    "Kipper",
    "Sludge",       "Pudding",     "Crumpet",       "Parsnip",     "Bodger",        "Tinker",     "Puddle",
    "Digby",        "Mossy",       "Thistle",       "Nettle",      "Sorrel",        "Major Mud",  "Doctor Dig",
    "Lady Loam",    "Professor Silt", "Agent Earth", "Baron Burrow", "Count Crumble", "Duke of Dirt", "Old Gravel",
    "Big Clod",     "Little Pip",  "Trowel",        "Compost",     "Peat Bog",      "Wiggles",    "Sir Squirm",
    "Captain Coil", "Slinky",      "Rumble",        "Kaboom Kate", "Fizz",          "Dynamo",     "Flinch",
    "Dodger",       "Lucky Len",   "Butterfingers", "Sticky",      "Fuse",          "Crater",     "Splat",
    "Ricochet",     "Blinky",      "Gusty",         "Soggy Pete",  "Twitch",        "Clumsy Clem", "Smudge",
    "Last Hope",
};

// A name field cut at its first NUL within its first 16 bytes.
std::string cut_name(std::span<const char> name) {
  return text_of_fixed16({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
}

}  // namespace

// The mask keeps the low six bits, so any number is a valid index: 64 gives "Noodle" again and 65
// gives "Pickles".
std::string_view default_worm_name(std::uint32_t number) { return kWormNames[number & 63]; }

// When several present teams have the same name, the first one wins. Both names are cut the same
// way, so bytes after a NUL don't affect the match.
std::optional<std::size_t> find_team_by_name(const pvr::game::RoundSetup& setup, std::span<const char> name) {
  const auto wanted = cut_name(name);
  for (std::size_t i = 0; i < setup.teams.size(); ++i) {
    if (setup.teams[i].present && cut_name(setup.teams[i].name) == wanted) return i;
  }
  return std::nullopt;
}

// Kill list i belongs to request_team_names[i], whose order need not be that of setup.teams, so
// the tally is found by name. The kills are added to what the tallies already hold, which lets a
// caller collect several rounds.
void add_team_tallies(std::span<TeamTally, 6> tallies, const pvr::game::RoundSetup& setup) {
  const std::size_t places = std::min<std::size_t>(6, setup.kill_lists.size());
  for (std::size_t i = 0; i < places; ++i) {
    const auto index = find_team_by_name(setup, setup.request_team_names[i]);
    // A list whose name matches no present team is left out of the tallies.
    if (!index) continue;
    for (const auto& entry : setup.kill_lists[i]) {
      tallies[*index].kills = wrapping_add(tallies[*index].kills, entry.kills);
      tallies[*index].team_kills = wrapping_add(tallies[*index].team_kills, entry.team_kills);
    }
  }
}

// With 4 won, 10 kills, 3 lost and 2 team kills this gives 12 + 20 - 6 - 2 = 24, which
// team_points_doubled makes 48.
std::int32_t team_points(const WgtTeam& team) {
  const auto& s = team.statistics;
  std::int32_t points = wrapping_mul(3, s[kWon].first);
  points = wrapping_add(points, wrapping_mul(2, s[kKills].first));
  points = wrapping_add(points, wrapping_mul(-2, s[kLost].first));
  return wrapping_add(points, wrapping_mul(-1, s[kTeamKills].first));
}

std::int32_t team_statistic_total(const WgtTeam& team, std::size_t statistic) {
  // The checked access throws std::out_of_range for a statistic that isn't there.
  const auto& pair = team.statistics.at(statistic);
  return wrapping_add(pair.first, pair.second);
}

std::int32_t team_points_doubled(const WgtTeam& team) { return wrapping_mul(2, team_points(team)); }

// The limit comes after the doubling, so a product that wraps to a negative number also shows as
// 0.
std::int32_t team_points_shown(const WgtTeam& team) { return std::max(0, team_points_doubled(team)); }

}  // namespace pvr::assets
