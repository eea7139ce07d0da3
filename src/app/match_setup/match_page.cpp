/// @file match_page.cpp Match setup's fields, built from the roster, the team
/// window, the standings and the scheme in use, and the page's readers.
#include "app/match_setup/match_page.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "app/scheme_pages/scheme_files.h"
#include "filesystem/text.h"
#include "utils/bytes.h"

namespace pvr::app {

namespace {

using rmlui::ModelContents;
using rmlui::ModelRow;

// The placeholders take the field's name and then the error text. The text goes through
// fmt::runtime, so nothing checks at compile time that they match the arguments.
constexpr std::string_view kNoField = "Match setup can't show {}: {}";

// A field that can't be set is logged and passed over, so the fields after it are still written.
// Names missing from `fields` keep the value they had.
void set_fields(rmlui::UI& ui, const ModelContents& fields) {
  for (const auto& [name, value] : fields) {
    if (auto set = ui.set_model_value(kMatchSetupModel, name, value); !set) {
      spdlog::error(fmt::runtime(kNoField), name, set.error());
    }
  }
}

// On a name both hold, the value from `from` wins, so the order of merges matters. `from` is taken
// by value so that its values can be moved out.
void merge(ModelContents& into, ModelContents from) {
  for (auto& [name, value] : from) into.insert_or_assign(name, std::move(value));
}

// The map's fields at start-up: a random map with no preview built yet.
ModelContents start_map_fields() {
  return {{"map_kind", std::string("Random map")}, {"map_name", std::string()}, {"map_shown", false},
          {"map_failed", false},                   {"map_theme", std::string()}, {"map_places", std::string()}};
}

// A word's position is its option number: parse_scheme_action returns the index found here, so
// "wins" gives option 2. Reordering the words would make a button step another option.
constexpr std::array<std::string_view, 6> kOptionWords = {"turn-time",   "round-time",  "wins",
                                                          "worm-select", "worm-energy", "placing-worms"};

}  // namespace

std::string name_field_text(std::span<const std::uint8_t, 17> field) {
  // The search ends at byte 16, so the last byte of the field is never part of the name. With a
  // NUL at index 3 the size is 3; with none in the first 16 bytes it is 16; with one at index 0
  // the name is empty.
  const auto end = std::find(field.begin(), field.begin() + 16, std::uint8_t{0});
  const auto size = static_cast<std::size_t>(end - field.begin());
  return filesystem::utf8_from_game_text(std::as_bytes(field.first(size)));
}

std::string team_name_text(const assets::WgtTeam& team) { return name_field_text(team.name); }

// Rows count from 0, so the third row is "team-2". match_team_fields puts "#" before this id to
// point back at the open row.
std::string element_id(std::uint64_t row) { return fmt::format("{}{}", kTeamRowIdPrefix, row); }

std::vector<StandingsEntry> standings_entries(const MatchRoster& roster, const RoundSummary& standings) {
  std::vector<StandingsEntry> entries;
  const auto places = roster.places();
  entries.reserve(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    // Wins are matched to places by index alone, so the roster's order has to stay the one the
    // summary was counted in.
    const std::uint32_t wins = i < standings.wins.size() ? standings.wins[i] : 0;
    entries.push_back({team_name_text(places[i].team), std::string(), places[i].colour, static_cast<std::int32_t>(wins)});
  }
  return entries;
}

ModelContents match_team_fields(const MatchRoster& roster, TeamWindow& window,
                                const std::optional<RoundSummary>& standings) {
  const auto places = roster.places();
  // This has to come before the window is used below: it keeps `places[window.place]` within
  // range. With three places, a window open on place 3 is closed here.
  if (standings || (window.open && window.place >= places.size())) window.open = false;
  // What lies below the last item of the list: the open team window's colour control, or "auto"
  // when no window is open.
  const std::string below_last = window.open ? fmt::format("#{}", kTeamColourId) : std::string("auto");
  std::vector<StandingsEntry> entries;
  // Filled only with standings, and then with one entry per place, so the loop below may index it
  // by the same `i`.
  if (standings) entries = standings_entries(roster, *standings);

  std::vector<ModelRow> rows;
  rows.reserve(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    const MatchPlace& place = places[i];
    // The shared standings values go in first and this page's own are assigned over them, so a
    // name both use ends with the value given below.
    ModelRow row = standings ? standings_rows(standings, entries[i]) : standings_rows(std::nullopt, std::nullopt);
    row.insert_or_assign("name", team_name_text(place.team));
    row.insert_or_assign("line", fmt::format("{} \u00B7 {}", worms_text(place.worms), handicap_text(place.handicap)));
    row.insert_or_assign("colour", fmt::format("team-{}", place.colour));
    // With standings the action is empty, so a row doesn't ask to open the team window between
    // rounds.
    row.insert_or_assign("action", standings ? std::string() : team_open_action(i));
    row.insert_or_assign("open", window.open && window.place == i);
    // Only the last row of a full roster leads to `below_last`. While a team can still be added,
    // `kMatchCanAdd` is true and the add button's field carries that target instead.
    row.insert_or_assign("down", roster.full() && i + 1 == places.size() ? below_last : std::string("auto"));
    rows.push_back(std::move(row));
  }

  // Points into the roster's places, or is null when the window is closed; each field below tests
  // it before reading the team.
  const MatchPlace* open = window.open ? &places[window.place] : nullptr;
  ModelContents fields;
  fields.emplace(kMatchTeams, std::move(rows));
  fields.emplace(kMatchTeamNote, standings ? match_length_text(standings->wins_needed)
                                           : fmt::format("{} of {}", places.size(), kMaxPlaces));
  fields.emplace(kMatchNoTeams, places.empty());
  fields.emplace(kMatchCanAdd, !roster.full());
  fields.emplace(kMatchTeamOpen, window.open);
  fields.emplace(kMatchAddDown, below_last);
  fields.emplace(kMatchOpenRow, open ? fmt::format("#{}", element_id(window.place)) : std::string("auto"));
  fields.emplace(kMatchOpenName, open ? team_name_text(open->team) : std::string());
  fields.emplace(kMatchOpenColour, open ? std::string(colour_name(open->colour)) : std::string());
  fields.emplace(kMatchOpenWorms, open ? fmt::format("{}", open->worms) : std::string());
  // The two flags mark the ends of the worm count: 1 sets this one, 8 sets the next, and 2 to 7
  // set neither.
  fields.emplace(kMatchFewestWorms, open != nullptr && open->worms < 2);
  fields.emplace(kMatchMostWorms, open != nullptr && open->worms > 7);
  fields.emplace(kMatchOpenHandicap, open ? std::string(handicap_choice_text(open->handicap)) : std::string());
  return fields;
}

void show_match_teams(rmlui::UI& ui, const MatchRoster& roster, TeamWindow window,
                      const std::optional<RoundSummary>& standings) {
  // The window is a copy, so closing it in match_team_fields doesn't reach the caller. This
  // condition repeats the closing rule, as the class is set before that call; the two must change
  // together.
  ui.set_class(kTeamOpenClass, !standings && window.open && window.place < roster.places().size());
  set_fields(ui, match_team_fields(roster, window, standings));
}

StartTexts start_texts(const std::optional<RoundSummary>& standings) {
  if (!standings) {
    return {"START THE GAME", "Start the game", "The match starts with these teams, on this map, by this scheme.",
            std::string(kMatchStartAction)};
  }
  if (standings->match_over) {
    return {"BACK TO MATCH SETUP", "", "Every team's wins are cleared, and Match setup opens for the next match.",
            std::string(kMatchEndAction)};
  }
  // The next round's number wraps as the game's counts do.
  const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(standings->rounds) + 1);
  // After 2 finished rounds the button reads "START ROUND 3". The action is the same as for a
  // first start, so whoever handles it must tell the two apart by the standings.
  return {fmt::format("START ROUND {}", next), fmt::format("Start round {}", next),
          fmt::format("Round {} starts with these teams, on this map, by this scheme.", next),
          std::string(kMatchStartAction)};
}

