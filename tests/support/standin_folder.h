/// @file standin_folder.h A complete stand-in for the outside game's folder:
/// every file a match needs to load and play, drawn in plain shapes and
/// colours and made in code, the same bytes every time.
///
/// It holds WA.exe with the built-in schemes; the Gfx, Gfx0, Gfx1 and Water
/// archives with every sprite the sprite tables name, the masks, the 32 aim
/// arrows, the stop sign, the girders, the wind pictures, the weapon icons,
/// the named colours and the 28 fonts; the extra-glyph font files; a theme
/// archive (land pieces, soil, grass, sky gradient, back and debris sprites)
/// under every theme folder of "Data\Level" and "Data\Custom" and as the
/// library maps' "Data\custom\snow"; the library pictures of `kStandinMaps`;
/// the effects; the "English" and "Russian" speech banks in
/// "Data\user\speech"; and the default fanfare.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/dir_writer.h"
#include "utils/bytes.h"

namespace pvr::test {

/// The library maps whose pictures "Data\Image" holds.
inline constexpr std::array<std::string_view, 3> kStandinMaps{"Tech", "Hell", "Mars"};

/// The folder in memory, to change before it is written: the archives by
/// their folder path ('/' between parts) with their files, and the plain
/// files by path.
struct StandinFolder {
  std::map<std::string, std::vector<DirFile>> archives;
  std::map<std::string, utils::Bytes> files;

  /// Drops a file from an archive; false when it isn't there.
  bool remove_from(std::string_view archive, std::string_view name);
  /// Replaces a file of an archive, or adds it.
  void put_in(std::string_view archive, std::string_view name, utils::Bytes data);
  /// Writes every archive and file below the folder.
  void write(const std::filesystem::path& folder) const;
};

/// The stand-in folder's contents.
StandinFolder standin_folder();

/// Writes the stand-in folder into `folder` (made when missing).
void write_standin_folder(const std::filesystem::path& folder);

}  // namespace pvr::test
