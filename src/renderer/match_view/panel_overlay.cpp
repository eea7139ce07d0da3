/// @file panel_overlay.cpp The weapon panel's picture and pointer placed in a frame.
#include "renderer/match_view/panel_overlay.h"

namespace pvr::renderer::match_view {

// Turns the overlay into draw requests placed from the view's centre in 16.16 fixed point. The
// slide becomes a rightward offset that the picture and the pointer's x share, so both move as
// one. The pointer follows only while the panel is open and its claim ranks first.
void draw_weapon_panel(const PanelOverlay& overlay, DrawList& list) {
  if (overlay.slide == 0) return;
  const std::int32_t w = overlay.width;
  const std::int32_t h = overlay.height;
  // The part not yet slid in, times the width plus 30 pixels: with w 170, slide 0x8000 gives 100
  // pixels and 0x10000 gives 0. The product needs 64 bits before the shift.
  const auto off = static_cast<std::int32_t>(
      (static_cast<std::int64_t>(0x10000 - overlay.slide) * (static_cast<std::int64_t>(w + 30) * 65536)) >> 16);
  const auto fixed = [](std::int32_t pixels) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels) << 16);
  };
  list.push(ScreenPictureRequest{2, fixed(overlay.view_width / 2 - (w - 1) / 2 - 12) + off,
                                 fixed(overlay.view_height / 2 - (h - 1) / 2 - 24), overlay.image, 0, w, h, 0});
  // Only the front id's low 16 bits, read as signed, are compared, so 0x10003 matches claim 3. The
  // empty test must come before front().
  if (overlay.claim < 0 || overlay.claim_ids.empty() ||
      static_cast<std::int16_t>(overlay.claim_ids.front()) != overlay.claim || !overlay.open) {
    return;
  }
  const std::int32_t x = fixed(overlay.view_width / 2 - w - 2) + overlay.pointer_x + off;
  const std::int32_t y = fixed(overlay.view_height / 2 - h - 14) + overlay.pointer_y;
  constexpr std::int32_t kPointerPhase = 0xA000;
  if (overlay.team != 0) {
    list.push(ScreenSpriteRequest{1, x, y, 32u + overlay.team_colour, kPointerPhase});
    return;
  }
  // Two cursors on opposite pixel parities: a mix of the red and the cyan one.
  list.push(ScreenSpriteRequest{1, x, y, 37u | (0x0800u << 16), kPointerPhase});
  list.push(ScreenSpriteRequest{1, x, y, 32u | (0x1000u << 16), kPointerPhase});
}

}  // namespace pvr::renderer::match_view
