/// @file level_info.h The 40-byte level description of a generated or
/// picture map, its level-chunk form and the seed sequence of generated levels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "utils/bytes.h"

namespace pvr::assets {

/// How a map that is not a library map is made. On disk the ten u32 fields
/// only, little-endian, in this order (40 bytes); spawn_places lives in
/// memory and in a PNG level chunk only.
struct LevelInfo {
  std::uint32_t land_seed = 0;        ///< seed of the land generator
  std::uint32_t object_seed = 0;      ///< seed of object placement
  std::uint32_t cavern = 0;           ///< 0 island, otherwise cavern
  std::uint32_t shape = 0;            ///< island or cavern shape 0 to 3
  std::uint32_t border = 0;           ///< 1 when the map has a border
  std::uint32_t objects_percent = 0;  ///< share of decoration objects, 0 to 100
  std::uint32_t bridges_percent = 0;  ///< share of bridges, 0 to 100
  std::uint32_t water_level = 0;      ///< percent of the land's height under water
  std::uint32_t theme_code = 0;       ///< low 16 bits theme number, high 16 bits (signed) group
  std::uint32_t last_field = 0;       ///< 0 unless the theme code is negative
  std::uint16_t spawn_places = 18;    ///< 18 unless a level chunk gives another value

  friend bool operator==(const LevelInfo&, const LevelInfo&) = default;
};

inline constexpr std::size_t kLevelInfoSize = 40;
inline constexpr std::uint16_t kDefaultSpawnPlaces = 18;

/// The ten fields read in order; spawn places from the argument.
LevelInfo read_level_info(std::span<const std::byte, kLevelInfoSize> bytes, std::uint16_t spawn_places);
/// The ten fields in order (spawn places are not written).
std::array<std::byte, kLevelInfoSize> write_level_info(const LevelInfo& level);
/// The content of a "waLV" chunk: the 40 level bytes, then the spawn places'
/// low byte when they are not 18, then their high byte when they are 256 or
/// more (40, 41 or 42 bytes).
utils::Bytes level_chunk_bytes(const LevelInfo& level);

/// The next value of the seed sequence of generated levels: two draws of the
/// classic rand generator seeded with x, the first in the high half (30 bits).
std::uint32_t next_seed(std::uint32_t x);

}  // namespace pvr::assets
