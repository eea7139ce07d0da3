/// @file folder_checks.h Is a folder the outside game's folder, and what
/// does it hold.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "assets/schemes/builtin_schemes.h"

namespace pvr::startup {

/// True when the folder holds the relative game path as a regular file
/// (letter case ignored, links followed); an empty folder path holds nothing.
bool holds_file(const std::filesystem::path& folder, std::string_view relative);
/// True when the folder holds "DATA\Gfx\Gfx.dir".
bool is_game_folder(const std::filesystem::path& folder);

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
