/// @file frame_step.h The frame step: advances a round by one 20 ms frame of
/// the outside game from one step's input messages.
///
/// The step filters each input (some only change the session's player
/// bookkeeping and are never delivered), opens the frame, records and
/// delivers the rest to the root, makes the frame tick when the inputs
/// bring none, prunes and erases what died, counts the frame and closes it.
/// Everything seen or heard leaves through the observer, which may be null:
/// the state comes out the same either way.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/core/input_message.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

/// The replay log models a ring of this many bytes; an entry takes 12 bytes
/// and its payload length rounded up to a multiple of 4.
inline constexpr std::int32_t kReplayLogBytes = 65536;

/// Advances the state by one frame over the inputs and returns how many it
/// consumed: the batch ends at its first tick (kind 2), and a stop leaves
/// the frame open for the next step to go on in. The options are copied
/// into the state for the step and reset to their defaults at its end.
/// The object kinds' rules (object_rules() of the objects library) make the
/// kinds above the core act; without them those kinds answer nothing.
std::uint64_t step_frame(MatchState& state, std::span<const InputMessage> inputs, const StepOptions& options,
                         MatchObserver* observer, const KindRules* rules = nullptr);

/// Which session players the engine knows of, by player 0 to 12.
struct SessionPresence {
  std::array<std::uint8_t, kPlayerCount> in_session{};
  /// The player is still there.
  std::array<std::uint8_t, kPlayerCount> still_there{};
};

/// The inputs the engine adds to the next live step: input 43 for each team
/// whose player is gone (with the state's announce rules), then the root's
/// announce (input 23) once it is due, unless a session host delivers it
/// itself at the next frame. The root must be the Manager.
std::vector<InputMessage> pending_inputs(MatchState& state, const SessionPresence& presence);

/// pending_inputs with nobody present, for its effect on the announce.
void settle_announce(MatchState& state);

}  // namespace pvr::sim
