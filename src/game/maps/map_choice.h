/// @file map_choice.h What a player chose as the map, the descriptor a map
/// build takes of it, and the built map Match setup and the lobby pages show.
///
/// build_match_map reads only its arguments and the game folder: Match setup
/// runs it on a worker thread (utils::Background over its result), several
/// at once when the choice keeps changing.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/maps/files/level_info.h"
#include "game/maps/descriptor/map_descriptor.h"
#include "match_engine/recordings/setup_error.h"
#include "utils/bytes.h"

namespace pvr::game {

/// Random choices made by the program draw their map as this logic version.
inline constexpr std::int32_t kRandomChoiceLogicVersion = 500;

/// A map of the game's map library chosen by name, with the number its land
/// is seeded with.
struct LibraryChoice {
  std::string name;
  std::int32_t number = 0;
  friend bool operator==(const LibraryChoice&, const LibraryChoice&) = default;
};

/// A random seed, a generated level (as the map editor makes it), a library
/// map, or the bytes of a whole map file.
using MapChoice = std::variant<RandomMap, assets::LevelInfo, LibraryChoice, utils::Bytes>;

/// A choice's descriptor and its theme's name (empty when it has none).
struct DescribedMap {
  MapDescriptor map;
  std::string theme_name;
};

/// A built map as Match setup shows it.
struct MatchMap {
  std::int32_t width = 0;   ///< of the preview: 480
  std::int32_t height = 0;  ///< 160
  std::vector<std::uint8_t> preview;  ///< RGBA, rows top to bottom
  std::string theme_name;
  std::uint64_t spawn_places = 0;  ///< spawn positions of the built land
  friend bool operator==(const MatchMap&, const MatchMap&) = default;
};

/// A random seed drawn as logic version 500.
MapChoice random_map_choice(std::int32_t seed);

/// The descriptor of a choice; "the map file doesn't read" for map file
/// bytes that don't parse.
std::expected<DescribedMap, std::string> map_descriptor_of(const MapChoice& choice);

/// The level that describes a choice: a generated level itself, the draw of
/// a random seed, a map file's level; none for a library map and for map
/// file bytes that don't parse.
std::optional<assets::LevelInfo> level_of_choice(const MapChoice& choice);

/// The theme's folder name, or an empty text for an index without one.
std::string theme_name_or_empty(std::int32_t theme_index);

/// Builds the chosen map's land from the game folder and its preview. Fails
/// with "the map file doesn't read", "the map library has no {name}", "the
/// map can't be built: {why}" or, for a built land that doesn't read back,
/// "the map built doesn't read".
std::expected<MatchMap, std::string> build_match_map(const MapChoice& choice, const std::filesystem::path& game_folder);
/// The text of a failed land build of build_match_map.
std::string map_build_failure(const match_engine::SetupError& error);

/// The 52 names of the game's map library in ascending order of their bytes
/// with 'A'-'Z' folded to lower case.
std::vector<std::string_view> sorted_library_map_names();

}  // namespace pvr::game
