/// @file join_page.cpp The list of games to join as the page shows it.
#include "app/online_pages/join_page.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>

#include "app/page_texts/page_texts.h"
#include "wormnet/irc_lines.h"

namespace pvr::app {

namespace {

using wormnet::GameRow;
using wormnet::ListStatus;
using wormnet::RoomRow;

/// The program's list of games behind the page.
class GameListSource final : public JoinSource {
 public:
  // Building the source builds the list, which JoinPage puts off until the page is first shown.
  // JoinPage copies the rows and rooms it reads here and keeps no pointers into the list.
  explicit GameListSource(const wormnet::JoinListConfig& config) : list_(config) {}
  void update(std::int64_t now) override { list_.update(now); }
  void restart(std::int64_t now) override { list_.restart(now); }
  bool busy() const override { return list_.busy(); }
  std::int64_t retry_at() const override { return list_.retry_at(); }
  std::int64_t read_at() const override { return list_.read_at(); }
  ListStatus status() const override { return list_.status(); }
  const std::string& client_text() const override { return list_.client_text(); }
  const std::vector<RoomRow>& rooms() const override { return list_.rooms(); }
  const std::vector<GameRow>& rows() const override { return list_.rows(); }
  std::size_t local_count() const override { return list_.local_count(); }
  std::int32_t refused_status() const override { return list_.refused_status(); }
  wormnet::LanProblem lan_problem() const override { return list_.lan_problem(); }

