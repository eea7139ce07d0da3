/// @file round_result.h The two views of a round for the outside of the
/// simulation: the root manager's status flags, which the engine asks after
/// every step, and what a finished round hands on: the outcome, the round's
/// clocks, the winner, each team's worms and each alliance's remaining
/// stock. The game layer counts the result into the match and carries it
/// into the next round's set-up.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/core/match_state.h"

namespace pvr::sim {

/// The root manager's three flags.
struct RoundStatus {
  /// The round's end has been told (the match-over sequence has ended).
  bool end_told = false;
  /// Manager::match_over.
  bool match_decided = false;
  /// Sudden death is due or has begun.
  bool sudden_death = false;
  friend bool operator==(const RoundStatus&, const RoundStatus&) = default;
};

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

/// The outcome kind that round_result replaces by the state's own outcome
/// when that is set.
inline constexpr std::int32_t kOutcomeOfState = 3;

/// The result of the round as it stands, for the round end's outcome kind.
/// Rows are clamped: at most six teams of eight worms and six stock rows,
/// and a negative count gives none; ammo counts are kept to their low 16 bits.
RoundResult round_result(const MatchState& state, std::int32_t outcome);

}  // namespace pvr::sim
