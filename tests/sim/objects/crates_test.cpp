/// @file crates_test.cpp Crates: making and placing them, their fall, going
/// off, what they hold, taking them, and the Manager's crate drops.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/core/fixed_math.h"
#include "sim/core/frame_step.h"
#include "sim/core/observer_log.h"
#include "sim/objects/crates.h"
#include "sim/objects/explosions.h"
#include "sim/objects/gravestones.h"
#include "sim/objects/projectiles.h"
#include "sim/objects/turn_rules.h"
#include "sim/objects/weapon_seams.h"
#include "sim/objects/worm.h"
#include "sim/setup/weapon_table.h"
#include "support/weapon_round.h"

namespace pvr::sim {
namespace {

using test::ObserverLog;
using test::Seen;

/// The shots', the worm's and the landscape's rules with the crates' and
/// the gravestones'.
constexpr KindRules kCrateRules{.worm = &Worm::handle_message,
                                .physics_pass = &physics_pass,
                                .projectile = &projectile_message,
                                .landscape = &landscape_message,
                                .crate = &crate_message,
                                .gravestone = &gravestone_message};

/// The crates' shape 5: a 12 x 12 square around its origin.
ShapeMask crate_shape() {
  LandBitmap bits = test::blank_land(12, 12);
  for (std::uint32_t y = 0; y < 12; ++y) {
    for (std::uint32_t x = 0; x < 12; ++x) test::set_land_pixel(bits, x, y, true);
  }
  return ShapeMask{0, 6, 6, bits};
}

test::WormRoundSpec tall_round() {
  test::WormRoundSpec spec;
  spec.width = 320;
  spec.height = 400;
  spec.floor = 380;
  return spec;
}

struct Crates : ::testing::Test {
  explicit Crates(const test::WormRoundSpec& spec = tall_round()) : state(test::weapon_round(spec)) {
    state.land.collision_shapes[5] = crate_shape();
    state.land.collision_shapes[2] = crate_shape();
  }

  ObjectId root() const { return state.objects.root_id(); }
  ObjectRef ref(ObjectId id) { return ObjectRef(context, id); }
  ObjectRef root_ref() { return ref(root()); }
  ObjectId worm_id() const { return state.worm_object(1, 1); }
  ObjectRef worm_ref() { return ref(worm_id()); }
  Worm& worm() { return state.worm_body(1, 1); }
  Crate& crate(ObjectId id) { return std::get<Crate>(state.objects.at(id).body); }
  bool alive(ObjectId id) const {
    const ObjectTree::Node* node = state.objects.find(id);
    return node != nullptr && node->dead == 0;
  }
  std::size_t notes(std::string_view text) const {
    std::size_t n = 0;
    for (const std::string_view note : state.fidelity_notes) n += note == text ? 1 : 0;
    return n;
  }
  std::size_t to_root(std::uint32_t type) const {
    std::size_t n = 0;
    for (const Seen& s : log.seen) n += s.receiver == root() && s.type == type ? 1 : 0;
    return n;
  }
  std::size_t shot_count() const {
    std::size_t n = 0;
    for (const ObjectTree::Node& node : state.objects) n += std::holds_alternative<Projectile>(node.body) ? 1 : 0;
    return n;
  }
  template <typename E>
  std::vector<E> events() const {
    std::vector<E> found;
    for (const Event& e : log.events) {
      if (const E* v = std::get_if<E>(&e)) found.push_back(*v);
    }
    return found;
  }

  static CrateSpec weapon_spec(std::int32_t weapon, std::int32_t count, std::int32_t x, std::int32_t y) {
    CrateSpec spec;
    spec.kind = kWeaponCrate;
    spec.weapon = weapon;
    spec.count = count;
    spec.x = x * kOne;
    spec.y = y * kOne;
    return spec;
  }
  ObjectId drop(const CrateSpec& spec, std::int32_t style = kWithParachute) {
    return make_crate(root_ref(), spec, style);
  }
  void send(ObjectId to, std::uint32_t type, std::initializer_list<std::uint32_t> words = {}) {
    const std::vector<std::uint32_t> payload(words);
    Message message;
    message.type = type;
    message.sender = root();
    message.payload = payload;
    message.length = static_cast<std::int32_t>(payload.size() * 4);
    context.deliver_message(to, message);
  }
  void tick(ObjectId id, int frames = 1) {
    for (int i = 0; i < frames; ++i) send(id, kinds::kFrameTick);
  }

