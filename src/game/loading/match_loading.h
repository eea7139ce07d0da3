/// @file match_loading.h A round's starting state from its set-up record, its
/// map and the game folder: the settings record, the map's land, the
/// simulation's resources, the simulation's set-up and initial objects, and
/// the teams that speak "Russian".
///
/// Runs on the match loader's worker thread; reads only its arguments and
/// the game folder, keeps nothing between calls and takes no locks.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>

#include "filesystem/game_folder.h"
#include "game/maps/descriptor/map_descriptor.h"
#include "game/maps/map_land.h"
#include "match_engine/recordings/setup_error.h"
#include "sim/core/match_state.h"
#include "sim/setup/build_match.h"
#include "sim/setup/match_request.h"
#include "sim/setup/settings_record.h"
#include "utils/bytes.h"

namespace pvr::game {

/// The cavern byte of a random map's settings record.
inline constexpr std::uint8_t kRandomMapCavern = 248;

/// The copies a caller may ask for as the work passes them; a copy already
/// present is replaced. Only those wanted are made: a huge map's land and
/// its level are hundreds of megabytes a copy.
struct LoadStages {
  struct Wanted {
    bool made = true;
    bool land = true;
    bool fixed = true;
    bool built = true;
    bool initialised = true;
  };
  Wanted wanted;
  std::unique_ptr<sim::setup::SettingsRecord> made;
  std::unique_ptr<MapLand> land;
  std::unique_ptr<sim::setup::SettingsRecord> fixed;
  std::unique_ptr<sim::setup::BuiltMatch> built;
  std::unique_ptr<sim::setup::BuiltMatch> initialised;
};

/// The finished starting state, its checksum and the land file's bytes.
struct LoadedMatch {
  std::unique_ptr<sim::setup::BuiltMatch> built;
  std::uint32_t checksum = 0;
  utils::Bytes land;
};

/// The land options of a round: the water cap, the spawn places and the
/// picture maps' own places from logic version 72 on.
assets::LandOptions land_options(const sim::setup::MatchRequest& request, const sim::setup::SettingsRecord& settings);

/// Completes the settings record's map fields for the map (a random map's
/// object seed and cavern byte; a library map's picture, object seed and
/// cavern byte) and builds the land.
std::expected<MapLand, match_engine::SetupError> land_for_match(const sim::setup::MatchRequest& request,
                                                                const MapDescriptor& map,
                                                                const filesystem::GameFolder& folder,
                                                                sim::setup::SettingsRecord& settings);
/// land_for_match keeping the land's read, its land picture read as asked
/// (a match takes only where the land is, LandPictureRead::presence).
std::expected<ReadMapLand, match_engine::SetupError> read_land_for_match(
    const sim::setup::MatchRequest& request, const MapDescriptor& map, const filesystem::GameFolder& folder,
    sim::setup::SettingsRecord& settings, assets::LandPictureRead picture = assets::LandPictureRead::colours);

/// The land of a set-up record's map as its match would build it.
std::expected<MapLand, match_engine::SetupError> land_of_setup(const sim::setup::MatchRequest& request,
                                                               const MapDescriptor& map,
                                                               const filesystem::GameFolder& folder);

/// The whole work, in order: settings record, land, border choice and
/// version fixes, the simulation's resources from the chosen sprite archive
/// (see sprite_archive_path), set-up, world, objects, speech flags, and the
/// state's sync checksum. The first failure is returned as it is.
std::expected<LoadedMatch, match_engine::SetupError> load_match_resources(
    const sim::setup::MatchRequest& request, const MapDescriptor& map, const filesystem::GameFolder& folder,
    std::uint8_t archive_choice, LoadStages* stages);

}  // namespace pvr::game
