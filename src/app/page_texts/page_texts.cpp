/// @file page_texts.cpp The shared value texts, the banner's rules (plural
/// forms, joined names, ties) and the team rows' action words.
#include "app/page_texts/page_texts.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

namespace pvr::app {

namespace {

using assets::LobbyOption;

// Turns match, scheme and team values into the words the pages show, and reads the team rows'
// action names back into values. The small text helpers feed the banner functions, which
// banner_fields gathers into one set of model fields; standings_rows does the same for a single
// team's row. Nothing is kept between calls, so each result depends on the arguments alone. A
// negative winner colour means a draw throughout, and zero wins needed means a match without a
// target.
constexpr std::array<std::string_view, 6> kColourNames = {"Red", "Blue", "Green", "Yellow", "Magenta", "Cyan"};
// Indexed by the option's value, not searched for it: value 4 means 5 wins.
constexpr std::array<std::int32_t, 7> kWinsChoices = {0, 1, 2, 3, 5, 7, 9};
// As many pips as the largest wins choice above, so a match of any of those lengths from 1 up can
// be drawn in pips.
constexpr std::size_t kPips = 9;

}  // namespace

// The sign picks the unit or word for the two times: a turn time below 0 reads "Infinite", while a
// round time of -30 reads "30 s" and one of 15 reads "15 min".
std::string lobby_option_text(LobbyOption option, std::uint8_t byte) {
  const std::int32_t value = assets::lobby_option_value(option, byte);
  switch (option) {
    case LobbyOption::turn_time: return value < 0 ? std::string("Infinite") : fmt::format("{} s", value);
    case LobbyOption::round_time:
      // The magnitude of a 32-bit value read from a byte never overflows.
      return value < 0 ? fmt::format("{} s", -static_cast<std::int64_t>(value)) : fmt::format("{} min", value);
    case LobbyOption::wins: {
      // Values outside the table take its nearest end, so 12 reads as 9 wins and a negative value
      // as 0.
      const std::size_t at = std::clamp<std::int32_t>(value, 0, kWinsChoices.size() - 1);
      return fmt::format("{}", kWinsChoices[at]);
    }
    case LobbyOption::worm_select: {
      constexpr std::array<std::string_view, 3> kWords = {"Off", "On", "Random"};
      return std::string(kWords[std::clamp<std::int32_t>(value, 0, kWords.size() - 1)]);
    }
    case LobbyOption::worm_energy: return fmt::format("{}", value);
    case LobbyOption::placing_worms: return value == 0 ? std::string("Automatic") : std::string("Manual");
  }
  // Reached only by a value that is none of the enumerators above; a cast from an integer can
  // produce one.
  return fmt::format("{}", value);
}

rmlui::ModelContents scheme_fields(const assets::SchemeInUse& scheme) {
  rmlui::ModelContents fields;
  fields.emplace(kSchemeNameField, scheme.display_name());
  fields.emplace(kSchemeBuiltinField, scheme.builtin_number() != -1);
  // The index doubles as the enumerator, so kLobbyOptionFields must stay in the order of
  // LobbyOption's values; a swap would put texts under the wrong names.
  for (std::uint8_t kind = 0; kind < std::size(kLobbyOptionFields); ++kind) {
    const auto option = static_cast<LobbyOption>(kind);
    fields.emplace(kLobbyOptionFields[kind], lobby_option_text(option, scheme.option_byte(option)));
  }
  return fields;
}

// Gives the same keys as scheme_fields with the same value types, so setting these blanks every
// field an earlier scheme filled. A field added to one belongs in the other.
rmlui::ModelContents no_scheme_fields() {
  rmlui::ModelContents fields;
  fields.emplace(kSchemeNameField, std::string());
  fields.emplace(kSchemeBuiltinField, false);
  for (const std::string_view field : kLobbyOptionFields) fields.emplace(field, std::string());
  return fields;
}

// The view points into the constant table and stays valid for the whole run; a colour outside 0 to
// 5 gives an empty one.
std::string_view colour_name(std::int32_t colour) {
  if (colour < 0 || colour >= static_cast<std::int32_t>(kColourNames.size())) return {};
  return kColourNames[static_cast<std::size_t>(colour)];
}

// Only the sign counts, so -1 and -3 read the same.
std::string_view handicap_text(std::int32_t handicap) {
  if (handicap < 0) return "-25% energy";
  return handicap == 0 ? "no handicap" : "+25% energy";
}

std::string_view handicap_choice_text(std::int32_t handicap) {
  if (handicap < 0) return "-25% energy";
  return handicap == 0 ? "None" : "+25% energy";
}

std::string worms_text(std::int32_t count) { return count == 1 ? std::string("1 worm") : fmt::format("{} worms", count); }

std::string wormnet_refused_text(std::int32_t status) {
  return fmt::format("The WormNET server refused the request ({}).", status);
}

std::string wins_text(std::int32_t wins) {
  if (wins == 0) return "no wins";
  return wins == 1 ? std::string("1 win") : fmt::format("{} wins", wins);
}

std::string match_length_text(std::int32_t wins_needed) {
  return wins_needed == 0 ? std::string("One round") : fmt::format("First to {}", wins_text(wins_needed));
}

// The last separator differs from the others: three names with " and " give "A, B and C", two give
// "A and B". One name comes back alone, and no names give an empty text.
std::string join_names(std::span<const std::string> names, std::string_view last) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += i + 1 == names.size() ? last : std::string_view(", ");
    joined += names[i];
  }
  return joined;
}

