/// @file round_result.h What a finished round hands the outside of the
/// simulation: the outcome, the round's clocks, the winner, each team's
/// worms and each alliance's remaining stock. The game layer counts it into
/// the match and carries it into the next round's set-up.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/core/match_state.h"

namespace pvr::sim {

struct RoundTeamResult {
  /// One row per worm: 28 values of its WormRecord.
  std::vector<std::array<std::int32_t, 28>> worms;
  std::int32_t out = 0;
  std::int32_t after_worms = 0;
  friend bool operator==(const RoundTeamResult&, const RoundTeamResult&) = default;
};

struct RoundResult {
  /// The outcome kind.
  std::int32_t outcome = 0;
  /// Milliseconds of the whole round.
  std::int32_t match_clock = 0;
  /// Milliseconds while the turn clock ran.
  std::int32_t play_clock = 0;
  /// The leading team, 1 to 6; 0 or less: none.
  std::int32_t winner = 0;
  /// A short round does not count.
  std::uint8_t short_round_rule = 0;
  /// 0 to 8.
  std::uint8_t result_layout = 0;
  std::vector<RoundTeamResult> teams;
  /// Per alliance of the round, the 71 remaining ammo counts.
  std::vector<std::array<std::int16_t, kWeaponCount>> stocks;
  std::uint8_t player_count = 0;
  friend bool operator==(const RoundResult&, const RoundResult&) = default;
};

}  // namespace pvr::sim
