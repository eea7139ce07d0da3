/// @file match_loading.cpp Making a round's starting state.
#include "game/loading/match_loading.h"

#include <variant>

#include "assets/maps/files/level_info.h"
#include "assets/maps/land_builder.h"
#include "assets/maps/land_of_map.h"
#include "game/loading/sim_resources.h"
#include "game/loading/speech_places.h"
#include "sim/core/state_image.h"
#include "sim/setup/make_match_request.h"
#include "sim/setup/version_flags.h"
#include "sim/start/build_objects.h"

namespace pvr::game {
namespace {

// Copies the value, so the kept stage stays as it was while the load goes on changing the
// original. The new copy is made before the slot lets go of an older one, so both are in memory
// for a moment.
template <class T>
void keep(std::unique_ptr<T>& slot, const T& value) {
  slot = std::make_unique<T>(value);
}

}  // namespace

assets::LandOptions land_options(const sim::setup::MatchRequest& request, const sim::setup::SettingsRecord& settings) {
  const sim::setup::MapLoadValues values = sim::setup::map_load_values(request, settings);
  return {.water_cap = values.value_cap, .spawn_count = values.count_limit, .take_file_spawn_places = values.from_72 != 0};
}

// Writes the map's fields into the caller's settings first and builds the land last. A build that
// fails therefore leaves a random or library map's settings already changed.
std::expected<ReadMapLand, match_engine::SetupError> read_land_for_match(const sim::setup::MatchRequest& request,
                                                                         const MapDescriptor& map,
                                                                         const filesystem::GameFolder& folder,
                                                                         sim::setup::SettingsRecord& settings,
                                                                         assets::LandPictureRead picture) {
  // The caller's map is const, but the seed or the library picture has to be filled in before the
  // build. A parsed map file matches neither branch below: it goes to the build unchanged, and
  // setup_random and cavern keep their values.
  MapDescriptor copy = map;
  sim::setup::SettingsBlock& block = settings.block;
  if (auto* random = std::get_if<RandomMap>(&copy)) {
    // The record, not the descriptor, says which map and rules this is.
    random->seed = static_cast<std::int32_t>(block.map_value);
    random->logic_version = block.options.logic_version();
    // The level is generated here just for its resulting seed. This must follow the two
    // assignments above, since the generator takes the descriptor they complete.
    settings.setup_random = static_cast<std::uint32_t>(assets::random_level(*random, assets::kDataFolder).seed);
    settings.cavern = kRandomMapCavern;
  } else if (auto* library = std::get_if<LibraryMap>(&copy)) {
    auto read = read_library_map(folder, library->name, static_cast<std::int32_t>(block.map_value));
    if (!read) return std::unexpected(read.error());
    *library = std::move(*read);
    settings.setup_random = assets::next_seed(static_cast<std::uint32_t>(library->number));
    settings.cavern = assets::is_cavern_library_map(library->name) ? 1 : 0;
  }
  return build_and_read_map_land(copy, land_options(request, settings), folder, picture);
}

std::expected<MapLand, match_engine::SetupError> land_for_match(const sim::setup::MatchRequest& request,
                                                                const MapDescriptor& map,
                                                                const filesystem::GameFolder& folder,
                                                                sim::setup::SettingsRecord& settings) {
  auto read = read_land_for_match(request, map, folder, settings, assets::LandPictureRead::presence);
  if (!read) return std::unexpected(read.error());
  return std::move(read->map_land);
}

// Works on a settings record of its own, made the same way as in load_match_resources, and drops
// it with the map fields written into it.
std::expected<MapLand, match_engine::SetupError> land_of_setup(const sim::setup::MatchRequest& request,
                                                               const MapDescriptor& map,
                                                               const filesystem::GameFolder& folder) {
  auto settings = sim::setup::make_match_request(request);
  if (!settings) return std::unexpected(settings.error());
  return land_for_match(request, map, folder, *settings);
}

// One settings record runs through all the steps, each relying on what the earlier ones wrote, so
// their order matters. The stages pointer may be null; after a failure it still holds the copies
// made up to then.
std::expected<LoadedMatch, match_engine::SetupError> load_match_resources(
    const sim::setup::MatchRequest& request, const MapDescriptor& map, const filesystem::GameFolder& folder,
    std::uint8_t archive_choice, LoadStages* stages) {
  auto settings = sim::setup::make_match_request(request);
  if (!settings) return std::unexpected(settings.error());
  // Taken before the land step writes the map fields into the record.
  if (stages && stages->wanted.made) keep(stages->made, *settings);

  // The simulation's level takes only where the land is.
  auto land = read_land_for_match(request, map, folder, *settings, assets::LandPictureRead::presence);
  if (!land) return std::unexpected(land.error());
  if (stages && stages->wanted.land) keep(stages->land, land->map_land);

  // The map's own border answer wins when it has one; the option counts only when it has none. A
  // map that says false gives 0 below even with the option byte at 1.
  const bool border =
      land->map_land.border.value_or(settings->block.options.u8(sim::setup::kBorderOption) != 0);
  // Changes the record in place after the land is built and before the resources are loaded, so
  // the logic version passed below is read from the fixed record.
  sim::setup::fix_versions(border ? 1 : 0, *settings);
  if (stages && stages->wanted.fixed) keep(stages->fixed, *settings);

  auto resources = load_sim_resources(folder, archive_choice, land->map_land.facts.theme_folder,
                                      settings->block.options.logic_version());
  if (!resources) return std::unexpected(setup_error_of(resources.error()));

  const sim::setup::Level level = sim::setup::level_from_land(land->land);
  // The read's pictures are done with once the level holds where the land is.
  land->land = assets::LandRecord{};
  auto built = sim::setup::build_match(*settings, level, resources->shapes,
                                       {request.setup_options[1], request.setup_options[2]});
  if (!built) return std::unexpected(built.error());
  auto state = std::make_unique<sim::setup::BuiltMatch>(std::move(*built));
  if (stages && stages->wanted.built) keep(stages->built, *state);

  sim::setup::init_world(*state);
  // This copy has the world but not yet the objects or the speech flags.
  if (stages && stages->wanted.initialised) keep(stages->initialised, *state);

  if (auto objects = sim::setup::build_objects(*state); !objects) return std::unexpected(objects.error());
  state->state.team_speech = russian_speech_flags(request, folder);

  // Summed after the last write to the state, so it describes what is handed back, and before the
  // pointer is moved into the result.
  const std::uint32_t sum = sim::state_checksum(state->state);
  return LoadedMatch{std::move(state), sum, std::move(land->map_land.land)};
}

}  // namespace pvr::game