std::string possessive(std::string_view name) { return fmt::format("{}'s", name); }

std::vector<std::string> possessives(std::span<const std::string> names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::string& name : names) out.push_back(possessive(name));
  return out;
}

// Names the colour's teams and then their owners. Teams A and B of one owner P give "A and B, P's
// teams"; with owners P and Q they give "A and B, the teams of P and Q".
std::string side_text(std::span<const RoundTeam> teams, std::int32_t colour) {
  std::vector<std::string> names;
  std::vector<std::string> owners;
  for (const RoundTeam& team : teams) {
    if (team.colour != colour) continue;
    names.push_back(team.name);
    // An owner with several teams is named once, in order of first appearance; a team without an
    // owner adds its name only.
    if (!team.owner.empty() && std::find(owners.begin(), owners.end(), team.owner) == owners.end()) {
      owners.push_back(team.owner);
    }
  }
  const std::string joined = join_names(names, " and ");
  if (owners.empty()) return joined;
  if (owners.size() == 1) return fmt::format("{}, {}'s {}", joined, owners[0], names.size() == 1 ? "team" : "teams");
  return fmt::format("{}, the teams of {}", joined, join_names(owners, " and "));
}

// Finds the highest win count first, then collects the colours that have it, in the order of the
// teams. Two teams of one colour add it once, which keeps leader_text from calling a single side a
// tie.
std::vector<std::int32_t> leading_colours(std::span<const RoundTeam> teams) {
  std::int32_t best = 0;
  for (const RoundTeam& team : teams) best = std::max(best, team.wins);
  std::vector<std::int32_t> colours;
  // With no win yet every team would tie at 0, so nobody leads.
  if (best <= 0) return colours;
  for (const RoundTeam& team : teams) {
    if (team.wins == best && std::find(colours.begin(), colours.end(), team.colour) == colours.end()) {
      colours.push_back(team.colour);
    }
  }
  return colours;
}

// One colour at the top gives "Red leads, 2 wins"; a tie gives "Red and Blue lead, 2 wins each".
std::string leader_text(std::span<const RoundTeam> teams) {
  const std::vector<std::int32_t> colours = leading_colours(teams);
  if (colours.empty()) return "No wins yet";
  std::int32_t best = 0;
  for (const RoundTeam& team : teams) best = std::max(best, team.wins);
  const std::string wins = wins_text(best);
  if (colours.size() == 1) return fmt::format("{} leads, {}", colour_name(colours[0]), wins);
  std::vector<std::string> names;
  for (const std::int32_t colour : colours) names.emplace_back(colour_name(colour));
  return fmt::format("{} lead, {} each", join_names(names, " and "), wins);
}

std::string banner_title(const RoundSummary& summary) {
  // The draw is tested before the end of the match, because the texts below need a winner's
  // colour.
  if (summary.winner_colour < 0) return fmt::format("Round {} was a draw", summary.rounds);
  const std::string_view colour = colour_name(summary.winner_colour);
  if (summary.match_over) return fmt::format("{} won the match", colour);
  return fmt::format("{} won round {}", colour, summary.rounds);
}

std::string banner_line(const RoundSummary& summary, std::span<const RoundTeam> teams) {
  if (summary.winner_colour < 0) return summary.match_over ? "The match is over" : "No team gets a win";
  const std::string side = side_text(teams, summary.winner_colour);
  if (summary.match_over) return fmt::format("{}, took round {}", side, summary.rounds);
  return side;
}

// Returns the score and the note beside it, both empty when the match has no target. A winner with
// 2 wins of 3 gives "2 of 3" and "wins to take the match"; after a draw the leaders and the target
// are told instead.
std::pair<std::string, std::string> banner_score(const RoundSummary& summary, std::span<const RoundTeam> teams) {
  if (summary.wins_needed == 0) return {};
  if (summary.winner_colour >= 0) {
    std::int32_t best = 0;
    bool any = false;
    for (const RoundTeam& team : teams) {
      if (team.colour != summary.winner_colour) continue;
      // The first team of the colour sets the value and later ones can only raise it, so teams
      // sharing a colour are not added together.
      best = any ? std::max(best, team.wins) : team.wins;
      any = true;
    }
    return {fmt::format("{} of {}", best, summary.wins_needed),
            summary.match_over ? "wins" : "wins to take the match"};
  }
  return {leader_text(teams), fmt::format("first to {}", wins_text(summary.wins_needed))};
}

