/// @file round_outcome.h What counting a round decides, which the match and
/// the online lobby's host and guest both take.
#pragma once

#include <cstdint>

namespace pvr::game {

/// What counting a round decides: 0 back to Match setup, 1 the match goes
/// on, 2 the match is over.
enum class RoundOutcome : std::uint8_t { back_to_setup = 0, goes_on = 1, over = 2 };

}  // namespace pvr::game
