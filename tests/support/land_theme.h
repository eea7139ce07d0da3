/// @file land_theme.h A small synthetic land theme as IMG files: a 256 x 256
/// texture (packed), a grass picture with top and bottom edges of uneven
/// depth and the ring colour at (128, 0), a girder that is also the bridge's
/// middle, the bridge's two ends, and eight decoration objects anchored on
/// every side, listed in an "index.txt".
#pragma once

#include <string>
#include <vector>

#include "support/dir_writer.h"
#include "utils/bytes.h"

namespace pvr::test {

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

/// An 8-bit picture in the theme's colours: rows of width colour numbers.
pvr::utils::Bytes land_theme_picture(std::uint16_t width, std::uint16_t height,
                                     const std::vector<std::uint8_t>& values);

/// Text bytes for an archive entry.
pvr::utils::Bytes text_bytes(std::string_view text);

/// The files of the theme archive, each under its name in the archive.
std::vector<DirFile> land_theme_archive_files(const LandThemeFiles& files);

/// The theme archive's bytes.
pvr::utils::Bytes land_theme_archive(const LandThemeFiles& files);

}  // namespace pvr::test
