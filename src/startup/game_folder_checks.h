/// @file game_folder_checks.h Is a folder the outside game's folder, what
/// does it hold, and where has Steam installed a copy.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/schemes/builtin_schemes.h"

namespace pvr::startup {

/// True when the folder holds the relative game path as a regular file
/// (letter case ignored, links followed); an empty folder path holds nothing.
bool holds_file(const std::filesystem::path& folder, std::string_view relative);
/// True when the folder holds "DATA\Gfx\Gfx.dir".
bool is_game_folder(const std::filesystem::path& folder);
/// The first candidate of the Steam folders that is a game folder.
std::optional<std::filesystem::path> first_steam_game_folder(const std::vector<std::filesystem::path>& steam_folders);
/// Searches Steam's libraries; logs what it found or that Steam has no copy.
std::optional<std::filesystem::path> find_game_in_steam();

/// What a candidate game folder holds, as the welcome page shows it.
struct GameFolderCheck {
  bool has_exe = false;
  bool has_archive = false;
  std::expected<void, pvr::assets::BuiltinSchemesError> schemes;
  std::uint64_t recordings = 0;
};

/// WA.exe, the archive, whether the built-in schemes read, and how many
/// recordings "User\Games" holds.
GameFolderCheck check_game_folder(const std::filesystem::path& folder);
/// The sentence the player sees for built-in schemes that don't read.
std::string builtin_schemes_error_text(const pvr::assets::BuiltinSchemesError& error);

}  // namespace pvr::startup
