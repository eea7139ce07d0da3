/// @file online_setup.h The request of an online round, from the round
/// description the lobby agreed with the other machines: its players, team
/// places, scheme, map and options. Pure functions of their arguments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/schemes/builtin_schemes.h"
#include "assets/schemes/scheme_file.h"
#include "match_engine/recordings/round_setup.h"
#include "match_engine/recordings/setup_error.h"
#include "protocol/lobby/records.h"
#include "protocol/session/link.h"
#include "sim/core/round_result.h"
#include "sim/setup/match_request.h"
#include "sim/setup/settings_record.h"
#include "utils/bytes.h"

namespace pvr::match_engine {

/// The lobby's player and team records, as the lobby's messages carry them.
using pvr::protocol::lobby::LobbyPlayer;
using pvr::protocol::lobby::LobbyTeam;

/// A finished round the next one of its match is made from.
struct FinishedRound {
  pvr::sim::setup::MatchRequest request;
  pvr::sim::setup::SettingsRecord settings;
  pvr::sim::RoundResult standings;
};

/// The round description an online lobby hands over when a round starts.
struct LobbyRound {
  std::array<LobbyPlayer, 13> players{};
  std::array<LobbyTeam, 6> teams{};
  /// This machine's player number.
  std::int8_t local_player = 0;
  pvr::utils::Bytes scheme_text;
  pvr::assets::SchemeBlock scheme{};
  /// -1 for none.
  std::int8_t builtin_scheme = -1;
  /// Empty unless the host named a library map.
  std::string map_name;
  /// Whether the host marks the named map as a cavern.
  std::uint8_t cavern_mark = 0;
  pvr::utils::Bytes map_file;
  std::int32_t map_seed = 0;
  std::int32_t logic_version = 0;
  std::uint8_t option_a = 0;
  std::array<std::uint8_t, 2> scheme_extras{};
  std::uint64_t rules_time = 1;
  std::uint32_t rules_flag = 0;
  /// The second is set-up option byte B.
  std::array<std::uint8_t, 4> option_bytes{};
  /// This machine's connections in the round, not owned: on the host one
  /// toward each guest in player order, on a guest the one to the host.
  std::vector<pvr::protocol::session::Link*> links;
  /// Every round after the first: the round before it.
  std::optional<FinishedRound> finished;
  /// The rounds of the match played before this one.
  std::int32_t round_index = 0;
};

/// A round plan with the three flags an online match carries (this machine
/// takes part, the session flag, the session byte).
struct OnlineRoundPlan {
  RoundPlan plan;
  std::array<std::uint8_t, 3> flags{};
};

inline constexpr SetupError kCavernMarkDiffers{8, "a named map the host marks otherwise than its name"};
inline constexpr SetupError kNoTeam{9, "a round without a team"};

/// The first refusal, in this order: the map, a computer team, no team.
std::expected<OnlineRoundPlan, SetupError> round_setup_from_lobby(const LobbyRound& round,
                                                                  const pvr::assets::BuiltinSchemes& schemes);
/// A later round: the request derived from the finished round, with the
/// fresh map, map seed and logic version.
std::expected<OnlineRoundPlan, SetupError> online_round_setup(const LobbyRound& round,
                                                              const pvr::assets::BuiltinSchemes& schemes,
                                                              const FinishedRound& finished);
pvr::sim::setup::MatchPlayer player_of_lobby(const LobbyPlayer& player);
/// The team slot of a record (the caller marks it present).
pvr::sim::setup::TeamSlot team_slot_of_lobby(const LobbyTeam& team, std::int32_t logic_version);
/// A 17-byte name field: raw at logic version 9 and below, else a text of
/// at most 16 bytes.
pvr::sim::setup::ShortName lobby_name(std::span<const std::uint8_t, 17> field, std::int32_t logic_version);

}  // namespace pvr::match_engine
