/// @file online_match.cpp The online round's match: its set-up from the
/// lobby's round description, its starting state and land, and its session
/// over the connections the lobby opened.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "game/loading/match_loading.h"
#include "game/loading/sim_resources.h"
#include "game/match.h"
#include "match_engine/engine/game_simulation.h"
#include "match_engine/recordings/recording_map.h"
#include "sdl/basics.h"

namespace pvr::game {

namespace {

/// The plan's three online flags into the built match: the settings block's
/// flag bytes, and the first two into the state's settings summary.
void write_online_flags(sim::setup::BuiltMatch& built, const std::array<std::uint8_t, 3>& flags) {
  // Any non-zero flag byte is stored as exactly 1, so a flag of 2 and a flag of 1 leave the same
  // settings.
  built.settings.takes_part = flags[0] != 0 ? 1 : 0;
  built.settings.session_flag[0] = flags[1] != 0 ? 1 : 0;
  built.settings.session_byte = flags[2] != 0 ? 1 : 0;
  // The summary takes the values already reduced to 0 or 1, so its two bytes agree with the
  // settings block.
  built.state.settings.set_byte(277, built.settings.takes_part);
  built.state.settings.set_byte(278, built.settings.session_flag[0]);
}

}  // namespace

std::expected<Match, std::string> Match::online_round(const match_engine::LobbyRound& round,
                                                      const std::filesystem::path& game_folder,
                                                      const pvr::assets::BuiltinSchemes& schemes,
                                                      const pvr::controls::ActionBindings& bindings) {
  // A round that carries a finished one before it is planned from that result as well; otherwise
  // the lobby's description alone decides.
  auto plan = round.finished ? match_engine::online_round_setup(round, schemes, *round.finished)
                             : match_engine::round_setup_from_lobby(round, schemes);
  if (!plan) {
    // Only the error's kind is compared, so this case gets its own message whatever its text says;
    // the other refusals log their detail and return a general sentence.
    if (plan.error().kind == match_engine::kComputerTeam.kind) {
      return std::unexpected(std::string("computer teams don't play online yet"));
    }
    spdlog::warn("the round isn't set up: {}", plan.error().text);
    return std::unexpected(std::string("PELLIVAR doesn't play a round set up like this yet"));
  }
  // This refers into the plan, which must stay alive until the record and the match have taken
  // their copies below.
  const sim::setup::MatchRequest& request = plan->plan.request;
  const filesystem::GameFolder folder(game_folder);
  // The fixed settings record is the round's own, kept for its end.
  LoadStages stages;
  // Only the fixed stage is asked for, because it is the one handed on to the online link.
  stages.wanted = {.made = false, .land = false, .fixed = true, .built = false, .initialised = false};
  auto loaded = load_match_resources(request, plan->plan.map, folder, kMatchSpriteArchive, &stages);
  if (!loaded) {
    spdlog::warn("the round doesn't set up: {}", loaded.error().text);
    return std::unexpected(std::string("the game's files don't set the round up"));
  }
  // The flags go in before the session is made from the state and before the match is built from
  // state and settings, so both see them.
  write_online_flags(*loaded->built, plan->flags);

  // The round is const, so its list of link pointers is copied and the copy is given away.
  std::vector<protocol::session::Link*> links = round.links;
  auto session = make_round_session(loaded->built->state, std::move(links));
  if (!session) {
    spdlog::warn("{}", session.error());
    return std::unexpected(std::string("the round's connections don't make a session"));
  }
  std::optional<std::string> library;
  // The name stays empty for a map of another kind.
  if (const auto* map = std::get_if<LibraryMap>(&plan->plan.map)) library = map->name;
  auto online = std::make_unique<OnlineLink>(std::move(*session), request, std::move(stages.fixed), std::move(library));
  spdlog::info("{} of an online match starts, for player {} of {}", round.finished ? "a later round" : "the first round",
               round.local_player, loaded->built->state.settings.player_count());

  RoundRecord record;
  record.request = request;
  // A map kind other than 0 is recorded as bytes made from the request's map; kind 0 records the
  // lobby's map file as it came.
  record.map_block = request.map.kind != 0 ? match_engine::recording_map_bytes(request.map) : round.map_file;
  // A failed clock or a time before 1970 becomes 0; cast unclamped, -1 would turn into the largest
  // unsigned value.
  record.start_time = static_cast<std::uint64_t>(std::max<std::int64_t>(sdl::unix_seconds().value_or(0), 0));
  record.kind = kOnlineRound;
  record.round_index = round.round_index;

  auto playing = std::make_unique<Playing>(*loaded->built, loaded->built->settings,
                                           static_cast<std::int32_t>(loaded->checksum), game_folder,
                                           std::move(loaded->land), nullptr, bindings, std::move(record),
                                           std::make_unique<match_engine::GameSimulation>(), std::move(online));
  playing->request = request;
  // Both requests start out equal.
  playing->pending_request = request;
  return Match(std::move(playing));
}

}  // namespace pvr::game
