/// @file steering_test.cpp The shots' steering: the homing delay and pull,
/// the velocity clamp, land avoidance, walking shots' notes and gas, and
/// the digging arc's end.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/core/fixed_math.h"
#include "sim/objects/weapon_seams.h"
#include "weapon_fixture.h"

namespace pvr::sim::test::steering_tests {

constexpr std::int32_t kPx = 0x10000;

/// A homing shot at (x, y) toward the target, with its delay and homing
/// time in ms and its homing mode.
ShotSpec homing_spec(std::int32_t delay, std::int32_t time, std::int32_t mode) {
  ShotSpec spec = WeaponFixture::plain_spec();
  spec.main.motion = 1;
  spec.main.param_7 = mode;
  spec.main.param_8 = delay;
  spec.main.param_9 = time;
  return spec;
}

ObjectId homing_shot(WeaponFixture& f, const ShotSpec& spec, std::int32_t x, std::int32_t y, std::int32_t tx,
                     std::int32_t ty) {
  ShotLaunch launch = WeaponFixture::launch_at(x, y);
  launch.target_x = tx * kPx;
  launch.target_y = ty * kPx;
  return f.make_shot(spec, launch);
}

TEST(Homing, ADelayOfOneSecondPullsFromTheFiftyFirstFrame) {
  WeaponFixture f;
  const ObjectId id = homing_shot(f, homing_spec(1000, 5000, 1), 20, 30, 120, 30);
  const ObjectRef ref(f.context, id);
  for (int frame = 1; frame <= 50; ++frame) {
    home(ref);
    EXPECT_EQ(f.shot(id).homing, 0) << frame;
  }
  EXPECT_EQ(f.shot(id).stage.param_8, 0);
  EXPECT_EQ(f.log.events_of<events::TeamValue26>().size(), 1u);
  EXPECT_EQ(f.to_root(kinds::kShotSteered), 1u);
  home(ref);
  EXPECT_EQ(f.shot(id).homing, 1);
  EXPECT_EQ(f.shot(id).stage.param_9, 5000 - 20);
}

TEST(Homing, TheHomingTimeEndsThePull) {
  WeaponFixture f;
  const ObjectId id = homing_shot(f, homing_spec(0, 40, 1), 20, 30, 120, 30);
  const ObjectRef ref(f.context, id);
  home(ref);
  EXPECT_EQ(f.shot(id).homing, 1);
  home(ref);
  EXPECT_EQ(f.shot(id).homing, 0);
  EXPECT_EQ(f.shot(id).stage.param_9, 0);
  const std::int32_t vx = f.shot(id).entity.vx;
  home(ref);
  EXPECT_EQ(f.shot(id).entity.vx, vx);
}

TEST(Homing, TheClampKeepsTheCourseOfTheUnclampedVelocity) {
  // Target 100 pixels right on a land 160 wide: the pull adds 2 x 24576
  // to vx and nothing to vy.
  WeaponFixture f;
  const ObjectId id = homing_shot(f, homing_spec(0, 1000, 1), 20, 30, 120, 30);
  Projectile& p = f.shot(id);
  p.homing = 1;
  p.homing_vx = 0x140000 - 2 * 24576;
  p.homing_vy = 0x80000;
  home(ObjectRef(f.context, id));
  EXPECT_EQ(f.shot(id).homing_vx, 0x100000);
  EXPECT_EQ(f.shot(id).homing_vy, 419430);
  EXPECT_EQ(f.shot(id).entity.vx, 0x100000);
  EXPECT_EQ(f.shot(id).entity.vy, 419430);
}

TEST(Homing, ALandOfNoWidthIsNotedAndNotPulled) {
  WeaponFixture f;
  const ObjectId id = homing_shot(f, homing_spec(0, 1000, 1), 20, 30, 120, 30);
  f.state.land.width = 0;
  f.shot(id).entity.vx = 3 * kPx;
  home(ObjectRef(f.context, id));
  EXPECT_EQ(f.notes("a division WA.exe faults on (a homing shot's pull)"), 1u);
  EXPECT_EQ(f.shot(id).entity.vx, 3 * kPx);
}

TEST(Homing, LandAheadTurnsTheHeadingByTheRayLeft) {
  WormRoundSpec spec;
  spec.width = 320;
  WeaponFixture f(spec);
  // A wall 40 pixels ahead of a shot 40 pixels above the floor.
  for (std::uint32_t y = 0; y < spec.height; ++y) {
    for (std::uint32_t x = 60; x < 66; ++x) set_land_pixel(f.state.land_bitmap, x, y, true);
  }
  const ObjectId id = homing_shot(f, homing_spec(0, 1000, 2), 20, 40, 220, 40);
  f.shot(id).entity.vx = 8 * kPx;
  f.shot(id).entity.vy = 0;
  home(ObjectRef(f.context, id));
  // The ray meets the wall at its fourth step with 120 pixels left; no land
  // above or below, and the shot flies right toward a target on its right:
  // the heading turns back by (120 << 16) / 700.
  const auto heading = static_cast<std::uint16_t>(0x4000 - (120 * kPx) / 700);
  EXPECT_EQ(heading, 0x4000 - 11234);
  EXPECT_EQ(f.shot(id).homing_vx, static_cast<std::int32_t>((std::int64_t{fixed_sin(heading)} * 0xC0000) >> 16));
  EXPECT_EQ(f.shot(id).homing_vy, -static_cast<std::int32_t>((std::int64_t{fixed_cos(heading)} * 0xC0000) >> 16));
}

/// A walking shot of team 1 on the floor.
ShotSpec walking_spec() {
  ShotSpec spec = WeaponFixture::plain_spec();
  spec.main.motion = 3;
  spec.main.param_2 = 100;
  spec.main.param_3 = 4;
  return spec;
}

TEST(WalkingShot, NoteItsMissingWormAndItsGasWithoutLauncherOnce) {
  WeaponFixture f;
  ShotLaunch launch = WeaponFixture::launch_at(40, 60);
  launch.worm = 0;
  const ObjectId id = f.make_shot(walking_spec(), launch);
  const ObjectRef ref(f.context, id);
  walk_frame(ref);
  walk_frame(ref);
  EXPECT_EQ(f.notes("a walking shot of no worm of its team, taking crates in flight"), 1u);
  EXPECT_EQ(f.notes("a walking shot of no worm of its team, asked whether it was fired in a jump"), 1u);

  // The gas delay's last frame turns the gas on; the first cloud is due in
  // the next frame, which finds no launcher.
  f.shot(id).stage.param_11 = 40;
  f.state.objects.at(f.launcher()).dead = 1;
  walk_frame(ref);
  EXPECT_EQ(f.shot(id).gas_on, 0);
  walk_frame(ref);
  EXPECT_EQ(f.shot(id).gas_on, 1);
  EXPECT_EQ(f.notes("a walking shot's gas without its launcher"), 0u);
  walk_frame(ref);
  walk_frame(ref);
  EXPECT_EQ(f.notes("a walking shot's gas without its launcher"), 1u);
}

TEST(WalkingShot, AFlightStartsAndEndsAsItsMessagesSay) {
  WeaponFixture f;
  ShotSpec spec = walking_spec();
  spec.main.param_1 = 0x400000;
  spec.main.late_mask = 0x20;
  const ObjectId id = f.make_shot(spec, WeaponFixture::launch_at(40, 30));
  const ObjectRef ref(f.context, id);
  start_flight(ref);
  EXPECT_EQ(f.shot(id).flight, 1);
  EXPECT_EQ(f.shot(id).entity.pinned, 1);
  EXPECT_EQ(f.to_root(kinds::kFlightBegun), 1u);
  f.shot(id).heading = 0x4000;  // right
  walk_frame(ref);
  EXPECT_EQ(f.shot(id).entity.x, 48 * kPx);
  EXPECT_EQ(f.log.events_of<events::ShotEvent67>().size(), 1u);
  end_flight(ref);
  EXPECT_EQ(f.shot(id).flight, 2);
  EXPECT_EQ(f.shot(id).direction, 1);
  EXPECT_EQ(f.shot(id).entity.vx, 8 * kPx / 3);
  EXPECT_EQ(f.to_root(kinds::kFlightOver), 1u);
  EXPECT_EQ(f.to_root(kinds::kShotStopped), 1u);
  EXPECT_EQ(f.shot(id).entity.collision_mask, static_cast<std::uint32_t>(0x20 | spec.main.collide_mask));
}

TEST(DiggingArc, WithoutGravityEndsOutsideLandAndNotesAZeroDropOnce) {
  WeaponFixture f;
  f.state.world_water.gravity = 0;
  const ObjectId id = f.make_shot(WeaponFixture::plain_spec(), WeaponFixture::launch_at(40, 20));
  Projectile& p = f.shot(id);
  p.dig_frames = 10;
  p.dig_x = 40 * kPx;
  p.dig_y = 20 * kPx;
  p.dig_vx = p.dig_vy = 0;
  const ObjectRef ref(f.context, id);
  for (int frame = 1; frame < 10; ++frame) {
    dig(ref);
    EXPECT_EQ(f.shot(id).dig_frames, 10 - frame);
    EXPECT_TRUE(f.state.quirk_codes.empty());
  }
  dig(ref);
  EXPECT_EQ(f.shot(id).dig_frames, 0);
  EXPECT_EQ(f.shot(id).dig_done, 1);
  ASSERT_EQ(f.state.quirk_codes.size(), 1u);
  EXPECT_EQ(f.state.quirk_codes[0], 2);
  dig(ref);
  EXPECT_EQ(f.state.quirk_codes.size(), 1u);
}

}  // namespace pvr::sim::test::steering_tests
