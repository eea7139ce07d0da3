/// @file build_objects.h The last set-up step: the objects every round
/// starts with, in the fixed order that fixes their ids (the root manager,
/// the landscape, the objects' listener, the mines and oil drums, each team
/// followed by its worms, two more listeners, and the clouds of a land
/// without a border), at the places the level's spawn points and the
/// placement generator give.
#pragma once

#include <expected>

#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/setup/build_match.h"

namespace pvr::sim::setup {

inline constexpr SetupFailure kDerivedManagerFailure{4, "logic version -2's derived manager"};
inline constexpr SetupFailure kOldStreamFailure{3, "a logic version older than the stream layouts pvr-sim reads"};
inline constexpr SetupFailure kNoWidthFailure{8, "a division WA.exe faults on (a map of no width)"};

/// Fills the empty object tree of a built match that init_world filled.
/// A failure of a worm's place stops it: the objects made so far stay, and
/// the caller drops the match.
std::expected<void, SetupFailure> build_objects(BuiltMatch& built);

// The steps of build_objects, in its order.
/// The root manager; returns its id.
ObjectId make_manager(MatchState& state, const SettingsBlock& settings);
/// The landscape under the root: the land as an entity of layer 1 at (0, 0).
ObjectId make_landscape(MatchState& state, ObjectId root);
/// The mines and oil drums of the scheme at places taken from the spawn
/// places, leaving one place for each worm; with too few places the
/// players place their worms.
void place_objects(MatchState& state, const SettingsBlock& settings);
/// Each team under the root, each followed by its worms.
std::expected<void, SetupFailure> make_teams(StepContext& context, ObjectId root, const SettingsBlock& settings);
Team team_body(const SettingsBlock& settings, std::int32_t team);
/// Appends worm w to the team's bag while it has room.
void bag_worm(Team& body, std::int32_t worm);
/// Frame-block value 13 keeps the largest team health sum.
void note_team_health_peak(MatchState& state, const Manager& manager);
/// The round tag, the turn-order cursors and the round's first flags.
void start_turn_order(MatchState& state, ObjectId root, const SettingsBlock& settings);

/// Where a worm starts: 16.16, and whether it waits for its player to
/// place it.
struct WormStart {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool placing = false;
  friend bool operator==(const WormStart&, const WormStart&) = default;
};
/// The worm's fixed place, a spawn place, a drop point, or (when the
/// players place their worms) the top of the map's middle.
std::expected<WormStart, SetupFailure> worm_start(MatchState& state, const SettingsBlock& settings,
                                                  std::int32_t team, const WormEntry& entry);
/// Worm w of team t under the team's object; returns its id.
std::expected<ObjectId, SetupFailure> make_worm(StepContext& context, ObjectId team_object,
                                                const SettingsBlock& settings, std::int32_t team, std::int32_t worm);

}  // namespace pvr::sim::setup
