/// @file lobby_games.h The application's online games while they stay idle:
/// the hosted game, the joined game and the list of games to join. None
/// holds a lobby, gives a round or tells a toast yet; the online work makes
/// them real behind the same calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/overlays/toast.h"
#include "rmlui/ui.h"
#include "startup/settings/app_start.h"

namespace pvr::app {

/// The hosted online game; idle when none is hosted.
class HostGame {
 public:
  HostGame(pvr::startup::NetworkConfig network, bool wormnat2);
  /// Holds a lobby or has lobbies still closing with their peers.
  bool alive() const { return closing_turns_ > 0; }
  /// One turn: a lobby that is no longer active closes, one turn at a time.
  /// Gives the toast the player must see, when something failed.
  std::optional<ToastText> update(pvr::rmlui::UI& ui, bool lobby_active, std::uint64_t now_ms);
  /// Lobbies still closing for that many more turns. The idle game never
  /// closes one of its own; a test gives it some to close.
  void keep_closing_for(std::uint32_t turns) { closing_turns_ = turns; }
  bool wormnat2() const { return wormnat2_; }

 private:
  pvr::startup::NetworkConfig network_;
  bool wormnat2_ = true;
  std::uint32_t closing_turns_ = 0;
};

/// The joined online game; idle when none is joined.
class JoinedGame {
 public:
  bool alive() const { return false; }
  /// Gives the toast the player must see, when the joined game failed.
  std::optional<ToastText> update(pvr::rmlui::UI& ui, bool lobby_active, std::uint64_t now_ms);
};

/// The list of games to join and its page's state.
class JoinPage {
 public:
  explicit JoinPage(pvr::startup::JoinListConfig config);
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
