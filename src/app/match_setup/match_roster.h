/// @file match_roster.h Match setup's roster: up to six places, each a team
/// of the team file under its team number with a colour, a worm count and a
/// handicap, in the order the teams were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/teams/team_file.h"

namespace pvr::app {

/// The most places a match has.
inline constexpr std::size_t kMaxPlaces = 6;

/// One place of the roster.
struct MatchPlace {
  assets::WgtTeam team;
  /// The team's number in the team file; at most one place holds a number.
  std::uint8_t id = 0;
  /// 0 Red, 1 Blue, 2 Green, 3 Yellow, 4 Magenta, 5 Cyan.
  std::int8_t colour = 0;
  /// 1 to 8.
  std::int8_t worms = 3;
  /// -1 less energy, 0 none, +1 more energy.
  std::int8_t handicap = 0;
  friend bool operator==(const MatchPlace&, const MatchPlace&) = default;
};

/// A computer team: its skill, taken as a signed byte, is negative.
bool is_computer_team(const assets::WgtTeam& team);

class MatchRoster {
 public:
  /// Appends a place with the lowest colour no place uses, 3 worms and no
  /// handicap. False, changing nothing, when 6 places are taken, a place
  /// already holds the id, or the team is a computer team.
  bool add(const assets::WgtTeam& team, std::uint8_t id);
  bool has_team(std::uint8_t id) const;
  /// An index past the end changes nothing; later places move up.
  void remove(std::size_t index);
  /// The place holding the id takes the record and keeps the rest.
  void replace_team(std::uint8_t id, const assets::WgtTeam& team);
  /// The colour steps 0 to 5 round; the handicap -1, 0, +1 round; the worms
  /// within 1 to 8. An index past the end throws std::out_of_range.
  void step_colour(std::size_t index, bool down);
  void step_worms(std::size_t index, bool down);
  void step_handicap(std::size_t index, bool down);
  bool full() const { return places_.size() >= kMaxPlaces; }
  std::span<const MatchPlace> places() const { return places_; }
  void clear() { places_.clear(); }

  friend bool operator==(const MatchRoster&, const MatchRoster&) = default;

 private:
  std::vector<MatchPlace> places_;
};

}  // namespace pvr::app
