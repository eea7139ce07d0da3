/// @file saved_page.cpp The teams pages' rows with their statistics and
/// points, the team weapon names and the team numbers.
#include "app/match_setup/saved_page.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>

#include "app/match_setup/match_page.h"
#include "app/page_texts/page_texts.h"
#include "app/weapon_names/weapon_names.h"
#include "assets/teams/team_extras.h"
#include "filesystem/game_folder.h"
#include "standin/standin_folder.h"

namespace pvr::app {

namespace {

using rmlui::ModelContents;
using rmlui::ModelRow;

// The statistics by row field.
constexpr std::array<std::pair<std::string_view, assets::TeamStatistic>, 5> kStatisticFields = {
    {{"lost", assets::kLost},
     {"won", assets::kWon},
     {"drawn", assets::kDrawn},
     {"kills", assets::kKills},
     {"team_kills", assets::kTeamKills}}};

constexpr std::size_t kMaxNumbers = assets::kMaxTeams;

// The smallest number from 0 to 31 the list doesn't hold.
std::optional<std::uint8_t> smallest_free_number(std::span<const std::uint8_t> order) {
  // Each candidate is looked up in the whole list, so the result doesn't depend on the list being
  // sorted. For 0, 1, 3 it is 2, and for an empty list 0.
  for (std::uint8_t n = 0; n < kMaxNumbers; ++n) {
    if (std::find(order.begin(), order.end(), n) == order.end()) return n;
  }
  return std::nullopt;
}

ModelContents common_fields(std::vector<ModelRow> rows, std::string note, std::string_view problem) {
  ModelContents fields;
  // Has to come before the rows are moved into the map on the next line, since a moved-from vector
  // no longer tells whether there were rows.
  fields.emplace("none", rows.empty());
  fields.emplace("rows", std::move(rows));
  fields.emplace("count_note", std::move(note));
  fields.emplace("problem", std::string(problem));
  return fields;
}

}  // namespace

// Zero takes the plural, as in "0 places".
std::string count_words(std::size_t count, std::string_view singular, std::string_view plural) {
  return count == 1 ? fmt::format("1 {}", singular) : fmt::format("{} {}", count, plural);
}

std::string saved_count_note(std::size_t rows, std::size_t places_left, std::string_view destination,
                             std::string_view problem) {
  if (!problem.empty()) return {};
  // With 3 rows and 1 place left in the match this reads "3 saved teams · 1 place left in the
  // match".
  return fmt::format("{} \u00B7 {} left in {}", count_words(rows, "saved team", "saved teams"),
                     count_words(places_left, "place", "places"), destination);
}

std::string_view team_weapon_name(const assets::WgtTeam& team) {
  const auto weapon = team.special_weapon();
  // The team's weapon is first turned into a scheme weapon number, because the names are looked up
  // by that number. A team without a special weapon skips the lookup.
  return weapon ? scheme_weapon_name(team_weapon_number(*weapon)) : std::string_view("None");
}

// `position` is the team's index in the whole list given to the page, computer teams included, not
// the index of the row. The key, the element id and the action all carry it, so a row chosen on
// the page leads back to the right team.
ModelRow saved_team_row(const assets::WgtTeam& team, std::size_t position, std::string_view taken, bool full) {
  const std::string_view weapon = team_weapon_name(team);
  ModelRow row;
  row.emplace("key", fmt::format("t{}", position));
  row.emplace("id", saved_element_id(position));
  row.emplace("name", team_name_text(team));
  // The taken note replaces the weapon on the row's line, while the `weapon` field below keeps the
  // weapon's name either way.
  row.emplace("line", std::string(taken.empty() ? weapon : taken));
  row.emplace("taken", !taken.empty());
  // An empty action marks a row that can't be added, either because its team is taken or because
  // no place is left. Otherwise the team at position 4 gets "saved:4", which `parse_saved_action`
  // reads back.
  row.emplace("action", taken.empty() && !full ? fmt::format("{}{}", kSavedAction, position) : std::string());
  row.emplace("weapon", std::string(weapon));
  // The counts come from the file: the points wrap in 32 bits as the game's
  // do, and a score whose doubling turns negative shows 0.
  row.emplace("points_text", fmt::format("{} pts", assets::team_points_doubled(team)));
  row.emplace("info_points", fmt::format("{}", assets::team_points_shown(team)));
  for (const auto& [field, statistic] : kStatisticFields) {
    row.emplace(field, fmt::format("{}", assets::team_statistic_total(team, statistic)));
  }
  // The field names count from 1, so the first worm's name goes into `worm_1`.
  for (std::size_t w = 0; w < team.worm_names.size(); ++w) {
    row.emplace(fmt::format("worm_{}", w + 1), name_field_text(team.worm_names[w]));
  }
  return row;
}

ModelContents saved_fields(std::span<const assets::WgtTeam> teams, const MatchRoster& roster, std::string_view problem,
                           bool can_edit, std::span<const std::uint8_t> order) {
  // True from six places on: five places give 5 > 5, which is false.
  const bool full = roster.places().size() > kMaxPlaces - 1;
  std::vector<ModelRow> rows;
  for (std::size_t i = 0; i < teams.size(); ++i) {
    // A skipped team still uses up its position. With a computer team at position 1, the rows on
    // either side of it are those of positions 0 and 2.
    if (is_computer_team(teams[i])) continue;
    // The roster knows teams by number, not by position, so the position is translated through
    // `order` first.
    const bool taken = roster.has_team(order_at(order, i));
    rows.push_back(saved_team_row(teams[i], i, taken ? kInMatchNote : std::string_view(), full));
  }
  // The subtraction is unsigned, so the count is capped at six first to keep it from wrapping
  // round to a huge number.
  const std::size_t left = kMaxPlaces - std::min(roster.places().size(), kMaxPlaces);
  // Built before the next statement moves the rows away, as it needs their count.
  std::string note = saved_count_note(rows.size(), left, "the match", problem);
  ModelContents fields = common_fields(std::move(rows), std::move(note), problem);
  fields.emplace("can_edit", can_edit);
  fields.emplace("new_row", can_edit && problem.empty());
  // Counts every team given, computer teams too, since each takes up room in the team file even
  // though it has no row.
  fields.emplace("store_full", teams.size() >= assets::kMaxTeams);
  fields.emplace("in_lobby", false);
  return fields;
}

// Builds the same fields as `saved_fields`, but the lobby gives only names. A team is therefore
// taken when its name is in the list, and two saved teams of the same name are both marked.
ModelContents saved_fields_for_lobby(std::span<const assets::WgtTeam> teams, std::span<const std::string> lobby_names,
                                     std::string_view problem) {
  const bool full = lobby_names.size() > kMaxPlaces - 1;
  std::vector<ModelRow> rows;
  for (std::size_t i = 0; i < teams.size(); ++i) {
    if (is_computer_team(teams[i])) continue;
    const bool taken = team_named_in(lobby_names, teams[i]);
    rows.push_back(saved_team_row(teams[i], i, taken ? kInLobbyNote : std::string_view(), full));
  }
  // The number of lobby names isn't bounded here. Eight names give 6 - 6 = 0 places left, where a
  // plain subtraction would wrap.
  const std::size_t left = kMaxPlaces - std::min(lobby_names.size(), kMaxPlaces);
  std::string note = saved_count_note(rows.size(), left, "the lobby", problem);
  ModelContents fields = common_fields(std::move(rows), std::move(note), problem);
  // For the lobby, editing and making new teams are switched off whatever the state of the team
  // file. The fields are still set, so that values shown earlier for Match setup don't linger.
  fields.emplace("can_edit", false);
  fields.emplace("new_row", false);
  fields.emplace("store_full", false);
  fields.emplace("in_lobby", true);
  return fields;
}

void show_saved_fields(rmlui::UI& ui, const ModelContents& fields) {
  for (const auto& [name, value] : fields) {
    // A field that fails is logged and the loop goes on, so the remaining fields still get their
    // new values.
    if (auto set = ui.set_model_value(kSavedModel, name, value); !set) {
      spdlog::error("Add a team can't show {}: {}", name, set.error());
    }
  }
}

void show_add_team_rows(rmlui::UI& ui, std::span<const assets::WgtTeam> teams, const MatchRoster& roster,
                        std::string_view problem, bool can_edit, std::span<const std::uint8_t> order) {
  show_saved_fields(ui, saved_fields(teams, roster, problem, can_edit, order));
}

void show_add_team_rows_for_lobby(rmlui::UI& ui, std::span<const assets::WgtTeam> teams,
                                  std::span<const std::string> lobby_names, std::string_view problem) {
  show_saved_fields(ui, saved_fields_for_lobby(teams, lobby_names, problem));
}

std::expected<void, std::string> add_saved_model(rmlui::UI& ui) {
  // The starting values come from the same functions that later build the updates, which keeps the
  // field names in step. `lit` and the file fix fields aren't part of `saved_fields`, so they are
  // joined on here to make the model whole.
  ModelContents fields = saved_fields({}, MatchRoster(), "", true, {});
  fields.emplace("lit", std::string());
  fields.merge(team_file_fix_fields(TeamFileFix::none, false, ""));
  return ui.add_model(kSavedModel, std::move(fields));
}

rmlui::ModelContents team_file_fix_fields(TeamFileFix fix, bool asked, std::string_view kept_as) {
  constexpr std::array<std::string_view, 3> kFixes{"", "start", "set-aside"};
  rmlui::ModelContents fields;
  // The enum's value is the index into `kFixes`, so the texts must stay in the order of
  // `TeamFileFix`. A value without a text makes `at` throw.
  fields.emplace("file_fix", std::string(kFixes.at(static_cast<std::size_t>(fix))));
  // Only setting a damaged file aside has a question to ask, so `asked` has no effect for the
  // other fixes.
  fields.emplace("file_fix_asked", asked && fix == TeamFileFix::set_aside);
  fields.emplace("file_fix_kept", std::string(kept_as));
  return fields;
}

// Sets just the three file fix fields and leaves the team rows as they are.
void show_team_file_fix(rmlui::UI& ui, TeamFileFix fix, bool asked, std::string_view kept_as) {
  for (const auto& [name, value] : team_file_fix_fields(fix, asked, kept_as)) {
    if (auto set = ui.set_model_value(kSavedModel, name, value); !set) {
      spdlog::error("the teams pages can't show {}: {}", name, set.error());
    }
  }
}

// `held` is the caller's cache of the team file and is filled only by a read that succeeds and
// finds a file. After any other outcome it is empty, so the next call reads the disk again and
// notices a file that has appeared or been mended.
SavedTeams saved_teams_of(std::optional<assets::TeamFile>& held, const std::filesystem::path& folder,
                          bool is_game_folder, std::uint64_t& reads) {
  SavedTeams saved;
  // A file held for another folder is another game's.
  if (held && held->folder != folder) held.reset();
  if (!is_game_folder) {
    saved.problem = "Choose Vizid Ezezaridev's folder in Settings to see its teams.";
    return saved;
  }
  if (!held) {
    // Counts attempts, so a read that fails is counted as well.
    ++reads;
    auto read = assets::read_team_file(folder);
    if (!read) {
      spdlog::warn("no saved teams: {}", read.error());
      saved.problem = read.error();
      // Bytes that read but aren't a team file can be kept aside whole for
      // a new file; a file that can't be read at all is left to the player.
      const auto bytes = filesystem::GameFolder(folder).read_file(assets::kTeamFilePath);
      if (bytes && !assets::parse_team_file(*bytes)) {
        saved.fix = TeamFileFix::set_aside;
      }
      return saved;
    }
    held = std::move(*read);
  }
  // A read can succeed without finding a file, which shows as a result without bytes. It is
  // dropped rather than kept, or a file made later would go unseen.
  if (!held->bytes_as_read) {
    held.reset();
    saved.problem = standin::is_standin_folder(folder)
                        ? "There is no team file yet: start one to save teams here."
                        : "Vizid Ezezaridev makes its team file the first time it starts: start it once, or start "
                          "an empty one here.";
    saved.fix = TeamFileFix::start;
    return saved;
  }
  // Such a file is still shown. Only `can_edit` turns false, which also takes away the row for a
  // new team.
  if (!held->writable) {
    spdlog::warn("the saved teams can't be edited: {} holds more than the game keeps", assets::kTeamFilePath);
  }
  // Copied, not moved, because the held file has to serve later calls.
  saved.teams = held->teams;
  saved.order = held->ids;
  saved.can_edit = held->writable;
  return saved;
}

std::optional<std::uint64_t> parse_saved_action(std::string_view text) {
  // "saved:12" gives 12, while "saved-12", a row's element id, gives nothing. The number isn't
  // compared with the count of teams, so that is left to the caller.
  const auto rest = after_prefix(text, kSavedAction);
  if (!rest) return std::nullopt;
  return read_decimal(*rest);
}

std::string saved_element_id(std::uint64_t position) { return fmt::format("{}{}", kSavedRowIdPrefix, position); }

// Gives a position in `teams`, not a team number. With human teams numbered 0, 2, 5 and a roster
// holding 0, the result is 1.
std::optional<std::size_t> first_free_saved_team(std::span<const assets::WgtTeam> teams, const MatchRoster& roster,
                                                 std::span<const std::uint8_t> order) {
  for (std::size_t i = 0; i < teams.size(); ++i) {
    if (!is_computer_team(teams[i]) && !roster.has_team(order_at(order, i))) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> first_free_saved_team_for_lobby(std::span<const assets::WgtTeam> teams,
                                                           std::span<const std::string> lobby_names) {
  for (std::size_t i = 0; i < teams.size(); ++i) {
    if (!is_computer_team(teams[i]) && !team_named_in(lobby_names, teams[i])) return i;
  }
  return std::nullopt;
}

bool team_named_in(std::span<const std::string> lobby_names, const assets::WgtTeam& team) {
  // Compares the same text the row shows as the team's name.
  const std::string name = team_name_text(team);
  return std::find(lobby_names.begin(), lobby_names.end(), name) != lobby_names.end();
}

void reset_order(std::vector<std::uint8_t>& order, std::size_t count) {
  order.resize(count);
  // Every entry is overwritten, so numbers handed out before are lost and a roster still holding
  // them may then name other teams.
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint8_t>(i);
}

std::optional<std::size_t> first_free_index(std::span<const std::uint8_t> order) {
  const auto n = smallest_free_number(order);
  if (!n) return std::nullopt;
  // In an ascending list the count of smaller numbers is the place where the new one belongs. For
  // 0, 1, 3 the free number is 2 and two entries are below it, so it goes to index 2.
  return static_cast<std::size_t>(std::count_if(order.begin(), order.end(), [&](std::uint8_t b) { return b < *n; }));
}

void insert_free_number(std::vector<std::uint8_t>& order) {
  // Both values are worked out before the list changes. 0, 1, 3 becomes 0, 1, 2, 3, and the new
  // team's record must go in at the same index, because numbers and teams are paired by position.
  const auto n = smallest_free_number(order);
  const auto at = first_free_index(order);
  if (!n || !at) return;
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(*at), *n);
}

void remove_number_at(std::vector<std::uint8_t>& order, std::size_t position) {
  // The other numbers stay as they are. Removing position 1 from 0, 1, 2 leaves 0, 2, so a roster
  // place holding 2 still names the same team.
  if (position < order.size()) order.erase(order.begin() + static_cast<std::ptrdiff_t>(position));
}

std::uint8_t order_at(std::span<const std::uint8_t> order, std::size_t position) {
  // With an empty list each position serves as its own number, which is what `reset_order` would
  // have stored for positions up to 255.
  return position < order.size() ? order[position] : static_cast<std::uint8_t>(position);
}

}  // namespace pvr::app
