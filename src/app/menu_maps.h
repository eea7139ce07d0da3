/// @file menu_maps.h What the menu keeps of the map pages between page
/// changes: Match setup's map choice, the map editor with its next shape and
/// its files window, and the map library's names, shown entry and pick.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/map_pages/map_files.h"
#include "game/maps/map_choice.h"
#include "game/maps/map_editor.h"

namespace pvr::app {

struct MenuMaps {
  /// Match setup's map; none until the first is drawn.
  std::optional<game::MapChoice> choice;
  /// The map's own name (UTF-8) as the map editor had it when the map was
  /// used: the map loaded, saved or imported; empty for a map not saved yet
  /// and for a new random or library map.
  std::string choice_name;
  /// Only while the game tab shows the map editor.
  std::optional<game::MapEditor> editor;
  /// The shape the next roll of the editor's map takes.
  std::int32_t next_shape = 0;
  FilesWindow files;
  std::vector<std::string_view> library_names;
  /// The library map the map library page shows (its lit row), with its number.
  std::optional<game::LibraryChoice> shown;
  /// The library map picked for the use_library_map command.
  std::optional<std::string> pick;
};

}  // namespace pvr::app
