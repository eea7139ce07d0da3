/// @file game_folder_checks.cpp Where Steam has installed a copy of the game.
#include "startup/game_folder_checks.h"

#include <spdlog/spdlog.h>

#include "filesystem/text.h"
#include "startup/steam.h"

namespace pvr::startup {

namespace fs = std::filesystem;

// Finds an installed copy by asking find_game_folders for the app's folders under the Steam roots
// and taking the first, in the order given, that passes is_game_folder; find_game_in_steam
// supplies the roots and logs the outcome, found or not.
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

}  // namespace pvr::startup
