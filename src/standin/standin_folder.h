/// @file standin_folder.h A complete stand-in for the outside game's folder:
/// every file a match needs to load and play, drawn, rendered and made in
/// code, the same bytes every time.
///
/// It holds WA.exe with playable built-in schemes; the Gfx, Gfx0, Gfx1 and
/// Water archives with every sprite the sprite tables name, the masks, the
/// 32 aim arrows, the stop sign, the girders, the wind pictures, the weapon
/// icons, the named colours and the 28 fonts; the extra-glyph font files; a
/// theme archive of one of three looks under every theme folder of
/// "Data\Level" and "Data\Custom" (whose "Snow" is also the library maps'
/// "Data\custom\snow"); a picture in "Data\Image" for every map of the
/// map library table (`standin_maps.h`); the effects;
/// the "English" and "Russian" speech banks in "Data\user\speech"; the
/// default fanfare; the menu's sounds and music; a team file with a few
/// teams; and a marker file that says the folder is stand-in data.
#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "standin/dir_writer.h"
#include "standin/pe_writer.h"
#include "utils/bytes.h"

namespace pvr::standin {

/// The file at the folder's top that marks it as stand-in data.
inline constexpr std::string_view kMarkerFile = "STAND-IN DATA.txt";

/// The human teams of the stand-in team file, in file order.
inline constexpr std::array<std::string_view, 4> kStandinTeams{"Copper Kettles", "Night Owls", "Moss Rollers",
                                                               "Sun Chasers"};
/// The computer team the file holds after them.
inline constexpr std::string_view kStandinComputerTeam = "Tin Soldiers";

/// The folder of the project's TrueType fonts, which the stand-in fonts are
/// rendered from.
std::filesystem::path default_font_folder();

/// Whether a game folder holds the stand-in marker file (it is stand-in
/// data, not the outside game's files).
bool is_standin_folder(const std::filesystem::path& game_folder);

/// The stand-in WA.exe holding these "SCHEMES" resources (the folder's own
/// are `standin_scheme_resources`), the weapon icons lettered from the
/// fonts folder given, and its version.
utils::Bytes standin_exe(std::vector<PeResource> schemes, const std::filesystem::path& fonts = default_font_folder());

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
  /// Writes every archive and file below the folder (made when missing);
  /// the text names the file that can't be written.
  std::expected<void, std::string> write(const std::filesystem::path& folder) const;
};

/// The stand-in folder's contents, its fonts rendered from the TrueType
/// files in `fonts`; the text says which of them doesn't open.
std::expected<StandinFolder, std::string> standin_folder(const std::filesystem::path& fonts = default_font_folder());

/// Writes the stand-in folder into `folder`.
std::expected<void, std::string> write_standin_folder(const std::filesystem::path& folder,
                                                      const std::filesystem::path& fonts = default_font_folder());

}  // namespace pvr::standin
