/// @file board.h The on-screen message board: the board-line records that
/// objects post, the ring of queued lines in the status block and its
/// per-frame fade-in, hold and fade-out.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

/// Frames of 20 ms: a line fades in and out by 19660 (16.16) a frame and
/// holds for 1000 ms alone, 875 ms with one more queued, 750 ms with more,
/// three times as long when its colour asked for a long hold.
inline constexpr std::int32_t kBoardFadeStep = 19660;

/// A counted line: text 1715 for none, 1716 for one, else 1717 with the
/// count and, with flag, the counted-line mark 3.
BoardLineRecord counted_line(std::int32_t n, bool flag);

/// The first min(length, 20) bytes of a text, zero-padded to 24.
std::array<std::uint8_t, 24> copy_name20(std::string_view text);

/// Message 85 at the root: queues the line of up to 19 payload words and
/// tells event 1 with its slot; a full ring drops it unseen.
void queue_board_line(const Message& message, ObjectRef root);

/// The team of the worm nearest to (x, y) by |dx| + |dy| among the live
/// worms on layer 2 of other teams, in the entity list's order (the first of
/// equals); 0 when there is none.
std::int32_t nearest_rival(const MatchState& state, std::int32_t team, std::int32_t x, std::int32_t y);
/// nearest_rival, or the team itself when there is none.
std::int32_t rival_or_self(const MatchState& state, std::int32_t team, std::int32_t x, std::int32_t y);

/// One frame of the board: the line at the tail fades in, holds and fades
/// out, then the next one follows. Keeps the Manager's long-hold word.
void step_board(Manager& manager, MatchState& state);

}  // namespace pvr::sim
