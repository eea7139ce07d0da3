/// @file lobby_games.h The application's two online games behind one
/// interface: the game this player hosts (`HostGame`) and the game of
/// another player this player joins (`JoinedGame`). Each opens, ticks and
/// closes its lobby runtime, logs each stage in one sentence, turns
/// refusals, failures and the end of a stay into toasts, carries out the
/// player's lobby actions and hands the online rounds to the application
/// and takes them back. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lobby_rows/lobby_rows.h"
#include "app/menu_lobby.h"
#include "app/online_pages/host_page.h"
#include "app/online_pages/join_page.h"
#include "app/overlays/toast.h"
#include "app/schemes/game_schemes.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/teams/team_file.h"
#include "game/online/online_link.h"
#include "rmlui/ui.h"
#include "startup/settings/app_start.h"
#include "wormnet/hosted_lobby.h"
#include "wormnet/joined_lobby.h"

namespace pvr::app {

/// A game of the list of games to join.
using ListedGame = wormnet::GameRow;

/// What the application and the menu ask of the current lobby game, hosted
/// or joined. Every operation is virtual so that tests give games of their
/// own.
class LobbyGame {
 public:
  LobbyGame() = default;
  LobbyGame(const LobbyGame&) = delete;
  LobbyGame& operator=(const LobbyGame&) = delete;
  LobbyGame(LobbyGame&&) = default;
  LobbyGame& operator=(LobbyGame&&) = default;
  virtual ~LobbyGame() = default;
  /// Holds a lobby the player is in.
  virtual bool holds_lobby() const { return false; }
  /// The lobby's team rows; empty without a lobby.
  virtual std::vector<LobbyTeamRow> teams() const { return {}; }
  /// Puts one team of the team file into the game: the index of its row,
  /// or none when it wasn't taken.
  virtual std::optional<std::uint64_t> add_team(std::uint8_t place, const assets::WgtTeam& team, rmlui::UI& ui);
  /// The chat line being typed changed.
  virtual void type(std::string_view text);
  /// Sends a typed chat line.
  virtual void say(std::string_view text, rmlui::UI& ui);
  /// The player's ready toggle.
  virtual void ready(rmlui::UI& ui);
  /// The round being set up or played; none without one.
  virtual const wormnet::OnlineRound* round() const { return nullptr; }
  /// Between two rounds of a match.
  virtual bool between_rounds() const { return false; }
  /// The application counted the round it played.
  virtual std::optional<ToastText> round_over(const game::CountedOnlineRound& counted, rmlui::UI& ui);
  /// The round could not be played.
  virtual std::optional<ToastText> round_failed(std::string_view error, rmlui::UI& ui);
  /// The round ends as this machine's player quit it: the game is left
  /// (closed on the hosting side) and the toast says the player quit.
  virtual std::optional<ToastText> round_quit(rmlui::UI& ui);
  /// Hands the lobby page this game's view, only what changed; a game
  /// without a lobby shows a closed hosted game with nobody in it.
  virtual void refresh_lobby(rmlui::UI& ui);
  /// The lobby page's fields as this game showed them last.
  const rmlui::ModelContents& lobby_shown() const { return lobby_shown_; }

 protected:
  /// The lobby page's fields as this game showed them last; emptied when a
  /// game opens or is joined.
  rmlui::ModelContents lobby_shown_;
};

/// "{}'s game" with the player's name trimmed of spaces, "Worm" for none.
std::string default_game_name(std::string_view player_name);
/// Why a player was refused, as the host's log and toast say it.
std::string refusal_text(protocol::lobby::RefusalKind kind, std::string_view refused_name, std::string_view host_name,
                         bool in_room);

/// The toast's text of a hosted game that didn't open.
std::string hosted_failure_text(const wormnet::HostSockets& sockets);
/// Why a joined game's stay ended.
std::string joined_end_text(protocol::lobby::CloseReason reason);
/// Why a password the game's text can't carry isn't sent.
std::string hosted_failure_reason_password();

/// Keeps a flood of refused joiners out of the log: one line per address
/// every 10 s at most; the next line counts those left out.
class RefusalLog {
 public:
  static constexpr std::int64_t kQuietMs = 10'000;
  /// Addresses remembered; the longest quiet goes first.
  static constexpr std::size_t kMaxAddresses = 256;
  /// None when the line is left out; else how many were left out before.
  std::optional<std::uint64_t> admit(std::string_view address, std::int64_t now);