  MatchState state;
  ObserverLog log;
  StepContext context{state, &log, &kCrateRules};
};

TEST_F(Crates, AreMadeUnderTheLauncherAndRiseOutOfLandInSixteenPixelSteps) {
  state.land.object_collision_level = 2;
  // Inside the floor (rows 380 on): at 390 it meets the floor, 374 is free.
  const ObjectId id = drop(weapon_spec(1, 3, 100, 390));
  ASSERT_NE(id, 0u);
  const Crate& c = crate(id);
  EXPECT_EQ(state.objects.at(id).parent, state.objects.find_by_tag(0, kClassObjectListener));
  EXPECT_EQ(c.entity.y, 374 * kOne);
  EXPECT_EQ(c.entity.x, 100 * kOne);
  EXPECT_EQ(c.entity.layer, 11u);
  EXPECT_EQ(c.entity.shape, 5u);
  EXPECT_EQ(c.entity.collision_mask, 0x40080Eu + 0x20);
  EXPECT_EQ(c.entity.bounce_y, 0x8000);
  EXPECT_EQ(c.entity.state, 100);
  EXPECT_EQ(c.entity.air_drag, 0);
  EXPECT_EQ(state.layers[11].ids, std::vector<ObjectId>{id});
  EXPECT_EQ(state.status.crate_count, 1);

  // A utility named by a weapon crate becomes a utility crate; a crate of
  // several weapons falls at once from layer 12; a timed one keeps its fuse.
  EXPECT_EQ(crate(drop(weapon_spec(65, 1, 40, 40))).spec.kind, kUtilityCrate);
  CrateSpec several = weapon_spec(0, 0, 60, 40);
  several.kind = kSeveralWeaponsCrate;
  const ObjectId many = drop(several);
  EXPECT_EQ(crate(many).entity.layer, 12u);
  EXPECT_EQ(crate(many).entity.shape, 2u);
  EXPECT_EQ(crate(many).entity.state, 104);
  EXPECT_EQ(crate(many).entity.vy, -4 * kOne);
  EXPECT_EQ(state.layers[12].ids, std::vector<ObjectId>{many});
  CrateSpec timed = weapon_spec(0, 0, 80, 40);
  timed.kind = kTimedCrate;
  timed.fuse_seconds = 5;
  timed.drag = 10;
  const ObjectId fused = drop(timed, kWithoutParachute);
  EXPECT_EQ(crate(fused).fuse_ms, 5000);
  EXPECT_EQ(crate(fused).entity.state, 101);
  EXPECT_EQ(crate(fused).entity.air_drag, 0xCCCC + (10 << 16) / 500);
  EXPECT_EQ(state.status.crate_count, 4);
}

TEST_F(Crates, OddPlacementsAreNotedOnce) {
  CrateSpec spec = weapon_spec(1, 1, 100, 40);
  spec.mission = 1;
  const ObjectId ground = drop(spec, 7);
  EXPECT_EQ(crate(ground).entity.state, 0);
  drop(spec, 7);
  EXPECT_EQ(notes(kCrateOnGroundNote), 1u);
  EXPECT_EQ(notes(kMissionCrateMadeNote), 1u);
  finish_crate(root_ref(), ground);
  EXPECT_EQ(notes(kMissionCrateGoneNote), 1u);
  EXPECT_EQ(state.status.crate_count, 1);
  EXPECT_THROW(finish_crate(root_ref(), 999), std::out_of_range);

  state.objects.at(state.objects.find_by_tag(0, kClassObjectListener)).dead = 1;
  EXPECT_EQ(drop(spec), 0u);
  EXPECT_EQ(notes(kCrateNoLauncherNote), 1u);
  EXPECT_EQ(state.status.crate_count, 1);
}

TEST_F(Crates, TheParachuteOpensOverFiftyFramesThenTheCrateFallsNearTheGround) {
  // 300 pixels free below: the parachute holds; 150: it falls at once.
  const ObjectId high = drop(weapon_spec(100, 1, 100, 60));
  const ObjectId low = drop(weapon_spec(1, 1, 200, 220));
  tick(high, 50);
  tick(low, 50);
  EXPECT_EQ(crate(high).entity.state, 100);
  EXPECT_EQ(crate(high).parachute_progress, 50 * 1310);
  tick(high);
  tick(low);
  EXPECT_EQ(crate(high).entity.state, 101);
  EXPECT_EQ(crate(high).entity.air_drag, 0xE8F5);
  EXPECT_EQ(crate(low).entity.state, 104) << "less than 180 pixels below";
  EXPECT_EQ(crate(low).entity.air_drag, kOne);
  // Under the parachute it lets go with less than 100 pixels below.
  crate(high).entity.y = 270 * kOne;
  tick(high);
  EXPECT_EQ(crate(high).entity.state, 101);
  crate(high).entity.y = 300 * kOne;
  tick(high);
  EXPECT_EQ(crate(high).entity.state, 104);
  // Message 23 cuts a parachute too.
  const ObjectId cut = drop(weapon_spec(1, 1, 250, 60));
  send(cut, kinds::kAnnounce);
  EXPECT_EQ(crate(cut).entity.state, 104);
  EXPECT_EQ(crate(cut).entity.bounce_y, 0x3333);
}

TEST_F(Crates, InWaterTheyBubbleAndBelowTheDeepLimitTheyGo) {
  CrateSpec spec = weapon_spec(1, 1, 100, 60);
  spec.ends_turn = 1;
  const ObjectId id = drop(spec);
  crate(id).entity.in_water = 1;
  const std::uint32_t second = state.second_random;
  tick(id, 8);
  EXPECT_EQ(crate(id).entity.state, 102);
  EXPECT_EQ(events<events::Splash>().size(), 2u) << "one bubble every fourth frame";
  EXPECT_NE(state.second_random, second);
  crate(id).entity.y = state.frame_block.deep_limit * kOne;
  tick(id);
  EXPECT_FALSE(alive(id));
  EXPECT_EQ(state.outcome, 4);
  EXPECT_EQ(state.status.crate_count, 0);
}

TEST_F(Crates, AnOpenedCrateGoesOffInItsNextFrame) {
  std::vector<std::uint32_t> blast;
  log.hook = [&](ObjectId to, const Message& m) {
    if (to == root() && m.type == kinds::kExplosion) blast.assign(m.payload.begin(), m.payload.end());
  };
  const ObjectId id = drop(weapon_spec(1, 1, 100, 300));
  // A push opens it without moving it.
  send(id, kinds::kPush, {1, 0, 0, 0, 0, 0, 3});
  EXPECT_EQ(crate(id).entity.state, 103);
  EXPECT_EQ(crate(id).entity.vx, 0);
  EXPECT_EQ(crate(id).opener_team, 3);
  EXPECT_EQ(to_root(kinds::kExplosion), 0u);
  tick(id);
  EXPECT_FALSE(alive(id));
  ASSERT_EQ(to_root(kinds::kExplosion), 1u);
  ASSERT_GE(blast.size(), 7u);
  EXPECT_EQ(blast[2], static_cast<std::uint32_t>(316 * kOne)) << "16 pixels below the crate";
  EXPECT_EQ(blast[3], 100u);
  EXPECT_EQ(blast[4], 50u);
  EXPECT_EQ(blast[6], 3u);
  EXPECT_EQ(state.status.crate_count, 0);

  // A timed crate opened by message 92 only goes, with a note.
  CrateSpec timed = weapon_spec(0, 0, 200, 300);
  timed.kind = kTimedCrate;
  const ObjectId fused = drop(timed);
  send(fused, kinds::kOpenCrate);
  tick(fused);
  EXPECT_FALSE(alive(fused));
  EXPECT_EQ(notes(kTimedCrateOffNote), 1u);
  EXPECT_EQ(to_root(kinds::kExplosion), 1u);
}

TEST_F(Crates, AStillTimedCrateNeverCountsItsFuse) {
  CrateSpec timed = weapon_spec(0, 0, 200, 300);
  timed.kind = kTimedCrate;
  timed.fuse_seconds = 1;
  const ObjectId id = drop(timed);
  tick(id, 60);
  EXPECT_EQ(crate(id).fuse_ms, 1000);
  EXPECT_EQ(crate(id).entity.state, 100) << "the frame stops before the parachute";
  EXPECT_EQ(notes(kTimedCrateFuseNote), 1u);
}

TEST_F(Crates, SheepLeaveDestroyedCratesByWeaponAndLogicVersion) {
  state.bags[2].values[0] = 1;
  state.bags[2].count = 1;
  struct Case {
    std::int32_t logic;
    std::int32_t weapon;
    bool sheep;
  };
  for (const Case& c : {Case{490, 5, true}, Case{489, 5, false}, Case{300, 23, true}, Case{300, 50, true},
                        Case{500, 1, false}}) {
    state.settings.set_i32(0, c.logic);
    const std::size_t shots = shot_count();
    const ObjectId id = drop(weapon_spec(c.weapon, 1, 100, 300));
    send(id, kinds::kOpenCrate);
    tick(id);
    EXPECT_EQ(shot_count() - shots, c.sheep ? 1u : 0u) << c.logic << " " << c.weapon;
  }
  // The sheep's side bag gave 1: it leaves to the left.
  ObjectId sheep = 0;
  for (const ObjectTree::Node& node : state.objects) {
    if (std::holds_alternative<Projectile>(node.body)) sheep = node.id;
  }
  ASSERT_NE(sheep, 0u);
  EXPECT_EQ(std::get<Projectile>(state.objects.at(sheep).body).launch.vx, -0x18000);

  // Without the launcher the crate still goes off, but no sheep leaves it.
  const ObjectId id = drop(weapon_spec(23, 1, 100, 300));
  state.objects.at(state.objects.find_by_tag(0, kClassObjectListener)).dead = 1;
  const std::size_t shots = shot_count();
  send(id, kinds::kOpenCrate);
  tick(id);
  EXPECT_FALSE(alive(id));
  EXPECT_EQ(shot_count(), shots);
  EXPECT_EQ(notes(kCrateSheepNoLauncherNote), 1u);
}

TEST_F(Crates, ContentDrawnFromTheBagRepeatsUntilTheCratesKind) {
  // The crate weapon bag: two weapons, then a utility.
  ShuffleBag& left = state.bags[4];
  left.values[0] = 1;
  left.values[1] = 3;
  left.values[2] = 64;
  left.count = 3;
  state.weapons[64].words[setup::weapon_word::crate_count] = 2;
  CrateSpec spec = weapon_spec(0, 0, 100, 60);
  spec.kind = kUtilityCrate;
  spec.draw_mode = 2;
  Crate body;
  body.spec = spec;
  state.frame_block.frame = 1;
  for (int k = 0; k < 100 && body.spec.draw_mode != 0; ++k) {
    decide_crate_content(body, state);
  }
  EXPECT_EQ(body.spec.weapon, 64);
  EXPECT_EQ(body.spec.count, 2);
  EXPECT_EQ(body.spec.draw_mode, 0);
  // Every draw moved a value to the drawn half (or refilled the bag).
  EXPECT_EQ(state.bags[4].count + state.bags[5].count, 3);

  // A list crate takes its pick by weight; a fixed crate changes nothing.
  body.spec.draw_mode = 1;
  body.spec.list_count = 2;
  body.spec.list[0] = {7, 0};
  body.spec.list[1] = {9, 1};
  decide_crate_content(body, state);
  EXPECT_EQ(body.spec.weapon, 9);
  const std::uint32_t r = state.main_random;
  decide_crate_content(body, state);
  EXPECT_EQ(state.main_random, r);
}

TEST_F(Crates, ATeamWithTheSpyingUtilityDecidesEveryCrateInItsNextFrame) {
  CrateSpec spec = weapon_spec(0, 0, 100, 60);
  spec.draw_mode = 1;
  spec.list_count = 1;
  spec.list[0] = {11, 1};
  const ObjectId id = drop(spec);
  tick(id);
  EXPECT_EQ(crate(id).spec.draw_mode, 1);
  turn_rules::utility_bits(state.team(1)) = 0x20;
  tick(id);
  EXPECT_EQ(crate(id).spec.draw_mode, 0);
  EXPECT_EQ(crate(id).spec.weapon, 11);
}

// Taking.

TEST_F(Crates, ATakerTouchesWithinThirtyTwoPixelsStrictly) {
  const Entity& w = worm().entity;
  struct Case {
    std::int32_t dx;
    std::int32_t dy;
    bool touched;
  };
  for (const Case& c : {Case{32 * kOne, 0, false}, Case{32 * kOne - 1, 0, true}, Case{0, -32 * kOne, false},
                        Case{-32 * kOne + 1, 32 * kOne - 1, true}}) {
    const ObjectId id = drop(weapon_spec(1, 1, 0, 0));
    crate(id).entity.x = w.x + c.dx;
    crate(id).entity.y = w.y + c.dy;
    const TouchedCrate found = find_touched_crate(state, worm_id(), w);
    EXPECT_EQ(found.found, c.touched) << c.dx << " " << c.dy;
    if (c.touched) {
      EXPECT_EQ(found.id, id);
    }
    finish_crate(root_ref(), id);
  }
}

TEST_F(Crates, TimedCratesAndOtherObjectsAreNotTakenButTimedCratesStillDecide) {
  const Entity& w = worm().entity;
  const ObjectId other = state.objects.add_child(root(), Mine{});
  Entity& mine = *entity_of(state, other);
  mine = Entity(state, 11, 2);
  mine.x = w.x;
  mine.y = w.y;
  list_entity(state, other, 11);
  CrateSpec timed = weapon_spec(0, 0, 0, 0);
  timed.kind = kTimedCrate;
  timed.draw_mode = 1;
  timed.list_count = 1;
  timed.list[0] = {3, 1};
  const ObjectId id = drop(timed);
  crate(id).entity.x = w.x;
  crate(id).entity.y = w.y;
  EXPECT_FALSE(find_touched_crate(state, worm_id(), w).found);
  EXPECT_FALSE(find_touched_crate(state, worm_id(), w).found);
  EXPECT_EQ(notes(kTouchedNoCrateNote), 1u);
  EXPECT_EQ(crate(id).spec.draw_mode, 0);
  EXPECT_EQ(crate(id).spec.weapon, 3);
}

TEST_F(Crates, AWeaponCrateAddsToTheStockAndTellsTheBoardAndTheManager) {
  state.settings.set_byte(100 + 1, 2);  // team 1's slot alliance
  WeaponStock& stock = state.stock(1);
  stock.ammo[11] = 2;
  stock.ammo[24] = -1;
  struct Case {
    std::int32_t weapon;
    std::int32_t count;
    std::int32_t ammo;
  };
  for (const Case& c : {Case{11, 3, 5}, Case{12, -1, -1}, Case{24, 2, -1}}) {
    CrateSpec spec = weapon_spec(c.weapon, c.count, 0, 0);
    spec.mark = 40;
    spec.reserved_4 = 7;
    const ObjectId id = drop(spec);
    const TouchedCrate touched{id, crate(id).spec, true};
    log = ObserverLog{};
    EXPECT_EQ(take_crate(worm_ref(), touched, worm().entity, 1, 1), 1);
    EXPECT_EQ(stock.ammo[static_cast<std::size_t>(c.weapon)], c.ammo) << c.weapon;
    EXPECT_FALSE(alive(id));
    EXPECT_EQ(log.types_to(root()), (std::vector<std::uint32_t>{kinds::kBoardLine, kinds::kCure, kinds::kTurnBonus}));
    EXPECT_EQ(log.last_payload[0], 40u);
    EXPECT_EQ(log.last_payload[1], 7u);
  }
  EXPECT_EQ(state.worm(1, 1).words[6], 3);
  EXPECT_EQ(events<events::TouchShown>(), (std::vector<events::TouchShown>{{1, 1, 1}}));
  EXPECT_EQ(state.status.crate_count, 0);
  // The pickup line: team, colour 17 + the slot alliance, kind 5, weapon,
  // count, and the count shown unless unlimited.
  for (const bool unlimited : {false, true}) {
    post_pickup_line(worm_ref(), 1, 11, 3, unlimited);
    std::vector<std::uint32_t> line(19);
    line[0] = 1;
    line[1] = 1;
    line[4] = 19;
    line[5] = 5;
    line[6] = 11;
    line[8] = 3;
    line[10] = unlimited ? 0 : 1;
    ASSERT_EQ(log.last_payload.size(), kRootPayloadWords);
    EXPECT_EQ(std::vector<std::uint32_t>(log.last_payload.begin(), log.last_payload.begin() + 19), line);
    EXPECT_EQ(log.last.length, 1032);
  }
}

TEST_F(Crates, AHealthCrateHealsOnlyAWormThatLostLessThanItHasLeft) {
  WormRecord& record = state.worm(1, 1);
  CrateSpec spec = weapon_spec(0, 0, 0, 0);
  spec.kind = kHealthCrate;
  spec.health = 25;
  record.health() = 40;
  record.words[WormRecord::kTurnDamage] = 40;
  ObjectId id = drop(spec);
  EXPECT_EQ(take_crate(worm_ref(), TouchedCrate{id, crate(id).spec, true}, worm().entity, 1, 1), 2);
  EXPECT_EQ(record.health(), 65);
  record.words[WormRecord::kTurnDamage] = 70;
  id = drop(spec);
  EXPECT_EQ(take_crate(worm_ref(), TouchedCrate{id, crate(id).spec, true}, worm().entity, 1, 1), 2);
  EXPECT_EQ(record.health(), 65) << "lost more this turn than it has";
  EXPECT_FALSE(alive(id));
  EXPECT_EQ(record.words[8], 2);
}

TEST_F(Crates, ASeveralWeaponsCrateEmptiesTheStockOfTheSideThatLeftIt) {
  state.settings.set_i32(0, 94);
  state.team(1).alliance = 0;
  WeaponStock& own = state.stock(1);
  WeaponStock& left = state.teams.stocks[3];
  state.teams.header[1] = 3;  // team 0 reads this row
  own.ammo[30] = 1;
  left.ammo[30] = 2;
  left.ammo[69] = -1;
  CrateSpec spec = weapon_spec(0, 0, 0, 0);
  spec.kind = kSeveralWeaponsCrate;
  spec.reserved_0 = 0;
  spec.amounts[30] = 2;
  spec.amounts[69] = -1;
  const ObjectId id = drop(spec);
  bool took_69 = false;
  EXPECT_EQ(take_crate(worm_ref(), TouchedCrate{id, crate(id).spec, true}, worm().entity, 1, 1, &took_69), 5);
  EXPECT_TRUE(took_69);
  EXPECT_EQ(own.ammo[30], 3);
  EXPECT_EQ(own.ammo[69], -1);
  EXPECT_EQ(left.ammo[30], 0);
  EXPECT_EQ(left.ammo[69], 0);
  EXPECT_EQ(state.worm(1, 1).words[9], 1);
  EXPECT_EQ(to_root(kinds::kBoardLine), 2u);
}

TEST_F(Crates, UtilitiesWithEffectsOnGoToTheManagerInsteadOfTheStock) {
  state.settings.set_byte(269, 1);
  state.team(1).active = 0;
  add_ammo(worm_ref(), 1, 1, 1, 67);
  EXPECT_EQ(state.stock(1).ammo[67], 0);
  EXPECT_EQ(to_root(kinds::kUtilityEffect), 1u);
  state.stock(1).delay[67] = 2;
  add_ammo(worm_ref(), 1, 1, 1, 67);
  EXPECT_EQ(to_root(kinds::kUtilityEffect), 1u) << "not while its delay runs";
  state.team(1).active = 1;
  add_ammo(worm_ref(), 1, 1, 1, 67);
  EXPECT_EQ(state.stock(1).ammo[67], 1);
  EXPECT_THROW(post_pickup_line(worm_ref(), 7, 1, 1, false), std::out_of_range);
}

TEST_F(Crates, AWormTakesEveryTouchedCrateInOneFrameFromLogic434) {
  worm().announced = 1;
  for (const std::int32_t logic : {434, 433}) {
    state.settings.set_i32(0, logic);
    for (int k = 0; k < 2; ++k) {
      const ObjectId id = drop(weapon_spec(1, 1, 0, 0));
      crate(id).entity.x = worm().entity.x + k * kOne;
      crate(id).entity.y = worm().entity.y;
    }
    EXPECT_EQ(worm().take_touched_crates(worm_ref()), logic >= 434 ? 2 : 1) << logic;
    while (worm().take_touched_crates(worm_ref()) != 0) {
    }
  }
  worm().announced = 0;
  const ObjectId id = drop(weapon_spec(1, 1, 0, 0));
  crate(id).entity.x = worm().entity.x;
  crate(id).entity.y = worm().entity.y;
  EXPECT_EQ(worm().take_touched_crates(worm_ref()), 0);
  EXPECT_TRUE(alive(id));
}

/// A walking shot of team 1's first worm over the worm's place, with its
/// fuse in ms.
ObjectId walking_shot_at(Crates& f, std::int32_t fuse) {
  Projectile shot;
  shot.entity = Entity(f.state, 5, 2);
  shot.entity.x = f.worm().entity.x;
  shot.entity.y = f.worm().entity.y;
  shot.launch.team = 1;
  shot.launch.worm = 1;
  shot.fuse_left = fuse;
  return f.state.objects.add_child(f.root(), shot);
}

TEST_F(Crates, AWalkingShotTakesOneCrateAFrameBelowLogic434AndAllFromIt) {
  for (const std::int32_t logic : {433, 434}) {
    state.settings.set_i32(0, logic);
    const ObjectId shot = walking_shot_at(*this, 5000);
    std::vector<ObjectId> crates;
    for (int k = 0; k < 3; ++k) {
      crates.push_back(drop(weapon_spec(1, 1, 0, 0)));
      crate(crates.back()).entity.x = worm().entity.x + k * kOne;
      crate(crates.back()).entity.y = worm().entity.y;
    }
    const auto left = [&] {
      int n = 0;
      for (const ObjectId id : crates) n += alive(id) ? 1 : 0;
      return n;
    };
    take_crates(ref(shot));
    EXPECT_EQ(left(), logic >= 434 ? 0 : 2) << logic;
    take_crates(ref(shot));
    EXPECT_EQ(left(), logic >= 434 ? 0 : 1) << logic;
    take_crates(ref(shot));
    EXPECT_EQ(left(), 0) << logic;
    state.objects.at(shot).dead = 1;
  }
}

TEST_F(Crates, ADoubleTimeAddsItsShareToAWalkingShotsFuse) {
  struct Case {
    std::int32_t logic;
    std::uint8_t limit;
    std::int32_t double_times;
    std::int32_t fuse_after;
    std::size_t notes;
  };
  const Case cases[] = {
      {300, 0, 0, 8000, 0},   // the first: the fuse doubles
      {300, 0, 1, 6000, 0},   // the second: half of it again
      {300, 2, 2, 4000, 0},   // the limit reached: no share
      {209, 0, 0, 4000, 0},   // before the rule
      {484, 0, 0, 4000, 0},   // after it
      {300, 0, -1, 4000, 1},  // the count wraps to 0: noted, no share
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.logic << " " << c.double_times);
    state.settings.set_i32(0, c.logic);
    state.settings.set_byte(236, c.limit);
    state.fidelity_notes.clear();
    const ObjectId shot = walking_shot_at(*this, 4000);
    std::get<Projectile>(state.objects.at(shot).body).double_times = c.double_times;
    const ObjectId id = drop(weapon_spec(69, 1, 0, 0));
    crate(id).entity.x = worm().entity.x;
    crate(id).entity.y = worm().entity.y;
    take_crates(ref(shot));
    EXPECT_FALSE(alive(id));
    EXPECT_EQ(std::get<Projectile>(state.objects.at(shot).body).fuse_left, c.fuse_after);
    EXPECT_EQ(notes("a division WA.exe faults on (a Double Time's share of a fuse)"), c.notes);
    state.objects.at(shot).dead = 1;
  }
}

// Drops.

struct CrateDrops : Crates {
  CrateDrops() {
    state.settings.set_u16(238, 5);  // the crate limit
    state.settings.set_byte(241, 30);  // health crate amount
    for (const std::int32_t w : {1, 2, 3, 10, 24, 25, 64}) {
      state.weapons[static_cast<std::size_t>(w)].words[setup::weapon_word::crate_weight] = 1;
      state.weapons[static_cast<std::size_t>(w)].words[setup::weapon_word::crate_count] = 2;
    }
    state.frame_block.frame = 20000;
  }
  void kinds_bag(std::int32_t kind) {
    state.bags[6].values[0] = kind;
    state.bags[6].count = 1;
  }
  Manager& manager() { return state.objects.manager_at(root()); }
  /// The generator after n more draws.
  std::uint32_t after_draws(std::uint32_t seed, int n) const {
    MatchState copy;
    copy.main_random = seed;
    copy.frame_block.frame = state.frame_block.frame;
    for (int k = 0; k < n; ++k) copy.draw_main_random();
    return copy.main_random;
  }
};

TEST_F(CrateDrops, NoCrateFallsWithoutATeamAtTheLimitOrForKindZero) {
  kinds_bag(0);
  const std::uint32_t seed = state.main_random;
  EXPECT_FALSE(drop_crate(root_ref(), 0, true));
  EXPECT_EQ(state.main_random, seed);
  EXPECT_FALSE(drop_crate(root_ref(), 1, true));
  EXPECT_EQ(state.main_random, after_draws(seed, 1)) << "one draw, then the bag's kind 0";
  EXPECT_EQ(state.bags[6].count, 1) << "drawn and refilled";
  state.status.crate_count = 5;
  kinds_bag(1);
  EXPECT_FALSE(drop_crate(root_ref(), 1, true));
  EXPECT_EQ(state.main_random, after_draws(seed, 1));
  state.status.crate_count = 0;
  state.bags[6].count = 0;
  EXPECT_FALSE(drop_crate(root_ref(), 1, true));
  EXPECT_EQ(state.main_random, after_draws(seed, 2)) << "the draw comes before the empty bag";
}

TEST_F(CrateDrops, HealthCratesFallOnlyBeforeSuddenDeath) {
  kinds_bag(2);
  manager().sudden_death_started = 1;
  EXPECT_FALSE(drop_crate(root_ref(), 1, true));
  EXPECT_EQ(state.status.crate_count, 0);
  EXPECT_EQ(manager().crates_dropped, 0);
  manager().sudden_death_started = 0;
  manager().sudden_death_turns = 2;
  EXPECT_FALSE(drop_crate(root_ref(), 1, true));
  manager().sudden_death_turns = 0;
  ASSERT_TRUE(drop_crate(root_ref(), 1, true));
  ASSERT_EQ(state.layers[11].ids.size(), 1u);
  const Crate& c = crate(state.layers[11].ids[0]);
  EXPECT_EQ(c.spec.kind, kHealthCrate);
  EXPECT_EQ(c.spec.health, 30);
  EXPECT_EQ(manager().crates_dropped, 0);
  EXPECT_EQ(manager().settle_mark, 1);
  EXPECT_EQ(state.status.crate_count, 1);
}

TEST_F(CrateDrops, SuperCratesNeedFiveDropsEachAndNineThousandFrames) {
  kinds_bag(1);
  state.settings.set_byte(242, 1);
  // The super test draws once more only when its first three tests hold.
  const MatchState base = state;
  const auto draws_of = [&](std::int32_t dropped, std::uint32_t frame) {
    state = base;
    manager().crates_dropped = dropped;
    state.frame_block.frame = frame;
    state.main_random = 77;
    drop_crate(root_ref(), 1, false);
    return state.main_random;
  };
  EXPECT_EQ(draws_of(5, 9000), draws_of(4, 9000)) << "9000 frames are not enough";
  const std::uint32_t four = draws_of(4, 20000);
  MatchState copy;
  copy.frame_block.frame = 20000;
  copy.main_random = four;
  EXPECT_EQ(draws_of(5, 20000), copy.draw_main_random());
  state = base;

  // Over a few seeds the last test passes one time in eight.
  int supers = 0;
  for (std::uint32_t seed = 0; seed < 64; ++seed) {
    Manager& m = manager();
    m.crates_dropped = 5;
    m.super_crates_dropped = 0;
    m.round_tag = 0;
    state.main_random = seed;
    state.status.crate_count = 0;
    if (!drop_crate(root_ref(), 1, false) || manager().super_crates_dropped == 0) continue;
    ++supers;
    const Crate& c = crate(state.layers[11].ids.back());
    EXPECT_EQ(c.spec.weapon, 10) << "the one super weapon with a weight";
    EXPECT_EQ(c.spec.kind, kWeaponCrate);
    EXPECT_EQ(manager().round_tag, 20000);
    EXPECT_EQ(manager().crates_dropped, 5);
  }
  EXPECT_GT(supers, 0);
  EXPECT_LT(supers, 32);
}

TEST_F(CrateDrops, WithTheListAtPickupTheCrateKeepsTheWholeList) {
  kinds_bag(1);
  state.main_random = 5;
  ASSERT_TRUE(drop_crate(root_ref(), 1, true));
  const std::uint32_t picked = state.main_random;
  const Crate& now = crate(state.layers[11].ids.back());
  EXPECT_EQ(now.spec.draw_mode, 0);
  EXPECT_EQ(now.spec.count, 2);
  state.settings.set_byte(244, 1);
  state.main_random = 5;
  ASSERT_TRUE(drop_crate(root_ref(), 1, true));
  MatchState copy;
  copy.frame_block.frame = state.frame_block.frame;
  copy.main_random = state.main_random;
  EXPECT_EQ(copy.draw_main_random(), picked) << "one draw fewer at the drop";
  const Crate& later = crate(state.layers[11].ids.back());
  EXPECT_EQ(later.spec.draw_mode, 1);
  EXPECT_EQ(later.spec.list_count, 4);
  EXPECT_EQ(later.spec.list[0], (CrateListEntry{1, 1}));
  EXPECT_EQ(later.spec.list[3], (CrateListEntry{24, 1})) << "the Super Sheep row of the choice";
  EXPECT_EQ(manager().crates_dropped, 2);
}

TEST_F(CrateDrops, TheWeaponListsFollowTheKindTheSheepAndTheStock) {
  const auto ids = [](const std::vector<PlaceEntry>& list) {
    std::vector<std::int32_t> v;
    for (const PlaceEntry& e : list) v.push_back(e.value);
    return v;
  };
  EXPECT_EQ(ids(crate_weapon_list(state, 1, kWeaponCrate)), (std::vector<std::int32_t>{1, 2, 3, 24}));
  EXPECT_EQ(ids(crate_weapon_list(state, 1, kUtilityCrate)), (std::vector<std::int32_t>{64}));
  state.settings.set_byte(243, 1);
  state.stock(1).ammo[2] = -1;
  state.crate_sheep_option = 1;
  state.settings.set_byte(74, 4);
  // The other sheep row, the unlimited weapon left out, and every sheep
  // weapon weighing 400 whatever its own weight.
  const std::vector<PlaceEntry> list = crate_weapon_list(state, 1, kWeaponCrate);
  EXPECT_EQ(ids(list), (std::vector<std::int32_t>{1, 3, 5, 23, 25}));
  EXPECT_EQ(list[2].weight, 400);
  EXPECT_EQ(list[4].weight, 400);
  EXPECT_EQ(ids(super_crate_list(state, 1)), (std::vector<std::int32_t>{10}));
  state.stock(1).delay[10] = 2;
  EXPECT_TRUE(super_crate_list(state, 1).empty());
}

TEST_F(CrateDrops, AtMinusOneHundredPixelsACrateFallsWithoutAParachute) {
  EXPECT_EQ(drop_style_at(-100 * kOne), kWithoutParachute);
  EXPECT_EQ(drop_style_at(-100 * kOne - 1), kWithoutParachute);
  EXPECT_EQ(drop_style_at(-100 * kOne + 1), kWithParachute);
}

TEST_F(CrateDrops, PeriodicDropsWaitWhileACrateMoves) {
  state.settings.set_byte(64, 1);  // crates are known by layer 11
  kinds_bag(1);
  Manager& m = manager();
  const ObjectId id = drop(weapon_spec(1, 1, 100, 60));
  crate(id).entity.vy = kOne;
  const std::uint32_t seed = state.main_random;
  turn_rules::periodic_crate_drop(m, root_ref());
  EXPECT_EQ(state.main_random, seed);
  EXPECT_EQ(state.status.crate_count, 1);
}

TEST_F(CrateDrops, TheCrateShowerDropsAWeaponFromTheBagEveryFourSeconds) {
  Manager& m = manager();
  m.shower_crates = 3;
  state.bags[4].values[0] = 3;
  state.bags[4].count = 1;
  Manager::step_crate_shower(m, root_ref());
  ASSERT_EQ(state.layers[11].ids.size(), 1u);
  const Crate& c = crate(state.layers[11].ids[0]);
  EXPECT_EQ(c.spec.kind, kWeaponCrate);
  EXPECT_EQ(c.spec.weapon, 3);
  EXPECT_EQ(c.spec.count, 2);
  EXPECT_EQ(m.shower_crates, 2);
  EXPECT_EQ(m.shower_delay, 4000);
  for (int k = 0; k < 199; ++k) Manager::step_crate_shower(m, root_ref());
  EXPECT_EQ(state.status.crate_count, 1) << "waiting";
  // A weapon past the table is lost with a note; an empty bag makes none.
  state.bags[4].values[0] = 71;
  Manager::step_crate_shower(m, root_ref());
  EXPECT_EQ(state.status.crate_count, 1);
  EXPECT_EQ(m.shower_crates, 1);
  EXPECT_EQ(notes("a crate shower's weapon past the table"), 1u);
  state.bags[4].count = 0;
  m.shower_delay = 0;
  Manager::step_crate_shower(m, root_ref());
  EXPECT_EQ(m.shower_crates, 1);
  EXPECT_EQ(notes("a division WA.exe faults on (the crate shower's empty bag)"), 1u);
}

// Gravestones and the landscape.

struct Gravestones : Crates {
  Gravestones() { state.objects.add_child(root(), Team{BodyTag{1, kClassTeam}}); }
  Gravestone& stone(ObjectId id) { return std::get<Gravestone>(state.objects.at(id).body); }
};

TEST_F(Gravestones, MoveOnlyVerticallyAndSinkOutOfReach) {
  const ObjectId id = place_gravestone(root_ref(), 1, 100 * kOne, 200 * kOne, 1);
  ASSERT_NE(id, 0u);
  send(id, kinds::kExplosion, {1, static_cast<std::uint32_t>(90 * kOne), static_cast<std::uint32_t>(205 * kOne),
                               100, 50, 0, 2});
  EXPECT_EQ(stone(id).entity.vx, 0);
  EXPECT_EQ(stone(id).entity.damage, 0);
  EXPECT_NE(stone(id).entity.vy, -0x20000) << "pushed up or down";
  send(id, kinds::kPush, {1, static_cast<std::uint32_t>(90 * kOne), static_cast<std::uint32_t>(205 * kOne), 100,
                          50, 9, 2});
  EXPECT_EQ(stone(id).entity.vx, 0);

  // Once sunk it ignores blasts, meets only the water, and bubbles every
  // fourth frame.
  stone(id).entity.in_water = 1;
  stone(id).entity.vy = 0;
  tick(id);
  EXPECT_EQ(stone(id).sunk, 1);
  EXPECT_EQ(stone(id).entity.collision_mask, 0x400000u);
  send(id, kinds::kExplosion, {1, static_cast<std::uint32_t>(90 * kOne), static_cast<std::uint32_t>(205 * kOne),
                               100, 50, 0, 2});
  EXPECT_EQ(stone(id).entity.vy, 0);
  tick(id, 7);
  EXPECT_EQ(events<events::Splash>().size(), 2u);
  EXPECT_EQ(stone(id).phase, 8 * 1310);
  stone(id).entity.y = state.frame_block.deep_limit * kOne;
  tick(id);
  EXPECT_FALSE(alive(id));
}

TEST_F(Gravestones, TheLandscapeShowsAWindChangeOverFourFrames) {
  const ObjectId land = state.objects.find_by_tag(0, kClassLandscape);
  send(land, kinds::kWind, {1000});
  std::vector<std::int32_t> shown;
  for (int k = 0; k < 5; ++k) {
    tick(land);
    shown.push_back(std::get<Landscape>(state.objects.at(land).body).wind_shown);
  }
  EXPECT_EQ(shown, (std::vector<std::int32_t>{327, 654, 981, 1000, 1000}));
}

TEST_F(Gravestones, AGunPelletCutsAndReportsAsAnExplosionDoes) {
  const ObjectId land = state.objects.find_by_tag(0, kClassLandscape);
  const std::initializer_list<std::uint32_t> words{1, static_cast<std::uint32_t>(100 * kOne),
                                                   static_cast<std::uint32_t>(380 * kOne), 100, 30, 0, 0};
  const MatchState before = state;
  send(land, kinds::kExplosion, words);
  const std::vector<Event> blast = log.events;
  const LandBitmap cut = state.land_bitmap;
  const std::uint32_t second = state.second_random;
  state = before;
  log = ObserverLog{};
  send(land, kinds::kArcExplosion, words);
  EXPECT_EQ(state.land_bitmap, cut);
  EXPECT_EQ(state.second_random, second);
  ASSERT_EQ(log.events.size(), blast.size());
  const auto& shown = std::get<events::ExplosionShown>(log.events[0]);
  EXPECT_EQ(shown.message_type, static_cast<std::int32_t>(kinds::kArcExplosion));
}

}  // namespace
}  // namespace pvr::sim