ModelContents match_start_fields(const std::optional<RoundSummary>& standings, const MatchRoster& roster) {
  StartTexts texts = start_texts(standings);
  // Without standings this is false, and the match can't count as over.
  const bool over = standings && standings->match_over;
  ModelContents fields;
  fields.emplace("between", standings.has_value());
  fields.emplace("match_over", over);
  fields.emplace("start_text", std::move(texts.text));
  fields.emplace("start_hint", std::move(texts.hint));
  fields.emplace("start_help", std::move(texts.help));
  fields.emplace("start_action", std::move(texts.action));
  fields.emplace("start_long", over);
  if (!standings) {
    fields.emplace("lock_line", std::string());
    fields.emplace(kBannerTitleField, std::string("Match setup"));
    // The banner's texts are written as empty rather than left out, because set_fields changes
    // only the names it is given and a finished match's banner would otherwise stay.
    for (const std::string_view text : {kBannerHeadField, kBannerLineField, kBannerScoreField, kBannerScoreNoteField,
                                        kBannerColourField, kMatchNoteField}) {
      fields.emplace(text, std::string());
    }
    fields.emplace(kBannerWonField, false);
    return fields;
  }
  fields.emplace("lock_line", std::string(over ? "Teams, scheme and map open again for the next match."
                                               : "Teams, scheme and map stay as they are until the match is over."));
  // Merged last, so the banner's values replace any field of the same name set above.
  merge(fields, banner_fields(*standings, standings_entries(roster, *standings)));
  return fields;
}

