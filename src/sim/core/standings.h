/// @file standings.h The standings: the order in which the round shows its
/// alliances and their teams with one health bar per team, and the frame of
/// their animation, whose rises, falls and swaps the turn flow waits for.
///
/// All values are 16.16 fractions advanced once a frame; the panels live in
/// the status block (TurnOrderPanel), the bars in the random block.
#pragma once

#include <cstdint>
#include <string_view>

#include "sim/core/match_state.h"

namespace pvr::sim {

inline constexpr std::string_view kNoHealthStandingsNote = "standings with no health end the match";
inline constexpr std::string_view kQueuedReactionNote = "a queued reaction of a team past the roster";

/// Team t's (1 to 6) shown bar and its target.
std::int32_t& bar_shown(MatchState& state, std::int32_t t);
std::int32_t& bar_target(MatchState& state, std::int32_t t);

/// The health of team t's first worm-count worms (count clamped 0..8).
std::int32_t team_health(const MatchState& state, std::int32_t t);
/// The damage-this-turn words of the same worms.
std::int32_t team_turn_damage(const MatchState& state, std::int32_t t);
/// Team t's name: its first 16 bytes up to the first zero.
std::string_view team_name(const MatchState& state, std::int32_t t);

/// 0 for a team that is out, has no worms or no health; 1 for a marked team
/// (its settings slot flag); else its health + 1, or 8 x health + 1 with the
/// eightfold rule.
std::int32_t team_standing(const MatchState& state, std::int32_t t);
/// The sum of the standings of an alliance panel's teams.
std::int32_t group_standing(const MatchState& state, const Panel& panel);

/// The panels as set-up leaves them: one alliance panel per distinct
/// alliance of the teams in the order of their first team, full bars.
void reset_standings(MatchState& state);
/// One frame of every panel's animation; the volume of a falling team's
/// bounce, 0 none.
std::int32_t animate_standings(MatchState& state);
/// Team t's bar target from its health, and the bar's step toward it.
void update_team_bar(MatchState& state, std::int32_t t);
/// The first team of the first alliance panel, 0 when there is none.
std::int32_t leading_team(const MatchState& state);

// The waits of the turn flow.
/// Some alliance panel, or the root, has an entry worth less than the next.
bool standings_out_of_order(const MatchState& state);
/// Starts the first swap the panels need; true while one runs or starts.
bool start_standings_swap(MatchState& state);
/// Some panel's last entry is worth nothing.
bool standing_must_drop(const MatchState& state);
/// Starts the first drop the panels need; true while one runs or starts.
bool start_standing_drop(MatchState& state);

}  // namespace pvr::sim
