/// @file online_starts.h Each machine's starting state of an online round,
/// as the online round's factory makes it from the lobby's description on
/// the stand-in folder, made once for the benchmarks that play the round.
#pragma once

#include <spdlog/spdlog.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/schemes/builtin_schemes.h"
#include "controls/actions.h"
#include "filesystem/game_folder.h"
#include "game/match.h"
#include "support/fake_link.h"
#include "support/online_round.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::bench {

/// The starting states of a round of `Machines` machines, the host first.
template <std::size_t Machines>
struct OnlineStarts {
  pvr::test::TempDir dir;
  std::array<std::optional<pvr::sim::MatchState>, Machines> states;
};

/// Made on the first call; none when the stand-in folder or a match could
/// not be made.
template <std::size_t Machines>
const OnlineStarts<Machines>* online_starts() {
  static OnlineStarts<Machines>* made = [] {
    // The matches' lines would drown the figures.
    spdlog::set_level(spdlog::level::warn);
    auto* s = new OnlineStarts<Machines>;
    const auto game = s->dir.path() / "game";
    pvr::test::write_standin_folder(game);
    const auto schemes = pvr::filesystem::read_builtin_schemes(pvr::filesystem::GameFolder(game));
    if (!schemes) return static_cast<OnlineStarts<Machines>*>(nullptr);
    for (std::size_t m = 0; m < Machines; ++m) {
      // Links in memory only to make the match; the round runs over links
      // of its own.
      std::vector<pvr::test::FakeLink> links(m == 0 ? Machines - 1 : 1);
      pvr::match_engine::LobbyRound lobby = pvr::test::online_lobby_round(*schemes, Machines, static_cast<std::int8_t>(m));
      lobby.links.clear();
      for (auto& link : links) lobby.links.push_back(&link);
      auto match = pvr::game::Match::online_round(lobby, game, *schemes, pvr::controls::default_bindings());
      if (!match) return static_cast<OnlineStarts<Machines>*>(nullptr);
      s->states[m] = match->playing().engine.state();
    }
    return s;
  }();
  return made;
}

}  // namespace pvr::bench
