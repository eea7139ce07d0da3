/// @file land_particles.h Dots of land thrown off by dirt hits: each in the
/// colour of the pixel hit, falling under the round's gravity until it lands
/// in the land again or sinks below the water. At most 64 at once.
///
/// The probes are the match view's land probes (anything with
/// `bool is_land(x, y) const` over whole pixels).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "renderer/draw/draw_list.h"
#include "sim/core/event.h"

namespace pvr::renderer::match_view {

struct LandParticle {
  std::int32_t x = 0, y = 0;
  std::int32_t vx = 0, vy = 0;
  std::int32_t colour = 0;
  /// 1 when the last pixel tested held land.
  std::int32_t in_land = 0;
  friend bool operator==(const LandParticle&, const LandParticle&) = default;
};
static_assert(sizeof(LandParticle) == 24);

/// Where a dirt hit throws its particle and how fast.
struct ParticleStart {
  std::int32_t x = 0, y = 0, vx = 0, vy = 0;
  friend bool operator==(const ParticleStart&, const ParticleStart&) = default;
};

ParticleStart particle_of(const sim::events::LandChanged& event);

class LandParticles {
 public:
  static constexpr std::size_t kLimit = 64;

  /// False, adding nothing, while 64 live.
  template <typename Probe>
  bool add(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy, std::int32_t colour, const Probe& probe) {
    if (count_ >= kLimit) return false;
    particles_[count_++] = {x, y, vx, vy, colour, probe.is_land(x >> 16, y >> 16) ? 1 : 0};
    return true;
  }

  /// Once per tick: gravity, motion, then the particles that sank or landed go.
  template <typename Probe>
  void step(std::int32_t gravity, std::int32_t water_line, const Probe& probe) {
    for (std::size_t i = 0; i < count_; ++i) {
      LandParticle& p = particles_[i];
      p.vy += gravity;
      p.x += p.vx;
      p.y += p.vy;
    }
    for (std::size_t i = 0; i < count_;) {
      if (keep(particles_[i], particles_[i].x, particles_[i].y, water_line, probe)) {
        ++i;
      } else {
        particles_[i] = particles_[--count_];
      }
    }
  }

  /// Once per frame: every particle at its place in the frame; one that sank
  /// or landed there goes at once (the last one takes its place and is drawn
  /// in its turn).
  template <typename Probe>
  void draw(std::int32_t fraction, std::int32_t water_line, const Probe& probe, DrawList& list) {
    for (std::size_t i = 0; i < count_;) {
      LandParticle& p = particles_[i];
      const auto x = static_cast<std::int32_t>(p.x + ((static_cast<std::int64_t>(fraction) * p.vx) >> 16));
      const auto y = static_cast<std::int32_t>(p.y + ((static_cast<std::int64_t>(fraction) * p.vy) >> 16));
      if (!keep(p, x, y, water_line, probe)) {
        particles_[i] = particles_[--count_];
        continue;
      }
      const auto colour = static_cast<std::uint32_t>(p.colour);
      list.push(DotRequest{0x60000 + static_cast<std::int32_t>(i), colour, colour, x, y});
      ++i;
    }
  }

  std::size_t count() const { return count_; }
  const LandParticle& operator[](std::size_t i) const { return particles_[i]; }

 private:
  /// Whether the particle stays at (x, y), taking that pixel's land flag.
  template <typename Probe>
  static bool keep(LandParticle& p, std::int32_t x, std::int32_t y, std::int32_t water_line, const Probe& probe) {
    const bool land = probe.is_land(x >> 16, y >> 16);
    if ((y >> 16) > water_line || (land && p.in_land == 0)) return false;
    p.in_land = land ? 1 : 0;
    return true;
  }

  std::array<LandParticle, kLimit> particles_{};
  std::uint64_t count_ = 0;
};

}  // namespace pvr::renderer::match_view
