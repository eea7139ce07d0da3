/// @file map_folder.h A small game folder for map builds: the synthetic land
/// theme as the Level.dir of theme folders, and library map pictures.
#pragma once

#include <string>
#include <string_view>

#include "assets/schemes/builtin_schemes.h"
#include "support/dir_writer.h"
#include "support/land_theme.h"
#include "support/temp_dir.h"

namespace pvr::test {

inline const utils::Bytes& theme_archive_bytes() {
  static const utils::Bytes bytes = land_theme_archive(land_theme_files());
  return bytes;
}

/// The theme archive as "{folder}/Level.dir" ("Data/Level/Art").
inline void put_theme(const TempDir& dir, std::string_view folder) {
  dir.write(std::string(folder) + "/Level.dir", theme_archive_bytes());
}

/// Every theme under "Data/Level" and "Data/Custom" (whose "Snow" is also
/// the library maps' "custom\snow"), and the pictures "Tech" and "Mars" in
/// "Data/Image".
inline void put_every_theme(const TempDir& dir) {
  for (const std::string_view theme : assets::theme_names()) {
    put_theme(dir, "Data/Level/" + std::string(theme));
    put_theme(dir, "Data/Custom/" + std::string(theme));
  }
  const utils::Bytes picture = library_picture();
  dir.write("Data/Image/Tech.img", picture);
  dir.write("Data/Image/Mars.img", picture);
}

}  // namespace pvr::test
