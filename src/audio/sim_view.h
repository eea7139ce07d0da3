/// @file sim_view.h The director's view of a simulation state: its frame
/// counter, its instant-replay status, where its objects are and what drives
/// the ambience loops. Made for one call; the state must not change during it.
#pragma once

#include "audio/director.h"
#include "sim/core/match_state.h"

namespace pvr::audio {

class SimView final : public MatchView {
 public:
  explicit SimView(const pvr::sim::MatchState& state) : state_(&state) {}

  std::uint32_t step() const override;
  /// True once an instant replay's slow-down is over, during its fast catch-up.
  bool muting() const override;
  /// Found in the tree and not marked dead.
  bool object_alive(std::uint32_t id) const override;
  /// The entity's position for kinds that move, a decor item's own; none for
  /// the manager, listener and team and for bodies that hold no position.
  std::optional<classic::Point> object_position(std::uint32_t id) const override;
  /// Crowd and Morse come from the root manager; the manager's block holds
  /// no such words, so both stay off.
  Ambience ambience() const override;

 private:
  const pvr::sim::MatchState* state_;
};

}  // namespace pvr::audio