 private:
  wormnet::GameList list_;
};

// Guards each index by a selected row: false for no selection and for a row past the end of a list
// that has become shorter.
bool in_entries(const std::vector<JoinEntry>& entries, std::optional<std::uint64_t> row) {
  return row && *row < entries.size();
}

// Zero takes the plural too: "0 players", "1 player", "2 players".
std::string plural(std::int64_t count) { return count == 1 ? "" : "s"; }

/// The texts and flags of one row; the ones a row doesn't have stay empty.
struct JoinRowValues {
  bool head = false;
  bool local = false;
  bool password = false;
  std::string title;
  std::string topic;
  std::string players;
  std::string empty_note;
  std::string name;
  std::string host;
  std::string country;
};

/// Every field of a row, put in the map's key order so that each one goes
/// in at the end without a search (one out of order still goes in its
/// place, found the slow way).
rmlui::ModelRow join_row(JoinRowValues values, bool first, bool last) {
  rmlui::ModelRow row;
  const auto put = [&row](std::string_view name, rmlui::ModelField value) {
    row.emplace_hint(row.end(), name, std::move(value));
  };
  put("country", std::move(values.country));
  put("empty_note", std::move(values.empty_note));
  put("first", first);
  put("head", values.head);
  put("host", std::move(values.host));
  put("last", last);
  put("local", values.local);
  put("name", std::move(values.name));
  put("password", values.password);
  put("players", std::move(values.players));
  put("title", std::move(values.title));
  put("topic", std::move(values.topic));
  return row;
}

// The local flag stays false even for a game of the local network; it marks that network's header
// alone.
JoinRowValues game_row_values(const GameRow& game) {
  JoinRowValues row;
  row.name = game.name;
  row.host = "Hosted by " + game.host;
  row.country = game.country;
  row.password = game.password;
  return row;
}

// A null room stands for the local network, the one header that uses local_games and lan_problem.
JoinRowValues header_row_values(const RoomRow* room, std::size_t local_games, wormnet::LanProblem lan_problem) {
  JoinRowValues row;
  row.head = true;
  if (room == nullptr) {
    row.title = "Local network";
    row.local = true;
    // A search problem comes before the count, so it is told even while local games are listed.
    // With no problem and at least one game the note stays empty.
    if (lan_problem != wormnet::LanProblem::none) {
      row.empty_note = lan_problem_text(lan_problem);
    } else if (local_games == 0) {
      row.empty_note = "No games on your local network right now.";
    }
    return row;
  }
  row.title = room->name;
  row.topic = room->topic;
  row.players = fmt::format("{} player{}", room->users, plural(room->users));
  // Tested before the empty list, because a room whose games weren't read would otherwise be shown
  // as having none.
  if (!room->games_read) {
    row.empty_note = "This room's games couldn't be read.";
  } else if (room->games.empty()) {
    row.empty_note = "No games in this room right now.";
  }
  return row;
}

std::vector<rmlui::ModelRow> join_rows(const std::vector<JoinEntry>& entries, std::size_t local_games,
                                       wormnet::LanProblem lan_problem) {
  std::vector<rmlui::ModelRow> rows;
  rows.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const JoinEntry& entry = entries[i];
    // The game decides the kind of row: a room's game has its room set too, so testing the room
    // first would turn it into a header.
    JoinRowValues values =
        entry.game != nullptr ? game_row_values(*entry.game) : header_row_values(entry.room, local_games, lan_problem);
    // First and last go by place in the whole list, not within a room. With the local-network
    // header alone, that row is both.
    rows.push_back(join_row(std::move(values), i == 0, i + 1 == entries.size()));
  }
  return rows;
}

// Only the failed statuses have this note; while connecting and after a good read it is empty.
std::string tray_note_text(const JoinStatus& status) {
  if (status.status == ListStatus::connecting || status.status == ListStatus::read) return {};
  return "Games on your local network still show up here. Games from WormNET appear as soon as the server answers.";
}

// Headers are left out of both numbers. For the rows local header, game, room header, game: row 3
// selected gives "2 of 2", row 1 gives "1 of 2", and row 2, a header, gives "2 games". With no
// games and no game selected the note is empty.
std::string place_note_text(const std::vector<JoinEntry>& entries, std::optional<std::uint64_t> selected) {
  const auto games = static_cast<std::int64_t>(
      std::count_if(entries.begin(), entries.end(), [](const JoinEntry& entry) { return entry.game != nullptr; }));
  if (in_entries(entries, selected) && entries[*selected].game != nullptr) {
    // The range ends one past the selected row so that the game itself is counted and places start
    // at 1.
    const auto place = std::count_if(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(*selected) + 1,
                                     [](const JoinEntry& entry) { return entry.game != nullptr; });
    return fmt::format("{} of {}", place, games);
  }
  if (games != 0) return fmt::format("{} game{}", games, plural(games));
  return {};
}

std::string help_text(const std::vector<JoinEntry>& entries, std::optional<std::uint64_t> selected) {
  if (!in_entries(entries, selected)) return "Up and down move through the rooms and their games.";
  const JoinEntry& entry = entries[*selected];
  // A room's header and its games both get the room's text; a game reaches the next test only when
  // it has no room.
  if (entry.room != nullptr) {
    if (entry.room->topic.empty()) return entry.room->name;
    return fmt::format("{}: {}", entry.room->name, entry.room->topic);
  }
  if (entry.game != nullptr) return fmt::format("{} is a game on your local network.", entry.game->name);
  return "Games on your local network.";
}

// A game is known by its origin, id, address and port, so one that changes its name or moves to
// another row is still found. A header is known by its room's name, or by having no room.
bool selection_matches(const JoinSelection& selection, const JoinEntry& entry) {
  if (selection.game) {
    return entry.game != nullptr && entry.game->local == selection.game->local &&
           entry.game->game_id == selection.game->game_id && entry.game->address == selection.game->address &&
           entry.game->port == selection.game->port;
  }
  // Games are turned away before the rooms are compared: a local game has no room either and would
  // pass for the local-network header, and a room's game would pass for its room.
  if (entry.game != nullptr) return false;
  if (selection.room) return entry.room != nullptr && entry.room->name == *selection.room;
  return entry.room == nullptr;
}

bool same_value(const rmlui::ModelValue& a, const rmlui::ModelValue& b) { return a == b; }

}  // namespace

std::unique_ptr<JoinSource> make_game_list(const wormnet::JoinListConfig& config) {
  return std::make_unique<GameListSource>(config);
}

