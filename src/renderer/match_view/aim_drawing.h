/// @file aim_drawing.h A worm's aim (crosshair, power blobs and sight
/// line), its rope while attached and while being fired, and its icon.
#pragma once

#include <cstdint>
#include <expected>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/land_probe.h"
#include "renderer/match_view/object_views.h"
#include "renderer/pictures/blit.h"

namespace pvr::renderer::match_view {

/// Once per step for a worm that aims with a crosshair.
void remember_aim(AimMemory& memory, std::int32_t previous_blend, std::int32_t previous_shown, std::int32_t facing,
                  std::uint8_t facing_byte);

void draw_aim(const AimView& view, AimMemory& memory, const LandProbe& land, DrawList& list);
void draw_rope(const RopeView& view, DrawList& list);
void draw_rope_shot(const RopeShotView& view, DrawList& list);
/// Paints the icon's picture into the cache when its look changed, copies
/// it to the top left of the worm's own picture when one is given (the
/// picture the pushed request shows as the view's image), and pushes it;
/// the error of a failed copy.
std::expected<void, DrawError> draw_worm_icon(const WormIconView& view, WormIconCache& cache, DrawList& list,
                                              IndexedSurface* picture = nullptr);

}  // namespace pvr::renderer::match_view
