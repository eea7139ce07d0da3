/// @file team_step.h A team's held keys into the simulation's input
/// messages, once a step, and its target cursor between steps. Main thread
/// only; each operation appends to the context's messages, notices,
/// placements and requests.
#pragma once

#include <cstdint>
#include <string_view>

#include "controls/match_input/input_context.h"
#include "sim/core/bodies/team.h"

namespace pvr::controls {

/// The notices of the team step.
namespace notice {
inline constexpr std::string_view kHeldKeysWithoutWorm =
    "a team's held keys without its worm (WA.exe reads a worm that is not there)";
inline constexpr std::string_view kAwayWormPlaced = "an away player's worm placed where the game respawns it";
inline constexpr std::string_view kCursorWithoutWorm =
    "the cursor without the team's worm (WA.exe reads a worm that is not there)";
inline constexpr std::string_view kGirderBeforeMinusOne = "a girder tested against the landscape before logic version -1";
inline constexpr std::string_view kPlacementRefused = "a placement the landscape refused before logic version 2";
inline constexpr std::string_view kGirderWithoutImage = "a girder's cursor without its target image";
}  // namespace notice

/// The step's messages of one team of this machine in turn.
void team_step(InputContext& context, const sim::Team& team, TeamKeys& keys);
/// Messages 44 to 46 of the team's flying shots.
void held_keys(InputContext& context, const sim::Team& team, TeamKeys& keys);
/// The away player's worm leaves the keys (weapon 57).
void away_placement(InputContext& context, const sim::Team& team, TeamKeys& keys);
/// The target cursor: direction, shape, motion and placing.
void cursor_step(InputContext& context, const sim::Team& team, TeamKeys& keys);
/// The weapon group keys and the weapon's settings keys.
void weapon_keys(InputContext& context, const sim::Team& team);
/// Walking, aiming, jumping and firing; with only_first, only messages 26
/// and 67.
void move_and_fire(InputContext& context, const sim::Team& team, TeamKeys& keys, bool only_first);
/// The target cursor moved on screen between steps; nothing is sent.
void between_steps(InputContext& context, const sim::Team& team, TeamKeys& keys);
/// Message 51 {team, worm, weapon, 1}.
void select_weapon(InputContext& context, const sim::Team& team, std::int32_t weapon);

}  // namespace pvr::controls
