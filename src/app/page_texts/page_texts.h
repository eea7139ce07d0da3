/// @file page_texts.h The small texts Match setup and the lobby page share:
/// the scheme in use with its six lobby options, a team's colour, worm
/// count and handicap, the length of a match, the banner about the last
/// round with each team's standings, and the words of the team rows'
/// actions. Pure functions of their arguments; the texts are English and
/// fixed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/round_summary/round_summary.h"
#include "assets/schemes/scheme_in_use.h"
#include "assets/schemes/scheme_options.h"
#include "rmlui/models.h"

namespace pvr::app {

// The scheme's fields.
inline constexpr std::string_view kSchemeNameField = "scheme_name";
inline constexpr std::string_view kSchemeBuiltinField = "scheme_builtin";
/// The fields of the six lobby options, by option kind 0 to 5.
inline constexpr std::string_view kLobbyOptionFields[] = {"turn_time",   "round_time",  "wins",
                                                          "worm_select", "worm_energy", "placing_worms"};

/// "scheme_name" (the scheme's shown name), "scheme_builtin" (it has a
/// built-in number) and the six option texts.
rmlui::ModelContents scheme_fields(const assets::SchemeInUse& scheme);
/// The same fields, empty (no scheme known).
rmlui::ModelContents no_scheme_fields();
/// The text of a lobby option's byte: "Infinite", "45 s", "15 min", "3",
/// "Random", "Manual". Wins past the table read as its last entry.
std::string lobby_option_text(assets::LobbyOption option, std::uint8_t byte);

/// "Red", "Blue", "Green", "Yellow", "Magenta", "Cyan" for 0 to 5; empty
/// for any other value.
std::string_view colour_name(std::int32_t colour);
/// "-25% energy", "no handicap", "+25% energy" by the sign.
std::string_view handicap_text(std::int32_t handicap);
/// "-25% energy", "None", "+25% energy" by the sign: the team window's.
std::string_view handicap_choice_text(std::int32_t handicap);
/// "1 worm", else "{} worms".
std::string worms_text(std::int32_t count);
/// A WormNET request the server refused by its status alone: "The WormNET
/// server refused the request ({})." with the status.
std::string wormnet_refused_text(std::int32_t status);

/// One team of a match as the banner and the standings see it.
struct RoundTeam {
  std::string name;
  /// The player who brought the team; empty when there is none to name.
  std::string owner;
  std::int32_t colour = 0;
  /// Rounds the team's side has won in this match.
  std::int32_t wins = 0;
  friend bool operator==(const RoundTeam&, const RoundTeam&) = default;
};

/// "no wins", "1 win", "{} wins".
std::string wins_text(std::int32_t wins);
/// "One round" for 0, else "First to " and wins_text.
std::string match_length_text(std::int32_t wins_needed);
/// The texts in order, ", " between neighbours and `last` before the last.
std::string join_names(std::span<const std::string> names, std::string_view last);
/// The name and "'s".
std::string possessive(std::string_view name);
std::vector<std::string> possessives(std::span<const std::string> names);

/// The side of a colour in words: its teams' names joined, with their
/// owners ("Team A and Team B, Bob's teams").
std::string side_text(std::span<const RoundTeam> teams, std::int32_t colour);
/// The leading colours: those holding the highest wins, each once in order;
/// none when nobody has a win.
std::vector<std::int32_t> leading_colours(std::span<const RoundTeam> teams);
/// "No wins yet", "Red leads, 2 wins", "Red and Blue lead, 1 win each".
std::string leader_text(std::span<const RoundTeam> teams);
std::string banner_title(const RoundSummary& summary);
std::string banner_line(const RoundSummary& summary, std::span<const RoundTeam> teams);
/// The score and its note; both empty for a match of one round.
std::pair<std::string, std::string> banner_score(const RoundSummary& summary, std::span<const RoundTeam> teams);
std::string match_note(const RoundSummary& summary);

// The banner's fields.
inline constexpr std::string_view kBannerTitleField = "title";
inline constexpr std::string_view kBannerHeadField = "banner_title";
inline constexpr std::string_view kBannerLineField = "banner_line";
inline constexpr std::string_view kBannerScoreField = "banner_score";
inline constexpr std::string_view kBannerScoreNoteField = "banner_score_note";
inline constexpr std::string_view kBannerColourField = "banner_colour";
inline constexpr std::string_view kBannerWonField = "banner_won";
inline constexpr std::string_view kMatchNoteField = "match_note";

/// The eight fields of the banner about the summary's round.
rmlui::ModelContents banner_fields(const RoundSummary& summary, std::span<const RoundTeam> teams);
/// One team's standings: "wins", "pips", "winner" and "pip_0" to "pip_8";
/// empty, false, false and empty pips when either is missing.
rmlui::ModelRow standings_rows(const std::optional<RoundSummary>& summary, const std::optional<RoundTeam>& team);

/// A team row's action read from an event name.
enum class TeamActionKind : std::uint8_t { open = 0, colour = 1, worms = 2, handicap = 3, remove = 4 };
struct TeamAction {
  TeamActionKind kind = TeamActionKind::open;
  /// The row of an open action (not range-checked here).
  std::uint64_t place = 0;
  /// A step's direction: true for "down".
  bool down = false;
  friend bool operator==(const TeamAction&, const TeamAction&) = default;
};

/// "team:{n}:open", "team:colour:up", "team:worms:down", "team:handicap:up",
/// "team:remove"; none for anything else.
std::optional<TeamAction> read_team_action(std::string_view name);
/// "team:" with the place and ":open".
std::string team_open_action(std::uint64_t place);
/// "up" false, "down" true, anything else none.
std::optional<bool> read_step_word(std::string_view word);
/// The rest of the name after the prefix; none when it doesn't start so.
std::optional<std::string_view> after_prefix(std::string_view name, std::string_view prefix);
/// "team-" and the index: the element id of a team row.
std::string team_row_id(std::uint64_t index);

/// One or more decimal digits and nothing else, fitting 64 bits unsigned.
std::optional<std::uint64_t> read_decimal(std::string_view digits);

}  // namespace pvr::app
