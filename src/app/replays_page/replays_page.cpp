/// @file replays_page.cpp The Replays page's model, its card and its map
/// picture, and the list's state across a visit.
#include "app/replays_page/replays_page.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "protocol/recording_header.h"

namespace pvr::app {
namespace {

// The text parse_replays_action reads back; the row is an index into the list now shown, so it
// means nothing for another list.
std::string play_action(std::uint64_t row) { return fmt::format("{}{}", kReplaysPlayAction, row); }

std::string plural(std::size_t count, std::string_view word) {
  return fmt::format("{} {}{}", count, word, count == 1 ? "" : "s");
}

/// The card's fields as `show_replays` leaves them.
void clear_card(rmlui::ModelContents& fields) {
  // Also gives the fields their types when the model is first added. The two targets that
  // otherwise hold an element's "#" id hold "none" here. The play hint isn't reset, as
  // replays_fields sets it from the list.
  fields[std::string(kReplaysCard)] = false;
  fields[std::string(kReplaysCardTitle)] = std::string();
  fields[std::string(kReplaysCardWhen)] = std::string();
  fields[std::string(kReplaysCardOld)] = false;
  fields[std::string(kReplaysCardAction)] = std::string();
  fields[std::string(kReplaysCardBack)] = std::string("none");
  fields[std::string(kReplaysPlaceNote)] = std::string();
  fields[std::string(kReplaysRowRight)] = std::string("none");
  fields[std::string(kReplaysCardFacts)] = false;
  fields[std::string(kReplaysCardTeams)] = std::vector<rmlui::ModelRow>();
  fields[std::string(kReplaysCardLength)] = std::string();
  fields[std::string(kReplaysCardMade)] = std::string();
  fields[std::string(kReplaysCardMapBox)] = false;
  fields[std::string(kReplaysCardMap)] = false;
}

// A field that can't be set is logged and the rest still go through. The failure text is a format
// string chosen at run time, hence fmt::runtime; it takes the field's name first and the error
// second.
void set_fields(rmlui::UI& ui, const rmlui::ModelContents& fields, std::string_view failure) {
  for (const auto& [name, value] : fields) {
    if (auto set = ui.set_model_value(kReplaysModel, name, value); !set) {
      spdlog::error(fmt::runtime(failure), name, set.error());
    }
  }
}

}  // namespace

// The one limit for rows shown, rows whose logic is read, rows a card opens for and rows that can
// take the focus. Keeping them on the same function keeps them in step.
std::size_t listed_count(std::size_t total) { return std::min(total, kListedRecordings); }

// The empty list's fields include each name the card sets later, so show_replay_card and
// show_replay_card_map only change values of fields that exist.
std::expected<void, std::string> add_replays_model(rmlui::UI& ui) {
  return ui.add_model(kReplaysModel, replays_fields({}));
}

rmlui::ModelContents replays_fields(const RecordingsList& list) {
  const std::size_t total = list.entries.size();
  const std::size_t listed = listed_count(total);
  std::vector<rmlui::ModelRow> rows;
  rows.reserve(listed);
  bool old = false;
  for (std::size_t row = 0; row < listed; ++row) {
    const RecordingEntry& entry = list.entries[row];
    const bool entry_old = entry.old_logic != 0;
    // Only listed rows count, so an old recording beyond the limit doesn't bring up the note.
    old = old || entry_old;
    rows.push_back({{std::string(kReplayRowTitle), entry.rest},
                    {std::string(kReplayRowKind), entry_old ? std::string() : entry.tag},
                    {std::string(kReplayRowDate), entry.date},
                    {std::string(kReplayRowAction), play_action(row)},
                    {std::string(kReplayRowOld), entry_old}});
  }
  const bool more = total > listed;
  // The two notes for a list without rows exclude each other: one needs the game folder to be
  // missing, the other needs it present with no recordings. The lit text is emptied because the
  // row it named belongs to the list being replaced.
  rmlui::ModelContents fields{
      {std::string(kReplaysListed), listed > 0},
      {std::string(kReplaysRows), std::move(rows)},
      {std::string(kReplaysCountNote), plural(total, "recording")},
      {std::string(kReplaysMore), more},
      {std::string(kReplaysMoreNote),
       more ? fmt::format("The newest {} of {} recordings are listed", listed, total) : std::string()},
      {std::string(kReplaysOldNote), old},
      {std::string(kReplaysPlayHint), listed > 0},
      {std::string(kReplaysNoGame), !list.game_folder},
      {std::string(kReplaysEmpty), list.game_folder && total == 0},
      {std::string(kReplaysLit), std::string()},
  };
  clear_card(fields);
  return fields;
}

void show_replays(rmlui::UI& ui, const RecordingsList& list) {
  set_fields(ui, replays_fields(list), "the Replays page can't show {}: {}");
  ui.set_class(kReplaysListedClass, !list.entries.empty());
}

std::optional<rmlui::ModelContents> replay_card_fields(std::span<const RecordingEntry> entries, std::uint64_t row,
                                                       const std::optional<RecordingCard>& card) {
  // A row past the listed ones gives no fields, and show_replay_card then leaves the card as it
  // is.
  if (row >= listed_count(entries.size())) return std::nullopt;
  const RecordingEntry& entry = entries[static_cast<std::size_t>(row)];
  // A card that was read decides by its own logic version; the flag from the list is used only
  // when there is no card.
  const bool old = card ? protocol::wagame::logic_too_old(card->logic_version) : entry.old_logic != 0;
  std::string title = entry.rest;
  std::vector<rmlui::ModelRow> teams;
  if (card) {
    // Without teams the title stays the one from the list entry.
    if (!card->teams.empty()) title = replay_match_title(card->teams);
    for (const CardTeam& team : card->teams) {
      teams.push_back({{std::string(kReplayTeamName), team.name},
                       {std::string(kReplayTeamColour), fmt::format("team-{}", team.colour)},
                       {std::string(kReplayTeamWorms),
                        fmt::format("{} worm{}", team.worms, team.worms == 1 ? "" : "s")}});
    }
  }
  // The place counts from one and against all recordings, not just the listed ones: row 2 of 120
  // entries reads "3 of 120". An old recording gets no play action, no target to the right and no
  // play hint. The map's box shows at once with the map hidden, until show_replay_card_map settles
  // both.
  return rmlui::ModelContents{
      {std::string(kReplaysCard), true},
      {std::string(kReplaysCardTitle), std::move(title)},
      {std::string(kReplaysCardWhen),
       entry.tag.empty() ? entry.date : fmt::format("{} \u00B7 {}", entry.tag, entry.date)},
      {std::string(kReplaysCardOld), old},
      {std::string(kReplaysCardAction), old ? std::string() : play_action(row)},
      {std::string(kReplaysCardBack), fmt::format("#{}", replay_element_id(row))},
      {std::string(kReplaysPlaceNote), fmt::format("{} of {}", row + 1, entries.size())},
      {std::string(kReplaysRowRight), old ? std::string("none") : fmt::format("#{}", kReplaysCardPlayId)},
      {std::string(kReplaysPlayHint), !old},
      {std::string(kReplaysCardFacts), card.has_value()},
      {std::string(kReplaysCardTeams), std::move(teams)},
      {std::string(kReplaysCardLength),
       card && card->length_counted ? recording_length_text(card->length_ms) : std::string()},
      {std::string(kReplaysCardMade), card ? std::string(card->made_with_381 ? "3.8.1" : "Another version")
                                           : std::string()},
      {std::string(kReplaysCardMapBox), true},
      {std::string(kReplaysCardMap), false},
  };
}

void show_replay_card(rmlui::UI& ui, std::span<const RecordingEntry> entries, std::uint64_t row,
                      const std::optional<RecordingCard>& card) {
  if (auto fields = replay_card_fields(entries, row, card)) {
    set_fields(ui, *fields, "the Replays page's card can't show {}: {}");
  }
}

// An empty picture, or one the UI refuses, hides the box as well as the map. The picture is added
// before the fields are set, so the map's field turns true only once there is a picture to draw.
// All recordings share the one picture name.
bool show_replay_card_map(rmlui::UI& ui, const std::optional<game::MapPicture>& picture) {
  bool shown = false;
  if (picture) {
    auto added = ui.add_picture(kReplayMapPicture, rmlui::RgbaPicture{picture->width, picture->height,
                                                                       picture->pixels});
    if (added) {
      shown = true;
    } else {
      spdlog::error("the Replays page's card can't show the map: {}", added.error());
    }
  }
  spdlog::debug("the Replays card {}", shown ? "shows the lit recording's map" : "has no map");
  // The box first, so a page never shows the map without its box.
  for (const std::string_view field : {kReplaysCardMapBox, kReplaysCardMap}) {
    if (auto set = ui.set_model_value(kReplaysModel, field, shown); !set) {
      spdlog::error("the Replays page's card can't show {}: {}", field, set.error());
    }
  }
  return shown;
}

std::optional<std::uint64_t> parse_replays_action(std::string_view text) {
  // Text equal to the prefix is refused as well, so at least one digit is left to read.
  if (text.size() <= kReplaysPlayAction.size() || !text.starts_with(kReplaysPlayAction)) return std::nullopt;
  const std::string_view digits = text.substr(kReplaysPlayAction.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t row = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
  // Digits alone can still be too large: 18446744073709551616 is one past the largest 64-bit
  // value, from_chars reports it as out of range, and the result is none. Leading zeros are
  // accepted, so "007" after the prefix is row 7.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return row;
}

std::string replay_element_id(std::uint64_t row) { return fmt::format("{}{}", kReplayRowIdPrefix, row); }

// Teams of one colour form a side, and sides stand in the order their colours first appear. Teams
// A in colour 0, B in colour 1 and C in colour 0 give "A, C against B"; a third colour gives
// "3-way match" instead. A single side gives just its names, and no teams an empty title.
std::string replay_match_title(std::span<const CardTeam> teams) {
  std::vector<std::int32_t> alliances;
  for (const CardTeam& team : teams) {
    if (std::find(alliances.begin(), alliances.end(), team.colour) == alliances.end()) {
      alliances.push_back(team.colour);
    }
  }
  if (alliances.size() >= 3) return fmt::format("{}-way match", alliances.size());
  std::string title;
  for (std::size_t side = 0; side < alliances.size(); ++side) {
    std::string names;
    for (const CardTeam& team : teams) {
      if (team.colour != alliances[side]) continue;
      if (!names.empty()) names += ", ";
      names += team.name;
    }
    title += side == 0 ? names : fmt::format(" against {}", names);
  }
  return title;
}

std::string recording_length_text(std::uint64_t length_ms) {
  // Each part is cut, not rounded: 3,725,999 ms is 1 hour, 2 minutes and 5 seconds, shown as
  // "1:02:05", and 125,000 ms is "2:05". Hours don't wrap into days.
  const std::uint64_t hours = length_ms / 3'600'000;
  const std::uint64_t minutes = length_ms / 60'000 % 60;
  const std::uint64_t seconds = length_ms / 1'000 % 60;
  if (hours != 0) return fmt::format("{}:{:02}:{:02}", hours, minutes, seconds);
  return fmt::format("{}:{:02}", minutes, seconds);
}

std::optional<RecordingCard> read_recording_card(const std::filesystem::path& path) {
  RecordingCard card = protocol::wagame::recording_card(path);
  // An invalid header becomes no card, so the page falls back on the list entry's title and hides
  // the facts.
  if (!card.valid) return std::nullopt;
  return card;
}

RecordingsList read_recordings(std::string_view game_folder_utf8, bool is_game_folder, const LogicReader& logic) {
  RecordingsList list{is_game_folder, {}};
  if (!is_game_folder) return list;
  list.entries = match_engine::list_recordings(game_folder_utf8);
  // The logic reader is called for listed rows only, which bounds the number of calls however many
  // recordings the folder holds.
  const std::size_t read = listed_count(list.entries.size());
  for (std::size_t row = 0; row < read; ++row) {
    RecordingEntry& entry = list.entries[row];
    const std::optional<std::int32_t> version = logic(entry.path);
    // A recording whose version can't be read is marked as not old, so it keeps its tag and its
    // play action.
    entry.old_logic = version && protocol::wagame::logic_too_old(*version) ? 1 : 0;
  }
  return list;
}

// A remembered recording that is gone or lies past the listed rows gives the first row. The
// missing case needs no test of its own: the search then ends at the entry count, which is never
// below the listed count.
std::optional<std::size_t> row_to_focus(std::span<const RecordingEntry> entries,
                                        const std::filesystem::path& remembered) {
  if (entries.empty()) return std::nullopt;
  if (remembered.empty()) return 0;
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const RecordingEntry& entry) { return entry.path == remembered; });
  const auto position = static_cast<std::size_t>(found - entries.begin());
  return position < listed_count(entries.size()) ? position : 0;
}

