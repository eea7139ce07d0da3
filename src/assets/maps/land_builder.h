/// @file land_builder.h The land builder: generated land (from a seed or a
/// level description, optionally on a drawn map) with its texture, grass,
/// bridges, objects and spawn places, and land made from map pictures,
/// each ending as the bytes of a land file.
///
/// Every build makes its own palette and generator and only reads the theme
/// archive, so builds run on several threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "assets/archives/dir_archive.h"
#include "assets/maps/drawn_map.h"
#include "assets/maps/files/png_reader.h"
#include "assets/maps/land_bridges.h"
#include "assets/pictures/palette.h"
#include "game/maps/descriptor/map_descriptor.h"
#include "utils/bytes.h"

namespace pvr::assets {

/// The most outline points a shape may have.
inline constexpr std::uint64_t kMaxOutlinePoints = 2048;
/// The spawn places a generated land may carve holes for.
inline constexpr std::int32_t kGeneratedCarvedPlaces = 18;
/// Bytes of the 256 x 256 texture "text.img" must hold at least.
inline constexpr std::uint64_t kTextureBytes = 65'536;

/// What a land build takes.
struct LandParams {
  std::string theme_path;  ///< written into the land file
  std::string water_path;  ///< written into the land file
  std::int32_t logic_version = 0;  ///< below -1: the older grass edges
  std::int32_t water_level = 0;    ///< percent of the height, from the bottom
  std::int32_t seed = 0;           ///< the landscape seed
  std::int32_t object_seed = 0;    ///< the seed of bridges and objects
  std::int32_t cavern = 0;         ///< 0 island, 1 cavern; clamped
  std::int32_t shape = 0;          ///< 0..3; clamped
  std::int32_t objects_percent = 0;
  std::int32_t bridges_percent = 0;
  std::int32_t spawn_places = 0;   ///< wanted; 301 at most
  std::uint64_t max_points = kMaxOutlinePoints;
};

/// A random map's land parameters, its theme index 0..28 and the seed that
/// follows the five it drew.
struct RandomLevel {
  LandParams params;
  std::int32_t theme = 0;
  std::int32_t seed = 0;
};

/// Generated land: the land file's bytes.
std::expected<utils::Bytes, LandError> build_land(const LandParams& params, const DirArchive& theme);

/// Generated land on a drawn map instead of an outline; the drawing must be
/// 1920 x 696 with a byte per pixel, else kind 0 "not 1920 x 696".
std::expected<utils::Bytes, LandError> build_land_on_drawing(const LandParams& params, const DirArchive& theme,
                                                             const DrawnPicture& drawing);

/// The land parameters of a random map from its seed alone; data_folder
/// begins the theme and water paths.
RandomLevel random_level(const game::RandomMap& map, std::string_view data_folder);

/// What the picture land makers take.
struct PictureLandParams {
  std::string theme_path;
  std::string water_path;
  std::int32_t water_level = 0;
  std::int32_t seed = 0;           ///< the random state of the spawn places
  std::int32_t cavern = 0;         ///< clamped to 0..1 when stored
  std::int32_t spawn_places = 0;   ///< wanted
  std::uint16_t carved_places = 0; ///< the most places carved; not 0 also loads the bridge pieces
};

/// Land from a map picture: 640..32,511 x 32..32,607 pixels, both multiples
/// of 8, and fewer than 256 colours.
std::expected<utils::Bytes, LandError> land_from_picture(const PngPicture& picture, const PictureLandParams& params,
                                                         const DirArchive& theme);

/// The land land_from_picture makes from the picture a map file's PNG
/// holds (read in map file mode), its rows decoded straight into the land:
/// the picture is never held whole. A PNG that doesn't read is
/// picture_size.
std::expected<utils::Bytes, LandError> land_from_picture_png(utils::ByteView png, const PictureLandParams& params,
                                                             const DirArchive& theme);

/// The land index of each of a map picture's palette indices, the colours
/// taken into the palette in order as land_from_picture takes them; indices
/// past the picture's colours are 0 (no land).
std::array<std::uint8_t, 256> picture_land_indices(const PngPicture& picture, Palette& palette);

/// Land from an 8-bit IMG of the map library; its land mask is left blank.
std::expected<utils::Bytes, LandError> land_from_library_picture(utils::ByteView img, const PictureLandParams& params,
                                                                 const DirArchive& theme);

}  // namespace pvr::assets
