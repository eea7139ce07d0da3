/// @file steam.cpp Steam's library folders and app manifests.
#include "startup/steam.h"

#include <fmt/format.h>

#include <cstdlib>

#include "filesystem/text.h"
#include "startup/key_values.h"

namespace pvr::startup {

namespace fs = std::filesystem;

// Finds a game's folders by going from the environment to Steam's roots, from each root to its
// libraries, and from each library's app manifest to the folder it names. A file or folder that is
// missing just adds nothing, so an empty list is the only sign that nothing was found.
std::vector<fs::path> steam_roots_from(std::string_view home, std::string_view xdg_data_home) {
  std::vector<fs::path> candidates;
  if (!home.empty()) candidates.push_back(fs::path(std::string(home)) / ".steam" / "steam");
  // XDG_DATA_HOME replaces the .local/share candidate instead of adding to it, even when its Steam
  // folder turns out not to exist.
  if (!xdg_data_home.empty()) {
    candidates.push_back(fs::path(std::string(xdg_data_home)) / "Steam");
  } else if (!home.empty()) {
    candidates.push_back(fs::path(std::string(home)) / ".local" / "share" / "Steam");
  }
  std::vector<fs::path> roots;
  for (auto& candidate : candidates) {
    std::error_code error;
    // With the error code passed, a path that can't be examined counts as no directory instead of
    // throwing.
    if (fs::is_directory(candidate, error)) roots.push_back(std::move(candidate));
  }
  return roots;
}

std::vector<fs::path> steam_roots() {
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // getenv gives null for an unset variable, and a string_view can't be built from null.
  return steam_roots_from(home ? home : "", xdg ? xdg : "");
}

std::vector<fs::path> library_folders(const fs::path& steam) {
  // The root goes in first, so it is searched even when the list file doesn't read.
  std::vector<fs::path> libraries{steam};
  auto nodes = read_key_values_file(steam / "steamapps" / "libraryfolders.vdf");
  if (!nodes) return libraries;
  const auto* folders = find_key(*nodes, "libraryfolders");
  if (folders == nullptr) return libraries;
  for (const auto& child : folders->children) {
    // An entry is either a block holding a "path" key or, handled below, a numbered key whose
    // value is the path itself, such as "1" with "/mnt/games". Other plain keys are skipped.
    if (const auto* path = find_key(child.children, "path")) {
      libraries.push_back(pvr::filesystem::path_from_utf8(path->value));
      continue;
    }
    const bool numbered = !child.key.empty() &&
                          child.key.find_first_not_of("0123456789") == std::string::npos;
    if (numbered && !child.value.empty()) libraries.push_back(pvr::filesystem::path_from_utf8(child.value));
  }
  return libraries;
}

std::optional<fs::path> game_folder_in_library(const fs::path& library, std::uint32_t app_id) {
  auto nodes = read_key_values_file(library / "steamapps" / fmt::format("appmanifest_{}.acf", app_id));
  if (!nodes) return std::nullopt;
  const auto* state = find_key(*nodes, "AppState");
  if (state == nullptr) return std::nullopt;
  const auto* install = find_key(state->children, "installdir");
  // An empty name would join to the "common" folder itself, which could then pass the directory
  // check as the game.
  if (install == nullptr || install->value.empty()) return std::nullopt;
  auto folder = library / "steamapps" / "common" / pvr::filesystem::path_from_utf8(install->value);
  std::error_code error;
  if (!fs::is_directory(folder, error)) return std::nullopt;
  return folder;
}

std::vector<fs::path> find_game_folders(const std::vector<fs::path>& steam_folders, std::uint32_t app_id) {
  std::vector<fs::path> found;
  for (const auto& steam : steam_folders) {
    for (const auto& library : library_folders(steam)) {
      // Nothing removes repeats: a folder reached through two roots or listed twice appears twice.
      if (auto folder = game_folder_in_library(library, app_id)) found.push_back(std::move(*folder));
    }
  }
  return found;
}

}  // namespace pvr::startup