// At most one play runs per batch of actions. If it leaves the menu, the remaining actions are
// dropped, since they were meant for a page no longer shown; if the menu is still up, later plays
// are skipped and the other actions still run.
void run_replay_actions(std::span<const std::string> actions, const std::function<void(std::uint64_t)>& play,
                        const std::function<bool()>& on_menu, const std::function<void(const std::string&)>& other) {
  bool played = false;
  for (const std::string& action : actions) {
    if (const auto row = parse_replays_action(action)) {
      if (played) continue;
      played = true;
      play(*row);
      if (!on_menu()) return;
      continue;
    }
    other(action);
  }
}

ReplaysPage::ReplaysPage() : ReplaysPage(protocol::wagame::peek_recording_logic, read_recording_card) {}

ReplaysPage::ReplaysPage(LogicReader logic, CardReader card) : logic_(std::move(logic)), card_(std::move(card)) {}

std::optional<std::string> ReplaysPage::refresh(rmlui::UI& ui, bool on_page, std::string_view game_folder_utf8,
                                                bool is_game_folder, ReplayMaps& maps) {
  if (!on_page) {
    // Only the first call off the page does anything. Clearing listed_ makes the next visit read
    // the folder again, and clearing the wanted recording keeps a build from starting for a page
    // that isn't shown.
    if (listed_) {
      maps.clear_wanted();
      listed_ = false;
    }
    return std::nullopt;
  }
  // The folder is read once per visit, not every turn; recordings added meanwhile appear at the
  // next visit.
  if (listed_) return std::nullopt;
  list_ = read_recordings(game_folder_utf8, is_game_folder, logic_);
  // The cards are keyed by row, and a new list may put another recording in the same row, so they
  // must go with the old list.
  cards_.clear();
  failed_.reset();
  show_replays(ui, list_);
  listed_ = true;
  // The exchange empties the remembered path, so it steers the focus for one visit only. The id
  // returned is that of the row to focus, and none when the list is empty.
  const std::optional<std::size_t> row = row_to_focus(list_.entries, std::exchange(remembered_, {}));
  if (!row) return std::nullopt;
  return replay_element_id(*row);
}