// The entries point into the spans' elements, so they are good only until the vectors behind them
// change. The local-network header is there even with nothing to list, so the result is never
// empty, and callers subtract 1 from its size on the strength of that.
std::vector<JoinEntry> join_entries(std::span<const GameRow> local, std::span<const RoomRow> rooms) {
  std::vector<JoinEntry> entries;
  std::size_t count = 1 + local.size();
  // One header for each room besides its games: 2 local games and rooms of 3 and 0 games make 1 +
  // 2 + 4 + 1 = 8 entries.
  for (const RoomRow& room : rooms) count += 1 + room.games.size();
  entries.reserve(count);
  // Both pointers null mark the local-network header.
  entries.push_back({});
  for (const GameRow& game : local) entries.push_back({nullptr, &game});
  for (const RoomRow& room : rooms) {
    entries.push_back({&room, nullptr});
    for (const GameRow& game : room.games) entries.push_back({&room, &game});
  }
  return entries;
}

std::string join_status_text(const JoinStatus& status) {
  switch (status.status) {
    case ListStatus::connecting: return "Connecting to WormNET\u2026";
    case ListStatus::read: return status.server;
    case ListStatus::unreachable: return "Can't reach WormNET.";
    case ListStatus::refused_with_words:
      // The most telling text wins: the client's text, then the refusal's status, then the plain
      // sentence.
      if (!status.client_text.empty()) return status.client_text;
      if (status.refused_status != 0) return wormnet_refused_text(status.refused_status);
      return "WormNET refused this connection.";
    case ListStatus::nick_refused: return fmt::format("WormNET didn't accept the name {}.", status.nick);
    case ListStatus::lists_failed: return "The games couldn't be listed.";
    // Shares the sentence after the switch. Without a default a compiler can warn when a status is
    // added and not handled here.
    case ListStatus::refused: break;
  }
  return "WormNET refused this connection.";
}

std::string read_note_text(const JoinStatus& status) {
  if (status.status == ListStatus::connecting) return {};
  if (status.status == ListStatus::read) {
    // The age is shown only between reads. During a new read, or when no read time is known, the
    // note says that reading goes on.
    if (status.busy || !status.seconds_since_read) return "Reading\u2026";
    return fmt::format("Read {} s ago", *status.seconds_since_read);
  }
  if (status.busy) return "Trying again\u2026";
  return fmt::format("Trying again in {} s", status.seconds_to_retry);
}

// The texts are literals, so the view returned stays valid for good.
std::string_view lan_problem_reason(wormnet::LanProblem problem) {
  switch (problem) {
    case wormnet::LanProblem::none: break;
    case wormnet::LanProblem::no_socket: return "this computer doesn't let the search open its port";
    case wormnet::LanProblem::no_route: return "this computer has no network route to send the search on";
    case wormnet::LanProblem::not_sent: return "this computer doesn't let the search out";
  }
  return {};
}

std::string lan_problem_text(wormnet::LanProblem problem) {
  if (problem == wormnet::LanProblem::none) return {};
  return fmt::format("Your local network can't be searched: {}.", lan_problem_reason(problem));
}

// parse_row_id reads this back, so the prefix must be the same in both, and it must match the ids
// the page gives its rows, or focus can't be put on them.
std::string row_id(std::uint64_t row) { return fmt::format("join-row-{}", row); }

