/// @file match_state.h What the menu keeps of Match setup and the teams
/// pages between page changes: the scheme in use, the roster with its open
/// team row, the standings of a match in progress, the window shown, and
/// the saved teams as the team file last gave them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/match_setup/match_page.h"
#include "app/match_setup/match_roster.h"
#include "app/round_summary/round_summary.h"
#include "assets/schemes/scheme_in_use.h"
#include "assets/teams/team_file.h"

namespace pvr::app {

/// The saved teams the teams pages show: the team file's teams with their
/// numbers, or the message why none are shown.
/// What the teams pages offer for a team file that isn't there or doesn't
/// read: nothing, an empty one, or the damaged one kept aside for a new one.
enum class TeamFileFix : std::uint8_t { none = 0, start = 1, set_aside = 2 };

struct SavedTeams {
  std::vector<assets::WgtTeam> teams;
  std::vector<std::uint8_t> order;
  /// Empty when the teams are shown.
  std::string problem;
  bool can_edit = true;
  TeamFileFix fix = TeamFileFix::none;
};

/// The built-in scheme Match setup starts with before the game folder's
/// schemes are read.
inline constexpr std::int32_t kFirstBuiltinScheme = 2;

/// Match setup's choices besides the scheme, which the menu's scheme state
/// holds for Match setup and the scheme pages alike.
struct MatchSetupState {
  MatchRoster roster;
  TeamWindow team_window;
  /// The summary of the last counted round while a match is in progress.
  std::optional<RoundSummary> standings;
  SavedTeams saved;
};

}  // namespace pvr::app
