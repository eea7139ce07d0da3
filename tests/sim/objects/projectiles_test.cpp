/// @file projectiles_test.cpp Shots: the weapon load, creation and its
/// failed placement, messages, the frame's draws, hits, detonation and the
/// fragments of a burst.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "sim/core/message_kinds.h"
#include "sim/core/state_image.h"
#include "sim/objects/explosions.h"
#include "weapon_fixture.h"

namespace pvr::sim {
namespace {

using test::kOne;
using test::WeaponFixture;

/// Installs a hook that keeps the explosions reaching the root.
struct ExplosionLog {
  // The hook captures this, so the log must stay at its address and outlive each message the
  // fixture sends. Install it before making a shot that may go off in its creation.
  explicit ExplosionLog(WeaponFixture& f) {
    f.log.hook = [this, root = f.root()](ObjectId receiver, const Message& m) {
      if (receiver != root || m.type != kinds::kExplosion) return;
      std::array<std::int32_t, 7> w{};
      // Copies at most seven words; a shorter payload leaves the rest 0. Words 1 and 2 are the
      // position, word 3 the blast kind and word 4 its size.
      for (std::size_t i = 0; i < w.size() && i < m.payload.size(); ++i) w[i] = static_cast<std::int32_t>(m.payload[i]);
      seen.push_back(w);
    };
  }
  std::vector<std::array<std::int32_t, 7>> seen;
};

// Sends one frame tick straight to the object, so nothing else in the round advances. The observer
// may be null, which the trail test uses to compare both cases.
void tick(WeaponFixture& f, ObjectId id, MatchObserver* observer) {
  StepContext context(f.state, observer, &test::kShotRules);
  Message m;
  m.type = kinds::kFrameTick;
  context.deliver_message(id, m);
}

TEST(ProjectileLoad, AShotIsMadeWhileTheLoadStaysWithin700) {
  struct Case {
    std::int32_t load;
    std::int32_t logic;
    bool made;
    std::int32_t outcome;
  };
  // The shot adds 7 to the load: 693 + 7 = 700 is still allowed, 694 + 7 = 701 is not. A refused
  // shot leaves the load alone, and below logic 60 it also sets the outcome to 6.
  for (const Case c : {Case{693, 500, true, 0}, Case{694, 500, false, 0}, Case{694, 59, false, 6},
                       Case{694, 60, false, 0}}) {
    test::WormRoundSpec spec;
    spec.logic = c.logic;
    WeaponFixture f(spec);
    f.state.status.weapon_load = c.load;
    const std::size_t before = f.state.objects.size();
    launch_projectile(f.worm_ref(), f.state.weapons[1], WeaponFixture::launch_at(40, 20));
    EXPECT_EQ(f.state.objects.size(), before + (c.made ? 1 : 0)) << c.load;
    EXPECT_EQ(f.state.status.weapon_load, c.made ? 700 : c.load);
    EXPECT_EQ(f.state.outcome, c.outcome);
  }
}

TEST(ProjectileStart, AFlightSoundLoopsFromCreationAndAgainAfterARestore) {
  WeaponFixture f;
  ShotSpec spec = WeaponFixture::plain_spec();
  spec.main.flight_sound = 0x10000 | 40;
  const ObjectId id = f.make_shot(spec, WeaponFixture::launch_at(40, 20));
  // This shot has no flight sound and must add no event. The two events expected are the first
  // shot's creation and its announcement again by reannounce_objects.
  f.make_shot(WeaponFixture::plain_spec(), WeaponFixture::launch_at(100, 20));
  reannounce_objects(f.state, &f.log, &object_rules());
  const auto sounds = f.log.events_of<events::ObjectSound>();
  ASSERT_EQ(sounds.size(), 2u);
  for (const auto& s : sounds) {
    EXPECT_EQ(s.record.object, id);
    EXPECT_EQ(s.record.sound, SoundRef::from_key(0x10000 | 40));
    EXPECT_EQ(s.record.sound_kind, 1);
  }
}

TEST(ProjectileLoad, WithoutItsLauncherNoShotAndNoFragmentIsMade) {
  WeaponFixture f;
  const ObjectId shot = f.make_shot(WeaponFixture::plain_spec(), WeaponFixture::launch_at(40, 20));
  // Changing the class in the tag hides the launcher from the search, though the object still
  // exists. The shot has to be made before this, or there would be nothing to scatter from.
  std::get<Listener>(f.state.objects.at(f.launcher()).body).tag.class_id = 26;
  const std::size_t before = f.state.objects.size();
  launch_projectile(f.worm_ref(), f.state.weapons[1], WeaponFixture::launch_at(40, 20));
  scatter_fragments(ObjectRef(f.context, shot), 40 * kOne, 20 * kOne);
  EXPECT_EQ(f.state.objects.size(), before);
  EXPECT_EQ(f.notes(kNoLauncherNote), 1u);
  EXPECT_EQ(f.notes(kNoFragmentLauncherNote), 1u);
}

TEST(ProjectileLoad, ABurstStopsMakingFragmentsAtTheLimitAndKeepsThoseMade) {
  WeaponFixture f;
  ShotSpec spec = WeaponFixture::plain_spec();
  spec.after_effect = 1;
  spec.fragment_count = 5;
  spec.fragment_speed = 10;
  spec.fragments = spec.main;
  const ObjectId shot = f.make_shot(spec, WeaponFixture::launch_at(80, 20));
  // Set after make_shot, which changes the load itself. From 686 two fragments of 7 reach exactly
  // 700; a third would make 707, so two of the five are made and stay.
  f.state.status.weapon_load = 686;
  const std::size_t before = f.state.objects.size();
  scatter_fragments(ObjectRef(f.context, shot), 80 * kOne, 20 * kOne);
  EXPECT_EQ(f.state.objects.size(), before + 2);
  EXPECT_EQ(f.state.status.weapon_load, 700);
}

TEST(ProjectileStart, AShotThatCannotBePlacedGoesOffInItsCreation) {
  WeaponFixture f;
  ExplosionLog explosions(f);
  // At y 88 the shot does not fit above the floor. The id comes back although the object is
  // already gone, so callers must check that it is alive before using it.
  const ObjectId id = f.make_shot(WeaponFixture::plain_spec(), WeaponFixture::launch_at(40, 88));
  EXPECT_FALSE(f.alive(id));
  EXPECT_EQ(f.state.status.weapon_load, 0);
  ASSERT_EQ(explosions.seen.size(), 1u);
  EXPECT_EQ(explosions.seen[0], (std::array<std::int32_t, 7>{1, 40 * kOne, 88 * kOne, 0, 20, 1, 1}));
  // Both messages are sent even though the shot never flew, so the root can keep its count of
  // shots in balance.
  EXPECT_EQ(f.to_root(kinds::kShotMade), 1u);
  EXPECT_EQ(f.to_root(kinds::kShotGone), 1u);
  EXPECT_EQ(f.state.status.lose_control_timer, 12);
}

TEST(ProjectileStart, AFragmentTakesItsPictureByItsPlaceInTheCycle) {
  // Fragments count from 1, so the second has place (2 - 1) % 3 = 1 and picture 10 + 1 = 11. A
  // cycle of 0 cannot divide: the base picture is kept and a note is left. With -1 the remainder
  // is 0, without a note.
  for (const auto& [cycle, picture] : {std::pair{3, 11}, {0, 10}, {-1, 10}}) {
    WeaponFixture f;
    ShotSpec spec = WeaponFixture::plain_spec();
    spec.fragments = spec.main;
    spec.fragments.picture = 10;
    spec.fragments.picture_cycle = cycle;
    ShotLaunch launch = WeaponFixture::launch_at(40, 20);
    launch.fragment_index = 2;
    const ObjectId id = f.make_shot(spec, launch);
    EXPECT_EQ(f.shot(id).stage.picture, picture) << cycle;
    EXPECT_EQ(f.notes(kCycleNote), cycle == 0 ? 1u : 0u);
  }
}

TEST(ProjectileMessages, AShotTheWindDoesNotMoveIsDeafToExplosionsUnlessTheSettingsSaySo) {
  struct Case {
    std::int32_t wind;
    std::uint8_t all;
    bool pushed;
  };
  for (const Case c : {Case{0, 0, false}, Case{100, 0, true}, Case{0, 1, true}}) {
    WeaponFixture f;
    f.state.blasts_move_all_shots = c.all;
    ShotSpec spec = WeaponFixture::plain_spec();
    spec.main.wind = c.wind;
    const ObjectId id = f.make_shot(spec, WeaponFixture::launch_at(40, 20));
    // The blast lies 20 pixels to the left of the shot, so a shot that takes it gains sideways
    // speed; vx staying 0 shows that it was ignored.
    f.send(id, kinds::kExplosion, {1, 20 * kOne, 20 * kOne, 100, 50, 1, 0});
    EXPECT_EQ(f.shot(id).entity.vx != 0, c.pushed) << c.wind << " " << int{c.all};
  }
}

TEST(ProjectileMessages, SteeringTurnsAtMostOneStepAFrameFromLogic29) {
  // One turn to the left is -1456. With logic 500 the second message in the same frame adds
  // nothing to the pending turn, and the heading waits; with logic 28 both act at once and make
  // -2912.
  for (const auto& [logic, heading, pending] : {std::tuple{500, 0, -1456}, {28, -2912, 0}}) {
    test::WormRoundSpec spec;
    spec.logic = logic;
    WeaponFixture f(spec);
    const ObjectId id = f.make_shot(WeaponFixture::plain_spec(), WeaponFixture::launch_at(40, 20));
    f.shot(id).flight = 1;
    f.send(id, kinds::kSteerLeft, {1});
    f.send(id, kinds::kSteerLeft, {1});
    f.send(id, kinds::kSteerRight, {2});  // another team's
    EXPECT_EQ(f.shot(id).heading, heading) << logic;
    EXPECT_EQ(f.shot(id).steer_pending, pending) << logic;
  }
}

TEST(ProjectileMessages, TurnTimeExtendedScalesAWalkingShotsFuse) {
  WeaponFixture f;
  ShotSpec spec = WeaponFixture::plain_spec();
  spec.main.motion = 3;
  spec.main.fuse = 3000;
  const ObjectId id = f.make_shot(spec, WeaponFixture::launch_at(40, 20));
  // The last two words are a fraction added to the fuse: 3000 + 3000 * 1/2 = 4500. A divisor of 0
  // leaves the fuse as it is and is noted once, even when it comes twice.
  f.send(id, kinds::kTurnTimeExtended, {1, 1, 2});
  EXPECT_EQ(f.shot(id).fuse_left, 4500);
  f.send(id, kinds::kTurnTimeExtended, {1, 1, 0});
  f.send(id, kinds::kTurnTimeExtended, {1, 1, 0});
  EXPECT_EQ(f.shot(id).fuse_left, 4500);
  EXPECT_EQ(f.notes(kTurnTimeNote), 1u);
  // The cast makes a huge numerator, and the fuse must stop at the largest 32-bit value instead of
  // wrapping round or turning negative.
  f.send(id, kinds::kTurnTimeExtended, {1, static_cast<std::uint32_t>(-1), 1});
  EXPECT_EQ(f.shot(id).fuse_left, std::numeric_limits<std::int32_t>::max());
}

TEST(ProjectileMessages, TheDetonateCommandSetsOffOnlyItsSidesShot) {
  WeaponFixture f;
  ShotSpec spec = WeaponFixture::plain_spec();
  spec.main.command = 1;
  const ObjectId id = f.make_shot(spec, WeaponFixture::launch_at(40, 20));
  EXPECT_EQ(f.to_root(kinds::kCommandShotMade), 1u);
  f.send(id, kinds::kDetonate, {2});
  EXPECT_EQ(f.shot(id).entity.state, 0);
  f.send(id, kinds::kDetonate, {1});
  // The command just sets the state to 1. The shot stays alive until its next tick, which
  // detonates it and sends kCommandShotGone.
  EXPECT_EQ(f.shot(id).entity.state, 1);
  tick(f, id, &f.log);
  EXPECT_FALSE(f.alive(id));
  EXPECT_EQ(f.to_root(kinds::kCommandShotGone), 1u);
}

TEST(ProjectileFlight, AShotWithoutFuseOrTimerGoesOffInItsFirstFrame) {
  WeaponFixture f;
  ExplosionLog explosions(f);
  ShotSpec spec = WeaponFixture::plain_spec();
  spec.main.fuse = 0;
  const ObjectId id = f.make_shot(spec, WeaponFixture::launch_at(40, 20));
  // Creation alone must not set the shot off, even with a fuse of 0; the blast belongs to the
  // first tick.
  ASSERT_TRUE(f.alive(id));
  tick(f, id, &f.log);
  EXPECT_FALSE(f.alive(id));
  EXPECT_EQ(explosions.seen.size(), 1u);
}

TEST(ProjectileFlight, TrailsDrawFromTheSecondGeneratorWithoutAnObserver) {
  for (const bool observed : {false, true}) {
    WeaponFixture f;
    ShotSpec spec = WeaponFixture::plain_spec();
    spec.main.trail_rate = 800;  // one particle a frame in the air
    const ObjectId id = f.make_shot(spec, WeaponFixture::launch_at(40, 20));
    // Seeded after creation, so that draws made there do not count.
    f.state.second_random = 5;
    const std::size_t trails = f.log.events_of<events::Trail>().size();
    tick(f, id, observed ? &f.log : nullptr);
    // The same value is expected with and without an observer. The generator is part of the match
    // state, so skipping the draws when nobody watches would make otherwise equal rounds drift
    // apart.
    EXPECT_EQ(f.state.second_random, advance_random(5, 0, 2)) << observed;
    EXPECT_EQ(f.log.events_of<events::Trail>().size(), trails + (observed ? 1 : 0));
  }
}

TEST(ProjectileDetonation, TheBlastIsDroppedByItsSizeAndASizeOfZeroIsNotSent) {
  WeaponFixture f;
  ExplosionLog explosions(f);
  ShotSpec spec = WeaponFixture::plain_spec();
  spec.main.blast_size = 50;
  spec.main.blast_drop = 100;
  spec.main.blast_kind = 7;
  const ObjectId a = f.make_shot(spec, WeaponFixture::launch_at(40, 20));
  detonate_projectile(ObjectRef(f.context, a), 40 * kOne, 20 * kOne);
  ASSERT_EQ(explosions.seen.size(), 1u);
  // A drop of 100 lowers a blast of size 50 by 25 pixels, from y 20 to 45. The kind 7 and the size
  // 50 come through unchanged.
  EXPECT_EQ(explosions.seen[0], (std::array<std::int32_t, 7>{1, 40 * kOne, 45 * kOne, 7, 50, 1, 1}));

  spec.main.blast_size = 0;
  spec.after_effect = 1;
  spec.fragment_count = 2;
  spec.fragments = WeaponFixture::plain_spec().main;
  const ObjectId b = f.make_shot(spec, WeaponFixture::launch_at(100, 20));
  const std::size_t before = f.state.objects.size();
  detonate_projectile(ObjectRef(f.context, b), 100 * kOne, 20 * kOne);
  // The count is still that of the first shot: no explosion message goes out for size 0, yet the
  // after effect runs and makes its two fragments.
  EXPECT_EQ(explosions.seen.size(), 1u);
  EXPECT_EQ(f.state.objects.size(), before + 2);
}

TEST(ProjectileDetonation, FragmentsAgainstTheStoppedMotionFlyUpOrBack) {
  struct Case {
    std::int32_t stop_vx;
    std::int32_t stop_vy;
    std::int32_t vx;
    std::int32_t vy;
  };
  // Speed 100 percent is 24 pixels a frame; no spread.
  for (const Case c : {Case{kOne, 5 * kOne, 0, -24 * kOne}, Case{5 * kOne, kOne, -24 * kOne, 0},
                       Case{-5 * kOne, 0, 24 * kOne, 0}, Case{0, -5 * kOne, 0, 24 * kOne}}) {
    WeaponFixture f;
    ShotSpec spec = WeaponFixture::plain_spec();
    spec.after_effect = 1;
    spec.fragment_count = 1;
    spec.fragment_speed = 100;
    spec.fragment_direction = -1;
    spec.fragments = spec.main;
    const ObjectId id = f.make_shot(spec, WeaponFixture::launch_at(80, 30));
    // Set by hand because this shot has hit nothing; in a round projectile_hit records these
    // speeds when it stops the shot.
    f.shot(id).stop_vx = c.stop_vx;
    f.shot(id).stop_vy = c.stop_vy;
    scatter_fragments(ObjectRef(f.context, id), 80 * kOne, 30 * kOne);
    // The burst makes a single fragment, so the newest id is the fragment's. With a larger count
    // this would give just the last one.
    const ObjectId fragment = f.state.objects.next_id() - 1;
    const ShotLaunch& launch = f.shot(fragment).launch;
    EXPECT_EQ(launch.fragment_index, 1);
    // Allows 48 raw units, far less than a hundredth of a pixel, for rounding in the direction
    // arithmetic.
    EXPECT_NEAR(launch.vx, c.vx, 24 * 2) << c.stop_vx << "," << c.stop_vy;
    EXPECT_NEAR(launch.vy, c.vy, 24 * 2) << c.stop_vx << "," << c.stop_vy;
  }
}

TEST(ProjectileHits, ABounceBlastIsSentEvenOfSizeZero) {
  WeaponFixture f;
  ExplosionLog explosions(f);
  ShotSpec spec = WeaponFixture::plain_spec();
  spec.main.collide_mask = 0x4;  // land does not stop it
  spec.main.motion = 2;
  spec.main.param_1 = 50;
  // Bit 3 goes with the 3 passed to projectile_hit below; another number there would not select
  // this bounce.
  spec.main.param_4 = 1 << 3;  // a random bounce off the floor
  spec.main.param_7 = 9;
  spec.main.param_8 = 1;
  spec.main.param_9 = 100;
  const ObjectId id = f.make_shot(spec, WeaponFixture::launch_at(40, 70));
  // Fixes the random draws of the hit, and comes after creation so that earlier draws cannot shift
  // them.
  f.state.main_random = 0;
  const ObjectId land = f.state.objects.find_by_tag(0, kClassLandscape);
  EXPECT_TRUE(projectile_hit(ObjectRef(f.context, id), land, 3));
  ASSERT_EQ(explosions.seen.size(), 1u);
  EXPECT_EQ(explosions.seen[0][3], 9);
  // The size may come out as 0 or 1, and the message is expected either way, unlike a detonation,
  // which sends nothing for size 0.
  EXPECT_LE(explosions.seen[0][4], 1);
  EXPECT_EQ(explosions.seen[0][5], 0);
  // State 0 shows that the bounce leaves the shot in flight, although it caused an explosion.
  EXPECT_EQ(f.shot(id).entity.state, 0);
}

TEST(ProjectileHits, AHitOnALayerOfItsMaskStopsTheShot) {
  WeaponFixture f;
  const ObjectId id = f.make_shot(WeaponFixture::plain_spec(), WeaponFixture::launch_at(40, 70));
  Entity& e = f.shot(id).entity;
  e.vx = 3 * kOne;
  e.vy = -kOne;
  // The hit marks the shot as stopped and no longer solid, but does not remove it. The speed it
  // had is saved in stop_vx and stop_vy, from which scatter_fragments can later take its
  // direction.
  EXPECT_TRUE(projectile_hit(ObjectRef(f.context, id), f.worm_id(), 2));
  EXPECT_EQ(e.state, 1);
  EXPECT_EQ(e.solid, 0);
  EXPECT_EQ(f.shot(id).stop_vx, 3 * kOne);
  EXPECT_EQ(f.shot(id).stop_vy, -kOne);
}

}  // namespace
}  // namespace pvr::sim
