/// @file folder_checks.cpp Checks of candidate game folders.
#include "startup/settings/folder_checks.h"

#include <fmt/format.h>

#include "assets/archives/resources.h"
#include "filesystem/game_folder.h"
#include "filesystem/text.h"
#include "match_engine/recordings/recording_files.h"

namespace pvr::startup {

namespace fs = std::filesystem;

// Tells whether a folder can serve as the game folder and what it holds. The checks for single
// files go through holds_file, where an empty path, a failed lookup and a file system error all
// come out as a plain false. check_game_folder builds on it with a recording count and a trial
// read of the built-in schemes, and builtin_schemes_error_text words that trial's error for the
// player.
bool holds_file(const fs::path& folder, std::string_view relative) {
  if (folder.empty()) return false;
  const auto resolved = pvr::filesystem::GameFolder(folder).path_of(relative, false);
  if (!resolved) return false;
  std::error_code error;
  return fs::is_regular_file(*resolved, error);
}

bool is_game_folder(const fs::path& folder) { return holds_file(folder, "DATA\\Gfx\\Gfx.dir"); }

GameFolderCheck check_game_folder(const fs::path& folder) {
  GameFolderCheck check;
  check.has_exe = holds_file(folder, "WA.exe");
  check.has_archive = holds_file(folder, "DATA\\Gfx\\Gfx.dir");
  // With an empty path the listing is skipped and the count keeps its initial 0.
  if (!folder.empty()) {
    check.recordings = pvr::match_engine::list_recordings(pvr::filesystem::utf8_of_path(folder)).size();
  }
  if (check.has_exe) {
    auto schemes = pvr::filesystem::read_builtin_schemes(pvr::filesystem::GameFolder(folder));
    // A default-made expected already means success, so only a failure needs storing.
    if (!schemes) check.schemes = std::unexpected(schemes.error());
  } else {
    // Without the exe no read is tried, but the error is still filled in, so a caller never sees
    // success for a folder that has no exe.
    check.schemes = std::unexpected(pvr::assets::BuiltinSchemesError{
        pvr::assets::BuiltinSchemesErrorKind::no_wa_exe, 5, 0});
  }
  return check;
}

std::string
builtin_schemes_error_text(const pvr::assets::BuiltinSchemesError &error) {
  if (error.kind == pvr::assets::BuiltinSchemesErrorKind::bad_scheme) {
    return fmt::format("Built-in scheme {} in the game folder's WA.exe isn't "
                       "one PELLIVAR reads: it needs Vizid Ezezaridev "
                       "3.8.1's WA.exe.",
                       error.scheme_number);
  }
  if (error.kind == pvr::assets::BuiltinSchemesErrorKind::no_wa_exe) return "The game folder has no WA.exe, which holds the game's built-in schemes.";
  using pvr::assets::ResourceError;
  // The detail byte is compared with ResourceError values only here, after the two kinds with
  // sentences of their own have returned.
  if (error.detail == static_cast<std::uint8_t>(ResourceError::no_resources) ||
      error.detail == static_cast<std::uint8_t>(ResourceError::not_found)) {
    return "The game folder's WA.exe holds no built-in schemes: PELLIVAR needs Vizid Ezezaridev 3.8.1's WA.exe.";
  }
  return "The game folder's WA.exe doesn't read as a program, so its built-in schemes don't either.";
}

}  // namespace pvr::startup
