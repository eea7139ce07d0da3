/// @file display_error.cpp The texts of the display errors.
#include "renderer/draw/display_error.h"

namespace pvr::renderer {

// The views point at string literals, so they stay valid for the whole run and callers may keep
// them.
std::string_view display_error_text(DisplayError error) {
  switch (error) {
    case DisplayError::bad_geometry: return "a rectangle ends before it starts or a point lies too near the viewer";
    case DisplayError::line_slope: return "a line's slope doesn't fit 32 bits";
    case DisplayError::reversed_line: return "an outlined line ends before it starts";
    case DisplayError::sprite_id: return "a sprite id is 1024 or more";
    case DisplayError::no_sprite_frame: return "the sprites have no frame for the sprite";
    case DisplayError::no_image: return "the images have no picture for the id";
    case DisplayError::draw_failed: return "a picture's bytes end before its drawing does";
    case DisplayError::tiled_width: return "a tiled sprite has no width";
    case DisplayError::negative_land: return "the land's size is negative";
    case DisplayError::sky_mismatch: return "a sky picture doesn't match the first one's strips";
  }
  // Reached only by a value outside the enumerators, such as a cast number. With no default label
  // in the switch, compilers can warn when a new error lacks its text.
  return "an unknown display error";
}

DisplayError display_error_of(LineError error) {
  // Only slope_overflow is tested; whatever else LineError holds is reported as a reversed line,
  // so a new line error needs its own case here.
  return error == LineError::slope_overflow ? DisplayError::line_slope : DisplayError::reversed_line;
}

}  // namespace pvr::renderer
