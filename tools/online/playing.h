/// @file playing.h pvr-online's games that play: a hosted game that waits
/// for its players and plays its rounds, and a game found and joined.
#pragma once

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "network/endpoint.h"
#include "wormnet/hosted_lobby.h"
#include "wormnet/joined_lobby.h"
#include "wormnet/join_list_config.h"

namespace pvr::online_tool {

struct PlayOptions {
  std::filesystem::path game_folder;
  /// The players the host waits for before it starts, itself not counted.
  std::size_t players = 1;
  /// The rounds played before the host closes or the guest leaves.
  std::uint32_t rounds = 1;
  /// The first round's start value; the host's own map is made from it.
  std::int32_t seed = 44;
  /// The host's own map file, played in place of the map drawn from the
  /// seed; none for the drawn one.
  std::optional<std::filesystem::path> map_file;
  /// Sync points a guest takes before it quits a round; 0 plays on.
  std::size_t quit_after = 1;
};

/// How the joiner finds its game.
struct FindOptions {
  enum class Way : std::uint8_t { lan, room, direct };
  Way way = Way::direct;
  /// Where the local network's queries go.
  network::Endpoint broadcast;
  /// The WormNET server and the nick the list is read with.
  wormnet::JoinListConfig list;
  /// With or without its '#'.
  std::string room;
  /// The game's name as listed (UTF-8); empty for the first game found.
  std::string game_name;
  std::string address;
  std::uint16_t port = 0;
  /// How long the game is looked for.
  std::int64_t wait_ms = 30'000;
};

/// The real millisecond clock.
std::int64_t clock_ms();

/// Hosts, plays and closes; 0 when every round wanted was played, 1 when
/// the game didn't open or a round couldn't be played.
int host_and_play(wormnet::HostingOptions hosting, const PlayOptions& play, const volatile std::sig_atomic_t& stop);

/// Finds, joins, plays and leaves; 0 when the stay ended by leaving or with
/// the match, 1 when the game wasn't found or the host closed the stay.
int join_and_play(const FindOptions& find, wormnet::JoinRequest request, const PlayOptions& play,
                  const volatile std::sig_atomic_t& stop);

}  // namespace pvr::online_tool
