/// @file round_status.h The root manager's status flags, which the engine
/// asks after every step.
#pragma once

#include "sim/core/match_state.h"
#include "sim/core/round_result.h"

namespace pvr::sim {

/// The root must exist (else std::out_of_range, "pvr::sim::ObjectTree: no
/// such object") and be the manager (else std::bad_variant_access).
RoundStatus round_status(const MatchState& state);

}  // namespace pvr::sim
