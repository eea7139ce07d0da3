/// @file build_match.h From a round's SettingsRecord and the game layer's
/// built level and shapes to an initialised MatchState, in two calls made in
/// this order: build_match (settings summary, land, shapes, spawn places)
/// and init_world (handles, water, generators, weapon table and stocks,
/// teams, shuffle bags, version flags).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <vector>

#include "assets/maps/land_file.h"
#include "sim/core/match_state.h"
#include "sim/setup/settings_record.h"
#include "sim/setup/shapes.h"

namespace pvr::sim::setup {

inline constexpr SetupFailure kLegacyObjectFailure{4, "logic version -2's legacy object"};
inline constexpr SetupFailure kAllianceRowsPastBlock{8, "alliance rows past the settings block"};
inline constexpr std::string_view kUnterminatedNameNote =
    "a name without its terminator below logic 10, which strcpy copies past";

/// Most spawn places a built match keeps.
inline constexpr std::size_t kMaxPlaces = 600;

/// The game layer's built map.
struct Level {
  LandBitmap land;
  std::int32_t width = 0;
  std::int32_t height = 0;
  /// Non-zero: the land has its border.
  std::int32_t border = 0;
  /// Percent of the height under water.
  std::int32_t water_percent = 0;
  std::vector<assets::LandSpawn> spawns;
  friend bool operator==(const Level&, const Level&) = default;
};

/// The level of a land file: its size, cavern flag (the border), water and
/// spawn places; the land is the land picture's non-zero pixels.
Level level_from_land(const assets::LandRecord& land);

/// What the game layer's graphics step hands over (shapes.h builds them).
struct LevelShapes {
  std::array<std::uint8_t, 16384> sprite_timing{};
  CollisionShapes collision{};
  CutShapes cut{};
  std::vector<TargetImage> girder_images;
  std::vector<TargetImage> full_images;
  friend bool operator==(const LevelShapes&, const LevelShapes&) = default;
};

/// The state being built, and the copy of the request's settings block that
/// init_world and the initial objects read. The game layer moves the state
/// out once set-up is done.
struct BuiltMatch {
  MatchState state;
  SettingsBlock settings{};
  friend bool operator==(const BuiltMatch&, const BuiltMatch&) = default;
};

/// `extras` are the set-up record's replay and announcement rules bytes.
std::expected<BuiltMatch, SetupFailure> build_match(const SettingsRecord& request, const Level& level,
                                                    const LevelShapes& shapes, std::array<std::uint8_t, 2> extras);
/// The rules-dependent part; a failure of init_weapons becomes a fidelity
/// note and the build goes on.
void init_world(BuiltMatch& built);

/// The settings summary that heads the state.
MatchSettings summarise_settings(const SettingsBlock& block);

// The parts of init_world, in its order of use.
void add_border(BuiltMatch& built);
std::expected<void, SetupFailure> init_weapons(BuiltMatch& built);
/// 1 the weapon is in play, 0 out of play, -1 and -2 out of play with its
/// stock kept or its delay made endless.
std::int32_t weapon_rule(const BuiltMatch& built, std::int32_t weapon);
void weapon_unavailable(BuiltMatch& built, std::int32_t weapon, std::int32_t rule);
void copy_alliances(BuiltMatch& built);
void copy_team(BuiltMatch& built, std::size_t index);
void init_shuffle_bags(BuiltMatch& built);
void fill_crate_weapon_bag(BuiltMatch& built);

}  // namespace pvr::sim::setup
