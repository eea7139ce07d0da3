/// @file rope_test.cpp The Ninja Rope: its reach, a miss, land too near to
/// hold, the count of ropes and shots, and the keys on the rope.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/objects/lines.h"
#include "worm_weapons_fixture.h"

namespace pvr::sim::test::rope_tests {

constexpr std::int32_t kPx = 0x10000;
constexpr std::uint32_t kNinjaRope = 37;
/// Straight down, and straight up.
constexpr std::uint32_t kDown = 0;
constexpr std::uint32_t kUp = 0x8000;

struct RopeFixture : HandWeaponFixture {
  /// The rope's settings word: shots a turn (signed byte), reach in units of
  /// 4.2 pixels.
  explicit RopeFixture(std::int32_t shots = -1, std::int32_t reach = 100, std::int32_t logic = 500)
      : HandWeaponFixture(two_team_spec(logic)) {
    state.weapons[kNinjaRope].words[14] = (shots & 0xFF) | (reach << 8);
    Worm& w = worm(1);
    w.weapon = kNinjaRope;
    w.entity.state = 112;
  }
  /// Frames of the tip's flight until it stops; their count.
  std::int32_t fly() {
    std::int32_t frames = 0;
    while (worm(1).rope_flying != 0 && frames < 100) {
      worm(1).rope_flight(ref(1));
      ++frames;
    }
    return frames;
  }
};

TEST(Rope, ReachComesFromTheSchemeByteAndAMissEndsOnTheTwentyFirstFrame) {
  RopeFixture f;
  f.stand(1, 40, 60);
  f.worm(1).shoot_rope(kUp, f.ref(1));
  EXPECT_EQ(f.worm(1).rope_reach, 420);
  EXPECT_EQ(f.fly(), 21);
  EXPECT_EQ(f.worm(1).rope_tip, 420);
  EXPECT_EQ(f.worm(1).entity.on_line, 0);
  EXPECT_EQ(f.worm(1).entity.state, 112);
}

TEST(Rope, LandNearerThanTenPixelsDoesNotHold) {
  struct Case {
    std::int32_t logic;
    std::int32_t above_floor;
    bool holds;
  };
  // The floor's top row is 80: a worm centred at 71 finds it 9 pixels down.
  for (const Case c : {Case{500, 9, false}, Case{500, 10, true}, Case{35, 9, false}}) {
    RopeFixture f(-1, 100, c.logic);
    f.stand(1, 40, 80 - c.above_floor);
    f.worm(1).shoot_rope(kDown, f.ref(1));
    EXPECT_EQ(f.fly(), 1) << c.above_floor;
    EXPECT_EQ(f.worm(1).entity.on_line != 0, c.holds) << c.logic << " " << c.above_floor;
    EXPECT_EQ(f.worm(1).entity.state == 123, c.holds);
    if (c.holds) {
      EXPECT_EQ(f.worm(1).entity.line_anchor_y, 80 * kPx);
      EXPECT_EQ(f.worm(1).entity.line_length, c.above_floor * kPx);
    }
  }
}

TEST(Rope, OnlyTheTurnsFirstRopeCountsAShot) {
  RopeFixture f(2);
  Worm& w = f.worm(1);
  f.stand(1, 40, 60);
  w.shoot_rope(kDown, f.ref(1));
  EXPECT_EQ(w.ropes_left, 3);
  f.fly();
  ASSERT_EQ(w.entity.state, 123);
  EXPECT_EQ(w.ropes_left, 2);
  ASSERT_EQ(f.log.events_of<events::WeaponUsed>().size(), 1u);
  EXPECT_EQ(f.log.events_of<events::WeaponUsed>()[0].shots_fired, 1);
  EXPECT_EQ(f.log.events_of<events::WeaponUsed>()[0].weapon, static_cast<std::int32_t>(kNinjaRope));
  EXPECT_EQ(w.weapon, 0u);  // put away once the rope holds
  EXPECT_EQ(f.state.worm(1, 1).words[WormRecord::kRopes], 1);
  EXPECT_EQ(f.log.events_of<events::BoardLine>().size(), 1u);  // the ropes left

  // Let go and shoot again: the count of ropes falls, no shot is counted.
  w.entity.on_line = 0;
  w.entity.planned_arc.clear();
  w.entity.state = 115;
  f.stand(1, 40, 60);
  w.shoot_rope(kDown, f.ref(1));
  EXPECT_EQ(w.ropes_left, 2);
  f.fly();
  ASSERT_EQ(w.entity.state, 123);
  EXPECT_EQ(w.shots_fired, 0);
  EXPECT_EQ(w.ropes_left, 1);
  EXPECT_EQ(f.log.events_of<events::WeaponUsed>().size(), 1u);
  EXPECT_EQ(f.state.worm(1, 1).words[WormRecord::kRopes], 2);
}

TEST(Rope, TheTipStopsOutsideTheStatesItFliesIn) {
  RopeFixture f;
  f.stand(1, 40, 60);
  f.worm(1).shoot_rope(kUp, f.ref(1));
  f.worm(1).entity.state = 104;
  f.worm(1).in_play = 0;
  f.worm(1).rope_flight(f.ref(1));
  EXPECT_EQ(f.worm(1).rope_flying, 0);
  EXPECT_EQ(f.worm(1).rope_tip, 0);
}

TEST(Rope, KeysClimbAndLengthenWithinTheReach) {
  RopeFixture f(-1, 6);  // a reach of 25 pixels
  Worm& w = f.worm(1);
  f.stand(1, 40, 70);
  w.shoot_rope(kDown, f.ref(1));
  f.fly();
  ASSERT_EQ(w.entity.state, 123);
  ASSERT_EQ(w.entity.line_length, 10 * kPx);
  w.key_down = 1;
  w.rope_keys(f.ref(1));
  EXPECT_EQ(w.entity.line_length, 14 * kPx);
  for (int i = 0; i < 5; ++i) w.rope_keys(f.ref(1));  // 26 passes the reach of 25: no longer
  EXPECT_EQ(w.entity.line_length, 26 * kPx);
  w.key_down = 0;
  w.key_up = 1;
  for (int i = 0; i < 4; ++i) w.rope_keys(f.ref(1));
  EXPECT_EQ(w.entity.line_length, 10 * kPx);
  w.rope_keys(f.ref(1));  // below 10 pixels a line does not shorten
  EXPECT_EQ(w.entity.line_length, 10 * kPx);
  w.key_up = 0;
  w.key_right = 1;
  w.rope_keys(f.ref(1));
  EXPECT_EQ(w.rope_swing, 1u);
}

}  // namespace pvr::sim::test::rope_tests
