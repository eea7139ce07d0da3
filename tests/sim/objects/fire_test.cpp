/// @file fire_test.cpp Making fires and the fire list, the fire's flight
/// and life, the land and objects it burns, spreading, water and blasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "hazard_fixture.h"

namespace pvr::sim {
namespace {

using test::HazardFixture;
using test::kOne;

// make gives back whatever create_fire returns, and the tests read an id of 0 as no fire made. run
// steps whole frames.
struct FireRound : HazardFixture {
  ObjectId make(const FireSpec& spec) { return create_fire(state, spec, std::nullopt); }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) step();
  }
};

TEST(Fires, AreMadeUnderTheirListenerWithALifeOfAboutTheirLifetime) {
  FireRound r;
  r.state.fire_limit = 8;
  // The counter starts above one byte to show the cut: the fire keeps only the low eight bits,
  // 0xFF, while the round's counter goes on whole to 0x200.
  r.state.status.fire_serial = 0x1FF;
  const ObjectId id = r.make(FireRound::fire_spec(40, 30));
  ASSERT_NE(id, 0u);
  const Fire& f = r.fire(id);
  EXPECT_EQ(r.state.objects.at(id).parent, r.fire_listener);
  EXPECT_EQ(f.life, 0xFFFF);
  // 0x3E80000 / 250000 = 262, plus up to 65535 / 500 = 131.
  EXPECT_GE(f.decay, 262);
  // The divisor 250000 is the lifetime of 5000 times 50. At 262 to 393 a frame, a full life of
  // 0xFFFF lasts roughly 250 down to 167 frames.
  EXPECT_LE(f.decay, 393);
  EXPECT_EQ(f.loose, 1);
  EXPECT_EQ(f.burning, 1);
  EXPECT_EQ(f.pending, -1);
  EXPECT_EQ(f.serial, 0xFF);
  EXPECT_EQ(r.state.status.fire_serial, 0x200);
  EXPECT_EQ(r.state.status.fire_ids[0], id);
}

TEST(Fires, AMissingListenerOrALifetimeWithNothingToDivideMakesNoFire) {
  FireRound r;
  FireSpec spec = FireRound::fire_spec(40, 30);
  // The value is -2^31, and 50 times that is -25 * 2^32, so the low 32 bits of the product are all
  // zero and there is no divisor left.
  spec.lifetime = std::numeric_limits<std::int32_t>::min();  // x 50 wraps to 0
  EXPECT_EQ(r.make(spec), 0u);
  EXPECT_EQ(r.notes(kFireLifetimeNote), 1u);

  // A lifetime of 0 is taken as 1 from logic version 52; below, the round
  // ends with outcome 6.
  spec.lifetime = 0;
  const ObjectId brief = r.make(spec);
  ASSERT_NE(brief, 0u);
  // With the lifetime taken as 1 the divisor is 50 and the decay at least 1310720, about twenty
  // times a full life, so one frame of decay is enough to burn it out.
  EXPECT_GE(r.fire(brief).decay, 0x3E80000 / 50);
  r.state.settings.set_i32(0, 51);
  EXPECT_EQ(r.make(spec), 0u);
  EXPECT_EQ(r.state.outcome, 6);

  // The listener stays in the tree and is only marked dead, and create_fire treats that like a
  // missing one.
  r.state.objects.at(r.fire_listener).dead = 1;
  EXPECT_EQ(r.make(FireRound::fire_spec(40, 30)), 0u);
  EXPECT_EQ(r.notes(kFireNoListenerNote), 1u);
  // Of the four attempts in this test only the one that gave brief got as far as asking for a
  // slot, hence a single note.
  EXPECT_EQ(r.notes(kNoFireRoomNote), 1u) << "fire_limit 0: the fires live unregistered";
}

