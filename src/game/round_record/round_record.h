/// @file round_record.h What a live or online round keeps from its set-up
/// to write its recording: the request, the map block, the start time, the
/// kind and the round's index in its match.
#pragma once

#include <cstdint>

#include "sim/setup/match_request.h"
#include "utils/bytes.h"

namespace pvr::game {

/// The kinds of a round's recording.
inline constexpr std::uint8_t kOfflineRound = 0;
inline constexpr std::uint8_t kOnlineRound = 1;

struct RoundRecord {
  pvr::sim::setup::MatchRequest request;
  /// The recording's map block: the request's map as a block when its kind
  /// isn't 0, else the map file's bytes.
  pvr::utils::Bytes map_block;
  /// Whole seconds since 1970; 0 when the calendar clock gave none.
  std::uint64_t start_time = 0;
  /// kOfflineRound or kOnlineRound.
  std::uint8_t kind = kOfflineRound;
  /// 0 for a match's first round.
  std::int32_t round_index = 0;
};

}  // namespace pvr::game
