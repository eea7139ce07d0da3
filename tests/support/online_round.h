/// @file online_round.h The lobby's description of an online round on the
/// stand-in folder, one team for each machine, a script of keys for the
/// machine in play, and the sync points a machine's match recorded.
/// Header-only: its users link the match (pvr_game).
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/maps/files/map_file.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/schemes/scheme_in_use.h"
#include "game/maps/map_choice.h"
#include "game/match.h"
#include "match_engine/recordings/online_setup.h"
#include "protocol/lobby/host.h"
#include "sim/core/input_message.h"
#include "sim/core/match_state.h"
#include "sim/core/message_kinds.h"
#include "standin/scheme_writer.h"

namespace pvr::test {

/// The team in play; 0 between turns.
inline std::uint32_t online_team_in_play(const pvr::sim::MatchState& state) {
  return static_cast<std::uint32_t>(state.objects.manager_at(state.objects.root_id()).current_team);
}

/// The machine in play walks left, then right, in a cycle of 3 seconds.
inline std::vector<pvr::sim::InputMessage> online_walking(const pvr::sim::MatchState& state) {
  const std::uint32_t team = online_team_in_play(state);
  if (team == 0) return {};
  const std::uint32_t t = state.frame_block.frame % 150;
  if (t < 50) return {{pvr::sim::kinds::kKeyLeft, 0, {team}, 4}};
  if (t >= 75 && t < 125) return {{pvr::sim::kinds::kKeyRight, 0, {team}, 4}};
  return {};
}

/// The sync messages {frame, checksum} a machine's match recorded, in
/// order.
inline std::vector<std::vector<std::uint32_t>> sync_points(const pvr::game::Match& match) {
  std::vector<std::vector<std::uint32_t>> points;
  for (const pvr::sim::InputMessage& message : match.playing().engine.recorded()) {
    if (message.kind == pvr::sim::kinds::kSyncPoint) points.push_back(message.words);
  }
  return points;
}

/// The lobby's description of a round of `machines` players, one team each,
/// as the machine of `local` sees it.
inline pvr::match_engine::LobbyRound online_lobby_round(const pvr::assets::BuiltinSchemes& schemes, std::size_t machines, std::int8_t local) {
  pvr::match_engine::LobbyRound round;
  pvr::assets::SchemeInUse scheme(-1, false, {});
  scheme.load_builtin(schemes, 1);
  round.scheme = scheme.block();
  // The online tests play whole rounds to their end with nobody at the
  // keys: the general options of a quick round (turns and rounds of
  // seconds, worms of a few health) in place of the stand-in scheme's.
  const std::vector<std::uint8_t> quick = pvr::standin::scheme_body(216, 1);
  std::copy_n(quick.begin(), 36, round.scheme.begin());
  round.builtin_scheme = 1;
  round.logic_version = pvr::game::kRandomChoiceLogicVersion;
  round.map_seed = 44;
  round.map_file = pvr::assets::write_seeded_map(
      *pvr::game::level_of_choice(pvr::game::RandomMap{44, pvr::game::kRandomChoiceLogicVersion}));
  round.scheme_extras = {1, 0};
  // As the lobby's runtime hands them (its fixed fields): the second, set-up
  // option byte B, turns the replay rules on, as for a recording's replay.
  // Without them the simulation ends an online round as soon as the
  // lose-control timers first rest, an end no replay of its recording meets.
  round.option_bytes = {0, 1, 0, 0};
  round.local_player = local;
  const char* names[] = {"Red", "Blue", "Green"};
  for (std::size_t i = 0; i < machines; ++i) {
    auto& player = round.players[i];
    std::memcpy(player.data(), names[i], std::strlen(names[i]));
    player[116] = 1;
    auto& team = round.teams[i];
    team[0] = static_cast<std::uint8_t>(i);
    team[1] = static_cast<std::uint8_t>(i);
    std::memcpy(team.data() + 3, names[i], std::strlen(names[i]));
    std::memcpy(team.data() + 20, "English", 7);
    for (std::size_t w = 0; w < 8; ++w) {
      const std::string worm = std::string(names[i]) + " " + std::to_string(w + 1);
      std::memcpy(team.data() + 155 + 17 * w, worm.data(), worm.size());
    }
    team[152] = 2;  // worms
    team[291] = static_cast<std::uint8_t>(i);
    team[292] = 1;
  }
  return round;
}

/// A hosted game's lobby settings for the same quick rounds: built-in
/// scheme 1 with the quick general options, sent whole (marked edited), and
/// the host's own map drawn from the seed.
inline pvr::protocol::lobby::LobbySettings online_lobby_settings(const pvr::assets::BuiltinSchemes& schemes,
                                                                 std::uint32_t seed) {
  const pvr::match_engine::LobbyRound round = online_lobby_round(schemes, 1, 0);
  pvr::protocol::lobby::LobbySettings settings;
  settings.name = "Host";
  settings.extension_source = pvr::protocol::lobby::ExtensionSource{0, true, 0, 0, 1, pvr::protocol::lobby::kStampBase};
  settings.scheme_number = 1;
  settings.scheme_edited = 1;
  settings.scheme_block = round.scheme;
  settings.map.data = pvr::assets::write_seeded_map(
      *pvr::game::level_of_choice(pvr::game::RandomMap{static_cast<std::int32_t>(seed), pvr::game::kRandomChoiceLogicVersion}));
  settings.map.need = -1;
  return settings;
}

}  // namespace pvr::test
