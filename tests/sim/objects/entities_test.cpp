/*
 * Checks the rules that govern entities: their starting values, which objects have one, list
 * order, removal, pushes and hit sounds. Most cases build a Round, whose landscape already sits in
 * the entity list. Objects placed with round.add get a layer and a shape, while objects.add_child
 * creates an object without them. The calls under test then change the shared state through a
 * reference to the root, and the checks read that state, the event log and the notes. Id 999
 * stands for an object that does not exist.
 */
#include "sim/objects/entities.h"

#include <gtest/gtest.h>

#include "round_fixture.h"

namespace pvr::sim {
namespace {

using test::kSquare;
using test::Round;

// The friction setting must be written before the entity is built, because the constructor copies
// it. Read as signed, 0xFC000000 is -0x4000000, which is -1024 x 0x10000, so a new entity starts
// far above row 0.
TEST(Entity, NewEntityWaitsAboveTheMapWithTheSettingsFriction) {
  MatchState state;
  state.settings.set_i32(76, 0x8000);
  const Entity e(state, 10, 2);
  EXPECT_EQ(e.layer, 10u);
  EXPECT_EQ(e.shape, 2u);
  EXPECT_EQ(e.y, static_cast<std::int32_t>(0xFC000000u));
  EXPECT_EQ(e.friction, 0x8000);
  EXPECT_EQ(e.mass, 0x10000);
  EXPECT_EQ(e.line_angle_limit, 0x3AE1);
  EXPECT_EQ(e.aux_b, 0xF333);
  EXPECT_TRUE(e.planned_arc.empty());
}

// An object without an entity still has a game class: the gas cloud answers 25 although entity_of
// gives null. An unknown id gives null and an empty class, so callers must handle both.
TEST(Entity, OnlyMovingKindsHaveOne) {
  Round round;
  const ObjectId gas = round.state.objects.add_child(round.root, GasCloud{});
  const ObjectId fire = round.state.objects.add_child(round.root, Fire{});
  const ObjectId strike = round.state.objects.add_child(round.root, Strike{});
  const ObjectId ball = round.state.objects.add_child(round.root, DragonBall{});
  for (const ObjectId id : {gas, fire, strike, ball}) {
    EXPECT_EQ(entity_of(round.state, id), nullptr) << id;
  }
  EXPECT_EQ(entity_of(round.state, 999), nullptr);
  EXPECT_NE(entity_of(round.state, round.landscape), nullptr);
  EXPECT_EQ(game_class(round.state, gas), 25);
  EXPECT_EQ(game_class(round.state, round.landscape), 28);
  EXPECT_EQ(game_class(round.state, 999), std::nullopt);
}

// A result of 0 means no owning team, and it is the same for the landscape and for an id that does
// not exist.
TEST(Entity, OwnerTeamComesFromTeamOwnedKinds) {
  Round round;
  Mine mine_body;
  mine_body.launch.team = 3;
  const ObjectId mine = round.add(mine_body, 10, 2);
  EXPECT_EQ(owner_team(round.state, mine), 3);
  OilDrum drum;
  drum.team = 2;
  EXPECT_EQ(owner_team(round.state, round.add(drum, 17, 2)), 2);
  // A gravestone keeps the dead worm's team but belongs to none.
  Gravestone stone;
  stone.team = 4;
  EXPECT_EQ(owner_team(round.state, round.add(stone, 13, 2)), 0);
  EXPECT_EQ(owner_team(round.state, round.landscape), 0);
  EXPECT_EQ(owner_team(round.state, 999), 0);
}

TEST(Entity, SetLayerMovesToTheEndOnlyWhenTheLayerChanges) {
  Round round;
  const ObjectId a = round.add(Crate{}, 11, kSquare);
  const ObjectId b = round.add(Crate{}, 11, kSquare);
  set_layer(round.state, a, 11);
  EXPECT_EQ(round.state.entities.index_of(a), 1u);
  // A real change takes the object off its old place and appends it, so b now comes before a. The
  // whole list is compared only after prune, whereas index_of on layer 11 needs no prune of that
  // layer.
  set_layer(round.state, a, 12);
  round.state.entities.prune();
  EXPECT_EQ(round.state.entities.ids, (std::vector<ObjectId>{round.landscape, b, a}));
  EXPECT_EQ(round.state.layers[12].ids, std::vector<ObjectId>{a});
  EXPECT_EQ(round.state.layers[11].index_of(a), std::nullopt);
  // Layer 32 is refused with a note and the entity stays on layer 12.
  set_layer(round.state, a, 32);
  EXPECT_EQ(round.entity(a).layer, 12u);
  EXPECT_TRUE(round.noted("an entity layer out of range"));
}

TEST(Entity, UnlistMarksTheObjectAndItsDescendantsDead) {
  Round round;
  const ObjectId crate = round.add(Crate{}, 11, kSquare);
  const ObjectId child = round.state.objects.add_child(crate, Fire{});
  // The cache is pointed at the crate first, to show that removal resets it to 0 and leaves no
  // stale id behind.
  round.state.status.collision_cache.object = crate;
  remove_object(round.ref(round.root), crate);
  // Both objects can still be looked up after the removal; only the dead mark and the lists tell
  // that they are gone. Two objects die, but a single LoopStop is sent, for the crate.
  EXPECT_EQ(round.state.objects.at(crate).dead, 1);
  EXPECT_EQ(round.state.objects.at(child).dead, 1);
  EXPECT_EQ(round.state.status.collision_cache.object, 0u);
  EXPECT_EQ(round.state.layers[11].index_of(crate), std::nullopt);
  EXPECT_EQ(round.state.objects.at(round.root).children.index_of(crate), std::nullopt);
  ASSERT_EQ(round.log.events_of<events::LoopStop>().size(), 1u);
  EXPECT_EQ(round.log.events_of<events::LoopStop>()[0].object, crate);
}

TEST(Entity, PushDividesByMassAndSkipsPinnedEntities) {
  Round round;
  const ObjectId crate = round.add(Crate{}, 11, kSquare);
  Entity& e = round.entity(crate);
  e.mass = 2 * kOne;
  // The speeds are divided by the mass, kOne over 2 gives kOne / 2, but the spin of 7 is taken
  // whole.
  EXPECT_TRUE(push(round.ref(round.root), crate, kOne, -kOne, 7));
  EXPECT_EQ(e.vx, kOne / 2);
  EXPECT_EQ(e.vy, -kOne / 2);
  EXPECT_EQ(e.spin, 7);
  e.pinned = -1;
  EXPECT_FALSE(push(round.ref(round.root), crate, kOne, 0, 0));
  EXPECT_EQ(e.vx, kOne / 2);
  e.pinned = 0;
  // With no mass the push returns true, yet the speed stays as it was, so true does not prove that
  // the entity moved.
  e.mass = 0;
  EXPECT_TRUE(push(round.ref(round.root), crate, kOne, 0, 0));
  EXPECT_EQ(e.vx, kOne / 2);
  EXPECT_TRUE(round.noted("a division WA.exe faults on (an entity's mass)"));
  EXPECT_FALSE(push(round.ref(round.root), 999, kOne, 0, 0));
}

TEST(Entity, AddSpeedFlingsAWormUnlessItIsAirborne) {
  Round round;
  const ObjectId worm = round.add(Worm{.tag = {}, .entity = {}, .team = 1, .worm = 1}, 2, 3);
  round.entity(worm).state = 100;
  add_speed(round.ref(round.root), worm, kOne, 2 * kOne);
  EXPECT_EQ(round.entity(worm).state, 127);
  // In state 124 the worm keeps its state but still gains the speed: kOne from the first call plus
  // kOne from this one makes 2 * kOne.
  round.entity(worm).state = 124;
  add_speed(round.ref(round.root), worm, kOne, 0);
  EXPECT_EQ(round.entity(worm).state, 124);
  EXPECT_EQ(round.entity(worm).vx, 2 * kOne);
}

TEST(Entity, HitSoundsOfTheStepAreSilentDuringAnEarthquake) {
  Round round;
  const ObjectId crate = round.add(Crate{}, 11, kSquare);
  round.entity(crate).vy = 10 * kOne;
  hit_during_step(round.ref(round.root), crate, round.landscape, 3);
  ASSERT_EQ(round.log.events_of<events::ObjectSound>().size(), 1u);
  const ObjectSoundRecord sound = round.log.events_of<events::ObjectSound>()[0].record;
  EXPECT_EQ(sound.sound.id, 110);
  EXPECT_EQ(sound.volume, 2 * kOne);
  EXPECT_EQ(sound.object, crate);
  // The same hit is repeated with only the quake strength changed, so the count staying at 1 shows
  // that the quake suppressed the second sound.
  round.state.quake_strength = kOne;
  hit_during_step(round.ref(round.root), crate, round.landscape, 3);
  EXPECT_EQ(round.log.events_of<events::ObjectSound>().size(), 1u);
}

}  // namespace
}  // namespace pvr::sim
