/// @file map_descriptor.h The map a round's land is built from: a read map
/// file, a map drawn from a seed, or a named map of the game's library.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "assets/maps/map_file.h"

namespace pvr::game {

/// A map drawn from a seed under a logic version's rules.
struct RandomMap {
  std::int32_t seed = 0;
  std::int32_t logic_version = 0;
  friend bool operator==(const RandomMap&, const RandomMap&) = default;
};

/// A named map of the game's library.
struct LibraryMap {
  std::string name;
  /// The map's IMG picture; empty until the library lookup fills it.
  std::vector<std::uint8_t> picture;
  /// Carried with the name through the lookup.
  std::int32_t number = 0;
  friend bool operator==(const LibraryMap&, const LibraryMap&) = default;
};

using MapDescriptor = std::variant<pvr::assets::MapFile, RandomMap, LibraryMap>;

}  // namespace pvr::game
