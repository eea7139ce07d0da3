/// @file lobby_routes.h The page actions of the online games: "join:",
/// "host:" and "lobby:" actions handed to the list of games to join, the
/// hosted game, the joined game or the active lobby game, before the menu
/// sees them; and the join of a listed game. Main thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/lobby_games.h"
#include "app/menu_screen.h"
#include "assets/schemes/builtin_schemes.h"
#include "rmlui/ui.h"
#include "sdl/basics.h"
#include "startup/settings/settings.h"

namespace pvr::app {

/// The application's online games.
struct OnlineGames {
  HostGame& host;
  JoinedGame& joined;
  JoinPage& join_list;
  /// The lobby game the lobby page shows: the joined game while it is
  /// alive, else the hosted game.
  LobbyGame& active() const;
};

/// What the online routes use of the application.
struct OnlineRouteNeeds {
  rmlui::UI& ui;
  /// The menu, when it is the screen.
  MenuScreen* menu = nullptr;
  startup::Settings& settings;
  std::filesystem::path game_folder;
  std::function<std::uint32_t()> random_bits;
  /// The game folder's built-in schemes, or why they don't read.
  std::function<std::expected<assets::BuiltinSchemes, std::string>()> builtin_schemes;
  /// Carries out a command of the menu.
  std::function<void(MenuCommand)> run_command;
  std::function<void(const ToastText&)> toast;
  /// The settings are to be written in this turn.
  std::function<void()> save_now;
};

/// One page action, when it is the online games'; false when it isn't, and
/// the next route is tried.
bool route_online_action(std::string_view action, const OnlineGames& games, OnlineRouteNeeds& needs);

/// Joins the listed game of a row while the menu shows the join page;
/// nothing for a row that holds no game.
void join_listed_game(std::uint64_t row, const OnlineGames& games, OnlineRouteNeeds& needs);

/// The hosted game's new random map: a seeded map file of the level rolled
/// from the random value, festive on the 25th of December (none: not).
void new_lobby_map(HostGame& host, std::optional<sdl::MonthDay> today, std::uint32_t random, rmlui::UI& ui);

/// The row number of a prefix and decimal digits that fit 64 bits (leading
/// zeros allowed); none for any other text.
std::optional<std::uint64_t> numbered_action(std::string_view action, std::string_view prefix);

}  // namespace pvr::app
