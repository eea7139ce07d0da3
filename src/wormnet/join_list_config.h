/// @file join_list_config.h Where the list of games to join comes from, as
/// main builds it, and the WormNET server used when none is named.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "network/endpoint.h"

namespace pvr::wormnet {

/// The WormNET server when the command line names none: a placeholder under
/// the reserved ".invalid" domain, which never resolves. The public server's
/// name is not built in; the player names it with --wormnet.
inline constexpr std::string_view kDefaultWormnetHost = "wormnet.invalid";
inline constexpr std::uint16_t kDefaultWormnetPort = 80;

/// Moved, never copied.
struct JoinListConfig {
  std::string wormnet_host;
  std::uint16_t wormnet_port = kDefaultWormnetPort;
  /// The player's name, empty until the application fills it in.
  std::string nick;
  /// Where local-network game queries go.
  pvr::network::Endpoint lan_broadcast{0xFFFFFFFF, 17012};
  /// Whether the local network is searched.
  bool find_lan_games = true;

  JoinListConfig() = default;
  JoinListConfig(JoinListConfig&&) = default;
  JoinListConfig& operator=(JoinListConfig&&) = default;
  JoinListConfig(const JoinListConfig&) = delete;
  JoinListConfig& operator=(const JoinListConfig&) = delete;
};

}  // namespace pvr::wormnet
