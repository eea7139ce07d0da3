/// @file steam.h Finding copies of the outside game installed through Steam.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace pvr::startup {

/// The outside game's Steam app id.
inline constexpr std::uint32_t kSteamAppId = 217200;

/// Steam's install folders on Linux, the existing ones in this order:
/// $HOME/.steam/steam, then ${XDG_DATA_HOME:-$HOME/.local/share}/Steam.
std::vector<std::filesystem::path> steam_roots();
/// The same from given values of HOME and XDG_DATA_HOME (empty when unset).
std::vector<std::filesystem::path> steam_roots_from(std::string_view home, std::string_view xdg_data_home);
/// The Steam folder itself, then the libraries its libraryfolders.vdf lists.
std::vector<std::filesystem::path> library_folders(const std::filesystem::path& steam);
/// The app's folder in one library, from its app manifest's "installdir".
std::optional<std::filesystem::path> game_folder_in_library(const std::filesystem::path& library, std::uint32_t app_id);
/// Every library's folder of the app, in search order.
std::vector<std::filesystem::path> find_game_folders(const std::vector<std::filesystem::path>& steam_folders,
                                                     std::uint32_t app_id);

}  // namespace pvr::startup
