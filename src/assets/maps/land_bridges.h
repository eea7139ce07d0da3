/// @file land_bridges.h The theme's optional pieces (soil, grass and the
/// three bridge pieces), how a land build fails, and the generator's bridge
/// phase that spans gaps between two pieces of ground.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "assets/archives/dir_archive.h"
#include "assets/maps/land_generator.h"
#include "assets/pictures/img.h"
#include "assets/pictures/palette.h"

namespace pvr::assets {

/// The kinds of a failed land build.
enum class LandErrorKind : std::uint8_t {
  drawing_size = 0,     ///< a drawn map's picture is not 1920 x 696 ("not 1920 x 696")
  bad_picture_data = 0, ///< a map's picture data doesn't parse (drawn map or library IMG)
  no_theme_name = 1,    ///< the theme index has no theme name (29 or more)
  picture_size = 2,     ///< a map picture's size is refused
  no_decoded_picture = 2, ///< a picture map file without its decoded picture
  too_many_colours = 3, ///< a map picture has 256 colours or more
  too_many_spawns = 4,  ///< 302 spawn places or more are wanted (or carved)
  theme_file = 5,       ///< a theme file is missing or unusable; the detail names it
  no_room = 6,          ///< the spawn-place search found no room
  write_failed = 7,     ///< the land file writer refused the record; code is its error
  too_many_points = 8,  ///< the outline has more points than allowed
};

struct LandError {
  LandErrorKind kind = LandErrorKind::theme_file;
  std::string detail;
  std::optional<std::uint8_t> code;
  friend bool operator==(const LandError&, const LandError&) = default;
};

/// The theme's optional pictures; an absent piece is none.
struct ThemePieces {
  std::optional<ImgPicture> soil;           ///< "soil.img"
  std::optional<ImgPicture> grass;          ///< "grass.img"
  std::optional<ImgPicture> bridge_left;    ///< "bridge-l.img"
  std::optional<ImgPicture> bridge_middle;  ///< "bridge.img"; also the girder of carved places
  std::optional<ImgPicture> bridge_right;   ///< "bridge-r.img"
};

/// The theme picture of that name read into the palette (aligned, with the
/// archive limit); none when the archive doesn't have it; kind 5 with the
/// name when its bytes lie outside the archive or it doesn't read.
std::expected<std::optional<ImgPicture>, LandError> load_optional_picture(const DirArchive& archive,
                                                                          std::string_view name, Palette& palette);

/// A theme picture the build needs: as load_optional_picture, and a missing
/// one also gives kind 5 with its name.
std::expected<ImgPicture, LandError> load_theme_picture(const DirArchive& archive, std::string_view name,
                                                        Palette& palette);

/// Soil and grass (or, with carved_places 0 and 66 or more colours handed
/// out, blank stand-ins), then with carved_places not 0 the bridge pieces;
/// the first error ends the load.
std::expected<ThemePieces, LandError> load_theme_pieces(const DirArchive& archive, std::int32_t carved_places,
                                                        Palette& palette);

/// The bridge phase: counts the cell map, then tries count times (16 tries
/// each) to span a gap of at least four middle pieces between two places
/// of full ground. Nothing without all three bridge pieces.
void place_bridges(LandGenerator& generator, std::int32_t count);

/// Whether every bridge piece lies inside the cells the bridge phase marks
/// taken under its bridge: none is wider than 64 pixels or taller than 48
/// (or a piece is missing, and no bridge is made).
bool bridge_pieces_in_their_cells(const LandGenerator& generator);

}  // namespace pvr::assets
