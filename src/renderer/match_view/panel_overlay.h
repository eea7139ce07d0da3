/// @file panel_overlay.h Where and how a frame shows the weapon panel's
/// picture: placed at the view's bottom right, sliding in from the right,
/// with the panel's own pointer over it while the panel owns the pointer.
#pragma once

#include <cstdint>
#include <span>

#include "renderer/draw/draw_list.h"

namespace pvr::renderer::match_view {

/// The weapon panel's picture as the last repaint left it, for the frame.
struct PanelOverlay {
  std::int32_t slide = 0;  ///< 16.16
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t image = 0;
  std::int32_t view_width = 0;              ///< set by the scene
  std::int32_t view_height = 0;             ///< set by the scene
  std::int32_t claim = -1;                  ///< the panel's pointer claim, -1 none
  std::span<const std::int32_t> claim_ids;  ///< the pointer claims by rank
  std::int32_t pointer_x = 0;               ///< 16.16 panel pixels
  std::int32_t pointer_y = 0;
  bool open = false;
  std::int32_t team = 0;  ///< 0 none
  std::uint8_t team_colour = 0;
};

/// The overlay's draw requests: the picture at layer 2 and, while the panel
/// owns the pointer and is open, its pointer sprites at layer 1. Nothing
/// when the slide is 0.
void draw_weapon_panel(const PanelOverlay& overlay, DrawList& list);

}  // namespace pvr::renderer::match_view
