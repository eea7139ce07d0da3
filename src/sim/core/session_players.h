/// @file session_players.h The outside game's bookkeeping of a session's
/// players (0 to 12): who is in the match, who left and how, which player is
/// the host, and the pending change of the in-match flags when a team's
/// player leaves. The frame step's input filter and the engine's session
/// calls (MatchState::note_player_state and the others) run these rules.
///
/// Player numbers past the thirteen are ignored or become fidelity notes as
/// each rule says; a team number past the six ends the step with
/// std::out_of_range, the root missing or not the Manager with
/// std::out_of_range or std::bad_variant_access.
#pragma once

#include <cstdint>

#include "sim/core/input_message.h"
#include "sim/core/match_state.h"

namespace pvr::sim {

/// At set-up: every player of the session in the match and connected; the
/// host mark of a replay's team players 0, else this machine's player 1.
void init_session_players(MatchState& state);

/// Makes p the host and the local player with this host mark, and counts
/// the active teams with a player again.
void set_host(MatchState& state, std::int32_t p, std::int32_t mark);
/// A player's state code s; a host that goes leads to a new host.
void set_player_state(MatchState& state, std::int32_t p, std::int32_t s);
/// A player (not the host) quits for a reason.
void player_quit(MatchState& state, std::int32_t p, std::int32_t reason);
/// Input 119: player p asks to quit; true when the step's batch ends here.
bool quit_request(MatchState& state, std::int32_t p);
/// p is out of the match; p 0 takes every player out but the host.
void clear_in_match(MatchState& state, std::int32_t p);
/// When every team whose player is not the host is out or leaving, every
/// player but the host is out of the match.
void settle_in_match(MatchState& state);
/// 0, 1 or 2: the alliances (counted up to two) of the living teams other
/// than team index `except`.
int living_alliances(const MatchState& state, std::int32_t except);
/// Team t's player left the session; true when the team is now marked as
/// leaving, for the frame step to take it out.
bool team_player_left(MatchState& state, std::int32_t t, bool forced);
/// Applies a pending change of the in-match flags when the input says so.
void settle_session_change(MatchState& state, const InputMessage& input);

}  // namespace pvr::sim