std::string match_note(const RoundSummary& summary) {
  if (summary.match_over) {
    return summary.rounds == 1 ? std::string("1 round played") : fmt::format("{} rounds played", summary.rounds);
  }
  // The next round's number, as the game counts it: wrapping, never undefined.
  return fmt::format("Round {} next", static_cast<std::int32_t>(static_cast<std::uint32_t>(summary.rounds) + 1));
}

rmlui::ModelContents banner_fields(const RoundSummary& summary, std::span<const RoundTeam> teams) {
  auto [score, note] = banner_score(summary, teams);
  // The same range as kColourNames; outside it the class name stays empty rather than naming a
  // colour that has no entry.
  const bool coloured = summary.winner_colour >= 0 && summary.winner_colour <= 5;
  rmlui::ModelContents fields;
  fields.emplace(kBannerTitleField,
                 summary.match_over ? std::string("Match over") : fmt::format("Round {} over", summary.rounds));
  fields.emplace(kBannerHeadField, banner_title(summary));
  fields.emplace(kBannerLineField, banner_line(summary, teams));
  fields.emplace(kBannerScoreField, std::move(score));
  fields.emplace(kBannerScoreNoteField, std::move(note));
  fields.emplace(kBannerColourField, coloured ? fmt::format("team-{}", summary.winner_colour) : std::string());
  fields.emplace(kBannerWonField, summary.winner_colour >= 0);
  fields.emplace(kMatchNoteField, match_note(summary));
  return fields;
}

// Every key is present whatever is given, so a row without a summary or team blanks the old one.
// With 3 wins needed and 2 won, pip_0 and pip_1 are "won", pip_2 is "left" and pip_3 to pip_8 are
// empty.
rmlui::ModelRow standings_rows(const std::optional<RoundSummary>& summary, const std::optional<RoundTeam>& team) {
  const bool given = summary.has_value() && team.has_value();
  const std::int32_t needed = given ? summary->wins_needed : 0;
  // A target of 0 or above nine shows no pips; the wins text still tells the count.
  const bool pips = given && needed >= 1 && needed <= static_cast<std::int32_t>(kPips);
  rmlui::ModelRow row;
  row.emplace("wins", given ? wins_text(team->wins) : std::string());
  row.emplace("pips", pips);
  // Testing for a winner first keeps a draw's negative colour from matching a team whose colour is
  // negative too.
  row.emplace("winner", given && summary->winner_colour >= 0 && summary->winner_colour == team->colour);
  for (std::size_t i = 0; i < kPips; ++i) {
    std::string pip;
    if (pips && static_cast<std::int32_t>(i) < needed) pip = static_cast<std::int32_t>(i) < team->wins ? "won" : "left";
    row.emplace(fmt::format("pip_{}", i), std::move(pip));
  }
  return row;
}

std::optional<std::uint64_t> read_decimal(std::string_view digits) {
  // The whole text must be digits: signs, spaces and an empty text are refused, while leading
  // zeros pass, so "007" reads as 7.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digits alone can still be too large: 18446744073709551616 is one past the 64-bit range and
  // gives none.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// None means the prefix is missing; a name equal to the prefix gives an empty rest instead. The
// result views the caller's text and must not outlive it.
std::optional<std::string_view> after_prefix(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  return name.substr(prefix.size());
}

// The answer is whether the step goes down, so "up" is false and not a failure; callers must test
// for none first.
std::optional<bool> read_step_word(std::string_view word) {
  if (word == "up") return false;
  if (word == "down") return true;
  return std::nullopt;
}

// Splits what follows "team:" at its first colon. "team:2:open" gives open with place 2, and
// "team:worms:down" gives worms with the step down. "team:remove" has no second part and is
// matched before the split.
std::optional<TeamAction> read_team_action(std::string_view name) {
  const auto rest = after_prefix(name, "team:");
  if (!rest) return std::nullopt;
  if (*rest == "remove") return TeamAction{TeamActionKind::remove, 0, false};
  const std::size_t colon = rest->find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view x = rest->substr(0, colon);
  // Holds everything after the first colon, so a further part such as "open:1" matches no word and
  // the name is refused.
  const std::string_view y = rest->substr(colon + 1);
  if (y == "open") {
    const auto place = read_decimal(x);
    if (!place) return std::nullopt;
    return TeamAction{TeamActionKind::open, *place, false};
  }
  const auto down = read_step_word(y);
  if (!down) return std::nullopt;
  if (x == "colour") return TeamAction{TeamActionKind::colour, 0, *down};
  if (x == "worms") return TeamAction{TeamActionKind::worms, 0, *down};
  if (x == "handicap") return TeamAction{TeamActionKind::handicap, 0, *down};
  return std::nullopt;
}

// Writes the form read_team_action takes apart, so place 3 becomes "team:3:open" and reads back as
// 3; change both together.
std::string team_open_action(std::uint64_t place) { return fmt::format("{}{}:{}", "team:", place, "open"); }

// Uses a dash where actions have a colon, so read_team_action never takes a row's id for an
// action.
std::string team_row_id(std::uint64_t index) { return fmt::format("{}{}", "team-", index); }

}  // namespace pvr::app
