/// @file game_folder_checks.h Is a folder the outside game's folder, what
/// does it hold, and where has Steam installed a copy.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "startup/settings/folder_checks.h"

namespace pvr::startup {

/// The first candidate of the Steam folders that is a game folder.
std::optional<std::filesystem::path> first_steam_game_folder(const std::vector<std::filesystem::path>& steam_folders);
/// Searches Steam's libraries; logs what it found or that Steam has no copy.
std::optional<std::filesystem::path> find_game_in_steam();

}  // namespace pvr::startup
