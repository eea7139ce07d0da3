/// @file saved_page.h The teams pages' data model "saved" ("Your teams" and
/// "Add a team"): a row per human team of the team file with its statistics
/// and points, the page's action "saved:N", the first team that can still
/// be added, the team weapon names, and the team numbers that keep naming
/// the same team while others come and go. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/match_setup/match_roster.h"
#include "app/match_setup/match_state.h"
#include "assets/teams/team_file.h"
#include "rmlui/models.h"
#include "rmlui/ui.h"

namespace pvr::app {

inline constexpr std::string_view kSavedModel = "saved";
/// A row's element id: this and the team's position in decimal.
inline constexpr std::string_view kSavedRowIdPrefix = "saved-";
/// The page's action to add a team: this and its position.
inline constexpr std::string_view kSavedAction = "saved:";
/// The teams pages' element that makes a new team.
inline constexpr std::string_view kNewTeamId = "new-team";

inline constexpr std::string_view kInMatchNote = "Already in the match";
inline constexpr std::string_view kInLobbyNote = "Already in the lobby";

/// "1 {}" with the singular for a count of 1, else "{} {}" with the plural.
std::string count_words(std::size_t count, std::string_view singular, std::string_view plural);
/// "{} · {} left in {}", empty with a problem.
std::string saved_count_note(std::size_t rows, std::size_t places_left, std::string_view destination,
                             std::string_view problem);
/// The name of the scheme weapon the team weapon stands for, or "None".
std::string_view team_weapon_name(const assets::WgtTeam& team);
/// The row of the team at a position; `taken` is the taken note or empty.
rmlui::ModelRow saved_team_row(const assets::WgtTeam& team, std::size_t position, std::string_view taken, bool full);

/// The fields for Match setup (every field but `lit`).
rmlui::ModelContents saved_fields(std::span<const assets::WgtTeam> teams, const MatchRoster& roster,
                                  std::string_view problem, bool can_edit, std::span<const std::uint8_t> order);
/// The fields for the lobby, whose teams are named.
rmlui::ModelContents saved_fields_for_lobby(std::span<const assets::WgtTeam> teams,
                                            std::span<const std::string> lobby_names, std::string_view problem);
/// Sets every field of the map in name order, logging one that can't be set.
void show_saved_fields(rmlui::UI& ui, const rmlui::ModelContents& fields);
void show_add_team_rows(rmlui::UI& ui, std::span<const assets::WgtTeam> teams, const MatchRoster& roster,
                        std::string_view problem, bool can_edit, std::span<const std::uint8_t> order);
void show_add_team_rows_for_lobby(rmlui::UI& ui, std::span<const assets::WgtTeam> teams,
                                  std::span<const std::string> lobby_names, std::string_view problem);
/// Adds the model "saved" for no teams, an empty roster and no problem,
/// with `lit` empty; called once at start-up.
std::expected<void, std::string> add_saved_model(rmlui::UI& ui);

// The team file that isn't there or doesn't read.
inline constexpr std::string_view kTeamFileFixAction = "teams:fix-file";
inline constexpr std::string_view kTeamFileSetAsideAction = "teams:set-aside";
inline constexpr std::string_view kTeamFileKeepAction = "teams:keep-file";
inline constexpr std::string_view kTeamFileFixId = "team-file-fix";
inline constexpr std::string_view kTeamFileKeepId = "team-file-no";
/// `file_fix` ("", "start" or "set-aside"), `file_fix_asked` and
/// `file_fix_kept`, the name the question says the damaged file is kept as.
rmlui::ModelContents team_file_fix_fields(TeamFileFix fix, bool asked, std::string_view kept_as);
void show_team_file_fix(rmlui::UI& ui, TeamFileFix fix, bool asked, std::string_view kept_as);

/// "saved:" and decimal digits fitting 64 bits unsigned.
std::optional<std::uint64_t> parse_saved_action(std::string_view text);
/// "saved-" and the position.
std::string saved_element_id(std::uint64_t position);
/// The first human team whose number the roster doesn't hold.
std::optional<std::size_t> first_free_saved_team(std::span<const assets::WgtTeam> teams, const MatchRoster& roster,
                                                 std::span<const std::uint8_t> order);
/// The first human team no lobby team is named like.
std::optional<std::size_t> first_free_saved_team_for_lobby(std::span<const assets::WgtTeam> teams,
                                                           std::span<const std::string> lobby_names);
/// A lobby name is the team's name, byte for byte.
bool team_named_in(std::span<const std::string> lobby_names, const assets::WgtTeam& team);

/// The saved teams of a game folder, from the held team file, which is read
/// (counted in `reads`) when none is held and kept while it was there;
/// without a game folder, a file or a file that reads, the message why.
/// A file that isn't there offers an empty one (never asking for the outside
/// game on the stand-in folder), one whose bytes don't read as a team file
/// offers keeping it aside for a new one.
SavedTeams saved_teams_of(std::optional<assets::TeamFile>& held, const std::filesystem::path& folder,
                          bool is_game_folder, std::uint64_t& reads);

// The team numbers: one byte per team of the team file, ascending.
/// 0 to count - 1.
void reset_order(std::vector<std::uint8_t>& order, std::size_t count);
/// Where a team with the smallest free number goes; none when all 32 are used.
std::optional<std::size_t> first_free_index(std::span<const std::uint8_t> order);
/// Inserts the smallest free number where it falls; nothing when all are used.
void insert_free_number(std::vector<std::uint8_t>& order);
/// Nothing for a position at or past the end.
void remove_number_at(std::vector<std::uint8_t>& order, std::size_t position);
/// The number at a position; past the end the position itself (modulo 256).
std::uint8_t order_at(std::span<const std::uint8_t> order, std::size_t position);

}  // namespace pvr::app
