/// @file round_status.cpp The root manager's status flags.
#include "sim/objects/round_status.h"

#include <variant>

namespace pvr::sim {

// Reads the root manager's flags and asks match_over afresh; sudden death counts as on when either
// its turn counter or its started flag is nonzero.
RoundStatus round_status(const MatchState& state) {
  const Manager& manager = std::get<Manager>(state.objects.at(state.objects.root_id()).body);
  return RoundStatus{
      .end_told = manager.round_end_told != 0,
      .match_decided = Manager::match_over(manager, state),
      .sudden_death = manager.sudden_death_turns != 0 || manager.sudden_death_started != 0,
  };
}

}  // namespace pvr::sim
