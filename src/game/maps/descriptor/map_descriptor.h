/// @file map_descriptor.h What a map build, a match request and a recording
/// carry as their map: a parsed map file, a random seed or a library map.
/// A small library of its own, below the land makers, which take it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "assets/maps/files/map_file.h"
#include "utils/bytes.h"

namespace pvr::game {

/// A random map: a seed and the logic version the round is played with.
struct RandomMap {
  std::int32_t seed = 0;
  std::int32_t logic_version = 0;
  friend bool operator==(const RandomMap&, const RandomMap&) = default;
};

/// A named map of the game's map library.
struct LibraryMap {
  std::string name;
  utils::Bytes picture;  ///< the map's IMG picture; empty until looked up
  std::int32_t number = 0;  ///< the library land maker's seed
  friend bool operator==(const LibraryMap&, const LibraryMap&) = default;
};

/// A map as the land makers take it.
using MapDescriptor = std::variant<assets::MapFile, RandomMap, LibraryMap>;

}  // namespace pvr::game
