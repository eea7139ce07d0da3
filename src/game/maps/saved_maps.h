/// @file saved_maps.h The player's saved maps in "User\SavedLevels": the
/// list of the map files window, loading a map of any saved format into the
/// map editor, saving the editor's map and deleting a saved map.
///
/// Every path is a game path resolved through the game folder; the sub-folder
/// names are those the list gave. Failures come back as the sentences the
/// player sees.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "filesystem/file_checks.h"
#include "game/maps/map_editor.h"

namespace pvr::game {

/// One row of the saved maps list.
enum class SavedMapRowKind : std::uint8_t { up = 0, folder = 1, map = 2 };

struct SavedMapRow {
  SavedMapRowKind kind = SavedMapRowKind::up;
  std::string name;  ///< empty for the row up to the parent folder
  friend bool operator==(const SavedMapRow&, const SavedMapRow&) = default;
};

/// Whether save_map may replace a saved map of the same name.
enum class SaveMode : std::uint8_t { keep_existing = 0, replace = 1 };

/// "User\SavedLevels", then "\{name}" for each sub-folder.
std::string saved_maps_folder(std::span<const std::string> folders);
/// "{folder}\{file}".
std::string saved_map_path(std::span<const std::string> folders, std::string_view file_name);
/// The name with ".PNG" when the editor holds a picture, ".LEV" when not.
std::string saved_map_file_name(std::string_view name, const MapEditor& editor);
/// A typed name (UTF-8) as a saved map's name without extension.
std::expected<std::string, filesystem::FileNameError> check_map_name(std::string_view typed);
/// A land file ("land*.dat") or a ".lev", ".png", ".cus" or ".img" file, letter case ignored.
bool is_saved_map_name(std::string_view file_name);

/// The up row in a sub-folder, the folders (a "Capture" folder first at the
/// top), then the saved map files, each in the game folder's order.
std::vector<SavedMapRow> list_saved_maps(const std::filesystem::path& game_folder,
                                         std::span<const std::string> folders);

/// A saved map of any format in a new editor (a copy of the current one for
/// the picture formats). Fails with "{} can't be read", "{} can't be read: it
/// is cut short" or "{} can't be loaded: it isn't a map picture".
std::expected<LoadedMap, std::string> load_saved_map(const std::filesystem::path& game_folder,
                                                     std::span<const std::string> folders,
                                                     std::string_view file_name, const MapEditor& current);

/// Saves the editor's map at the top of the saved levels folder under a name
/// check_map_name gave: the PNG of a picture map, the level alone otherwise.
/// An existing file of that name is replaced only with SaveMode::replace; a
/// failed write leaves it as it was.
std::expected<void, std::string> save_map(const std::filesystem::path& game_folder, std::string_view name,
                                          const MapEditor& editor, SaveMode mode);
/// Whether a file of the name save_map would write is there, readable or not.
bool saved_map_exists(const std::filesystem::path& game_folder, std::string_view name, const MapEditor& editor);

std::expected<void, std::string> delete_saved_map(const std::filesystem::path& game_folder,
                                                  std::span<const std::string> folders, std::string_view file_name);

}  // namespace pvr::game