 private:
  struct Seen {
    std::string address;
    std::int64_t logged = 0;
    std::uint64_t left_out = 0;
  };
  std::deque<Seen> seen_;
};

/// The game this player hosts; closed while none is hosted.
class HostGame : public LobbyGame {
 public:
  HostGame(pvr::startup::NetworkConfig network, bool wormnat2);
  ~HostGame() override;
  /// Moved only before a game opens, with the application.
  HostGame(HostGame&&) = default;
  HostGame& operator=(HostGame&&) = delete;

  bool is_open() const { return lobby_ != nullptr; }
  bool is_closing() const { return !closing_.empty() || closing_turns_ > 0; }
  /// Open, or closing with its WormNET requests.
  virtual bool alive() const { return is_open() || is_closing(); }
  /// The application's tests: as if a closed game still had requests for
  /// that many turns without the lobby.
  void keep_closing_for(std::uint32_t turns) { closing_turns_ = turns; }
  bool holds_lobby() const override { return is_open(); }

  // The Host a game page.
  /// The room by its channel's bytes as the IRC server names it; none for
  /// the local network.
  virtual void choose_room(const std::optional<std::string>& room, std::string_view player_name, rmlui::UI& ui);
  virtual void set_name(std::string_view name);
  virtual void set_password(std::string_view password);
  virtual void set_wormnat2(bool on, rmlui::UI& ui);
  void refresh_host_page(PageSurface& surface);
  void refresh_host_page(rmlui::UI& ui) {
    UiSurface surface(ui);
    refresh_host_page(surface);
  }
  /// Opens the game, closing an open one first.
  virtual void open(std::string_view player_name, const std::filesystem::path& game_folder,
                    const assets::BuiltinSchemes& schemes, std::uint32_t random, rmlui::UI& ui);
  /// Closes the open game; it goes on finishing its WormNET requests.
  void close();

  /// One turn: a game no longer kept open closes; the toast to show.
  virtual std::optional<ToastText> update(pvr::rmlui::UI& ui, bool keep_open, std::uint64_t now_ms);

  // The lobby page.
  std::vector<LobbyTeamRow> teams() const override;
  std::optional<std::uint64_t> add_team(std::uint8_t place, const assets::WgtTeam& team, rmlui::UI& ui) override;
  void type(std::string_view text) override;
  void say(std::string_view text, rmlui::UI& ui) override;
  void ready(rmlui::UI& ui) override;
  const wormnet::OnlineRound* round() const override;
  bool between_rounds() const override;
  std::optional<ToastText> round_over(const game::CountedOnlineRound& counted, rmlui::UI& ui) override;
  std::optional<ToastText> round_failed(std::string_view error, rmlui::UI& ui) override;
  std::optional<ToastText> round_quit(rmlui::UI& ui) override;

  /// A team row opened (or, for the open one, closed) and taken out; each
  /// gives the element to focus then.
  virtual std::optional<std::string> open_team(std::optional<std::uint64_t> team_number, rmlui::UI& ui);
  virtual std::optional<std::string> remove_team(rmlui::UI& ui);
  /// The open team's colour, worms and handicap stepped by +1 or -1.
  virtual void step_colour(std::int32_t step, rmlui::UI& ui);
  virtual void step_worms(std::int32_t step, rmlui::UI& ui);
  virtual void step_handicap(std::int32_t step, rmlui::UI& ui);
  virtual void choose_library_map(std::string_view name, std::uint32_t seed, rmlui::UI& ui);
  virtual void choose_own_map(const utils::Bytes& map, std::optional<std::uint32_t> seed, rmlui::UI& ui);
  virtual void start(const std::filesystem::path& game_folder, std::uint32_t random, rmlui::UI& ui);
  virtual void back_to_lobby(const std::filesystem::path& game_folder, std::uint32_t random, rmlui::UI& ui);
  virtual void send_away(std::string_view player, rmlui::UI& ui);
  /// The players other than the host while the Host is in its lobby phase.
  virtual std::vector<std::string> guest_names() const;
  virtual std::string map_name() const;
  /// The lobby's map, for the menu.
  virtual LobbyMap map() const;
  void refresh_lobby(rmlui::UI& ui) override;

  bool wormnat2() const { return wormnat2_; }
  std::optional<std::uint32_t> pending_seed() const { return pending_seed_; }
  const std::optional<utils::Bytes>& own_map() const { return own_map_; }
  const std::string& game_name() const { return game_name_; }
  const std::optional<std::string>& room() const { return room_; }
  const std::optional<std::string>& open_team_name() const { return open_team_; }
  const wormnet::HostedLobby* lobby() const { return lobby_.get(); }
  wormnet::HostedLobby* lobby() { return lobby_.get(); }
  std::size_t closing_count() const { return closing_.size(); }

