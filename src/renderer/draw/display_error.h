/// @file display_error.h The numbered errors of drawing a frame's commands.
/// The owners of displays log them with the number; the command is left
/// out of the frame.
#pragma once

#include <cstdint>
#include <string_view>

#include "renderer/pictures/lines.h"

namespace pvr::renderer {

enum class DisplayError : std::int32_t {
  /// A filled rectangle ending left of its start while it has rows; also a
  /// line point or a sky too near the viewer for its depth scale.
  bad_geometry = 0,
  line_slope = 1,         ///< a line's slope or clipping division doesn't fit 32 bits
  reversed_line = 2,      ///< an outlined line whose end lies before its start
  sprite_id = 3,          ///< a sprite id of 1024 or more
  no_sprite_frame = 4,    ///< the sprite source has no frame for the sprite
  no_image = 5,           ///< the image source has no picture for the id
  draw_failed = 6,        ///< a picture draw or row copy met missing bytes
  tiled_width = 7,        ///< a tiled device sprite whose frame width is 0 or less
  negative_land = 8,      ///< a negative land size
  sky_mismatch = 9,       ///< a sky picture that doesn't match the strips made for the first
};

std::string_view display_error_text(DisplayError error);

/// Line errors 0 and 1 are display errors 1 and 2.
DisplayError display_error_of(LineError error);

}  // namespace pvr::renderer
