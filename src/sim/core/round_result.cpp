/// @file round_result.cpp The result of a finished round, read from the state.
#include "sim/core/round_result.h"

#include <algorithm>

#include "sim/core/standings.h"

namespace pvr::sim {

namespace {

/// The WormRecord's words in the order a result row gives them: the damage,
/// the health at start and now, then four counters, then words 1 to 20.
constexpr std::array<std::size_t, 28> kResultWormWords{21, 22, 23, 28, 24, 25, 26, 27, 1,  2,  3,  4,  5,  6,
                                                       7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

std::size_t clamped_count(std::int32_t count, std::int32_t most) {
  return static_cast<std::size_t>(std::clamp(count, 0, most));
}

}  // namespace

RoundResult round_result(const MatchState& state, std::int32_t outcome) {
  RoundResult result;
  result.outcome = outcome == kOutcomeOfState && state.outcome != 0 ? state.outcome : outcome;
  result.match_clock = state.frame_block.match_clock;
  result.play_clock = state.frame_block.play_clock;
  result.winner = leading_team(state);
  result.short_round_rule = state.short_round_rule;
  result.result_layout = state.result_layout;
  const TeamRegion& region = state.teams;
  for (std::size_t t = 0; t < clamped_count(region.team_count, 6); ++t) {
    const TeamRecord& team = region.records[t];
    RoundTeamResult& row = result.teams.emplace_back();
    for (std::size_t w = 0; w < clamped_count(team.worm_count, 8); ++w) {
      std::array<std::int32_t, 28>& worm = row.worms.emplace_back();
      for (std::size_t k = 0; k < worm.size(); ++k) worm[k] = team.worms[w].words[kResultWormWords[k]];
    }
    row.out = team.out;
    row.after_worms = team.reported;
  }
  for (std::size_t a = 0; a < clamped_count(region.alliance_count, 6); ++a) {
    std::array<std::int16_t, kWeaponCount>& stock = result.stocks.emplace_back();
    for (std::size_t w = 0; w < kWeaponCount; ++w) stock[w] = static_cast<std::int16_t>(region.stocks[a].ammo[w]);
  }
  result.player_count = state.settings.player_count();
  return result;
}

}  // namespace pvr::sim