void show_match_start(rmlui::UI& ui, const std::optional<RoundSummary>& standings, const MatchRoster& roster) {
  set_fields(ui, match_start_fields(standings, roster));
}

void show_match_scheme(rmlui::UI& ui, const assets::SchemeInUse& scheme) {
  ModelContents fields = scheme_fields(scheme);
  merge(fields, scheme_delete_fields(scheme));
  set_fields(ui, fields);
}

ModelContents match_title_fields(MatchSetupWindow shown) {
  // The order must follow MatchSetupWindow's values, since a row is marked as shown when its index
  // equals the enum's number: `scheme` is 1 and marks the second row. The lower-case words are the
  // ones parse_match_window_action reads back.
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kWindows = {
      {{"MAP", "map"}, {"SCHEME", "scheme"}, {"TEAMS", "teams"}}};
  std::vector<ModelRow> rows;
  for (std::size_t i = 0; i < kWindows.size(); ++i) {
    rows.push_back({{"title", std::string(kWindows[i].first)},
                    {"action", fmt::format("match:window:{}", kWindows[i].second)},
                    {"shown", static_cast<std::size_t>(shown) == i}});
  }
  return {{"sections", std::move(rows)}, {"has_sections", true}};
}

void show_match_title(rmlui::UI& ui, MatchSetupWindow shown) {
  // These fields belong to the sections model, so they can't go through set_fields, which writes
  // to Match setup's own.
  for (const auto& [name, value] : match_title_fields(shown)) {
    if (auto set = ui.set_model_value(kMatchSectionsModel, name, value); !set) {
      spdlog::error("the title line can't show Match setup's {}: {}", name, set.error());
    }
  }
}

// Reads "scheme:", a word, a colon and a step word. For "scheme:wins:" and a valid step word,
// `rest` starts at "wins", the first colon splits it, and the result is option 2, kind 1. A
// missing colon, an unknown word or an unreadable step gives nullopt.
std::optional<SchemeAction> parse_scheme_action(std::string_view text) {
  const auto rest = after_prefix(text, "scheme:");
  if (!rest) return std::nullopt;
  const std::size_t colon = rest->find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto down = read_step_word(rest->substr(colon + 1));
  if (!down) return std::nullopt;
  const std::string_view word = rest->substr(0, colon);
  // A pick has no option of its own, so the direction is stored twice: as 0 or 1 in `option` and
  // as the flag in `down`.
  if (word == "pick") return SchemeAction{static_cast<std::uint8_t>(*down), 0, *down};
  const auto found = std::find(kOptionWords.begin(), kOptionWords.end(), word);
  if (found == kOptionWords.end()) return std::nullopt;
  return SchemeAction{static_cast<std::uint8_t>(found - kOptionWords.begin()), 1, *down};
}

std::optional<MatchSetupWindow> parse_match_window_action(std::string_view text) {
  const auto rest = after_prefix(text, "match:window:");
  if (!rest) return std::nullopt;
  if (*rest == "map") return MatchSetupWindow::map;
  if (*rest == "scheme") return MatchSetupWindow::scheme;
  if (*rest == "teams") return MatchSetupWindow::teams;
  return std::nullopt;
}

// Built by the same functions the show calls use, so the model starts with the names they set
// later. A new field added to one of those functions gets its start-up value here without further
// work.
ModelContents match_model_fields(const assets::SchemeInUse& scheme) {
  ModelContents fields = scheme_fields(scheme);
  merge(fields, scheme_delete_fields(scheme));
  merge(fields, scheme_files_fields(SchemeFilesWindow{}));
  const MatchRoster roster;
  // match_team_fields takes the window by reference and may close it, so it needs a named
  // variable.
  TeamWindow window;
  merge(fields, match_team_fields(roster, window, std::nullopt));
  merge(fields, match_start_fields(std::nullopt, roster));
  merge(fields, start_map_fields());
  // Assigned last, so it starts empty whatever the merged groups hold.
  fields.insert_or_assign(std::string(kMatchAbout), std::string());
  return fields;
}

std::expected<void, std::string> add_match_model(rmlui::UI& ui, const assets::SchemeInUse& scheme) {
  return ui.add_model(kMatchSetupModel, match_model_fields(scheme));
}

}  // namespace pvr::app
