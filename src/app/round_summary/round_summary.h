/// @file round_summary.h What the banner and the standings are told about the
/// last finished round of a match of several rounds: the lobby page fills it
/// from its lobby, Match setup from the offline rounds it counted.
#pragma once

#include <cstdint>
#include <vector>

namespace pvr::app {

struct RoundSummary {
  /// The number of the round just finished, which is also the number of
  /// rounds played.
  std::int32_t rounds = 0;
  /// The match has ended with that round.
  bool match_over = false;
  /// The colour (0 to 5) of the side that won the round; below 0 when no
  /// side won it.
  std::int32_t winner_colour = -1;
  /// The wins a side needs to take the match; 0 for a match of one round.
  std::int32_t wins_needed = 0;
  /// Offline: the round wins of each place of the match, in place order.
  std::vector<std::uint32_t> wins;
  friend bool operator==(const RoundSummary&, const RoundSummary&) = default;
};

}  // namespace pvr::app