 private:
  std::optional<ToastText> take_refusals();
  /// The open team's row while the Host is in the lobby phase.
  std::optional<std::size_t> open_team_row() const;
  std::string where_text() const;
  protocol::lobby::HostPhase phase() const;

  pvr::startup::NetworkConfig network_;
  /// Its lobbies read it: kept at one address.
  std::unique_ptr<GameSchemes> schemes_ = std::make_unique<GameSchemes>();
  /// The room's name as the pages show it (UTF-8).
  std::optional<std::string> room_;
  /// The room's channel as the IRC server names it: what the listing carries.
  std::optional<std::string> channel_;
  std::optional<std::string> typed_name_;
  std::string name_box_;
  std::string password_box_;
  bool wormnat2_ = true;
  std::unique_ptr<wormnet::HostedLobby> lobby_;
  std::string game_name_;
  std::optional<std::uint32_t> pending_seed_;
  std::optional<utils::Bytes> own_map_;
  std::string chat_box_;
  std::optional<std::string> open_team_;
  std::uint64_t open_team_index_ = 0;
  std::uint64_t player_limit_ = 0;
  bool opening_reported_ = false;
  bool failure_reported_ = false;
  std::int64_t now_ = 0;
  RefusalLog refusal_log_;
  std::uint32_t closing_turns_ = 0;
  std::vector<std::unique_ptr<wormnet::HostedLobby>> closing_;
};

/// The game of another player this player joins; none while not joined.
class JoinedGame : public LobbyGame {
 public:
  JoinedGame() = default;
  ~JoinedGame() override;
  JoinedGame(JoinedGame&&) = default;
  JoinedGame& operator=(JoinedGame&&) = delete;

  bool is_joined() const { return lobby_ != nullptr; }
  bool is_closing() const { return !left_.empty(); }
  /// Joined: the current lobby game.
  virtual bool alive() const { return is_joined(); }
  bool holds_lobby() const override { return is_joined(); }

  /// Joins a listed game, leaving a joined one first; the toast when the
  /// join can't start.
  virtual std::optional<ToastText> join(const ListedGame& game, std::string_view player_name,
                                        const assets::BuiltinSchemes& schemes, std::uint32_t random,
                                        rmlui::UI& ui);
  /// One turn: a game no longer kept open is left; the toast to show.
  virtual std::optional<ToastText> update(pvr::rmlui::UI& ui, bool keep_open, std::uint64_t now_ms);
  void leave();

  std::vector<LobbyTeamRow> teams() const override;
  std::optional<std::uint64_t> add_team(std::uint8_t place, const assets::WgtTeam& team, rmlui::UI& ui) override;
  void type(std::string_view text) override;
  void say(std::string_view text, rmlui::UI& ui) override;
  void ready(rmlui::UI& ui) override;
  const wormnet::OnlineRound* round() const override;
  bool between_rounds() const override;
  std::optional<ToastText> round_over(const game::CountedOnlineRound& counted, rmlui::UI& ui) override;
  std::optional<ToastText> round_failed(std::string_view error, rmlui::UI& ui) override;
  std::optional<ToastText> round_quit(rmlui::UI& ui) override;

  /// The password box becomes the text.
  virtual void set_password(std::string_view text);
  /// Sends the typed password while the host asks for it; the toast when
  /// the game's text can't carry it (the box is kept then).
  virtual std::optional<ToastText> send_password(rmlui::UI& ui);
  /// Takes one of the player's teams back out of the game.
  virtual void take_back_team(std::uint64_t team_number, rmlui::UI& ui);
  virtual PasswordState password_countdown() const;
  void refresh_lobby(rmlui::UI& ui) override;

  const wormnet::JoinedLobby* lobby() const { return lobby_.get(); }
  wormnet::JoinedLobby* lobby() { return lobby_.get(); }
  const ListedGame& game() const { return game_; }
  const std::string& chat_box() const { return chat_box_; }
  const std::string& password_box() const { return password_box_; }
  std::size_t left_count() const { return left_.size(); }

 private:
  std::unique_ptr<GameSchemes> schemes_ = std::make_unique<GameSchemes>();
  std::unique_ptr<wormnet::JoinedLobby> lobby_;
  ListedGame game_;
  std::string nick_;
  bool in_lobby_once_ = false;
  bool password_reported_ = false;
  bool end_reported_ = false;
  std::optional<std::string> end_text_;
  std::int64_t now_ = 0;
  std::string pending_team_;
  std::string chat_box_;
  std::string password_box_;
  std::vector<std::unique_ptr<wormnet::JoinedLobby>> left_;
};

}  // namespace pvr::app