// When several shown values name the lit field, the last one counts. A lit text that isn't a play
// action, such as an empty one, gives none and also overrides an earlier row.
std::optional<std::uint64_t> ReplaysPage::lit_row(std::span<const rmlui::ShownValue> shown) const {
  if (!listed_) return std::nullopt;
  std::optional<std::uint64_t> row;
  for (const rmlui::ShownValue& value : shown) {
    if (value.model == kReplaysModel && value.value == kReplaysLit) row = parse_replays_action(value.text);
  }
  return row;
}

// The pointer refers into list_ and is good only until refresh reads the list again.
const RecordingEntry* ReplaysPage::entry(std::uint64_t row) const {
  if (row >= listed_count(list_.entries.size())) return nullptr;
  return &list_.entries[static_cast<std::size_t>(row)];
}

bool ReplaysPage::light(rmlui::UI& ui, std::uint64_t row, const std::filesystem::path& game_folder,
                        const assets::BuiltinSchemes* schemes, ReplayMaps& maps) {
  const RecordingEntry* lit = entry(row);
  if (lit == nullptr) return false;
  lit_ = lit->path;
  auto cached = cards_.find(row);
  // The card's file is read once per row and visit. A failed read is kept as an empty card, so
  // moving back and forth over a broken recording doesn't read it again.
  if (cached == cards_.end()) cached = cards_.emplace(row, card_(lit->path)).first;
  // Has to come before the cached picture below, because the card's fields hide the map again.
  show_replay_card(ui, list_.entries, row, cached->second);
  if (schemes != nullptr) {
    // Comes before picture_of, since a changed game folder empties the cache here. The returned
    // flag can be ignored: an empty picture cached because no thread started is found by
    // picture_of just below.
    maps.want(lit->path, game_folder, *schemes);
  } else {
    // Without the schemes nothing can be built for this row, and a recording wanted earlier would
    // otherwise deliver its map to this row's card.
    maps.clear_wanted();
  }
  if (const ReplayPicture* picture = maps.picture_of(lit->path)) show_replay_card_map(ui, *picture);
  return true;
}

// The maps are polled off the page too, so that a build finishing there is still collected and the
// next one can start. The picture update returns is the wanted recording's, which light keeps
// equal to the lit row's.
void ReplaysPage::update_map(rmlui::UI& ui, ReplayMaps& maps) {
  const ReplayPicture* picture = maps.update();
  if (picture != nullptr && listed_) show_replay_card_map(ui, *picture);
}

}  // namespace pvr::app
