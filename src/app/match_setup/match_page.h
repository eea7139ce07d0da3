/// @file match_page.h Match setup's data model "match": the team rows and
/// the team window, the start button with the banner and the lock line, the
/// scheme's fields, the page's title line in the model "sections", and the
/// page's scheme and window actions. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/match_setup/match_roster.h"
#include "app/page_texts/page_texts.h"
#include "app/round_summary/round_summary.h"
#include "assets/schemes/scheme_in_use.h"
#include "assets/teams/team_file.h"
#include "rmlui/models.h"
#include "rmlui/ui.h"

namespace pvr::app {

inline constexpr std::string_view kMatchSetupModel = "match";
inline constexpr std::string_view kMatchSectionsModel = "sections";

// The team fields.
inline constexpr std::string_view kMatchTeams = "teams";
inline constexpr std::string_view kMatchTeamNote = "team_note";
inline constexpr std::string_view kMatchNoTeams = "no_teams";
inline constexpr std::string_view kMatchCanAdd = "can_add";
inline constexpr std::string_view kMatchTeamOpen = "team_open";
inline constexpr std::string_view kMatchAddDown = "add_down";
inline constexpr std::string_view kMatchOpenRow = "open_row";
inline constexpr std::string_view kMatchOpenName = "open_name";
inline constexpr std::string_view kMatchOpenColour = "open_colour";
inline constexpr std::string_view kMatchOpenWorms = "open_worms";
inline constexpr std::string_view kMatchFewestWorms = "fewest_worms";
inline constexpr std::string_view kMatchMostWorms = "most_worms";
inline constexpr std::string_view kMatchOpenHandicap = "open_handicap";
/// The page's focus-shows attributes write into it.
inline constexpr std::string_view kMatchAbout = "about";

// The element ids the menu focuses.
inline constexpr std::string_view kTeamRowIdPrefix = "team-";
inline constexpr std::string_view kTeamColourId = "team-colour";
inline constexpr std::string_view kAddTeamId = "add-team";
inline constexpr std::string_view kStartMatchId = "start-match";
inline constexpr std::string_view kEndMatchId = "end-match";
inline constexpr std::string_view kSchemeId = "scheme";
inline constexpr std::string_view kNewMapId = "new-map";

// The global classes.
inline constexpr std::string_view kTeamOpenClass = "team-open";
inline constexpr std::string_view kMapWindowClass = "map-window";
inline constexpr std::string_view kTeamsWindowClass = "teams-window";

inline constexpr std::string_view kMatchStartAction = "match:start";
inline constexpr std::string_view kMatchEndAction = "match:end";

/// The team window of the TEAMS window: open on one place.
struct TeamWindow {
  std::uint64_t place = 0;
  bool open = false;
  friend bool operator==(const TeamWindow&, const TeamWindow&) = default;
};

/// The window Match setup shows.
enum class MatchSetupWindow : std::uint8_t { map = 0, scheme = 1, teams = 2 };

/// A scheme action: a pick (kind 0, whose option is the down flag) or a
/// step of one of the six lobby options (kind 1).
struct SchemeAction {
  std::uint8_t option = 0;
  std::uint8_t kind = 0;
  bool down = false;
  friend bool operator==(const SchemeAction&, const SchemeAction&) = default;
};

/// One place of the roster as the banner and the standings see it.
using StandingsEntry = RoundTeam;

/// A 17-byte name field of a team (the team's, a worm's): its first 16 bytes
/// up to the first NUL, from the game's 8-bit text to UTF-8.
std::string name_field_text(std::span<const std::uint8_t, 17> field);
/// The team's name as name_field_text gives it.
std::string team_name_text(const assets::WgtTeam& team);
/// "team-" and the row.
std::string element_id(std::uint64_t row);

/// The team fields. The window closes (in the caller's record) with
/// standings, or when it is open on a place that isn't there.
rmlui::ModelContents match_team_fields(const MatchRoster& roster, TeamWindow& window,
                                       const std::optional<RoundSummary>& standings);
/// Sets the class "team-open", then every team field.
void show_match_teams(rmlui::UI& ui, const MatchRoster& roster, TeamWindow window,
                      const std::optional<RoundSummary>& standings);

/// The start button's text, hint, help and action.
struct StartTexts {
  std::string text;
  std::string hint;
  std::string help;
  std::string action;
  friend bool operator==(const StartTexts&, const StartTexts&) = default;
};
StartTexts start_texts(const std::optional<RoundSummary>& standings);
/// The start, banner and lock fields.
rmlui::ModelContents match_start_fields(const std::optional<RoundSummary>& standings, const MatchRoster& roster);
void show_match_start(rmlui::UI& ui, const std::optional<RoundSummary>& standings, const MatchRoster& roster);

/// The scheme's fields with `can_delete` and `delete_name`.
void show_match_scheme(rmlui::UI& ui, const assets::SchemeInUse& scheme);

/// `sections` (MAP, SCHEME, TEAMS) and `has_sections`.
rmlui::ModelContents match_title_fields(MatchSetupWindow shown);
void show_match_title(rmlui::UI& ui, MatchSetupWindow shown);

/// One entry per place in roster order, its wins from the summary (0 past
/// the summary's list).
std::vector<StandingsEntry> standings_entries(const MatchRoster& roster, const RoundSummary& standings);

std::optional<SchemeAction> parse_scheme_action(std::string_view text);
std::optional<MatchSetupWindow> parse_match_window_action(std::string_view text);

/// Every field of the model at start-up: an empty roster, a closed team
/// window, no standings, the scheme, a random map and a closed scheme files
/// window, with `about` empty.
rmlui::ModelContents match_model_fields(const assets::SchemeInUse& scheme);
/// Adds the model "match"; called once at start-up.
std::expected<void, std::string> add_match_model(rmlui::UI& ui, const assets::SchemeInUse& scheme);

}  // namespace pvr::app
