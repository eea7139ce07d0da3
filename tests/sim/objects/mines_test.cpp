/// @file mines_test.cpp The mine's probe pulse, its trigger and fuse, duds,
/// the team it takes, and the sides the settings shield it from.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hazard_fixture.h"

namespace pvr::sim {
namespace {

using test::HazardFixture;
using test::kOne;

/// Triggered by worms (layer 2), within 30 pixels, a fixed 1000 ms fuse.
constexpr MineSpec kWormMine{.reach = 30, .arming = 0, .trigger_layers = 4, .fuse = 1000, .blast_size = 40};

// Counts over the whole log of the round, not the last frame, so expected numbers add up across
// several run calls.
std::size_t sounds(const test::ObserverLog& log, std::uint16_t id) {
  std::size_t n = 0;
  for (const auto& s : log.events_of<events::SoundPlay>()) n += s.sound.id == id ? 1 : 0;
  return n;
}

// A round with one worm as possible victim and room for four mines. Explosions are collected in
// the explosions list, where the tests read their message words.
struct MineRound : HazardFixture {
  MineRound() {
    state.mine_limit = 4;
    settle();
    keep_explosions();
  }
  /// A settled mine x pixels right of the worm.
  ObjectId mine_near(std::int32_t x, const MineSpec& spec = kWormMine, std::int32_t team = 0, bool no_dud = false) {
    // Only x is relative to the worm; the height is fixed at pixel 60. The offset decides whether
    // the worm is inside the reach of 30.
    const std::int32_t wx = entity_of(state, worm_id())->x;
    const ShotLaunch launch{.team = team, .x = wx + x * kOne, .y = 60 * kOne};
    return place_mine(state, root(), spec, launch, true, no_dud);
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) step();
  }
  /// Frames until the mine is triggered: a still mine probes every tenth.
  void run_until_triggered(ObjectId id) {
    // Twelve frames cover one full probe interval of ten. The loop stops in the frame of the
    // trigger, so the fuse has barely begun; when nothing triggers it just ends, and callers have
    // to check triggered themselves.
    for (int i = 0; i < 12 && mine(id).triggered == 0; ++i) step();
  }
};

// The first part runs at logic version 500, stored in setting 0, where the probe times come from a
// phase kept in the mine. The last part uses version 28, where they depend on the frame number.
TEST(MineProbe, AStillMineProbesEveryTenthFrameInStepAndAFastOneEveryFrame) {
  MatchState state;
  state.settings.set_i32(0, 500);
  Mine still;
  // 0x199A is a tenth of 0x10000 rounded up, so the mine starts seven tenths of the way through an
  // interval.
  still.probe_phase = 7 * 0x199A;  // made off step
  std::vector<std::uint32_t> due;
  for (std::uint32_t f = 0; f < 200; ++f) {
    state.frame_block.frame = f;
    if (probe_due(state, still)) due.push_back(f);
  }
  // 200 frames at one probe in ten make 20, with one to spare either way for the odd starting
  // phase.
  ASSERT_GE(due.size(), 19u);
  ASSERT_LE(due.size(), 21u);
  // Once the phase has drifted into step, every probe falls on one residue.
  for (std::size_t i = 5; i < due.size(); ++i) {
    EXPECT_EQ(due[i] - due[i - 1], 10u) << due[i];
    EXPECT_EQ(due[i] % 10, due.back() % 10);
  }

  Mine fast;
  // At 3 pixels a frame there is no gap left between probes, so a fast mine cannot slip past a
  // victim between two of them.
  fast.entity.vx = 3 * kOne;
  for (std::uint32_t f = 0; f < 20; ++f) {
    state.frame_block.frame = f;
    EXPECT_TRUE(probe_due(state, fast));
  }

  // Below logic version 29 a still mine probes on frames that are multiples
  // of 10, a moving one more often.
  state.settings.set_i32(0, 28);
  Mine old;
  std::vector<std::uint32_t> old_due;
  // Starts at 1 because frame 0 is a multiple of 10 too and would add a probe to the list.
  for (std::uint32_t f = 1; f <= 30; ++f) {
    state.frame_block.frame = f;
    if (probe_due(state, old)) old_due.push_back(f);
  }
  EXPECT_EQ(old_due, (std::vector<std::uint32_t>{10, 20, 30}));
  // The interval shrinks by 4 frames for each pixel of speed. With n = 2, frame 4 is a multiple
  // and frame 5 is not.
  old.entity.vx = 2 * kOne;  // n = 10 - 8 = 2
  state.frame_block.frame = 4;
  EXPECT_TRUE(probe_due(state, old));
  state.frame_block.frame = 5;
  EXPECT_FALSE(probe_due(state, old));
}

// No frame is stepped here, so the mine stays exactly 10 pixels right of the worm and 5 above it.
// The reach includes its limit: 15 finds the worm, 14 does not.
TEST(MineVictims, TheFirstEntityOfATriggerLayerWithinTheManhattanReach) {
  HazardFixture f;
  f.state.mine_limit = 2;
  const std::int32_t wx = entity_of(f.state, f.worm_id())->x >> 16;
  const std::int32_t wy = entity_of(f.state, f.worm_id())->y >> 16;
  const ShotLaunch launch{.x = (wx + 10) * kOne, .y = (wy - 5) * kOne};
  const ObjectId id = place_mine(f.state, f.root(), kWormMine, launch, false, false);
  const Mine& m = f.mine(id);
  EXPECT_EQ(find_victim(f.state, m, 15), f.worm_id()) << "10 + 5 pixels";
  EXPECT_EQ(find_victim(f.state, m, 14), 0u);
  EXPECT_EQ(find_victim(f.state, m, -1), 0u) << "a dud's reach";
  // Only the copy's layer mask changes; the placed mine remains in the entity list. With a reach
  // of 0 the copy finds that mine at distance 0, so a mask must leave out the mine's own layer to
  // avoid this.
  Mine other_layers = m;
  other_layers.layers = 1 << 10;
  EXPECT_EQ(find_victim(f.state, other_layers, 0), id) << "the mine itself is in the list";
}

TEST(MineRules, ATriggeredMineTicksEachQuarterSecondThenExplodesAndLeavesItsSlot) {
  MineRound r;
  const ObjectId id = r.mine_near(20, kWormMine, 3);
  r.run_until_triggered(id);
  ASSERT_EQ(r.mine(id).triggered, 1);
  EXPECT_EQ(sounds(r.log, 88), 1u);
  // The position is read now because the mine no longer exists after the run.
  const std::int32_t x = r.mine(id).entity.x;
  const std::int32_t y = r.mine(id).entity.y;
  // A frame takes 20 ms, so 60 frames are 1200 ms and outlast the fuse of 1000.
  r.run(60);
  // 1000 ms: the quarter-second count changes at 980, 740, 480 and 240 ms.
  EXPECT_EQ(sounds(r.log, 89), 4u);
  EXPECT_FALSE(r.alive(id));
  ASSERT_EQ(r.explosions.size(), 1u);
  // The blast lies 16 pixels below the mine's position. Word 4 is the blast size of the spec, and
  // the last word is the team that placed the mine.
  EXPECT_EQ(r.explosions[0], (std::vector<std::uint32_t>{1, static_cast<std::uint32_t>(x),
                                                         static_cast<std::uint32_t>(y + 16 * kOne), 100, 40, 0, 3}));
  EXPECT_EQ(r.state.status.mine_ids, (std::vector<ObjectId>{0, 0, 0, 0}));
}

TEST(MineRules, ARandomFuseIsDrawnOnlyWhenTheMineIsTriggered) {
  MineRound r;
  MineSpec spec = kWormMine;
  // A negative fuse stands for a random one and stays in fuse_left until the trigger.
  spec.fuse = -1;
  // 60 pixels is beyond the reach of 30, so this mine shows the state before a draw while the near
  // one is triggered.
  const ObjectId far = r.mine_near(60, spec);
  const ObjectId near = r.mine_near(20, spec);
  r.run_until_triggered(near);
  EXPECT_EQ(r.mine(far).fuse_left, -1);
  EXPECT_EQ(r.mine(far).triggered, 0);
  ASSERT_EQ(r.mine(near).triggered, 1);
  EXPECT_GE(r.mine(near).fuse_left, 0);
  EXPECT_LT(r.mine(near).fuse_left, 3000);
  // The tick count is whole quarter seconds: a fuse of 2999 ms gives 11, one of 200 ms gives 0.
  EXPECT_EQ(r.mine(near).fuse_ticks, r.mine(near).fuse_left / 250);
}

TEST(MineRules, TheDudBagIsDrawnWhateverTheSettingsAndADudNeverProbesAgain) {
  struct Case {
    std::uint8_t duds;
    bool no_dud;
    bool dud;
  };
  // With a bag of nothing but ones, every draw says dud, so only the setting and no_dud decide the
  // result. The draw happens in all three cases and moves one value from bag 0 to bag 1; skipping
  // it would change later draws.
  for (const Case c : {Case{1, false, true}, Case{1, true, false}, Case{0, false, false}}) {
    MineRound r;
    r.state.mine_duds = c.duds;
    r.state.bags[0].values.fill(1);
    r.state.bags[0].count = 10;
    const ObjectId id = r.mine_near(20, kWormMine, 0, c.no_dud);
    // Up to ten frames for the probe and 50 for the fuse fit into 70, so a mine that is no dud has
    // exploded by now.
    r.run(70);
    EXPECT_EQ(r.state.bags[0].count, 9) << "duds " << int{c.duds} << " no_dud " << c.no_dud;
    EXPECT_EQ(r.state.bags[1].count, 1);
    EXPECT_EQ(r.alive(id), c.dud);
    EXPECT_EQ(r.explosions.size(), c.dud ? 0u : 1u);
    EXPECT_EQ(r.log.events_of<events::DudMineShown>().size(), c.dud ? 1u : 0u);
    if (c.dud) {
      EXPECT_EQ(r.mine(id).dud, 1);
      // find_victim finds nobody with a reach of -1, which is what keeps a dud quiet from here on.
      EXPECT_EQ(r.mine(id).reach, -1);
      EXPECT_EQ(r.mine(id).triggered, 0);
      EXPECT_EQ(sounds(r.log, 90), 1u);
      r.run(100);
      EXPECT_EQ(sounds(r.log, 88), 1u) << "probed once only";
    }
  }
}

TEST(MineRules, AMineOfNoTeamTakesTheVictimsTeamUnderTheCollisionRules) {
  struct Case {
    std::int32_t logic;
    std::uint8_t ally;
    std::uint8_t enemy;
    std::int32_t team;
  };
  // The worm is of team 1 and the mine of team 0. At logic 500 the ally setting of 3 is enough to
  // take the team, whatever the enemy setting. At 485 the mine stays at 0 when both are 3, and
  // takes the team when only the enemy setting is.
  for (const Case c : {Case{500, 0, 0, 0}, Case{500, 3, 0, 1}, Case{500, 3, 3, 1}, Case{485, 3, 3, 0},
                       Case{485, 0, 3, 1}}) {
    MineRound r;
    r.state.settings.set_i32(0, c.logic);
    r.state.settings.set_byte(21, c.ally);
    r.state.settings.set_byte(22, c.enemy);
    const ObjectId id = r.mine_near(20);
    r.run_until_triggered(id);
    ASSERT_EQ(r.mine(id).triggered, 1);
    EXPECT_EQ(r.mine(id).launch.team, c.team) << c.logic << " " << int{c.ally} << " " << int{c.enemy};
  }
}

// Friction serves as the trace of an accepted blow: it starts at 0 and gets the value from the
// settings as soon as a blow is let through.
TEST(MineRules, BlowsFromAShieldedSideDoNotEvenResetTheFriction) {
  MineRound r;
  r.state.settings.set_byte(21, 3);  // allies shield each other
  MineSpec spec = kWormMine;
  // The long arming time and the distance of 60 pixels keep the mine from being triggered during
  // the test.
  spec.arming = 1000;
  const ObjectId id = r.mine_near(60, spec, 1);
  ASSERT_EQ(r.mine(id).entity.friction, 0);
  r.send(id, kinds::kPush, {1, 0, 0, 0, 0, 0, 1});
  r.send(id, kinds::kExplosion, {1, 0, 0, 100, 20, 0, 1});
  EXPECT_EQ(r.mine(id).entity.friction, 0);
  // The same push with only the team word changed from 1 to 0. It has no speed and no strength,
  // yet it resets the friction, so the team alone made the difference.
  r.send(id, kinds::kPush, {1, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(r.mine(id).entity.friction, r.state.settings.friction());
}

TEST(MineRules, AMineBelowTheDeepLimitIsRemovedWithoutExploding) {
  MineRound r;
  const ObjectId id = r.mine_near(60);
  r.mine(id).entity.y = (r.state.frame_block.deep_limit + 1) * kOne;
  // Without a collision mask the land cannot stop or hold the mine where it was put.
  r.mine(id).entity.collision_mask = 0;
  r.run(1);
  EXPECT_FALSE(r.alive(id));
  EXPECT_TRUE(r.explosions.empty());
  // The slot must be freed on this way out too, or the mine would go on counting against the
  // limit.
  EXPECT_EQ(r.state.status.mine_ids[0], 0u);
}

}  // namespace
}  // namespace pvr::sim
