/// @file land_theme.h A small synthetic land theme as IMG files: a 256 x 256
/// texture (packed), a grass picture with top and bottom edges of uneven
/// depth and the ring colour at (128, 0), a girder that is also the bridge's
/// middle, the bridge's two ends, and eight decoration objects anchored on
/// every side, listed in an "index.txt".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "assets/pictures/pictures.h"
#include "standin/dir_writer.h"
#include "utils/bytes.h"

namespace pvr::standin {

struct LandThemeFiles {
  pvr::utils::Bytes texture;  ///< "text.img"
  pvr::utils::Bytes grass;    ///< "grass.img"
  pvr::utils::Bytes girder;   ///< "bridge.img"
  pvr::utils::Bytes bridge_left;   ///< "bridge-l.img"
  pvr::utils::Bytes bridge_right;  ///< "bridge-r.img"
  std::string index;               ///< "index.txt"
  std::vector<DirFile> objects;    ///< each object's ".inf" and ".img"
};

LandThemeFiles land_theme_files();

/// The same theme in other colours (13 of them, in the places the default
/// theme's colours take: 1 to 8 the soil, 9 and 10 the grass's top edge,
/// 11 its bottom edge, 12 the ring colour, 13 the girders) with a texture
/// of colour numbers 1 to 8 by pixel of the 256 x 256 tile.
LandThemeFiles land_theme_files(const std::vector<assets::Rgb>& colours, const std::function<int(int x, int y)>& texture);

/// An 8-bit picture in the theme's colours: rows of width colour numbers.
pvr::utils::Bytes land_theme_picture(std::uint16_t width, std::uint16_t height,
                                     const std::vector<std::uint8_t>& values);

/// Text bytes for an archive entry.
pvr::utils::Bytes text_bytes(std::string_view text);

/// The files of the theme archive, each under its name in the archive.
std::vector<DirFile> land_theme_archive_files(const LandThemeFiles& files);

/// The theme archive's bytes.
pvr::utils::Bytes land_theme_archive(const LandThemeFiles& files);

/// A 1920 x 696 library map picture: two colours, land below row 400.
pvr::utils::Bytes library_picture();

}  // namespace pvr::standin
