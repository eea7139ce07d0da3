/// @file cursor_area.h The area in which a team's cursor may stand for a
/// weapon aimed at a point: the image that must fit there, the map's limits
/// and the reach around the worm.
#pragma once

#include <cstdint>

namespace pvr::sim {

struct CursorArea {
  std::int32_t team = 0;
  std::int32_t image_width = 0;   ///< pixels
  std::int32_t image_height = 0;  ///< pixels
  std::int32_t map_width = 0;     ///< pixels
  std::int32_t map_height = 0;    ///< pixels
  std::int32_t left = 0;          ///< pixels
  std::int32_t top = 0;           ///< pixels
  std::int32_t right = 0;         ///< pixels
  std::int32_t bottom = 0;        ///< pixels
  std::int32_t reach = 0;         ///< 0: none
  std::int32_t worm_x = 0;        ///< 16.16
  std::int32_t worm_y = 0;        ///< 16.16
  std::uint8_t centred = 0;
  std::uint8_t valid = 0;
  friend bool operator==(const CursorArea&, const CursorArea&) = default;
};

}  // namespace pvr::sim
