/// @file match_roster.cpp The roster's rules.
#include "app/match_setup/match_roster.h"

#include <algorithm>

namespace pvr::app {

// Keeps the places of a match in one vector, in the order they were added. `add` turns away a full
// roster, a number already held and computer teams before it appends, so the other methods can
// rely on those rules. The step methods change one field of the place at an index, wrapping or
// clamping it.
bool is_computer_team(const assets::WgtTeam& team) { return team.computer_skill() < 0; }

bool MatchRoster::add(const assets::WgtTeam& team, std::uint8_t id) {
  if (full() || has_team(id) || is_computer_team(team)) return false;
  std::int8_t colour = 0;
  // At most five places exist here, so one of the six colours is free and 5 needs no test. With 0,
  // 1 and 3 in use the loop stops at 2.
  while (colour < 5 && std::any_of(places_.begin(), places_.end(),
                                   [&](const MatchPlace& place) { return place.colour == colour; })) {
    ++colour;
  }
  places_.push_back({team, id, colour, 3, 0});
  return true;
}

bool MatchRoster::has_team(std::uint8_t id) const {
  return std::any_of(places_.begin(), places_.end(), [&](const MatchPlace& place) { return place.id == id; });
}

void MatchRoster::remove(std::size_t index) {
  if (index < places_.size()) places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(index));
}

void MatchRoster::replace_team(std::uint8_t id, const assets::WgtTeam& team) {
  for (MatchPlace& place : places_) {
    if (place.id == id) place.team = team;
  }
}

void MatchRoster::step_colour(std::size_t index, bool down) {
  MatchPlace& place = places_.at(index);
  const int colour = place.colour + (down ? -1 : 1);
  // Stepping down from 0 gives -1, which becomes 5.
  place.colour = static_cast<std::int8_t>(colour > 5 ? 0 : (colour < 0 ? 5 : colour));
}

void MatchRoster::step_worms(std::size_t index, bool down) {
  MatchPlace& place = places_.at(index);
  place.worms = static_cast<std::int8_t>(std::clamp(place.worms + (down ? -1 : 1), 1, 8));
}

void MatchRoster::step_handicap(std::size_t index, bool down) {
  MatchPlace& place = places_.at(index);
  const int handicap = place.handicap + (down ? -1 : 1);
  place.handicap = static_cast<std::int8_t>(handicap > 1 ? -1 : (handicap < -1 ? 1 : handicap));
}

}  // namespace pvr::app
