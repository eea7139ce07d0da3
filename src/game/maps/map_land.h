/// @file map_land.h The land of any map, built from the game folder's theme
/// archive, with the facts the simulation needs of it, and the pictures of
/// the game's map library.
///
/// A build reads its land file back once; the facts, and the preview of a
/// build that keeps the read, come from that one read. Every failure is one
/// of the named set-up refusals below. Everything here reads only its
/// arguments and the game folder and keeps nothing between calls, so builds
/// run on several threads at once.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/maps/land_file.h"
#include "assets/maps/land_of_map.h"
#include "assets/pictures/palette.h"
#include "filesystem/game_folder.h"
#include "game/maps/descriptor/map_descriptor.h"
#include "match_engine/recordings/setup_error.h"
#include "utils/bytes.h"

namespace pvr::game {

inline constexpr match_engine::SetupError kTerrainPastTable{8, "a terrain past the 29"};
inline constexpr match_engine::SetupError kThemeArchiveMissing{8, "the theme's Level.dir does not open"};
inline constexpr match_engine::SetupError kDrawnMapPicture{5, "a drawn map's 1-bit picture"};
inline constexpr match_engine::SetupError kLandscapeRefused{8, "WA.exe refuses the map's landscape"};
inline constexpr match_engine::SetupError kLandUnreadable{8, "land.dat does not read"};
inline constexpr match_engine::SetupError kLibraryPictureMissing{7, "the named map's picture does not open"};

/// A 1-bit mask of a land: rows of stride bytes, the lowest bit first.
struct LandMask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t stride = 0;
  std::vector<std::uint8_t> bytes;  ///< height x stride, fewer when the picture holds fewer
  friend bool operator==(const LandMask&, const LandMask&) = default;
};

/// What the simulation needs of a built land.
struct LandFacts {
  std::uint32_t width = 0;   ///< of the land's 8-bit picture
  std::uint32_t height = 0;
  std::int32_t cavern = 0;       ///< the header's first value after the height
  std::int32_t water_level = 0;  ///< the header's second value after the height
  std::vector<assets::LandSpawn> spawns;  ///< in file order
  std::optional<LandMask> first_mask;
  /// The land file's theme folder, kept only when the header's third value
  /// after the height is not 0 or the land picture has at most 64 colours;
  /// else empty (no theme archive is then opened for the match).
  std::string theme_folder;
  friend bool operator==(const LandFacts&, const LandFacts&) = default;
};

/// A built map's land.
struct MapLand {
  utils::Bytes land;  ///< the land file's bytes
  LandFacts facts;
  /// Map files only: true when the file's level has its border value 0.
  std::optional<bool> border;
  friend bool operator==(const MapLand&, const MapLand&) = default;
};

/// A built map's land with the land file as its one read gave it: the land
/// read with a palette handing out indices 1 to 255 (its land picture as
/// the build asked: in colours, or where the land is), and that palette.
struct ReadMapLand {
  MapLand map_land;
  assets::LandRecord land;
  assets::Palette palette{1, 255};
};

/// Builds the land of a map: opens its theme's archive in the game folder
/// ("Data\Level\{theme}" or, for picture map files, "Data\Custom\{theme}";
/// "Data\custom\snow" for library maps), makes the land and reads its facts
/// back. Fails with one of the errors above.
std::expected<MapLand, match_engine::SetupError> build_map_land(const MapDescriptor& map,
                                                                const assets::LandOptions& options,
                                                                const filesystem::GameFolder& folder);
/// build_map_land, keeping the read the facts came from, its land picture
/// read as asked: a match needs only where the land is, an eighth of the
/// bytes of its colours.
std::expected<ReadMapLand, match_engine::SetupError> build_and_read_map_land(
    const MapDescriptor& map, const assets::LandOptions& options, const filesystem::GameFolder& folder,
    assets::LandPictureRead picture = assets::LandPictureRead::colours);

/// A library map with its picture "Data\Image\{name}.img" read whole;
/// kLibraryPictureMissing when that file can't be read.
std::expected<LibraryMap, match_engine::SetupError> read_library_map(const filesystem::GameFolder& folder,
                                                                     std::string_view name, std::int32_t number);

/// The facts of land file bytes; kLandUnreadable when they don't read.
std::expected<LandFacts, match_engine::SetupError> read_land_facts(utils::ByteView land);
/// The facts of a read land.
LandFacts land_facts_of(const assets::LandRecord& land);

}  // namespace pvr::game
