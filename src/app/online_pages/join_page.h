/// @file join_page.h The Join a game page: the games of the local network
/// and WormNET's rooms with their games as one list of rows, the remembered
/// row and the focus kept on the same game while the list moves, the page's
/// model "join" given only the values that changed, and the readers of the
/// page's events. Main thread only; stepped once a turn with "now".
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/online_pages/page_surface.h"
#include "rmlui/models.h"
#include "wormnet/game_list.h"
#include "wormnet/join_list_config.h"

namespace pvr::app {

inline constexpr std::string_view kJoinModel = "join";

/// What the page reads of the list of games to join; the program's is a
/// `wormnet::GameList`.
class JoinSource {
 public:
  JoinSource() = default;
  JoinSource(const JoinSource&) = delete;
  JoinSource& operator=(const JoinSource&) = delete;
  virtual ~JoinSource() = default;
  virtual void update(std::int64_t now) = 0;
  virtual void restart(std::int64_t now) = 0;
  virtual bool busy() const = 0;
  virtual std::int64_t retry_at() const = 0;
  /// Below 0 before the first read.
  virtual std::int64_t read_at() const = 0;
  virtual wormnet::ListStatus status() const = 0;
  virtual const std::string& client_text() const = 0;
  virtual const std::vector<wormnet::RoomRow>& rooms() const = 0;
  /// The local-network games first, then each room's.
  virtual const std::vector<wormnet::GameRow>& rows() const = 0;
  virtual std::size_t local_count() const = 0;
  /// The status a refused login came with, when that alone refused.
  virtual std::int32_t refused_status() const { return 0; }
  /// Why the local network can't be searched.
  virtual wormnet::LanProblem lan_problem() const { return wormnet::LanProblem::none; }
};

/// Makes the list when the page is first shown.
using JoinSourceMaker = std::function<std::unique_ptr<JoinSource>(const wormnet::JoinListConfig&)>;
/// The program's: a `wormnet::GameList` of the config.
std::unique_ptr<JoinSource> make_game_list(const wormnet::JoinListConfig& config);

/// The remembered row, with what finds it again after the list moved.
struct JoinSelection {
  std::uint64_t row = 0;
  std::optional<wormnet::GameRow> game;
  std::optional<std::string> room;
};

/// One row of the page: a header (no game) of a room or, without a room,
/// of the local network; or a game.
struct JoinEntry {
  const wormnet::RoomRow* room = nullptr;
  const wormnet::GameRow* game = nullptr;
};

/// The local-network header, its games, then each room's header and games.
std::vector<JoinEntry> join_entries(std::span<const wormnet::GameRow> local,
                                    std::span<const wormnet::RoomRow> rooms);

struct JoinStatus {
  wormnet::ListStatus status = wormnet::ListStatus::connecting;
  bool busy = false;
  std::string server;
  std::string client_text;
  std::string nick;
  std::optional<std::int64_t> seconds_since_read;
  std::int64_t seconds_to_retry = 0;
  /// The status a refused login came with when that alone refused (0
  /// otherwise).
  std::int32_t refused_status = 0;
  wormnet::LanProblem lan_problem = wormnet::LanProblem::none;
};

/// The rows are the page's own copies, not owned here.
struct JoinView {
  std::span<const wormnet::GameRow> local;
  std::span<const wormnet::RoomRow> rooms;
  JoinStatus status;
  std::optional<std::uint64_t> selected;
};

std::string join_status_text(const JoinStatus& status);
std::string read_note_text(const JoinStatus& status);
/// Why the local network can't be searched, in lower case for the log;
/// empty when it can.
std::string_view lan_problem_reason(wormnet::LanProblem problem);
/// "Your local network can't be searched: {}." with the reason, for the
/// local-network header; empty when it can.
std::string lan_problem_text(wormnet::LanProblem problem);
/// The whole model of a view, "lit" empty.
rmlui::ModelContents join_model(const JoinView& view);
/// "join-row-" and the row's index.
std::string row_id(std::uint64_t row);

/// Decimal digits only, not empty, fitting in 64 bits.
std::optional<std::uint64_t> parse_index(std::string_view text);
std::optional<std::uint64_t> parse_join_host(std::string_view action);
std::optional<std::uint64_t> parse_join_game(std::string_view action);
std::optional<std::uint64_t> parse_row_id(std::string_view id);

/// Adds the model "join" of an empty view.
std::expected<void, std::string> add_join_model(rmlui::UI& ui);

/// The page's state behind the list, for the application's whole life.
class JoinPage {
 public:
  explicit JoinPage(wormnet::JoinListConfig config, JoinSourceMaker maker = make_game_list);
  virtual ~JoinPage() = default;
  JoinPage(JoinPage&&) = default;
  JoinPage& operator=(JoinPage&&) = default;

  /// One turn: shown while the menu shows this page.
  void update(PageSurface& surface, bool shown, std::int64_t now);
  void update(rmlui::UI& ui, bool shown, std::int64_t now) {
    UiSurface surface(ui);
    update(surface, shown, now);
  }
  /// The game of a game row; none for a header or a row past the end.
  virtual std::optional<wormnet::GameRow> game_at(std::uint64_t row) const;
  /// For a header row: its room's channel as the IRC server names it (what
  /// a game hosted there is listed under), none inside for the local network;
  /// none outside for any other row.
  virtual std::optional<std::optional<std::string>> room_at(std::uint64_t row) const;
  /// The page's "lit" value: selects the row when it reads and is listed.
  virtual void select_lit(std::string_view text);
  void select(std::uint64_t row);
  /// The settings' player name; another nick makes the list anew.
  void set_player_name(std::string name);
  const std::string& player_name() const { return config_.nick; }
  void read_again() { read_requested_ = true; }
  bool read_asked() const { return read_requested_; }
  const std::optional<JoinSelection>& selection() const { return selection_; }
  const rmlui::ModelContents& given() const { return given_; }
  bool has_list() const { return list_ != nullptr; }

 private:
  std::vector<JoinEntry> entries() const { return join_entries(local_, rooms_); }
  std::optional<std::uint64_t> find_selection(const std::vector<JoinEntry>& entries) const;
  JoinStatus status_at(std::int64_t now) const;

  wormnet::JoinListConfig config_;
  JoinSourceMaker maker_;
  std::unique_ptr<JoinSource> list_;
  std::vector<wormnet::GameRow> local_;
  std::vector<wormnet::RoomRow> rooms_;
  wormnet::LanProblem lan_problem_ = wormnet::LanProblem::none;
  rmlui::ModelContents given_;
  std::optional<JoinSelection> selection_;
  bool busy_ = false;
  std::int64_t retry_seen_ = 0;
  bool shown_ = false;
  bool focus_first_ = false;
  bool read_requested_ = false;
};

/// Gives the surface every value of the view's model that differs from the
/// given one ("the WormNET page can't show {}: {}" for a refused one); the
/// new model becomes the given one. With same_rows the view's rows are
/// those the given model was made of: its rows are kept as they are, not
/// made again nor compared.
void push_join_model(PageSurface& surface, const JoinView& view, rmlui::ModelContents& given, bool same_rows = false);

}  // namespace pvr::app