TEST(Fires, AFullListPutsOutTheFireMadeEarliest) {
  FireRound r;
  r.state.fire_limit = 3;
  std::vector<ObjectId> ids;
  // The frames are out of order on purpose: the oldest fire is not in slot 0, and the two made at
  // frame 3 tie, so both the choice by frame and the tie break by slot are tested.
  for (std::uint32_t frame : {5u, 3u, 3u}) {
    r.state.frame_block.frame = frame;
    ids.push_back(r.make(FireRound::fire_spec(40, 30)));
  }
  r.state.frame_block.frame = 9;
  const ObjectId fourth = r.make(FireRound::fire_spec(40, 30));
  EXPECT_FALSE(r.alive(ids[1])) << "the first of the two made at frame 3";
  EXPECT_TRUE(r.alive(ids[2]));
  // The new fire takes over slot 1 and the others stay where they are. Removal also leaves a 0 in
  // the slot and does not close the gap, so the list_index kept by other fires stays right.
  EXPECT_EQ(r.state.status.fire_ids, (std::vector<ObjectId>{ids[0], fourth, ids[2]}));
  EXPECT_EQ(r.fire(fourth).list_index, 1);
  remove_fire(r.state, fourth);
  EXPECT_EQ(r.state.status.fire_ids, (std::vector<ObjectId>{ids[0], 0, ids[2]}));
}

TEST(Fires, AFireFallsOntoTheLandBurnsItAndDiesOfItsDecay) {
  FireRound r;
  FireSpec spec = FireRound::fire_spec(30, 74);
  // At 8 pixels a frame from row 74 the fire reaches the floor at row 80 within the first step.
  spec.vy = 8 * kOne;
  spec.team = 9;  // no burnt object: the worm is far away
  const ObjectId id = r.make(spec);
  r.step();
  ASSERT_EQ(r.fire(id).landed, 1);
  const auto cuts = r.log.events_of<events::LandCut>();
  ASSERT_EQ(cuts.size(), 1u) << "a loose fire that lands cuts the land at once";
  EXPECT_EQ(cuts.front().shape, 12);
  // 0xFFFF of life at 262 to 393 a still frame; frames in which the fire
  // sinks into its own cuts cost nothing.
  int lived = 0;
  while (r.alive(id) && lived < 1000) {
    r.step();
    ++lived;
  }
  // Burning without a pause takes about 167 to 250 frames. The lower bound sits just under that,
  // and the upper one leaves room for the frames that cost nothing.
  EXPECT_GE(lived, 160);
  EXPECT_LE(lived, 400);
  EXPECT_GT(r.log.events_of<events::LandCut>().size(), cuts.size()) << "and every so often while it burns";
  // The fire limit is left at 0 in this test, so the fire was not registered and the list has no
  // slots, not even a freed one holding 0.
  EXPECT_EQ(r.state.status.fire_ids, std::vector<ObjectId>{});
}

TEST(Fires, TheSweepStopsAtAThinLineOfLandInEveryLogicVersion) {
  for (const std::int32_t logic : {486, 500}) {
    FireRound r;
    r.state.settings.set_i32(0, logic);
    for (std::uint32_t x = 0; x < 160; ++x) test::set_land_pixel(r.state.land_bitmap, x, 30, true);
    // In one frame the fire would go from row 10 to about row 50. A test of the end point alone
    // would miss the single row of land at 30, so ending at row 29 shows that the path between is
    // checked.
    FireSpec fast = FireRound::fire_spec(20, 10);
    fast.vy = 40 * kOne;
    const ObjectId id = r.make(fast);
    r.step();
    EXPECT_EQ(r.fire(id).y >> 16, 29) << logic;
    EXPECT_EQ(r.fire(id).landed, 1);
  }
}