namespace {

/// The model of the view but for its rows, which `rows` says whether to build.
rmlui::ModelContents join_model_of(const JoinView& view, bool rows) {
  const auto entries = join_entries(view.local, view.rooms);
  const auto selected = view.selected;
  const bool listed = in_entries(entries, selected);
  const bool is_game = listed && entries[*selected].game != nullptr;
  const JoinStatus& status = view.status;
  rmlui::ModelContents model;
  // Without the rows the model is incomplete, and the caller has to put in the ones it kept.
  if (rows) model["rows"] = join_rows(entries, view.local.size(), status.lan_problem);
  model["place_note"] = place_note_text(entries, selected);
  model["tray_note"] = tray_note_text(status);
  // Every status but connecting and read counts as down.
  model["dot"] = std::string(status.status == ListStatus::connecting ? "waiting"
                             : status.status == ListStatus::read     ? "up"
                                                                     : "down");
  model["status"] = join_status_text(status);
  model["read_note"] = read_note_text(status);
  model["read_hint"] = std::string(status.status == ListStatus::connecting || status.status == ListStatus::read
                                       ? "Read the list again"
                                       : "Try again now");
  model["help"] = help_text(entries, selected);
  // Can't wrap below 0, since join_entries gives at least the local-network header.
  const std::uint64_t last = entries.size() - 1;
  // The selected row, or the last one when nothing is selected or the selection lies past the end.
  // Of 4 rows, selecting row 1 gives "#join-row-1" and no selection gives "#join-row-3".
  model["join_up"] = "#" + row_id(selected && *selected < last ? *selected : last);
  // True on a header only. With no row listed as selected both this and can_join are false, and
  // they are never true together.
  model["host_hint"] = listed && !is_game;
  model["can_join"] = is_game;
  // Carries the row's index, which parse_join_game reads back; it means something only for the
  // list this model was made of.
  model["join_action"] = is_game ? fmt::format("join:game:{}", *selected) : std::string();
  // Here so that add_join_model registers the name; push_join_model skips it and so leaves the
  // page's own value alone.
  model["lit"] = std::string();
  return model;
}

}  // namespace

rmlui::ModelContents join_model(const JoinView& view) { return join_model_of(view, true); }

std::optional<std::uint64_t> parse_index(std::string_view text) {
  // The empty text needs its own test because all_of is true for it. Signs, spaces and trailing
  // letters are refused, leading zeros are not: "007" reads as 7.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone can still be too many: 18446744073709551616, one past the largest value, is out
  // of range and gives none.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {
// A prefix with nothing after it gives none, since parse_index refuses an empty text.
std::optional<std::uint64_t> index_after(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return std::nullopt;
  return parse_index(text.substr(prefix.size()));
}
}  // namespace

std::optional<std::uint64_t> parse_join_host(std::string_view action) { return index_after(action, "join:host:"); }
std::optional<std::uint64_t> parse_join_game(std::string_view action) { return index_after(action, "join:game:"); }
std::optional<std::uint64_t> parse_row_id(std::string_view id) { return index_after(id, "join-row-"); }

// The default view gives a single row, the local-network header, and the status of connecting.
std::expected<void, std::string> add_join_model(rmlui::UI& ui) { return ui.add_model(kJoinModel, join_model({})); }

void push_join_model(PageSurface& surface, const JoinView& view, rmlui::ModelContents& given, bool same_rows) {
  const auto old_rows = given.find("rows");
  // On the first push nothing has been given yet, so the rows are built whatever same_rows says.
  const bool keep_rows = same_rows && old_rows != given.end();
  rmlui::ModelContents model = join_model_of(view, !keep_rows);
  // The old rows are moved over, not copied, so that they are still there when this model replaces
  // the given one.
  if (keep_rows) model.emplace("rows", std::move(old_rows->second));
  for (const auto& [name, value] : model) {
    // Kept rows must not reach the comparison below: their old value has just been moved from and
    // would look changed.
    if (name == "lit" || (keep_rows && name == "rows")) continue;
    const auto old = given.find(name);
    if (old != given.end() && same_value(old->second, value)) continue;
    // A refused value is logged and still recorded as given, so it is not offered again until it
    // changes.
    if (auto set = surface.set_model_value(kJoinModel, name, value); !set) {
      spdlog::error("the WormNET page can't show {}: {}", name, set.error());
    }
  }
  given = std::move(model);
}

// No list is made here; the maker and the config wait for the first update with the page shown.
JoinPage::JoinPage(wormnet::JoinListConfig config, JoinSourceMaker maker)
    : config_(std::move(config)), maker_(std::move(maker)) {}

void JoinPage::set_player_name(std::string name) {
  // Cleaned names are compared because a change that clean_nick takes out again gives the same
  // nick, and the list can stay. The name as typed is stored either way, for player_name.
  const bool other = wormnet::clean_nick(name) != wormnet::clean_nick(config_.nick);
  config_.nick = std::move(name);
  if (!other) return;
  list_.reset();
  busy_ = false;
  // Makes the next shown update count as an appearance, which compares nothing and takes over the
  // new list's rows. Until then the old copies and the selection remain, but select_lit does
  // nothing.
  shown_ = false;
}

