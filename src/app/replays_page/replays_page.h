/// @file replays_page.h The Replays page's data model "replays": the rows of
/// the game folder's recordings, the card of the lit row with its map
/// picture, the page's action "replays:play:N", and the list's state across
/// a visit of the page (read once per visit, the cards read so far, the
/// lit recording). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/previews/map_previews.h"
#include "assets/schemes/builtin_schemes.h"
#include "game/maps/map_preview.h"
#include "match_engine/recordings/recording_files.h"
#include "protocol/recording_card.h"
#include "rmlui/ui.h"

namespace pvr::app {

using match_engine::RecordingEntry;
using protocol::wagame::CardTeam;
using protocol::wagame::RecordingCard;

inline constexpr std::string_view kReplaysModel = "replays";

// The model's fields.
inline constexpr std::string_view kReplaysListed = "listed";
inline constexpr std::string_view kReplaysRows = "rows";
inline constexpr std::string_view kReplaysCountNote = "count_note";
inline constexpr std::string_view kReplaysMore = "more";
inline constexpr std::string_view kReplaysMoreNote = "more_note";
inline constexpr std::string_view kReplaysOldNote = "old_note";
inline constexpr std::string_view kReplaysPlayHint = "play_hint";
inline constexpr std::string_view kReplaysNoGame = "no_game";
inline constexpr std::string_view kReplaysEmpty = "empty";
/// The page writes the lit row's `action` text into it.
inline constexpr std::string_view kReplaysLit = "lit";
inline constexpr std::string_view kReplaysCard = "card";
inline constexpr std::string_view kReplaysCardTitle = "card_title";
inline constexpr std::string_view kReplaysCardWhen = "card_when";
inline constexpr std::string_view kReplaysCardOld = "card_old";
inline constexpr std::string_view kReplaysCardAction = "card_action";
inline constexpr std::string_view kReplaysCardBack = "card_back";
inline constexpr std::string_view kReplaysPlaceNote = "place_note";
inline constexpr std::string_view kReplaysRowRight = "row_right";
inline constexpr std::string_view kReplaysCardFacts = "card_facts";
inline constexpr std::string_view kReplaysCardTeams = "card_teams";
inline constexpr std::string_view kReplaysCardLength = "card_length";
inline constexpr std::string_view kReplaysCardMade = "card_made";
inline constexpr std::string_view kReplaysCardMapBox = "card_map_box";
inline constexpr std::string_view kReplaysCardMap = "card_map";

// The fields of a row of `rows`.
inline constexpr std::string_view kReplayRowTitle = "title";
inline constexpr std::string_view kReplayRowKind = "kind";
inline constexpr std::string_view kReplayRowDate = "date";
inline constexpr std::string_view kReplayRowAction = "action";
inline constexpr std::string_view kReplayRowOld = "old";

// The fields of a row of `card_teams`.
inline constexpr std::string_view kReplayTeamName = "name";
inline constexpr std::string_view kReplayTeamColour = "colour";
inline constexpr std::string_view kReplayTeamWorms = "worms";

/// The page's action to play a row: this and the row number in decimal.
inline constexpr std::string_view kReplaysPlayAction = "replays:play:";
/// A row's element id: this and the row number in decimal.
inline constexpr std::string_view kReplayRowIdPrefix = "replay-";
/// The element id the page gives the card's play button.
inline constexpr std::string_view kReplaysCardPlayId = "card-play";
/// The global class set while the list holds a recording.
inline constexpr std::string_view kReplaysListedClass = "replays-listed";
/// The lit recording's map picture, shown by the page as "picture:replay-map".
inline constexpr std::string_view kReplayMapPicture = "replay-map";

/// At most this many recordings are listed, and have their logic version read.
inline constexpr std::size_t kListedRecordings = 300;

/// The recordings list the page shows: whether the game folder is a game
/// folder, and every recording of it, newest first.
struct RecordingsList {
  bool game_folder = false;
  std::vector<RecordingEntry> entries;
};

/// The rows the page lists: min(total, 300).
std::size_t listed_count(std::size_t total);

/// Adds the model "replays" with the fields of an empty list whose game
/// folder is not a game folder; the error is the interface layer's. Called
/// once at start-up.
std::expected<void, std::string> add_replays_model(rmlui::UI& ui);
/// Every field of the model for the list; the card's fields are cleared.
rmlui::ModelContents replays_fields(const RecordingsList& list);
/// Sets every field of replays_fields (logging "the Replays page can't show
/// {}: {}" for one that can't be set) and the class "replays-listed".
void show_replays(rmlui::UI& ui, const RecordingsList& list);

/// The card's fields for a row with its card (none when the card wasn't
/// read); none when the row isn't listed.
std::optional<rmlui::ModelContents> replay_card_fields(std::span<const RecordingEntry> entries, std::uint64_t row,
                                                       const std::optional<RecordingCard>& card);
/// Sets the card's fields of a listed row (logging "the Replays page's card
/// can't show {}: {}" for one that can't be set); a row that isn't listed
/// changes nothing.
void show_replay_card(rmlui::UI& ui, std::span<const RecordingEntry> entries, std::uint64_t row,
                      const std::optional<RecordingCard>& card);
/// Registers the picture as "replay-map" and sets `card_map_box` and
/// `card_map` to whether it shows; the result is that.
bool show_replay_card_map(rmlui::UI& ui, const std::optional<game::MapPicture>& picture);

/// The row number of "replays:play:" and decimal digits that fit 64 bits.
std::optional<std::uint64_t> parse_replays_action(std::string_view text);
/// "replay-" and the row number.
std::string replay_element_id(std::uint64_t row);
/// "A, B against C" by alliance in order of first appearance, or "{}-way
/// match" with three alliances or more; empty without teams.
std::string replay_match_title(std::span<const CardTeam> teams);
/// "m:ss", or "h:mm:ss" from an hour; parts of a second are dropped.
std::string recording_length_text(std::uint64_t length_ms);

/// Reads a recording's logic version; none when it doesn't read.
using LogicReader = std::function<std::optional<std::int32_t>(const std::filesystem::path&)>;
/// Reads a recording's card; none when it doesn't read.
using CardReader = std::function<std::optional<RecordingCard>(const std::filesystem::path&)>;

/// The card reader of the files: recording_card, none when it isn't valid.
std::optional<RecordingCard> read_recording_card(const std::filesystem::path& path);

/// The recordings of the game folder (UTF-8; none listed when it is not a
/// game folder), the first 300 marked old when their logic version reads
/// and is too old; the others, and those whose version doesn't read, are
/// not marked.
RecordingsList read_recordings(std::string_view game_folder_utf8, bool is_game_folder, const LogicReader& logic);

/// The row to focus when the list is shown: the remembered recording's when
/// it is listed, else row 0; none for an empty list.
std::optional<std::size_t> row_to_focus(std::span<const RecordingEntry> entries,
                                        const std::filesystem::path& remembered);

/// Runs a pass of page actions in order: the first "replays:play:" action
/// calls `play` with its row, later ones are ignored; once one played and
/// `on_menu` says the screen is no longer the menu, the rest are dropped.
/// Every other action goes to `other`.
void run_replay_actions(std::span<const std::string> actions, const std::function<void(std::uint64_t)>& play,
                        const std::function<bool()>& on_menu, const std::function<void(const std::string&)>& other);

/// The Replays page across a visit: the list read once when the page opens,
/// the cards read so far by row, the lit recording, the recording that
/// failed to play and the one to focus when the list is read again.
class ReplaysPage {
 public:
  ReplaysPage();
  ReplaysPage(LogicReader logic, CardReader card);