TEST(Fires, SpreadingMakesTwoChildrenThenOnePerFireWithOneGenerationLess) {
  FireRound r;
  r.state.fire_limit = 16;
  FireSpec spec = FireRound::fire_spec(30, 78);
  spec.spreads = 2;
  const ObjectId id = r.make(spec);
  r.run(40);
  // One fire to begin with, two children because it has no side of its own, then one grandchild
  // from each child, which does have a side.
  EXPECT_EQ(r.state.status.fire_serial, 1 + 2 + 2);
  // Children and grandchildren in the order they were made: each child
  // makes one grandchild on its own side.
  std::vector<std::int32_t> sides;
  for (const ObjectTree::Node& node : r.state.objects) {
    if (const Fire* f = std::get_if<Fire>(&node.body); f != nullptr && node.id != id) sides.push_back(f->spec.side);
  }
  std::vector<std::int32_t> sorted = sides;
  std::ranges::sort(sorted);
  EXPECT_EQ(sorted, (std::vector<std::int32_t>{-1, -1, 1, 1}));
  EXPECT_EQ(sides[0], -1);
  EXPECT_EQ(sides[1], 1);
  EXPECT_EQ(r.fire(id).spread_timer, -1);
  EXPECT_EQ(r.fire(id).spec.spreads, 0);
}

TEST(Fires, FromLogic60ASpreadingFireThatMustGiveWayDiesInItsNextBurnStep) {
  FireRound r;
  r.state.fire_limit = 1;
  FireSpec spec = FireRound::fire_spec(30, 78);
  spec.spreads = 1;
  // A fire that already has a side makes one child, not two, so the list of one slot is overrun
  // just once.
  spec.side = 1;
  const ObjectId id = r.make(spec);
  for (int i = 0; i < 40 && r.state.status.fire_serial == 1; ++i) r.step();
  ASSERT_EQ(r.state.status.fire_serial, 2);
  // The loop stops after the step in which the serial reached 2, so the parent is gone by the end
  // of the same frame that made its child, and the child holds the only slot.
  EXPECT_FALSE(r.alive(id));
  const std::vector<ObjectId> fires = r.fires();
  ASSERT_EQ(fires.size(), 1u);
  EXPECT_EQ(r.state.status.fire_ids, fires);
}

TEST(Fires, Below60ASpreadingFireThatMustGiveWayGetsAFrameThatMayPutItOut) {
  FireRound r;
  r.state.settings.set_i32(0, 59);
  r.state.fire_limit = 1;
  FireSpec spec = FireRound::fire_spec(30, 79);  // resting on the floor
  spec.spreads = 1;
  spec.side = 1;
  spec.spread_delay = 20;
  const ObjectId id = r.make(spec);
  r.fire(id).life = 0x19A0;
  // The decay of 0x2000 is more than the 0x19A0 of life left, so a single frame of full decay uses
  // the fire up.
  r.fire(id).decay = 0x2000;
  r.fire(id).vy = 0;
  r.step();
  EXPECT_FALSE(r.alive(id)) << "its extra frame burnt the rest of its life";
  EXPECT_EQ(r.notes(kFirePutOutBySpreadNote), 1u);
  const std::vector<ObjectId> fires = r.fires();
  ASSERT_EQ(fires.size(), 1u) << "the child lives, unregistered";
  // The list still has its one slot, now 0, and the living child is not in it. From version 60 on,
  // as the test above shows, the child takes that slot.
  EXPECT_EQ(r.state.status.fire_ids, std::vector<ObjectId>{0}) << "the dead fire's slot was freed";
}

TEST(Fires, InTheWaterAFireDiesWithParticlesForEachGeneration) {
  FireRound r;
  FireSpec spec = FireRound::fire_spec(10, r.state.frame_block.water_level + 1);
  spec.spreads = 3;
  // The long delay keeps the fire from spreading in the single step below, so it meets the water
  // with all 3 generations left, and the count of 16 belongs to that number.
  spec.spread_delay = 10000;
  r.state.land_bitmap = test::blank_land(160, 96);
  const ObjectId id = r.make(spec);
  r.step();
  EXPECT_FALSE(r.alive(id));
  const auto particles = r.log.events_of<events::FlameParticles>();
  ASSERT_FALSE(particles.empty());
  EXPECT_EQ(particles.back().kind, 2);
  EXPECT_EQ(particles.back().count, 16);
  bool hiss = false;
  for (const auto& s : r.log.events_of<events::SoundPlay>()) hiss = hiss || s.sound.id == 55;
  EXPECT_TRUE(hiss);
}

