/// @file land_theme.h A small synthetic land theme as IMG files: a 256 x 256
/// texture (packed), a grass picture with top and bottom edges of uneven
/// depth and the ring colour at (128, 0), and a girder.
#pragma once

#include "utils/bytes.h"

namespace pvr::test {

struct LandThemeFiles {
  pvr::utils::Bytes texture;  ///< "text.img"
  pvr::utils::Bytes grass;    ///< "grass.img"
  pvr::utils::Bytes girder;   ///< "bridge.img"
};

LandThemeFiles land_theme_files();

}  // namespace pvr::test