  /// The per-turn refresh. On the page with the list not read since it
  /// opened: reads the list, forgets the cards and the failed recording,
  /// shows the list and gives the element id of the row to focus (the
  /// remembered recording's, taken, else row 0; none for an empty list).
  /// Off the page with the list read: forgets the wanted map picture and
  /// that the list was read.
  std::optional<std::string> refresh(rmlui::UI& ui, bool on_page, std::string_view game_folder_utf8,
                                     bool is_game_folder, ReplayMaps& maps);

  /// The row the "lit" texts of a pass name (the last that reads decides);
  /// ignored while the list isn't read.
  std::optional<std::uint64_t> lit_row(std::span<const rmlui::ShownValue> shown) const;
  /// Lights a listed row: it becomes the lit recording, its card comes from
  /// the cache or is read into it and shown, and its map picture is wanted
  /// (with the schemes; without them the wish is cleared) and shown at once
  /// when cached. False for a row that isn't listed.
  bool light(rmlui::UI& ui, std::uint64_t row, const std::filesystem::path& game_folder,
             const assets::BuiltinSchemes* schemes, ReplayMaps& maps);
  /// Per turn: shows a finished map picture when the list is read.
  void update_map(rmlui::UI& ui, ReplayMaps& maps);

  /// The recording focused when the list is next read.
  void remember(std::filesystem::path recording) { remembered_ = std::move(recording); }
  void set_failed(std::filesystem::path recording) { failed_ = std::move(recording); }

  bool listed() const { return listed_; }
  const RecordingsList& list() const { return list_; }
  /// The listed entry of a row; null when it isn't listed.
  const RecordingEntry* entry(std::uint64_t row) const;
  const std::optional<std::filesystem::path>& lit() const { return lit_; }
  const std::optional<std::filesystem::path>& failed() const { return failed_; }
  std::size_t cached_cards() const { return cards_.size(); }

 private:
  LogicReader logic_;
  CardReader card_;
  RecordingsList list_;
  bool listed_ = false;
  std::map<std::uint64_t, std::optional<RecordingCard>> cards_;
  std::optional<std::filesystem::path> lit_;
  std::optional<std::filesystem::path> failed_;
  std::filesystem::path remembered_;
};

}  // namespace pvr::app
