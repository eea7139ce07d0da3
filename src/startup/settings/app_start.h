/// @file app_start.h What main hands the application: the settings, the game
/// folder, the first screen's match, Steam's find, and the online servers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/match.h"
#include "network/endpoint.h"
#include "network/name_lookup.h"
#include "startup/settings/settings.h"
#include "wormnet/join_list_config.h"

namespace pvr::startup {

/// The built-in servers, used when the command line names none. The public
/// servers' names are not built in: these are placeholders under the reserved
/// ".invalid" domain, which never resolves, and the player names the real
/// servers with --wormnet and --wormnat.
inline constexpr std::string_view kDefaultWormnetHost = pvr::wormnet::kDefaultWormnetHost;
inline constexpr std::string_view kDefaultWormnatHost = "wormnat.invalid";
inline constexpr std::uint16_t kDefaultWormnetPort = pvr::wormnet::kDefaultWormnetPort;
inline constexpr std::uint16_t kDefaultWormnatPort = 9301;

/// How hosted online games reach the outside world. Moved, never copied.
struct NetworkConfig {
  std::string wormnet_host;
  std::uint16_t wormnet_port = kDefaultWormnetPort;
  std::string wormnat_host;
  std::uint16_t wormnat_port = kDefaultWormnatPort;
  /// This computer's own addresses, resolving from start-up on.
  std::shared_ptr<pvr::network::NameLookup> host_lookup;
  pvr::network::Endpoint lan_endpoint{0, 17012};
  pvr::network::Endpoint lan_broadcast{0xFFFFFFFF, 17012};
  bool broadcast = true;
  pvr::network::Endpoint game_endpoint{0, 17011};

  NetworkConfig() = default;
  NetworkConfig(NetworkConfig&&) = default;
  NetworkConfig& operator=(NetworkConfig&&) = default;
  NetworkConfig(const NetworkConfig&) = delete;
  NetworkConfig& operator=(const NetworkConfig&) = delete;
};

/// Where the list of games to join comes from.
using JoinListConfig = pvr::wormnet::JoinListConfig;

/// Everything the application is created from.
struct AppStart {
  Settings settings;
  /// Empty when there is no game folder.
  std::filesystem::path game_folder;
  bool start_hidden = false;
  /// The recording named on the command line, made into a match.
  std::optional<pvr::game::Match> replay_match;
  /// Absent: Steam wasn't searched; present and empty: Steam has no copy;
  /// present with a path: offered to the player, not used by itself.
  std::optional<std::optional<std::filesystem::path>> steam_search;
  JoinListConfig join_list;
  NetworkConfig network;
};

}  // namespace pvr::startup
