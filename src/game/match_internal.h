/// @file match_internal.h What the match's source files share among
/// themselves: the in-match menu's turn, which a live step runs first, and
/// the letting go of a round's sound, which a step and the online count do.
/// For the files of the match alone.
#pragma once

#include "controls/key_state.h"
#include "game/match.h"

namespace pvr::game {

/// The in-match menu's frame of a live match, and what it asks applied: the
/// window minimised, the volume changed, its sounds played. True when the
/// menu asked about the turn's presses: it was open before its frame or is
/// open after it.
bool menu_turn(Match::Playing& p, controls::KeyState& keys);

/// The end of a round: the sound is stopped and let go (the audio output
/// may still hold its own owner).
void drop_sound(Match::Playing& p);

}  // namespace pvr::game
