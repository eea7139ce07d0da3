/// @file maps_state.h What the application keeps of the map pages: the map
/// previews built in the background and the record of the map last shown.
#pragma once

#include <optional>
#include <string_view>

#include "app/previews/map_previews.h"
#include "game/maps/map_choice.h"

namespace pvr::app {

/// The map a page model was last asked to show.
struct MapTarget {
  /// "match", "mapedit" or "library": always one of those literals.
  std::string_view model;
  game::MapChoice choice;
  /// Match setup's map while another page shows its own.
  std::optional<game::MapChoice> second;
  friend bool operator==(const MapTarget&, const MapTarget&) = default;
};

struct AppMaps {
  MatchMaps previews;
  std::optional<MapTarget> target;
};

}  // namespace pvr::app
