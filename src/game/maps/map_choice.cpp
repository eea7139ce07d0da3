/// @file map_choice.cpp Map choices, their descriptors and the map build of
/// the menus.
#include "game/maps/map_choice.h"

#include <algorithm>

#include <fmt/format.h>

#include "assets/maps/files/map_file.h"
#include "assets/maps/land_builder.h"
#include "assets/maps/land_of_map.h"
#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "game/maps/map_land.h"
#include "game/maps/map_preview.h"
#include "utils/ascii.h"

namespace pvr::game {

namespace {

// This text enters in map_descriptor_of, and build_match_map hands it on unchanged, so callers of
// either function get the same words.
constexpr std::string_view kMapFileUnreadable = "the map file doesn't read";

// Map builds for the menus: the water as the map says, room for 32 spawn
// places, a picture map's own places not taken.
const assets::LandOptions kMenuLandOptions{
    .water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = false};

// Only the index part of the code picks the name. Codes that share an index give the same name
// whatever their group.
std::string theme_name_of_code(std::uint32_t theme_code) {
  return theme_name_or_empty(assets::theme_index(theme_code).index);
}

}  // namespace

// Nothing is drawn yet: the level comes of the seed later, in map_descriptor_of, level_of_choice
// or the land build.
MapChoice random_map_choice(std::int32_t seed) {
  return RandomMap{.seed = seed, .logic_version = kRandomChoiceLogicVersion};
}

std::string theme_name_or_empty(std::int32_t theme_index) {
  return std::string(assets::theme_name(theme_index).value_or(""));
}

// Tries the alternatives one after another until only map file bytes are left. A new alternative
// in MapChoice needs a branch above the last lines, or std::get throws std::bad_variant_access.
std::expected<DescribedMap, std::string> map_descriptor_of(const MapChoice& choice) {
  // The level is drawn here for its theme name alone; the descriptor keeps just the seed and
  // version. The draw's theme is already an index, so it skips theme_name_of_code.
  if (const auto* random = std::get_if<RandomMap>(&choice))
    return DescribedMap{.map = *random,
                        .theme_name = theme_name_or_empty(assets::random_level(*random, assets::kDataFolder).theme)};
  if (const auto* level = std::get_if<assets::LevelInfo>(&choice)) {
    // A generated level is wrapped as a seeded map file without picture parts, so the land build
    // takes the same path as for one read from bytes.
    assets::MapFile file{.kind = static_cast<std::uint32_t>(assets::MapFileKind::seeded),
                         .level = *level,
                         .picture = std::nullopt,
                         .drawn = {}, .png = {}};
    return DescribedMap{.map = std::move(file), .theme_name = theme_name_of_code(level->theme_code)};
  }
  // The picture stays empty because this function has no game folder to read it from.
  // build_match_map fills it before the build.
  if (const auto* library = std::get_if<LibraryChoice>(&choice))
    return DescribedMap{.map = LibraryMap{.name = library->name, .picture = {}, .number = library->number},
                        .theme_name = {}};
  auto file = assets::read_map_file_for_land(std::get<utils::Bytes>(choice));
  if (!file) return std::unexpected(std::string(kMapFileUnreadable));
  // Taken before the std::move below, so nothing is asked of a moved-from file.
  std::string theme = theme_name_of_code(file->level.theme_code);
  return DescribedMap{.map = std::move(*file), .theme_name = std::move(theme)};
}

std::optional<assets::LevelInfo> level_of_choice(const MapChoice& choice) {
  if (const auto* level = std::get_if<assets::LevelInfo>(&choice)) return *level;
  if (std::holds_alternative<LibraryChoice>(choice)) return std::nullopt;
  if (const auto* random = std::get_if<RandomMap>(&choice)) {
    // A level stores a theme code where the draw gives an index, hence the conversion below, with
    // group 0.
    const assets::RandomLevel draw = assets::random_level(*random, assets::kDataFolder);
    // Cavern, border, water level and spawn places don't come from the draw, so they are the same
    // for every random map.
    return assets::LevelInfo{
        .land_seed = static_cast<std::uint32_t>(draw.params.seed),
        .object_seed = static_cast<std::uint32_t>(draw.params.object_seed),
        .cavern = 0,
        .shape = static_cast<std::uint32_t>(draw.params.shape),
        .border = 1,
        .objects_percent = static_cast<std::uint32_t>(draw.params.objects_percent),
        .bridges_percent = static_cast<std::uint32_t>(draw.params.bridges_percent),
        .water_level = 0,
        .theme_code = assets::theme_code({.index = draw.theme, .group = 0}),
        .last_field = 0,
        .spawn_places = assets::kDefaultSpawnPlaces};
  }
  const auto file = assets::read_map_file_for_land(std::get<utils::Bytes>(choice));
  if (!file) return std::nullopt;
  return file->level;
}

// Describes the choice, fills in a library map's picture, builds the land and draws the preview.
// The first step that fails ends it with its text.
std::expected<MatchMap, std::string> build_match_map(const MapChoice& choice,
                                                     const std::filesystem::path& game_folder) {
  auto described = map_descriptor_of(choice);
  if (!described) return std::unexpected(std::move(described.error()));
  const filesystem::GameFolder folder(game_folder);

  // The pointer leads into described itself, so the assignment below puts the map with its picture
  // where the build reads it. The name is still needed for the error text, so the check comes
  // first.
  if (auto* library = std::get_if<LibraryMap>(&described->map)) {
    auto found = read_library_map(folder, library->name, library->number);
    if (!found) return std::unexpected(fmt::format("the map library has no {}", library->name));
    *library = std::move(*found);
  }
  // The land file is read once: the spawn count and the preview both come
  // from that read.
  const auto built = build_and_read_map_land(described->map, kMenuLandOptions, folder);
  if (!built) return std::unexpected(map_build_failure(built.error()));

  // The record and palette must come from the same read, since the land's pixels are indices into
  // that palette.
  MapPicture preview = map_preview_of_land(built->land, built->palette);
  return MatchMap{.width = preview.width,
                  .height = preview.height,
                  .preview = std::move(preview.pixels),
                  .theme_name = std::move(described->theme_name),
                  .spawn_places = built->map_land.facts.spawns.size()};
}

// One error has its own wording; others add their text to a common start. kTerrainPastTable gives
// "the map can't be built: a terrain past the 29".
std::string map_build_failure(const match_engine::SetupError& error) {
  if (error == kLandUnreadable) return "the map built doesn't read";
  return fmt::format("the map can't be built: {}", error.text);
}

std::vector<std::string_view> sorted_library_map_names() {
  std::vector<std::string_view> names;
  for (const assets::MapLibraryName& entry : assets::map_library_names()) names.push_back(entry.name);
  // Names that differ in case alone compare as equal here, and std::sort leaves the order of
  // equals open.
  std::sort(names.begin(), names.end(), utils::less_ignoring_ascii_case);
  return names;
}

}  // namespace pvr::game
