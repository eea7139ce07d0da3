/// @file panel_fixture.h A small match state for the weapon panel: teams,
/// alliances, weapon groups and stocks set by hand.
#pragma once

#include <cstdint>

#include "sim/core/match_state.h"
#include "sim/setup/weapon_table.h"

namespace pvr::controls::testing {

struct PanelTeam {
  std::int32_t player = 0;
  std::uint8_t colour = 0;
  std::uint8_t alliance = 0;
};

/// Teams 1 to n in order; every weapon in group 12 and out of stock until
/// stock() says otherwise.
inline sim::MatchState panel_state(std::int32_t logic, std::uint8_t alliances, std::initializer_list<PanelTeam> teams) {
  sim::MatchState state;
  state.settings.set_i32(0, logic);
  state.settings.set_byte(90, static_cast<std::uint8_t>(teams.size()));
  state.settings.set_byte(91, alliances);
  std::size_t t = 0;
  for (const PanelTeam& team : teams) {
    const std::size_t at = sim::MatchSettings::kTeamEntries + sim::MatchSettings::kTeamEntrySize * t++;
    state.settings.set_byte(at, static_cast<std::uint8_t>(team.player));
    state.settings.set_byte(at + 1, team.colour);
    state.settings.set_byte(at + 3, team.alliance);
  }
  for (auto& row : state.weapons) row.words[sim::setup::weapon_word::panel_row] = 12;
  return state;
}

inline void stock(sim::MatchState& state, std::int32_t alliance, std::int32_t weapon, std::int32_t group,
                  std::int32_t ammo = 1, std::int32_t delay = 0) {
  state.weapons[static_cast<std::size_t>(weapon)].words[sim::setup::weapon_word::panel_row] = group;
  auto& row = state.teams.stocks[static_cast<std::size_t>(alliance)];
  row.ammo[static_cast<std::size_t>(weapon)] = ammo;
  row.delay[static_cast<std::size_t>(weapon)] = delay;
}

/// Team t's current worm w, in a state other than being placed, with health.
inline void current_worm(sim::MatchState& state, std::int32_t t, std::int32_t w, std::int32_t worm_state = 101) {
  state.team(t).active = w;
  state.worm(t, w).state() = worm_state;
}

constexpr std::int32_t kOne = 0x10000;

}  // namespace pvr::controls::testing
