/// @file worm_actions_test.cpp The worm's weapon actions: the angle rule,
/// the Bungee's fall estimate, the Fire Punch, the Kamikaze's fuse, the
/// Blow Torch at an edge, the Suicide Bomber and the utilities.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>

#include "sim/objects/turn_rules.h"
#include "sim/objects/weapon_seams.h"
#include "sim/objects/worm_actions.h"
#include "worm_weapons_fixture.h"

namespace pvr::sim::test::action_tests {

// Checks the worm's weapon actions one at a time, mostly by entering an action's state and running
// its steps by hand instead of stepping whole frames. The fall estimate is tested as a plain
// function against a slow reference that counts it round by round; the Bungee tests then show what
// the worm does with a result, with none, and with ground in the way. Weapons are looked up by
// class and kind, and a lookup that finds nothing gives 0, which is why many tests assert the
// number before they edit the entry's words. Those edits change the fixture's own table, so each
// case builds a fresh fixture.
constexpr std::int32_t kPx = 0x10000;

TEST(Deg, TurnsDegreesIntoSixteenBitAnglesAsTheActionsDo) {
  struct Case {
    std::int32_t degrees;
    std::uint16_t angle;
  };
  // -90 degrees comes out two units short of a three-quarter turn.
  for (const Case c : {Case{0, 0}, Case{1, 0xB6}, Case{45, 0x2000}, Case{90, 0x4000}, Case{180, 0x8000},
                       Case{270, 0xC000}, Case{360, 0}, Case{-1, 0xFF48}, Case{-90, 0xBFFE}}) {
    // A full turn is 0x10000, so 360 wraps to 0. Negative degrees do not mirror positive ones: 1
    // gives 182, but -1 gives 0xFF48, which is -184.
    EXPECT_EQ(deg(c.degrees), c.angle) << c.degrees;
  }
}

/// The fall estimate round by round, as far as cap rounds; none for the
/// quirk, and a flag when the cap cut it short.
struct RoundByRound {
  std::optional<std::int32_t> fall;
  bool capped = false;
};
RoundByRound fall_round_by_round(std::int32_t vy, std::int32_t g, std::uint64_t cap) {
  // The sums run on unsigned numbers so that they wrap modulo 2^32, where signed overflow would be
  // undefined. The comparison below turns them back to signed.
  const auto step = static_cast<std::uint32_t>(g);
  // The speed repeats after 2^(32 - z) rounds, z being the trailing zero bits of the gravity. For
  // 0x80000000 z is 31, so two rounds show every speed there is.
  const std::uint64_t limit = step == 0 ? 1 : std::uint64_t{1} << (32 - std::countr_zero(step));
  std::uint32_t c = static_cast<std::uint32_t>(vy);
  std::uint32_t d = 0;
  for (std::uint64_t round = 1; round <= cap; ++round) {
    // The distance grows before the end is tested, so the last round counts. With a speed of
    // 0x70000 and a gravity of 0x6666 the first round adds 0x70000 and goes on, as 0x76666 is
    // below 0x7999A; the second adds 0x76666 and ends at 0xE6666, about 14 pixels.
    d += c;
    if (static_cast<std::int32_t>(c + step) >= static_cast<std::int32_t>(0x80000u - step)) {
      return {static_cast<std::int32_t>(d), false};
    }
    // Tested after the end condition, so the last speed of the period still gets its turn. Past it
    // the same speeds would come round again without an end.
    if (round >= limit) return {std::nullopt, false};
    c += step;
  }
  // The cap says nothing about the real answer, so the flag keeps this apart from a fall known
  // never to end.
  return {std::nullopt, true};
}

TEST(BungeeFall, MatchesTheRoundByRoundEstimateWhereverThatEnds) {
  // A fixed seed gives the same falls on every run, so a failure can be repeated.
  std::minstd_rand random(44);
  std::uniform_int_distribution<std::int32_t> speed(-0x200000, 0x200000);
  std::uniform_int_distribution<std::int32_t> small(-0x40000, 0x40000);
  std::uniform_int_distribution<std::uint32_t> any;
  int compared = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::int32_t vy = i % 3 == 0 ? static_cast<std::int32_t>(any(random)) : speed(random);
    std::int32_t g = 0;
    switch (i % 4) {
      case 0: g = small(random); break;
      case 1: g = static_cast<std::int32_t>(any(random)); break;
      // Gravities of short periods, whose non-ending falls are reached.
      case 2: g = static_cast<std::int32_t>(any(random) << 24); break;
      // A shift by 28 leaves periods of at most 16 rounds, and the shift by 24 above at most 256.
      // Both lie far below the cap of 65536, so these falls are always decided.
      default: g = static_cast<std::int32_t>(any(random) << 28); break;
    }
    const RoundByRound expected = fall_round_by_round(vy, g, 1u << 16);
    if (expected.capped) continue;
    ++compared;
    EXPECT_EQ(bungee_fall(vy, g), expected.fall) << "vy " << vy << " g " << g;
  }
  // Guards against a run in which the cap skips nearly everything. The two short-period groups
  // alone bring 1500 comparisons.
  EXPECT_GT(compared, 2000);
}

