/// @file melee_test.cpp Strikes of a rectangle, the ray a pellet follows and
/// the pellets themselves.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/objects/melee.h"
#include "sim/objects/physics.h"
#include "sim/objects/weapon_seams.h"
#include "worm_weapons_fixture.h"

namespace pvr::sim::test::melee_tests {

// One pixel in 16.16 fixed point. Entity positions, speeds and reaches are in this unit, while the
// distances in the case tables are whole pixels.
constexpr std::int32_t kPx = 0x10000;

/// A fading strike of reach 16 + 16 pixels by worm 1, centred dx pixels
/// left of worm 2.
StrikeArea fading_at(const Entity& target, std::int32_t dx) {
  // Fields not set here keep their defaults. A test that wants a full strike sets full itself
  // afterwards.
  StrikeArea area;
  area.x = target.x - dx * kPx;
  area.y = target.y;
  area.reach_x = area.reach_y = 16 * kPx;
  area.strength = 100;
  area.push_x = 3 * kPx;
  area.kind = 3;
  // Every layer bit is set, so a target is never left out because of its layer, only because of
  // distance, ownership or movement.
  area.layers = 0xFFFFFFFFu;
  return area;
}

// Each case moves the centre of the strike, not the worm, so the horizontal offset is the whole
// Manhattan distance. The divisions truncate: 8 pixels gives 2800 / 32 = 87, 10 gives 81 and 15
// gives 65.
TEST(Strike, FadingStrengthFallsWithTheManhattanDistance) {
  struct Case {
    std::int32_t distance;
    std::int32_t strength;
  };
  // t = 32 pixels; within 8 pixels nothing is cut, beyond it d - 4.
  for (const Case c : {Case{0, 100}, Case{7, 100}, Case{8, 100 * 28 / 32}, Case{10, 100 * 26 / 32},
                       Case{15, 100 * 21 / 32}}) {
    // A new fixture for each case keeps pushes of an earlier distance out of the log.
    HandWeaponFixture f;
    f.stand(1, 20, 40);
    f.stand(2, 100, 40);
    EXPECT_TRUE(strike(f.ref(1), fading_at(f.worm(2).entity, c.distance))) << c.distance;
    const auto pushes = f.log.pushes_to(f.id(2));
    // Must be an ASSERT, because the lines below index the first push.
    ASSERT_FALSE(pushes.empty()) << c.distance;
    EXPECT_EQ(static_cast<std::int32_t>(pushes[0].words[5]), c.strength) << c.distance;
    EXPECT_EQ(pushes[0].words[0], 3u);
    EXPECT_EQ(pushes[0].words[6], 1u);  // the striking worm's team
  }
}

// Three rounds with the same layout, 4 pixels between the worms: a fading strike, a full one, and
// a full one at a moving worm. In a push message, word 3 is the horizontal speed, word 5 the
// strength and word 6 the team.
TEST(Strike, OnlyAFadingStrikeHitsItsOwnWormAndThenPushesItBack) {
  HandWeaponFixture f;
  f.stand(1, 60, 40);
  f.stand(2, 64, 40);
  StrikeArea area = fading_at(f.worm(1).entity, 0);
  EXPECT_TRUE(strike(f.ref(1), area));
  const auto own = f.log.pushes_to(f.id(1));
  ASSERT_FALSE(own.empty());
  // The striking worm gets the push with its sign turned, -3 pixels, while the other worm is
  // pushed by the +3 set in fading_at.
  EXPECT_EQ(static_cast<std::int32_t>(own[0].words[3]), -3 * kPx);
  ASSERT_FALSE(f.log.pushes_to(f.id(2)).empty());
  EXPECT_EQ(static_cast<std::int32_t>(f.log.pushes_to(f.id(2))[0].words[3]), 3 * kPx);

  HandWeaponFixture g;
  g.stand(1, 60, 40);
  g.stand(2, 64, 40);
  // The area holds absolute coordinates, so it is built again from the worm of this fixture.
  area = fading_at(g.worm(1).entity, 0);
  // With full set, the striking worm is passed over even though the area is centred on it.
  area.full = 1;
  EXPECT_TRUE(strike(g.ref(1), area));
  EXPECT_TRUE(g.log.pushes_to(g.id(1)).empty());
  ASSERT_FALSE(g.log.pushes_to(g.id(2)).empty());
  EXPECT_EQ(static_cast<std::int32_t>(g.log.pushes_to(g.id(2))[0].words[5]), 100);

  // A full strike passes over a target that moves.
  HandWeaponFixture h;
  h.stand(1, 60, 40);
  h.stand(2, 64, 40);
  h.worm(2).entity.vx = 2 * kPx;
  // Guards the setup: if this speed did not count as moving, the missing hit below would prove
  // nothing about moving targets.
  ASSERT_TRUE(is_moving(h.worm(2).entity));
  area.x = h.worm(1).entity.x;
  // Nobody is left to strike: worm 1 is the striker and worm 2 moves. The result is then false and
  // no push is sent.
  EXPECT_FALSE(strike(h.ref(1), area));
  EXPECT_TRUE(h.log.pushes.empty());
}

TEST(Strike, AFadingStrikeOfReachUnderAPixelStopsAtItsFirstTarget) {
  HandWeaponFixture f;
  f.stand(1, 20, 40);
  f.stand(2, 100, 40);
  StrikeArea area = fading_at(f.worm(2).entity, 0);
  // The two reaches add up to 0xFFFE, just under one pixel, so the fade has a length of 0 whole
  // pixels to divide by. The strike ends with a note and no push, although the target is exactly
  // at its centre.
  area.reach_x = area.reach_y = 0x7FFF;
  EXPECT_FALSE(strike(f.ref(1), area));
  EXPECT_TRUE(f.log.pushes.empty());
  EXPECT_EQ(f.notes(kFadingStrikeNote), 1u);
}

// The ray starts at pixel 40, 40 and runs right, so a worm's offset from that point splits
// directly into along and across. The result is the distance along the ray in pixels, or -1 when
// nothing is found.
TEST(RayTarget, FindsTargetsMoreThanTenPixelsAlongAndNearTheRay) {
  struct Case {
    std::int32_t along;
    std::int32_t across;
    std::int32_t range;
    std::int32_t found;
  };
  // The cases sit in pairs around each limit: 10 is too near and 11 is found, 15 across is found
  // and 16 is not, and a target at 40 needs a range of at least 41. The last one lies behind the
  // start.
  for (const Case c : {Case{10, 0, 100, -1}, Case{11, 0, 100, 11}, Case{40, 15, 100, 40}, Case{40, 16, 100, -1},
                       Case{40, 0, 40, -1}, Case{40, 0, 41, 40}, Case{-40, 0, 100, -1}}) {
    HandWeaponFixture f;
    f.stand(1, 40, 40);
    f.stand(2, 40 + c.along, 40 + c.across);
    EXPECT_EQ(ray_target(f.state, f.id(1), 40, 40, kPx, 0, c.range, 0xFFFFFFFFu), c.found)
        << c.along << " " << c.across << " " << c.range;
  }
}

/// A gun entry of one pellet, no spread and no randomness, that hits
/// worms only.
WeaponEntry pellet_gun(std::int32_t randomness) {
  // Word 18 is the number of pellets that fire_gun fires, and word 23 the strength that arrives in
  // the push and in the blast.
  WeaponEntry entry;
  entry.words[18] = 1;
  entry.words[19] = 0;
  // One bit for each layer; only bit 1 is clear, and that is the land's layer.
  entry.words[20] = static_cast<std::int32_t>(0xFFFFFFFDu);  // everything but land
  entry.words[22] = 30;
  entry.words[23] = 20;
  // With 0 the strength stays at exactly word 23, which lets the tests compare it with 20.
  entry.words[24] = randomness;
  entry.words[25] = 1;
  entry.words[26] = 100;
  return entry;
}

// The shot starts at the worm's own position and heads right, so a target must stand to the right
// at the same height.
ShotLaunch pellet_from(const Entity& worm) {
  ShotLaunch launch;
  launch.team = 1;
  launch.worm = 1;
  launch.x = worm.x;
  launch.y = worm.y;
  launch.vx = kPx;
  return launch;
}

TEST(Pellet, WithoutRandomnessHasFullStrengthAndStillDrawsOnce) {
  HandWeaponFixture f;
  f.stand(1, 20, 40);
  f.stand(2, 60, 40);
  // A burst length of 0 would make the pellet strike nothing, so the count has to be set before
  // firing.
  f.worm(1).shot_index = f.worm(1).shot_count = 1;
  // A copy of the state advanced by one draw gives the expected generator value. A draw more or
  // less in fire_pellet would shift every later random result of the match.
  MatchState expected = f.state;
  expected.draw_main_random();
  fire_pellet(f.ref(1), pellet_gun(0), pellet_from(f.worm(1).entity));
  EXPECT_EQ(f.state.main_random, expected.main_random);
  const auto pushes = f.log.pushes_to(f.id(2));
  ASSERT_FALSE(pushes.empty());
  EXPECT_EQ(pushes[0].words[5], 20u);
  // The blast message goes to the landscape with the pellet's strength.
  EXPECT_EQ(f.to_landscape(kinds::kArcExplosion), 1u);
  ASSERT_FALSE(f.log.blasts.empty());
  // The blast is centred on the worm that was hit, at x = 60 pixels, not on the shooter at 20.
  EXPECT_EQ(f.log.blasts[0].words[1], static_cast<std::uint32_t>(60 * kPx));
  EXPECT_EQ(f.log.blasts[0].words[4], 20u);
}

TEST(Pellet, WithNoBurstLengthBlastsButStrikesNothing) {
  HandWeaponFixture f;
  f.stand(1, 20, 40);
  f.stand(2, 60, 40);
  // A count of 0 leaves the pellet without a burst length. It is noted, and the landscape still
  // gets its blast, but no worm is pushed.
  f.worm(1).shot_count = 0;
  fire_pellet(f.ref(1), pellet_gun(50), pellet_from(f.worm(1).entity));
  EXPECT_EQ(f.notes(kPelletWithoutBurstNote), 1u);
  EXPECT_EQ(f.to_landscape(kinds::kArcExplosion), 1u);
  EXPECT_TRUE(f.log.pushes.empty());
}

TEST(Pellet, ABurstFiresEachPelletWithOneSpreadDraw) {
  HandWeaponFixture f;
  f.stand(1, 20, 40);
  f.stand(2, 60, 40);
  f.worm(1).shot_index = f.worm(1).shot_count = 1;
  WeaponEntry gun = pellet_gun(0);
  gun.words[18] = 3;
  MatchState expected = f.state;
  // Three pellets at two draws each: one for the spread and the one for the strength, which
  // happens even when the randomness is 0.
  for (int i = 0; i < 6; ++i) expected.draw_main_random();
  fire_gun(f.ref(1), gun, pellet_from(f.worm(1).entity));
  EXPECT_EQ(f.state.main_random, expected.main_random);
  EXPECT_EQ(f.to_landscape(kinds::kArcExplosion), 3u);
  // With no pellets the generator must not advance at all, not even for the spread.
  gun.words[18] = 0;
  const std::uint32_t before = f.state.main_random;
  fire_gun(f.ref(1), gun, pellet_from(f.worm(1).entity));
  EXPECT_EQ(f.state.main_random, before);
}

}  // namespace pvr::sim::test::melee_tests
