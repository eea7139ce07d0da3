/// @file land_particles.cpp Where a dirt hit throws its particle.
#include "renderer/match_view/effects/land_particles.h"

#include "renderer/match_view/effects/effect_random.h"
#include "sim/core/fixed_math.h"

namespace pvr::renderer::match_view {

// Starts a particle at the hit, at right angles to the event's angle: five times (-sin, cos), with
// up to one pixel a tick of scatter on each axis, one random word for each.
ParticleStart particle_of(const sim::events::LandChanged& event) {
  const auto angle = static_cast<std::uint32_t>(event.c) & 0xFFFFu;
  const std::int32_t r1 = effect_fraction(event.first_random);
  const std::int32_t r2 = effect_fraction(event.second_random);
  return {event.x, event.y, 2 * r1 - kEffectOne - 5 * sim::fixed_sin(angle),
          2 * r2 - kEffectOne + 5 * sim::fixed_cos(angle)};
}

}  // namespace pvr::renderer::match_view