TEST(BungeeFall, HostileGravitiesTakeNoLongerThanAnyOther) {
  // g = -1: the speed falls through the whole 32-bit range, 2^31 + 1
  // rounds, and wraps to the top: d = -(2^31 (2^31 + 1) / 2) mod 2^32.
  EXPECT_EQ(bungee_fall(0, -1), std::optional<std::int32_t>(-0x40000000));
  // No gravity: one round, then a fall at under 8 pixels a frame never ends.
  EXPECT_EQ(bungee_fall(0x90000, 0), std::optional<std::int32_t>(0x90000));
  EXPECT_EQ(bungee_fall(0x10000, 0), std::nullopt);
  // The top bit alone: the speeds alternate, and this fall never ends.
  EXPECT_EQ(bungee_fall(0, static_cast<std::int32_t>(0x80000000u)),
            fall_round_by_round(0, static_cast<std::int32_t>(0x80000000u), 8).fall);
  // Where the reference is cut short there is no value to compare, and the call only has to return
  // in reasonable time.
  for (const std::int32_t g : {-1, -2, -3, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000001u), -0x6666}) {
    const std::optional<std::int32_t> fall = bungee_fall(0x1234, g);
    const RoundByRound bounded = fall_round_by_round(0x1234, g, 1u << 16);
    if (!bounded.capped) {
      EXPECT_EQ(fall, bounded.fall) << g;
    }
  }
}

// Puts the worm in the air at 2 pixels a frame with a class 4, kind 7 weapon in hand. The tests
// change the gravity or the height from there.
struct BungeeFixture : HandWeaponFixture {
  BungeeFixture() {
    Worm& w = worm(1);
    w.weapon = weapon_of(4, 7);
    w.turn_over = 0;
    stand(1, 40, 20);
    w.entity.vy = 0x20000;
  }
};

TEST(BungeeCheck, AHostileGravityStillHangsTheWormInOneFrame) {
  BungeeFixture f;
  ASSERT_NE(f.worm(1).weapon, 0u);
  // From this speed the estimate would take about 2^31 rounds if counted singly. The worm must
  // still be hung on the line within this one call.
  f.state.world_water.gravity = -1;
  f.worm(1).bungee_check(f.ref(1));
  EXPECT_EQ(f.worm(1).entity.state, 124);
  EXPECT_EQ(f.worm(1).entity.on_line, 1);
  EXPECT_TRUE(f.state.quirk_codes.empty());
}

TEST(BungeeCheck, AFallThatNeverEndsRecordsQuirkOneAndDoesNothing) {
  BungeeFixture f;
  // Without gravity the speed stays at 0x20000, below the 0x80000 that ends a fall, so there is no
  // estimate to act on.
  f.state.world_water.gravity = 0;
  const std::int32_t before = f.worm(1).entity.state;
  f.worm(1).bungee_check(f.ref(1));
  EXPECT_EQ(f.worm(1).entity.state, before);
  ASSERT_EQ(f.state.quirk_codes.size(), 1u);
  EXPECT_EQ(f.state.quirk_codes[0], 1);
  // A second check meets the same endless fall but must not record the code again.
  f.worm(1).bungee_check(f.ref(1));
  EXPECT_EQ(f.state.quirk_codes.size(), 1u);
}

TEST(BungeeCheck, GroundNearerThanTheFallLeavesTheWormFalling) {
  BungeeFixture f;
  f.stand(1, 40, 70);
  f.worm(1).entity.vy = 0x70000;
  const std::int32_t before = f.worm(1).entity.state;
  f.worm(1).bungee_check(f.ref(1));
  EXPECT_EQ(f.worm(1).entity.state, before);
  EXPECT_EQ(f.worm(1).entity.on_line, 0);
}

TEST(FirePunch, AZeroRiseEndsAtOnceAndNoWeaponIsNoted) {
  HandWeaponFixture f;
  Worm& w = f.worm(1);
  w.weapon = f.weapon_of(4, 1);
  ASSERT_NE(w.weapon, 0u);
  // Word 17 gives the punch its rise. At zero the worm gets no upward speed, and the first frame
  // moves on to state 106 before any land is cut.
  f.state.weapons[w.weapon].words[17] = 0;
  f.settle_on_floor();
  w.enter_state(108, f.ref(1));
  EXPECT_EQ(w.entity.vy, 0);
  w.action_frame(108, f.ref(1));
  EXPECT_EQ(w.entity.state, 106);
  EXPECT_TRUE(f.log.events_of<events::LandCut>().empty());

  HandWeaponFixture g;
  g.worm(1).weapon = 0;
  g.worm(1).enter_state(108, g.ref(1));
  EXPECT_EQ(g.notes(kFirePunchWithoutWeaponNote), 1u);
}

