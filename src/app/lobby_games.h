/// @file lobby_games.h The application's online games while they stay idle:
/// the hosted game, the joined game and the list of games to join, with the
/// operations the menu and the application call on the lobby game that is
/// active. None holds a lobby, gives a round or tells a toast yet; the
/// online work makes them real behind the same calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lobby_rows/lobby_rows.h"
#include "app/menu_lobby.h"
#include "app/overlays/toast.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/teams/team_file.h"
#include "rmlui/ui.h"
#include "startup/settings/app_start.h"

namespace pvr::app {

/// What the application and the menu ask of the active lobby game, hosted
/// or joined. The idle games answer with nothing; every operation is
/// virtual so that the online work, and the tests, give games that play.
class LobbyGame {
 public:
  LobbyGame() = default;
  LobbyGame(const LobbyGame&) = default;
  LobbyGame(LobbyGame&&) = default;
  LobbyGame& operator=(const LobbyGame&) = default;
  LobbyGame& operator=(LobbyGame&&) = default;
  virtual ~LobbyGame() = default;
  /// Holds a lobby the player is in.
  virtual bool holds_lobby() const { return false; }
  /// The lobby's team rows, fed to the menu every turn.
  virtual std::vector<LobbyTeamRow> teams() const { return {}; }
  /// Adds one of the player's saved teams; the lobby's row it took, or none
  /// when the lobby refused it.
  virtual std::optional<std::uint64_t> add_team(std::uint8_t number, const assets::WgtTeam& team, rmlui::UI& ui);
  /// The chat line as typed so far.
  virtual void type(std::string_view text);
  /// Says a chat line.
  virtual void say(std::string_view text, rmlui::UI& ui);
  /// Tells the lobby the player is ready.
  virtual void ready(rmlui::UI& ui);
  /// The lobby is between two rounds of a match.
  virtual bool between_rounds() const { return false; }
  /// Hands the lobby page this game's view; the idle game's is a closed
  /// hosted game with nobody in it.
  virtual void refresh_lobby(rmlui::UI& ui);

 protected:
  /// The lobby page's fields as this game showed them last; emptied when a
  /// game opens or is joined.
  rmlui::ModelContents lobby_shown_;
};

/// The hosted online game; idle when none is hosted.
class HostGame : public LobbyGame {
 public:
  HostGame(pvr::startup::NetworkConfig network, bool wormnat2);
  /// Holds a lobby or has lobbies still closing with their peers.
  virtual bool alive() const { return closing_turns_ > 0; }

  /// The typed game name and password.
  virtual void set_name(std::string_view name);
  virtual void set_password(std::string_view password);
  virtual void set_wormnat2(bool on, rmlui::UI& ui);
  /// Prepares the host page for a WormNET room, or the local network.
  virtual void choose_room(const std::optional<std::string>& room, std::string_view player_name, rmlui::UI& ui);
  /// Opens the hosted game.
  virtual void open(std::string_view player_name, const std::filesystem::path& game_folder,
                    const assets::BuiltinSchemes& schemes, std::uint32_t random, rmlui::UI& ui);
  virtual void start(const std::filesystem::path& game_folder, std::uint32_t random, rmlui::UI& ui);
  virtual void back_to_lobby(const std::filesystem::path& game_folder, std::uint32_t random, rmlui::UI& ui);
  /// A lobby team row opened (or, for the open one, closed) and taken out;
  /// each gives the element to focus then.
  virtual std::optional<std::string> open_team(std::optional<std::uint64_t> place, rmlui::UI& ui);
  virtual std::optional<std::string> remove_team(rmlui::UI& ui);
  /// The open row's colour, worms and handicap stepped by +1 or -1.
  virtual void step_colour(std::int32_t step, rmlui::UI& ui);
  virtual void step_worms(std::int32_t step, rmlui::UI& ui);
  virtual void step_handicap(std::int32_t step, rmlui::UI& ui);
  virtual void send_away(std::string_view player, rmlui::UI& ui);
  /// The hosted game plays a map file, with the level's extra value.
  virtual void choose_own_map(const utils::Bytes& map, std::optional<std::uint32_t> extra,
                              rmlui::UI& ui);
  /// The names of the players present.
  virtual std::vector<std::string> guest_names() const { return {}; }
  /// The lobby's map, for the menu.
  virtual LobbyMap map() const { return {}; }

  /// One turn: a lobby that is no longer active closes, one turn at a time.
  /// Gives the toast the player must see, when something failed.
  virtual std::optional<ToastText> update(pvr::rmlui::UI& ui, bool lobby_active, std::uint64_t now_ms);
  /// Lobbies still closing for that many more turns. The idle game never
  /// closes one of its own; a test gives it some to close.
  void keep_closing_for(std::uint32_t turns) { closing_turns_ = turns; }
  bool wormnat2() const { return wormnat2_; }

 private:
  pvr::startup::NetworkConfig network_;
  bool wormnat2_ = true;
  std::uint32_t closing_turns_ = 0;
};

/// A game the list of games to join holds.
struct ListedGame {
  std::string name;
  friend bool operator==(const ListedGame&, const ListedGame&) = default;
};

/// The joined online game; idle when none is joined.
class JoinedGame : public LobbyGame {
 public:
  virtual bool alive() const { return false; }
  /// Gives the toast the player must see, when the joined game failed.
  virtual std::optional<ToastText> update(pvr::rmlui::UI& ui, bool lobby_active, std::uint64_t now_ms);
  /// Joins a listed game; the toast when it failed.
  virtual std::optional<ToastText> join(const ListedGame& game, std::string_view player_name,
                                        const assets::BuiltinSchemes& schemes, std::uint32_t random,
                                        rmlui::UI& ui);
  /// Sends the typed password.
  virtual void send_password(rmlui::UI& ui);
  /// Takes one of the player's teams back out of the game.
  virtual void take_back_team(std::uint64_t team_number, rmlui::UI& ui);
  virtual PasswordState password_countdown() const { return {}; }
};

/// The list of games to join and its page's state.
class JoinPage {
 public:
  explicit JoinPage(pvr::startup::JoinListConfig config);
  virtual ~JoinPage() = default;
  JoinPage(const JoinPage&) = default;
  JoinPage(JoinPage&&) = default;
  JoinPage& operator=(const JoinPage&) = default;
  JoinPage& operator=(JoinPage&&) = default;
  /// The game of a row; none for a row that isn't listed or is a room.
  virtual std::optional<ListedGame> game_at(std::uint64_t row) const;
  /// The room of a row: none inside for the local network; none outside for
  /// a row that isn't listed.
  virtual std::optional<std::optional<std::string>> room_at(std::uint64_t row) const;
  /// Lights the row its text names.
  virtual void select_lit(std::string_view row);
  /// The name the games are listed under.
  void set_player_name(std::string name);
  const std::string& player_name() const { return config_.nick; }
  /// One turn, with whether the join page is shown.
  void update(pvr::rmlui::UI& ui, bool page_shown, std::uint64_t now_ms);
  /// Asks for the list of games to be read again.
  void read_again() { read_asked_ = true; }
  bool read_asked() const { return read_asked_; }

 private:
  pvr::startup::JoinListConfig config_;
  bool read_asked_ = false;
};

}  // namespace pvr::app