TEST(Fires, AFireBurnsOneObjectAtATimeAndTheTeamRulesShieldSome) {
  struct Case {
    std::int32_t team;
    std::uint8_t ally;
    bool burns;
  };
  // The last two cases differ only in setting byte 21, so it is that rule that shields the worm
  // from a fire of team 1. The first case shows a fire of team 0 burning it even at 3.
  for (const Case c : {Case{0, 3, true}, Case{1, 1, true}, Case{1, 2, false}}) {
    FireRound r;
    r.state.settings.set_byte(21, c.ally);
    const Entity& worm = *entity_of(r.state, r.worm_id());
    FireSpec spec = FireRound::fire_spec(worm.x >> 16, (worm.y >> 16) + 4);
    spec.team = c.team;
    spec.push_word = 7;
    const ObjectId id = r.make(spec);
    r.state.frame_block.frame = 1;
    r.run(1);
    std::vector<std::uint32_t> pushes;
    for (const test::Seen& s : r.log.seen) {
      if (s.receiver == r.worm_id() && s.type == kinds::kPush) pushes.push_back(s.type);
    }
    EXPECT_EQ(pushes.size(), c.burns ? 1u : 0u) << c.team << " " << int{c.ally};
    if (c.burns) {
      // A burn starts a wait of 100 plus at most 127 before the fire can burn again, which is what
      // limits it to one object at a time.
      EXPECT_GE(r.fire(id).burn_delay, 100);
      EXPECT_LE(r.fire(id).burn_delay, 227);
    }
  }
}

TEST(Fires, ADrumNextToAFireHeatsUpByTheFiresPushWord) {
  FireRound r;
  const ObjectId drum = create_oil_drum(r.state, r.launcher(), 30 * kOne, 40 * kOne, 1);
  FireSpec spec = FireRound::fire_spec(30, r.drum(drum).entity.y >> 16);
  spec.push_word = 20;
  spec.steady = 1;
  r.make(spec);
  int frames = 0;
  while (r.alive(drum) && frames < 100) {
    r.step();
    ++frames;
  }
  EXPECT_FALSE(r.alive(drum)) << "three burns ignite it";
  // Three burns have two waits between them, and a wait of 100 ms is 5 frames of 20 ms, so
  // ignition takes 10 frames or more.
  EXPECT_GE(frames, 10) << "100 ms or more between burns";
}

TEST(Fires, ABlastFeedsTheFireAndThrowsItAway) {
  FireRound r;
  const ObjectId id = r.make(FireRound::fire_spec(40, 30));
  Fire& f = r.fire(id);
  // The fire starts low on life and lying still, so that the gain in life, the cap at 0xFFFF and
  // both changed flags can be seen.
  f.life = 0x4000;
  f.loose = 0;
  f.landed = 1;
  r.send(id, kinds::kExplosion, {1, static_cast<std::uint32_t>(f.x - 10 * kOne), static_cast<std::uint32_t>(f.y), 100, 50, 0, 0});
  EXPECT_GT(r.fire(id).life, 0x4000);
  EXPECT_LE(r.fire(id).life, 0xFFFF);
  EXPECT_GT(r.fire(id).vx, 0) << "away from the blast";
  EXPECT_EQ(r.fire(id).loose, 1);
  EXPECT_EQ(r.fire(id).landed, 0);

  // From logic 308 an enemy's blast is ignored where only enemies collide.
  r.state.settings.set_byte(22, 3);
  r.state.teams.records[1].alliance = 1;
  r.fire(id).spec.team = 1;
  const std::int32_t life = r.fire(id).life;
  // The place is worked out anew, so this blast is again 10 pixels to the left. No frame is
  // stepped in between, so an unchanged life means that the blast was ignored.
  r.send(id, kinds::kExplosion, {1, static_cast<std::uint32_t>(f.x - 10 * kOne), static_cast<std::uint32_t>(f.y), 100, 50, 0, 2});
  EXPECT_EQ(r.fire(id).life, life);
}

}  // namespace
}  // namespace pvr::sim