TEST(Kamikaze, TheFuseCutsWhileItRunsAndFromLogic441OnceMoreEachStep) {
  struct Case {
    std::int32_t logic;
    std::int32_t cuts_in_three_steps;
  };
  // A fuse of 30: 30 -> 10 cuts, 10 -> 0 does not; from 441 a spent fuse
  // cuts every step.
  for (const Case c : {Case{440, 1}, Case{441, 3}}) {
    HandWeaponFixture f(two_team_spec(c.logic));
    Worm& w = f.worm(1);
    w.weapon = f.weapon_of(4, 4);
    ASSERT_NE(w.weapon, 0u);
    f.state.weapons[w.weapon].words[14] = 30;
    f.stand(1, 40, 30);
    w.aim_angle = 0x8000;
    w.facing = 1;
    w.enter_state(109, f.ref(1));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.action_step(109, f.ref(1)));
    EXPECT_EQ(static_cast<std::int32_t>(f.log.events_of<events::LandCut>().size()), c.cuts_in_three_steps)
        << c.logic;
    // The fuse is unsigned and drops by 20 a step, so the second step must stop at 0 instead of
    // wrapping from 10 to a huge number.
    EXPECT_EQ(w.action_value_c, 0u);
  }
}

TEST(BlowTorch, StopsWhereTheGroundEndsAndGoesBack) {
  WormRoundSpec spec = two_team_spec();
  HandWeaponFixture f(spec);
  Worm& w = f.worm(1);
  w.weapon = f.weapon_of(4, 11);
  ASSERT_NE(w.weapon, 0u);
  f.state.weapons[w.weapon].words[17] = 100000;
  // A ledge: the floor ends 3 pixels right of the worm, 30 pixels below a
  // shelf it stands on.
  for (std::uint32_t y = 0; y < spec.height; ++y) {
    for (std::uint32_t x = 0; x < spec.width; ++x) set_land_pixel(f.state.land_bitmap, x, y, false);
  }
  for (std::uint32_t y = 50; y < 56; ++y) {
    for (std::uint32_t x = 0; x < 43; ++x) set_land_pixel(f.state.land_bitmap, x, y, true);
  }
  f.stand(1, 40, 45);
  w.facing = 1;
  w.aim_angle = 0x8000;
  w.enter_state(113, f.ref(1));
  std::int32_t steps = 0;
  std::int32_t last_x = w.entity.x;
  while (w.entity.state == 113 && steps < 200) {
    // Taken before each step, so after the loop it holds the place where the final step began. An
    // equal x then shows that the final step's move was undone.
    last_x = w.entity.x;
    w.action_frame(113, f.ref(1));
    ++steps;
  }
  EXPECT_EQ(w.entity.state, 101);
  EXPECT_LT(steps, 200);
  EXPECT_EQ(w.entity.x, last_x);  // back where the last step began
  // The floor's last solid column is 42, so the worm may stand at most 4 pixels beyond it.
  EXPECT_LE(w.entity.x >> 16, 46);
}

TEST(Utility, TogglesFromLogic29AndOnlySetsBelow) {
  struct Case {
    std::int32_t logic;
    bool set_after_two;
  };
  for (const Case c : {Case{28, true}, Case{29, false}}) {
    HandWeaponFixture f(two_team_spec(c.logic));
    // Falls back to entry 63 when the lookup finds no such weapon. The entry is copied, so the
    // edit below leaves the table alone.
    const std::uint32_t weapon = f.weapon_of(4, 19) != 0 ? f.weapon_of(4, 19) : 63;
    WeaponEntry entry = f.state.weapons[weapon];
    // Word 15 names the bit to change: 3 gives 1 << 3 = 8, the mask tested below. The second use
    // clears it at logic 29 and leaves it set at 28.
    entry.words[15] = 3;
    use_utility(f.ref(1), entry);
    EXPECT_EQ(turn_rules::utility_bits(f.state.team(1)) & 8, 8);
    use_utility(f.ref(1), entry);
    EXPECT_EQ((turn_rules::utility_bits(f.state.team(1)) & 8) != 0, c.set_after_two) << c.logic;
  }
}

TEST(SuicideBomber, WithoutWeaponOrLauncherIsNotedOnce) {
  HandWeaponFixture f;
  f.worm(1).weapon = 0;
  f.worm(1).animation.position = 0x10000;
  EXPECT_TRUE(f.worm(1).action_step(117, f.ref(1)));
  EXPECT_EQ(f.notes(kSuicideBomberWithoutWeaponNote), 1u);

  HandWeaponFixture g;
  Worm& w = g.worm(1);
  w.weapon = g.weapon_of(4, 5);
  ASSERT_NE(w.weapon, 0u);
  // The launcher is only marked dead, not erased, so its node is still in the tree when the step
  // looks for it.
  g.state.objects.at(g.state.objects.find_by_tag(0, kClassObjectListener)).dead = 1;
  w.animation.clear();
  w.animation.position = 0x10000;
  // The missing launcher costs the gas but not the death: the worm ends in state 135 with no
  // health, and false tells the caller that the action is over.
  EXPECT_FALSE(w.action_step(117, g.ref(1)));
  EXPECT_EQ(g.notes(kSuicideBomberGasNote), 1u);
  EXPECT_EQ(w.entity.state, 135);
  EXPECT_EQ(g.state.team(1).worms[0].health(), 0);
}

}  // namespace pvr::sim::test::action_tests
