/// @file hazard_round.h What mines, oil drums and fires need beyond the
/// weapon round, shared by their tests, pvr-simtool's hazard trace and the
/// fire benchmark: the fires' listener, the land cut shapes a fire burns
/// with (12 to 15, 5 x 5 pixels down to 2 x 2) and the drum's collision
/// shape (9, 8 x 8 pixels, its origin at the centre).
#pragma once

#include <cstdint>

#include "sim/core/listeners.h"
#include "sim/core/match_state.h"
#include "support/worm_round.h"

namespace pvr::sim::test {

inline constexpr std::uint32_t kDrumShape = 9;

inline ShapeMask solid_square(std::uint32_t side, std::uint8_t uses_land = 0) {
  LandBitmap bits = blank_land(side, side);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) set_land_pixel(bits, x, y, true);
  }
  return ShapeMask{uses_land, static_cast<std::int32_t>(side / 2), static_cast<std::int32_t>(side / 2), bits};
}

/// Adds the kit to a round with a root; returns the fires' listener.
inline ObjectId add_hazard_kit(MatchState& state) {
  for (std::uint32_t k = 0; k < 4; ++k) state.land.cut_shapes[12 + k] = solid_square(5 - k);
  state.land.collision_shapes[kDrumShape] = solid_square(8);
  return setup::make_listener_23(state);
}

}  // namespace pvr::sim::test
