/// @file land_of_map.h The one entry from any map to the bytes of its land
/// file: the land maker for the map's kind, with the theme and water folders
/// and the input each maker is given.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "assets/archives/dir_archive.h"
#include "assets/maps/files/map_file.h"
#include "assets/maps/land_builder.h"
#include "game/maps/descriptor/map_descriptor.h"
#include "utils/bytes.h"

namespace pvr::assets {

/// The name of the game's data folder every folder below is formed from.
inline constexpr std::string_view kDataFolder = "Data";
/// Spawn places a picture map gets unless more are asked for.
inline constexpr std::uint16_t kDefaultSpawnCount = 32;

/// What a map build asks of the land.
struct LandOptions {
  /// Cap on the water level in percent; none for previews (older logic
  /// versions cap it at 50).
  std::optional<std::uint32_t> water_cap;
  std::uint16_t spawn_count = kDefaultSpawnCount;
  /// Let a picture map's own spawn places above 32 count.
  bool take_file_spawn_places = false;
};

/// The land file's bytes of any map.
std::expected<utils::Bytes, LandError> land_of_map(const game::MapDescriptor& map, const LandOptions& options,
                                                   const DirArchive& theme, std::string_view data_folder);

/// The makers by kind, as land_of_map calls them.
std::expected<utils::Bytes, LandError> build_library_land(const game::LibraryMap& map, const DirArchive& theme,
                                                          std::string_view data_folder);
std::expected<utils::Bytes, LandError> build_drawn_land(const MapFile& file, const LandOptions& options,
                                                        const DirArchive& theme, std::string_view data_folder);
std::expected<utils::Bytes, LandError> build_picture_land(const MapFile& file, const LandOptions& options,
                                                          const DirArchive& theme, std::string_view data_folder);
std::expected<utils::Bytes, LandError> build_seeded_land(const MapFile& file, const LandOptions& options,
                                                         const DirArchive& theme, std::string_view data_folder);

/// "{data}\Custom\{theme}" for picture maps, "{data}\Level\{theme}" for
/// other kinds; none for a theme index without a name.
std::optional<std::string> theme_folder_path(std::uint32_t kind, std::int32_t theme, std::string_view data_folder);
/// The theme folder with "\Level.dir" appended.
std::optional<std::string> theme_archive_path(std::uint32_t kind, std::int32_t theme, std::string_view data_folder);
/// "{data}\water\blue".
std::string water_folder_path(std::string_view data_folder);
/// "{data}\custom\snow", the soil of library maps.
std::string snow_soil_path(std::string_view data_folder);
/// "{data}\Image\{name}.img".
std::string library_picture_path(std::string_view data_folder, std::string_view name);
/// True for the library maps built as caverns: exactly "Horny", "Tech" or
/// "Junk" (letter case counts).
bool is_cavern_library_map(std::string_view name);

/// The water level a build uses: above the cap it becomes the cap, or 0 when
/// it is negative as a signed number.
std::uint32_t capped_water_level(std::uint32_t water_level, const LandOptions& options);
/// The spawn places a picture map gets.
std::int32_t picture_spawn_count(const LevelInfo& level, const LandOptions& options);

}  // namespace pvr::assets