std::optional<wormnet::GameRow> JoinPage::game_at(std::uint64_t row) const {
  const auto all = entries();
  if (row >= all.size() || all[row].game == nullptr) return std::nullopt;
  // Returned by value, so the caller's game outlives the next change of the page's copies.
  return *all[row].game;
}

std::optional<std::optional<std::string>> JoinPage::room_at(std::uint64_t row) const {
  const auto all = entries();
  if (row >= all.size() || all[row].game != nullptr) return std::nullopt;
  // An empty inner optional inside a filled outer one: this is a header, but of no room. Returning
  // nullopt here would say that the row is no header at all.
  if (all[row].room == nullptr) return std::optional<std::string>();
  return std::optional<std::string>(all[row].room->channel);
}

void JoinPage::select_lit(std::string_view text) {
  const auto row = parse_index(text);
  // The text may name a row that is gone, and a hidden page selects nothing; in either case the
  // old selection stays.
  if (row && shown_ && *row < entries().size()) select(*row);
}

void JoinPage::select(std::uint64_t row) {
  const auto all = entries();
  if (row >= all.size()) return;
  JoinSelection selection{row, std::nullopt, std::nullopt};
  if (all[row].game != nullptr) selection.game = *all[row].game;
  // A room's game records its room as well, but selection_matches goes by the game whenever there
  // is one.
  if (all[row].room != nullptr) selection.room = all[row].room->name;
  selection_ = std::move(selection);
}

// Searches from the top, so of two entries that match equally the earlier is taken. None means
// nothing is remembered or it has left the list.
std::optional<std::uint64_t> JoinPage::find_selection(const std::vector<JoinEntry>& all) const {
  if (!selection_) return std::nullopt;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (selection_matches(*selection_, all[i])) return i;
  }
  return std::nullopt;
}

// Needs the list to exist; update calls it only after that check.
JoinStatus JoinPage::status_at(std::int64_t now) const {
  JoinStatus status;
  status.status = list_->status();
  status.busy = busy_;
  status.server = config_.wormnet_host;
  status.client_text = list_->client_text();
  status.refused_status = list_->refused_status();
  status.lan_problem = list_->lan_problem();
  status.nick = wormnet::clean_nick(config_.nick);
  // Whole seconds, rounded down: a read at 10000 seen at 12900 is 2 s ago. A time below 0 leaves
  // the value unset, which read_note_text shows as still reading.
  if (list_->read_at() >= 0) status.seconds_since_read = (now - list_->read_at()) / 1000;
  const std::int64_t left = list_->retry_at() - now;
  // Rounded up so that the countdown doesn't reach 0 while time is left: 1 ms gives 1 s, 1000 ms
  // gives 1 s, 1001 ms gives 2 s. A time already past gives 0.
  status.seconds_to_retry = left > 0 ? (left + 999) / 1000 : 0;
  return status;
}

