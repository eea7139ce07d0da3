/// @file land_particles_test.cpp The land particles' limit, their fall
/// through and out of the land, the water line, and the draw that moves
/// the last particle into a freed place.
#include "renderer/match_view/effects/land_particles.h"

#include <gtest/gtest.h>

#include "effects_fixture.h"
#include "sim/core/fixed_math.h"

namespace pvr::renderer::match_view {
namespace {

const ProbeOf kNoLand{[](std::int32_t, std::int32_t) { return false; }};

TEST(LandParticles, The65thHitIsDropped) {
  LandParticles particles;
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(particles.add(0, 0, 0, 0, 1, kNoLand));
  EXPECT_FALSE(particles.add(0, 0, 0, 0, 1, kNoLand));
  EXPECT_EQ(particles.count(), 64u);
}

TEST(LandParticles, TheWaterLineKeepsThoseOnIt) {
  LandParticles particles;
  particles.add(0, 100 * kPixel, 0, 0, 1, kNoLand);
  particles.add(0, 101 * kPixel, 0, 0, 2, kNoLand);
  particles.step(0, 100, kNoLand);
  ASSERT_EQ(particles.count(), 1u);
  EXPECT_EQ(particles[0].colour, 1);
}

TEST(LandParticles, GravityThenMotion) {
  LandParticles particles;
  particles.add(5 * kPixel, 10 * kPixel, 0, 0, 1, kNoLand);
  particles.step(kPixel / 4, 100, kNoLand);
  EXPECT_EQ(particles[0].vy, kPixel / 4);
  EXPECT_EQ(particles[0].y, 10 * kPixel + kPixel / 4);
}

TEST(LandParticles, FlyThroughTheLandTheyStartInUntilTheyLeaveIt) {
  // Land at x 10 to 12 and 15 to 19.
  const ProbeOf land{[](std::int32_t x, std::int32_t) { return (x >= 10 && x < 13) || (x >= 15 && x < 20); }};
  LandParticles particles;
  particles.add(10 * kPixel, 0, 2 * kPixel, 0, 1, land);
  EXPECT_EQ(particles[0].in_land, 1);
  particles.step(0, 100, land);  // at 12: still in its land
  ASSERT_EQ(particles.count(), 1u);
  particles.step(0, 100, land);  // at 14: out
  ASSERT_EQ(particles.count(), 1u);
  EXPECT_EQ(particles[0].in_land, 0);
  particles.step(0, 100, land);  // at 16: landed
  EXPECT_EQ(particles.count(), 0u);
}

TEST(LandParticles, DrawInterpolatesAndDropsInPlace) {
  LandParticles particles;
  for (std::int32_t i = 0; i < 5; ++i) {
    particles.add(i * kPixel, (i == 3 ? 100 : 10) * kPixel, 2 * kPixel, 2 * kPixel, 20 + i, kNoLand);
  }
  DrawList still;
  particles.draw(0, 100, kNoLand, still);
  ASSERT_EQ(pushed<DotRequest>(still).size(), 5u);
  EXPECT_EQ(pushed<DotRequest>(still)[2], (DotRequest{0x60002, 22, 22, 2 * kPixel, 10 * kPixel}));
  // Half a step on, particle 3 sinks; the last one takes its place and is drawn.
  DrawList half;
  particles.draw(kPixel / 2, 100, kNoLand, half);
  const auto dots = pushed<DotRequest>(half);
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_EQ(dots[3], (DotRequest{0x60003, 24, 24, 5 * kPixel, 11 * kPixel}));
  EXPECT_EQ(particles.count(), 4u);
}

TEST(LandParticles, DirtHitsThrowAgainstTheirAngle) {
  sim::events::LandChanged hit{3 * kPixel, 4 * kPixel, 0, 0x8000, 0xFFFF8000u, 0, 0};
  EXPECT_EQ(particle_of(hit), (ParticleStart{3 * kPixel, 4 * kPixel, 0, 5 * kPixel}));
  hit.c = 0x4000;
  hit.first_random = 0;
  EXPECT_EQ(particle_of(hit).vx, -kPixel - 5 * sim::fixed_sin(0x4000));
  EXPECT_EQ(particle_of(hit).vy, 5 * sim::fixed_cos(0x4000));
}

}  // namespace
}  // namespace pvr::renderer::match_view
