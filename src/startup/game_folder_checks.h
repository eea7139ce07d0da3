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

}  // namespace pvr::startup