void JoinPage::update(PageSurface& surface, bool shown, std::int64_t now) {
  if (shown && !list_) {
    spdlog::info("the games to join are read from {}", config_.wormnet_host);
    list_ = maker_(config_);
    // Taken at once so that a new list's first retry time isn't mistaken for a changed one below.
    retry_seen_ = list_->retry_at();
  }
  if (!list_) return;
  // The request is cleared even when the page is hidden, so one made then is dropped and doesn't
  // restart the list later. Without a list this line isn't reached, and the request waits.
  const bool read = std::exchange(read_requested_, false);
  if (read && shown) list_->restart(now);

  // Asked after a restart and before the list's update, so a read that is over by the end of this
  // turn still counts as one that ended.
  const bool was_busy = busy_ || list_->busy();
  // A hidden page lets a running read finish but doesn't step an idle list.
  if (shown || list_->busy()) list_->update(now);
  busy_ = list_->busy();
  const std::int64_t retry = list_->retry_at();
  const bool retry_changed = retry != retry_seen_;
  retry_seen_ = retry;
  // A moved retry time also tells of a read that ended, for one that was never seen busy between
  // two turns.
  if (!busy_ && (was_busy || retry_changed)) {
    spdlog::info("the games to join were read, {} listed: {}", list_->rows().size(), join_status_text(status_at(now)));
  }

  const bool appeared = shown && !shown_;
  // Set before the early return, so that hiding the page is noticed and its next showing counts as
  // an appearance.
  shown_ = shown;
  if (!shown) return;

  const std::string focused = surface.focused_id();
  const bool on_tab = focused == "tab-game";
  const bool row_focused = parse_row_id(focused).has_value();
  // Appearing asks for a first game to be focused. The wish lasts while focus stays on the tab and
  // ends once it is elsewhere, so a list that arrives late doesn't pull focus away from where the
  // player has gone.
  if (appeared || !on_tab) focus_first_ = appeared || on_tab;

  const auto& rows = list_->rows();
  // Held to the number of rows, so that the comparison and the copy below can't run past their
  // end.
  const std::size_t local_count = std::min(list_->local_count(), rows.size());
  const wormnet::LanProblem lan_problem = list_->lan_problem();
  if (lan_problem != lan_problem_) {
    if (lan_problem != wormnet::LanProblem::none) {
      // The machine's network, not a fault of the program: the page tells it.
      spdlog::info("the local network can't be searched: {}", lan_problem_reason(lan_problem));
    } else {
      spdlog::info("the local network can be searched again");
    }
  }
  // Must cover everything the rows are built from, the search problem in the local header
  // included, because the old rows are kept when this is false. The sizes are compared before
  // std::equal, which reads as many rows as local_ holds.
  const bool changed = appeared || local_count != local_.size() ||
                       !std::equal(local_.begin(), local_.end(), rows.begin()) || list_->rooms() != rooms_ ||
                       lan_problem != lan_problem_;
  // Stored only now, since the log and the test above need the old value.
  lan_problem_ = lan_problem;
  std::optional<std::uint64_t> to_focus;
  if (changed) {
    // Read before the selection may be dropped; it is the fallback place for the focus.
    const std::uint64_t old_row = selection_ ? selection_->row : 0;
    local_.assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(local_count));
    rooms_ = list_->rooms();
    // Built after both copies are replaced, as its pointers lead into them.
    const auto all = entries();
    const auto found = find_selection(all);
    if (selection_) {
      if (found) {
        selection_->row = *found;
      } else {
        // What was selected is no longer listed. It is forgotten here, but a row focused below
        // becomes the new selection.
        selection_.reset();
      }
    }
    if (row_focused) {
      // Focus follows the same game or header to its new row. If that is gone it stays at the same
      // place, held to the last row: from row 5 in a list now of 4 entries it goes to row 3.
      to_focus = found ? *found : std::min<std::uint64_t>(old_row, all.size() - 1);
    } else if (focus_first_ && on_tab) {
      if (found) {
        to_focus = found;
      } else {
        // With no remembered row the first game is taken, passing over headers. If there is no
        // game yet, focus_first_ stays set and the next change of the list tries again.
        const auto game = std::find_if(all.begin(), all.end(), [](const JoinEntry& e) { return e.game != nullptr; });
        if (game != all.end()) to_focus = static_cast<std::uint64_t>(game - all.begin());
      }
    }
  }

  JoinView view{local_, rooms_, status_at(now), std::nullopt};
  // The row about to be focused goes first, because the selection is brought up to date only after
  // the push.
  if (to_focus) {
    view.selected = to_focus;
  } else if (selection_) {
    view.selected = selection_->row;
  }
  // The rows are made of the copies alone, so they change only with them.
  push_join_model(surface, view, given_, !changed);

  if (to_focus) {
    focus_first_ = false;
    select(*to_focus);
    // Comes between the push and the focus, so that a row which is new in the list has its element
    // before it is looked up by id.
    surface.update();
    if (!surface.focus(row_id(*to_focus))) spdlog::warn("the WormNET page's row {} takes no focus", *to_focus);
  }
}

}  // namespace pvr::app
