/// @file weapons_test.cpp Weapon traits, selection and aim, the fire key,
/// the shot a worm fires, volleys and the dispatch by weapon class.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/core/message_kinds.h"
#include "sim/objects/explosions.h"
#include "sim/objects/weapons.h"
#include "weapon_fixture.h"

namespace pvr::sim {
namespace {

using test::kOne;
using test::WeaponFixture;

// Puts one worm of a small round into a chosen state, calls a weapon method on it or fires a
// weapon entry, and reads the result back. Results come from the worm's own fields, the live
// objects in the tree, the logged events, the noted texts and the messages that reached the root.
// The trait tests need no round and fill bare weapon entries by word index. The tests that run
// whole frames settle the round first and then step until the shots appear, with a limit on the
// frames. Several cases come in pairs on either side of a logic number, where the rule changes.
constexpr std::uint32_t kBazooka = 1;
constexpr std::uint32_t kHomingMissile = 2;
constexpr std::uint32_t kMinigun = 14;
constexpr std::uint32_t kKamikaze = 18;
constexpr std::uint32_t kMine = 22;

/// The objects of one kind that are alive.
template <typename Body>
std::vector<ObjectId> live(const MatchState& state) {
  // A dead node can still sit in the tree until it is erased, so the flag is tested as well as the
  // body's kind.
  std::vector<ObjectId> ids;
  for (const ObjectTree::Node& node : state.objects) {
    if (node.dead == 0 && std::holds_alternative<Body>(node.body)) ids.push_back(node.id);
  }
  return ids;
}

// Counts the sound played when the fire key is refused. An accepted shot must leave this at zero.
std::size_t refusals(const WeaponFixture& f) {
  std::size_t n = 0;
  for (const auto& e : f.log.events_of<events::ObjectSound>()) n += e.record.sound == SoundRef::effect(120) ? 1 : 0;
  return n;
}

TEST(WeaponTraits, FollowTheShotAndTheClass) {
  WeaponEntry fired;
  fired.words[12] = 1;
  fired.words[14] = 3;
  // The indexes stay written as sums to show their nesting: 15 + 3 + 23 is word 41, 15 + 45 is
  // word 60, and the fragments' fields begin 52 words further on, so that 15 + 52 + 17 is word 84.
  fired.words[15 + 3 + 23] = 2;  // bouncing, no bounce percent of its own
  fired.words[15 + 45] = 1;      // fragments
  fired.words[15 + 52 + 17] = 1000;
  fired.words[15 + 52 + 22] = 1;  // the fragments take the command
  WeaponTraits t = weapon_traits(fired);
  EXPECT_EQ(t.words(), (std::array<std::int32_t, 8>{1, 1, 0, 0, 1, 0, 0, 1}));
  // This edit and the next are judged by one comparison, so the empty result covers the fixed
  // power and the changed kind of shot together.
  fired.words[16] = 50;  // a fixed power
  fired.words[14] = 2;   // not a projectile: no shot traits
  EXPECT_EQ(weapon_traits(fired), WeaponTraits{});

  WeaponEntry strike;
  strike.words[12] = 3;
  // Word 17 picks between two neighbouring traits: 100 sets the fourth and leaves the third at 0,
  // and 0 does the reverse. The seventh is set in both cases.
  strike.words[17] = 100;
  EXPECT_EQ(weapon_traits(strike).words(), (std::array<std::int32_t, 8>{0, 0, 0, 1, 0, 0, 1, 0}));
  strike.words[17] = 0;
  EXPECT_EQ(weapon_traits(strike).words(), (std::array<std::int32_t, 8>{0, 0, 1, 0, 0, 0, 1, 0}));
  WeaponEntry herd;
  herd.words[12] = 2;
  herd.words[13] = 1;
  EXPECT_EQ(weapon_traits(herd).aims_at_target, 1);
}

TEST(WeaponSelection, SelectsAWeaponOrNotesOnePastTheTable) {
  WeaponFixture f;
  // An index past the table must be noted and dropped before it is stored, so the worm keeps
  // weapon 0.
  f.worm().select_weapon(71, true, f.worm_ref());
  EXPECT_EQ(f.worm().weapon, 0u);
  EXPECT_EQ(f.notes("message SELECT_WEAPON with a weapon past the table"), 1u);
  f.worm().select_weapon(kBazooka, true, f.worm_ref());
  EXPECT_EQ(f.worm().weapon, kBazooka);
  EXPECT_EQ(f.worm().entity.state, 103);
  EXPECT_EQ(f.worm().shots_allowed, 1);
  EXPECT_EQ(f.to_root(kinds::kBoardLine), 1u);

  WeaponFixture busy;
  // A busy worm ignores the selection altogether: neither its weapon nor its state changes, where
  // the idle worm above went on to state 103.
  busy.state.worm(1, 1).busy() = 1;
  busy.worm().select_weapon(0, true, busy.worm_ref());
  busy.worm().select_weapon(kBazooka, true, busy.worm_ref());
  EXPECT_EQ(busy.worm().weapon, 0u);
  EXPECT_EQ(busy.worm().entity.state, 101);
}

TEST(WeaponSelection, TakingAimWithoutAWeaponIsNoted) {
  WeaponFixture f;
  f.worm().take_aim(101, f.worm_ref());
  EXPECT_EQ(f.notes("a worm taking aim without a weapon"), 1u);
}

TEST(WeaponSettings, FuseCommandsKeepToTheirRange) {
  struct Case {
    std::int32_t d;
    std::uint8_t long_fuses;
    std::int8_t level;
    std::uint32_t setting;  // 7 when the command was dropped
  };
  // Without long fuses 4 passes and 5 is dropped. With them, at level 20, 8 passes and 9 is
  // dropped. A command of -1 is stored whole at level 30, but as its low byte, 255, at level 40.
  for (const Case c : {Case{4, 0, 0, 4}, Case{5, 0, 0, 7}, Case{9, 1, 20, 7}, Case{8, 1, 20, 8},
                       Case{-1, 1, 30, 0xFFFFFFFF}, Case{-1, 1, 40, 255}, Case{-1, 0, 40, 7}}) {
    WeaponFixture f;
    f.state.settings.set_byte(88, c.long_fuses);
    f.state.settings.set_byte(37, static_cast<std::uint8_t>(c.level));
    f.worm().weapon = kBazooka;
    // No accepted command in the table stores 7, so finding it afterwards proves that the command
    // was dropped.
    f.worm().fuse_setting = 7;
    f.send(f.worm_id(), kinds::kWeaponKey47, {1, 1, static_cast<std::uint32_t>(c.d)});
    EXPECT_EQ(f.worm().fuse_setting, c.setting) << c.d << " " << int{c.long_fuses} << " " << int{c.level};
  }
}

TEST(WeaponSettings, TheShotsFuseFollowsTheSetting) {
  struct Case {
    std::uint32_t setting;
    std::uint8_t long_fuses;
    std::int8_t level;
    std::int32_t fuse;
  };
  // In range the fuse is (setting + 1) x 1000: 4 gives 5000 and 9 gives 10000. A setting outside
  // its range gives 0. The setting is written straight into the worm, so 9 reaches the shot here
  // although the fuse command would drop it.
  for (const Case c : {Case{4, 0, 0, 5000}, Case{0, 0, 0, 1000}, Case{9, 1, 20, 10000}, Case{9, 0, 0, 0},
                       Case{255, 1, 30, 0}, Case{0xFFFFFFFF, 1, 30, 0}, Case{0xFFFFFFFF, 1, 20, 0}}) {
    WeaponFixture f;
    f.state.settings.set_byte(88, c.long_fuses);
    f.state.settings.set_byte(37, static_cast<std::uint8_t>(c.level));
    Worm& worm = f.worm();
    worm.weapon = kBazooka;
    worm.fuse_setting = c.setting;
    worm.power = kOne;
    worm.fire(LaunchPoint{80 * kOne, 20 * kOne, kOne, 0}, f.worm_ref());
    const auto shots = live<Projectile>(f.state);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(f.shot(shots[0]).launch.fuse, c.fuse) << c.setting;
    // The launch direction is one unit along x and the power is full, which gives the Bazooka's
    // shot 24 pixels a frame.
    EXPECT_EQ(f.shot(shots[0]).launch.vx, 24 * kOne);
  }
}

TEST(WormFiring, AHomingWeaponWithoutATargetIsRefusedFromLogic259) {
  // At 258 the missing target is no obstacle, and the first press already leads to state 104. At
  // 259 the press is refused with a sound, the worm stays in 101 and no shot is counted.
  for (const std::int32_t logic : {258, 259}) {
    test::WormRoundSpec spec;
    spec.logic = logic;
    WeaponFixture f(spec);
    f.worm().weapon = kHomingMissile;
    f.worm().fire_key(f.worm_ref());
    EXPECT_EQ(refusals(f), logic >= 259 ? 1u : 0u) << logic;
    EXPECT_EQ(f.worm().shots_fired, logic >= 259 ? 0 : 1) << logic;
    EXPECT_EQ(f.worm().entity.state, logic >= 259 ? 101 : 104) << logic;
    // With a target direction set the press is accepted at 259 too. At 258 the worm is in 104
    // already and stays there.
    f.worm().target_dir = 1;
    f.worm().fire_key(f.worm_ref());
    EXPECT_EQ(f.worm().entity.state, 104) << logic;
  }
}

TEST(WormFiring, AVolleySendsWeaponUsedForEachShotAndFocusesOnTheLast) {
  WeaponFixture f;
  f.settle();
  f.worm().weapon = kMinigun;
  // Set by hand because the weapon was written directly; select_weapon would have set it.
  f.worm().shots_allowed = 1;
  f.worm().aim_angle = 0x8000;  // level, so that no pellet strikes the worm itself
  const std::int32_t shots = f.state.weapons[kMinigun].words[15];
  ASSERT_GT(shots, 1);
  f.worm().fire_key(f.worm_ref());
  // The frame limit makes a volley that stops short fail the count below instead of looping
  // forever.
  for (int frame = 0; frame < 400 && f.log.events_of<events::WeaponUsed>().size() < static_cast<std::size_t>(shots);
       ++frame) {
    f.step();
  }
  const auto used = f.log.events_of<events::WeaponUsed>();
  ASSERT_EQ(used.size(), static_cast<std::size_t>(shots));
  for (std::int32_t i = 0; i < shots; ++i) {
    EXPECT_EQ(used[static_cast<std::size_t>(i)].shot_index, i + 1);
    EXPECT_EQ(used[static_cast<std::size_t>(i)].shot_count, shots);
    EXPECT_EQ(used[static_cast<std::size_t>(i)].weapon, static_cast<std::int32_t>(kMinigun));
  }
  EXPECT_EQ(f.to_root(kinds::kWeaponUsed), static_cast<std::size_t>(shots));
  // Counted over the whole volley, so a focus sent with every shot would give the number of shots
  // instead of 1.
  std::size_t focus = 0;
  for (const auto& e : f.log.events_of<events::CameraFocus>()) focus += e.value == 14 ? 1 : 0;
  EXPECT_EQ(focus, 1u);
}

TEST(WormFiring, AGunShotDrawsTwiceFromTheSecondGeneratorWithoutAnObserver) {
  WeaponFixture f;
  // This context has no observer. The draws must happen all the same, or a watched and an
  // unwatched match would part in their generator state.
  StepContext quiet(f.state, nullptr, &test::kShotRules);
  f.worm().weapon = kMinigun;
  f.state.weapons[kMinigun].words[18] = 0;  // no pellets: their blasts draw too
  f.state.second_random = 11;
  f.worm().fire(LaunchPoint{80 * kOne, 20 * kOne, kOne, 0}, ObjectRef(quiet, f.worm_id()));
  EXPECT_EQ(f.state.second_random, advance_random(11, 0, 2));
}

TEST(WormFiring, AClassTwoShotDuringAJumpTakesTheJumpsSpeed) {
  // Both shots leave downwards at 24 pixels a frame while the worm moves up at 3. The class 2
  // weapon adds the worm's speed, 24 - 3 = 21, and the fired one keeps 24.
  for (const std::uint32_t weapon : {kBazooka, 21u}) {  // a fired and a thrown weapon
    WeaponFixture f;
    Worm& worm = f.worm();
    worm.weapon = weapon;
    worm.power = kOne;
    worm.entity.state = 121;
    worm.entity.vy = -3 * kOne;
    worm.fire(LaunchPoint{80 * kOne, 20 * kOne, 0, kOne}, f.worm_ref());
    const auto shots = live<Projectile>(f.state);
    ASSERT_EQ(shots.size(), 1u) << weapon;
    const bool thrown = f.state.weapons[weapon].words[12] == 2;
    EXPECT_EQ(f.shot(shots[0]).launch.vy, 24 * kOne + (thrown ? -3 * kOne : 0)) << weapon;
  }
}

TEST(FireWeapon, DispatchesByClassAndNotesAMineWithoutItsLauncher) {
  WeaponFixture f;
  const std::size_t before = f.state.objects.size();
  // Entry 0 stands for no weapon: firing it adds no object and logs no event.
  fire_weapon(f.worm_ref(), f.state.weapons[0], ShotLaunch{});
  EXPECT_EQ(f.state.objects.size(), before);
  EXPECT_TRUE(f.log.seen.empty());

  const ShotLaunch at = WeaponFixture::launch_at(40, 20);
  fire_weapon(f.worm_ref(), f.state.weapons[kMine], at);
  EXPECT_EQ(live<Mine>(f.state).size(), 1u);
  // Changing the class in the listener's tag hides the launcher while its object stays in the
  // tree. The two shots that follow add no mine and share a single note.
  std::get<Listener>(f.state.objects.at(f.launcher()).body).tag.class_id = 26;
  fire_weapon(f.worm_ref(), f.state.weapons[kMine], at);
  fire_weapon(f.worm_ref(), f.state.weapons[kMine], at);
  EXPECT_EQ(live<Mine>(f.state).size(), 1u);
  EXPECT_EQ(f.notes(kMineWithoutLauncherNote), 1u);
}

TEST(FireWeapon, TheNuclearTestFallsBackFromTheJetPackAndArmageddonMovesTheCamera) {
  WeaponEntry nuclear;
  nuclear.words[12] = 4;
  nuclear.words[13] = 16;
  // A worm in state 124 keeps it, while one in state 101 goes on to 116.
  for (const auto& [from, to] : {std::pair{124, 124}, {101, 116}}) {
    WeaponFixture f;
    f.worm().entity.state = from;
    fire_weapon(f.worm_ref(), nuclear, ShotLaunch{});
    EXPECT_EQ(f.worm().entity.state, to) << from;
  }
  WeaponEntry armageddon;
  armageddon.words[12] = 4;
  armageddon.words[13] = 24;
  // At logic 79 the camera box moves from state 101. At 80 that state leaves the box alone and 105
  // moves it. The rain message goes to the root in all three cases.
  for (const auto& [logic, state, moves] : {std::tuple{79, 101, true}, {80, 101, false}, {80, 105, true}}) {
    test::WormRoundSpec spec;
    spec.logic = logic;
    WeaponFixture f(spec);
    f.worm().entity.state = state;
    const CameraBox before = f.state.status.camera_set_box;
    fire_weapon(f.worm_ref(), armageddon, ShotLaunch{});
    EXPECT_EQ(f.state.status.camera_set_box != before, moves) << logic << " " << state;
    EXPECT_EQ(f.to_root(kinds::kWeaponRain), 1u);
  }
}

TEST(WormAim, KeysHeldTogetherStepOnceForTheKamikazeAndNotAtAllForFreeAim) {
  // For the Kamikaze the pair of keys counts as one step down, 0x8000 - 0x4000 = 0x4000. For the
  // Bazooka the angle stays as it was.
  for (const auto& [weapon, angle] : {std::pair{kKamikaze, 0x4000}, {kBazooka, 0x8000}}) {
    WeaponFixture f;
    Worm& worm = f.worm();
    worm.weapon = weapon;
    worm.aim_angle = 0x8000;
    worm.entity.state = 103;
    worm.key_up = worm.key_down = 1;
    worm.aim_keys(f.worm_ref());
    EXPECT_EQ(f.worm().aim_angle, angle) << weapon;
  }
}

TEST(WormAim, RaisingPastTheTopTurnsTheWormWithAimOverTop) {
  WeaponFixture f;
  f.state.settings.set_byte(84, 1);
  Worm& worm = f.worm();
  worm.weapon = kBazooka;
  worm.entity.state = 103;
  worm.aim_angle = 0x10000;
  worm.facing = 1;
  worm.key_up = 1;
  worm.aim_keys(f.worm_ref());
  // One step of 512 takes the angle to 0x10200, past the top at 0x10000. It is mirrored to 0x20000
  // - 0x10200 = 0xFE00 and the facing flips, so the aim carries on down the other side.
  EXPECT_EQ(f.worm().aim_angle, 0x20000 - (0x10000 + 512));
  EXPECT_EQ(f.worm().facing, -1);
  EXPECT_EQ(f.worm().aim_reversed, 1);
}

TEST(WormAim, ChargingRunsToFullPowerAndFires) {
  WeaponFixture f;
  f.settle();
  Worm& worm = f.worm();
  worm.weapon = kBazooka;
  worm.aim_angle = 0xC000;
  worm.fire_key(f.worm_ref());
  ASSERT_EQ(f.worm().entity.state, 104);
  // The shot leaves without a second key press once the power reaches its full value, which the
  // worm still holds afterwards.
  for (int i = 0; i < 200 && live<Projectile>(f.state).empty(); ++i) f.step();
  EXPECT_EQ(f.worm().power, kOne);
  EXPECT_EQ(live<Projectile>(f.state).size(), 1u);
  EXPECT_EQ(f.to_root(kinds::kWeaponUsed), 1u);
}

}  // namespace
}  // namespace pvr::sim
