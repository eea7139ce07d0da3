/// @file game_folder_checks.cpp Checks of candidate game folders.
#include "startup/game_folder_checks.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "assets/archives/resources.h"
#include "filesystem/game_folder.h"
#include "filesystem/text.h"
#include "match_engine/recordings/recording_files.h"
#include "startup/steam.h"

namespace pvr::startup {

namespace fs = std::filesystem;

bool holds_file(const fs::path& folder, std::string_view relative) {
  if (folder.empty()) return false;
  const auto resolved = pvr::filesystem::GameFolder(folder).path_of(relative, false);
  if (!resolved) return false;
  std::error_code error;
  return fs::is_regular_file(*resolved, error);
}

bool is_game_folder(const fs::path& folder) { return holds_file(folder, "DATA\\Gfx\\Gfx.dir"); }

std::optional<fs::path> first_steam_game_folder(const std::vector<fs::path>& steam_folders) {
  for (auto& candidate : find_game_folders(steam_folders, kSteamAppId)) {
    if (is_game_folder(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> find_game_in_steam() {
  auto found = first_steam_game_folder(steam_roots());
  if (found) {
    spdlog::info("found the game in Steam: {}", pvr::filesystem::utf8_of_path(*found));
  } else {
    spdlog::warn("Steam has no copy of the game");
  }
  return found;
}

GameFolderCheck check_game_folder(const fs::path& folder) {
  GameFolderCheck check;
  check.has_exe = holds_file(folder, "WA.exe");
  check.has_archive = holds_file(folder, "DATA\\Gfx\\Gfx.dir");
  if (!folder.empty()) {
    check.recordings = pvr::match_engine::list_recordings(pvr::filesystem::utf8_of_path(folder)).size();
  }
  if (check.has_exe) {
    auto schemes = pvr::filesystem::read_builtin_schemes(pvr::filesystem::GameFolder(folder));
    if (!schemes) check.schemes = std::unexpected(schemes.error());
  } else {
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
  if (error.detail == static_cast<std::uint8_t>(ResourceError::no_resources) ||
      error.detail == static_cast<std::uint8_t>(ResourceError::not_found)) {
    return "The game folder's WA.exe holds no built-in schemes: PELLIVAR needs Vizid Ezezaridev 3.8.1's WA.exe.";
  }
  return "The game folder's WA.exe doesn't read as a program, so its built-in schemes don't either.";
}

}  // namespace pvr::startup
