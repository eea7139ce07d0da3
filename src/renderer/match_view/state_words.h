/// @file state_words.h Words the view reads that the state doesn't keep: each
/// stands in here, once, at the value a round without it has.
#pragma once

#include <cstdint>

#include "sim/core/bodies/team.h"
#include "sim/core/match_state.h"

namespace pvr::renderer::match_view {

/// The team-labels word: while it is non-zero the worm label modes stop at
/// 2 instead of 3. The state keeps no such word, so every mode is offered.
inline std::int32_t team_labels_word(const sim::MatchState&) { return 0; }

/// The settings' soil-keeping flag: while it is set big craters leave their
/// inner hole out. The settings summary keeps no such byte, so big craters
/// always punch their hole.
inline bool keeps_soil(const sim::MatchState&) { return false; }

/// A team's lock word: while it is non-zero the team's cursor starts at the
/// team's angle word and neither a cursor move nor the team action turns
/// it. The team body keeps neither word, so every cursor is free to turn.
inline std::int32_t team_lock_word(const sim::Team&) { return 0; }
/// A team's angle word (shifted left by 13 into a cursor angle while the
/// team is locked).
inline std::int32_t team_angle_word(const sim::Team&) { return 0; }

}  // namespace pvr::renderer::match_view
