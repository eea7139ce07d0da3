/// @file projectile.h The body of every shot, bomb and fragment in flight, and the shot description it carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/bodies/shot_launch.h"
#include "sim/core/body_tag.h"
#include "sim/core/entity.h"

namespace pvr::sim {

/// One stage of flight: 42 words. Percentages are of the plain value;
/// times are ms.
struct ShotStage {
  /// The Entity's collision mask (bit 1 is added at creation).
  std::int32_t collide_mask = 0;
  /// The explosion sits blast_size * blast_drop / 200 pixels below the shot.
  std::int32_t blast_drop = 0;
  std::int32_t blast_kind = 0;
  std::int32_t blast_size = 0;
  /// Random reduction of the size, percent.
  std::int32_t blast_spread = 0;
  /// Pictures the fragments of a burst cycle through.
  std::int32_t picture_cycle = 0;
  std::int32_t picture = 0;
  /// 4, 5 or 6: the whistle pitch is reported each frame.
  std::int32_t whistle = 0;
  std::int32_t trail_picture = 0;
  /// Trail particles in the air, in 1/800 per frame.
  std::int32_t trail_rate = 0;
  std::int32_t trail_tint = 0;
  /// Trail particles under water, in 1/1600 per frame.
  std::int32_t trail_rate_water = 0;
  std::int32_t air_drag = 0;
  /// 0 also makes the shot deaf to explosions.
  std::int32_t wind = 0;
  std::int32_t wobble = 0;
  std::int32_t gravity = 0;
  /// Not read by the rules; cleared with `command`.
  std::int32_t shown = 0;
  /// 0: the launch's fuse.
  std::int32_t fuse = 0;
  /// Looping sound of kind 1 while the shot lives; 0 none.
  std::int32_t flight_sound = 0;
  /// Nonzero: the after-fuse timer runs only while the shot is still.
  std::int32_t timer_at_rest = 0;
  std::int32_t timer_sound = 0;
  std::int32_t timer = 0;
  /// 0 none; 1 the detonate command sets it off; 2 it starts a random fuse.
  std::int32_t command = 0;
  /// 0 plain, 1 homing, 2 bouncing, 3 walking, 4 digging arc, 5 bouncing
  /// and taking crates.
  std::int32_t motion = 0;
  /// Collision bits added once placed; bit 30 a sparkle trail.
  std::int32_t late_mask = 0;
  /// Read by motion.
  std::int32_t param_1 = 0;
  std::int32_t param_2 = 0;
  std::int32_t param_3 = 0;
  std::int32_t param_4 = 0;
  std::int32_t param_5 = 0;
  std::int32_t param_6 = 0;
  std::int32_t param_7 = 0;
  std::int32_t param_8 = 0;
  std::int32_t param_9 = 0;
  std::int32_t param_10 = 0;
  std::int32_t param_11 = 0;
  std::int32_t param_12 = 0;
  std::int32_t param_13 = 0;
  std::int32_t param_14 = 0;
  std::int32_t param_15 = 0;
  std::int32_t param_16 = 0;
  std::int32_t param_17 = 0;
  friend bool operator==(const ShotStage&, const ShotStage&) = default;
};
static_assert(sizeof(ShotStage) == 42 * 4);
static_assert(offsetof(ShotStage, fuse) == 17 * 4);
static_assert(offsetof(ShotStage, motion) == 23 * 4);
static_assert(offsetof(ShotStage, param_1) == 25 * 4);

/// A weapon's shot as its entry holds it: 94 words.
struct ShotSpec {
  /// The Entity's collision shape.
  std::int32_t shape = 0;
  /// Percent; 0 = the power is charged. Read by the firing worm only.
  std::int32_t fixed_power = 0;
  /// Nonzero: the nearest worm speaks once as the fuse falls below 800 ms.
  std::int32_t speaks = 0;
  ShotStage main;
  /// 0 nothing; 1 fragments; 2 fire spray; 3 fragments that go off at once
  /// when the detonate command set the shot off.
  std::int32_t after_effect = 0;
  std::int32_t launch_sound = 0;
  // For a fire spray the next four are the spray's values.
  std::int32_t fragment_count = 0;
  /// Percent; 100 = 24 pixels a frame.
  std::int32_t fragment_speed = 0;
  std::int32_t fragment_speed_spread = 0;
  /// Degrees, 0 up and 90 right; negative: against the stopped shot's motion.
  std::int32_t fragment_direction = 0;
  std::int32_t fragment_spread = 0;
  ShotStage fragments;
  friend bool operator==(const ShotSpec&, const ShotSpec&) = default;
};
static_assert(sizeof(ShotSpec) == 94 * 4);
static_assert(offsetof(ShotSpec, main) == 3 * 4);
static_assert(offsetof(ShotSpec, after_effect) == 45 * 4);
static_assert(offsetof(ShotSpec, fragments) == 52 * 4);

/// Object kind 7, tagged (0, 0). The 728 bytes from body byte 208 are hashed
/// as the projectile block (720 of them below logic version 30);
/// `fragments_told` follows outside it. Positions and speeds 16.16.
struct Projectile {
  static constexpr std::size_t kBlockAt = 208;
  static constexpr std::size_t kBlockSize = 728;

  BodyTag tag;
  Entity entity{};
  std::int32_t reserved_0 = 0;
  /// 1 while the homing pull is in force.
  std::int32_t homing = 0;
  std::int32_t homing_vx = 0;
  std::int32_t homing_vy = 0;
  /// The Entity's contact was set in the last frame.
  std::int32_t splashed = 0;
  /// Its sinking below the water line was handled.
  std::int32_t sunk = 0;
  /// 16.16 trail particles due.
  std::int32_t trail_progress = 0;
  /// Double Time crates a walking shot took (0x8000 at creation below logic
  /// version 210).
  std::int32_t double_times = 0;
  /// 8 at creation below logic version 210; not read.
  std::int32_t legacy_word = 0;
  /// 16.16 sparkles due, and per frame.
  std::int32_t sparkle_progress = 0;
  std::int32_t sparkle_rate = 0;
  /// 16.16 pitch base of the whistle.
  std::int32_t whistle_base = 0;
  /// Its slot in the entity-handle stack.
  std::int32_t entity_handle = 0;
  ShotLaunch launch;
  ShotSpec spec;
  /// The stage in force: `main` for a shot, `fragments` for a fragment.
  ShotStage stage;
  /// ms left on the fuse and on the after-fuse timer.
  std::int32_t fuse_left = 0;
  std::int32_t timer_left = 0;
  std::int32_t timer_sounded = 0;
  /// 1 from creation until the end of the first frame update.
  std::int32_t first_frame = 0;
  /// A flying walking shot is below the water line.
  std::int32_t flight_submerged = 0;
  /// The frame of the last hop sound.
  std::uint32_t bounce_sound_frame = 0;
  /// Walking shot: 0 walking, 1 flying, 2 flight over.
  std::int32_t flight = 0;
  /// Flying heading; its low 16 bits an angle (0 up).
  std::int32_t heading = 0;
  /// Speed when a hit stopped the shot.
  std::int32_t stop_vx = 0;
  std::int32_t stop_vy = 0;
  /// A walking shot leaves gas each frame.
  std::int32_t gas_on = 0;
  /// Message 82 was sent at creation.
  std::int32_t command_told = 0;
  /// Digging arc: frames left without land (10 in land), its end, and its
  /// time, start point and speed.
  std::int32_t dig_frames = 0;
  std::int32_t dig_done = 0;
  std::int32_t dig_time = 0;
  std::int32_t dig_x = 0;
  std::int32_t dig_y = 0;
  std::int32_t dig_vx = 0;
  std::int32_t dig_vy = 0;
  /// -1 or +1, the walking direction.
  std::int32_t direction = 0;
  /// Steering received this frame, -1456..1456.
  std::int32_t steer_pending = 0;
  std::int32_t reserved_724 = 0;
  // Past the hashed block.
  std::uint8_t fragments_told = 0;

  /// The hashed length of the block at a logic version.
  static constexpr std::size_t hashed_block_size(std::int32_t logic_version) {
    return logic_version < 30 ? 720 : kBlockSize;
  }

  static void receive(Projectile& body, const Message& message, ObjectRef self);
  friend bool operator==(const Projectile&, const Projectile&) = default;
};
static_assert(std::is_standard_layout_v<Projectile>);
/// Offset of a member within the projectile block.
#define PVR_PROJECTILE_BLOCK_AT(field, offset) \
  static_assert(offsetof(Projectile, field) - Projectile::kBlockAt == (offset), "projectile block: " #field)
static_assert(offsetof(Projectile, entity) == 8);
PVR_PROJECTILE_BLOCK_AT(reserved_0, 0);
PVR_PROJECTILE_BLOCK_AT(homing, 4);
PVR_PROJECTILE_BLOCK_AT(splashed, 16);
PVR_PROJECTILE_BLOCK_AT(trail_progress, 24);
PVR_PROJECTILE_BLOCK_AT(double_times, 28);
PVR_PROJECTILE_BLOCK_AT(sparkle_progress, 36);
PVR_PROJECTILE_BLOCK_AT(whistle_base, 44);
PVR_PROJECTILE_BLOCK_AT(entity_handle, 48);
PVR_PROJECTILE_BLOCK_AT(launch, 52);
PVR_PROJECTILE_BLOCK_AT(spec, 96);
PVR_PROJECTILE_BLOCK_AT(stage, 472);
PVR_PROJECTILE_BLOCK_AT(fuse_left, 640);
PVR_PROJECTILE_BLOCK_AT(first_frame, 652);
PVR_PROJECTILE_BLOCK_AT(bounce_sound_frame, 660);
PVR_PROJECTILE_BLOCK_AT(flight, 664);
PVR_PROJECTILE_BLOCK_AT(stop_vx, 672);
PVR_PROJECTILE_BLOCK_AT(command_told, 684);
PVR_PROJECTILE_BLOCK_AT(dig_frames, 688);
PVR_PROJECTILE_BLOCK_AT(dig_time, 696);
PVR_PROJECTILE_BLOCK_AT(dig_vy, 712);
PVR_PROJECTILE_BLOCK_AT(direction, 716);
PVR_PROJECTILE_BLOCK_AT(steer_pending, 720);
PVR_PROJECTILE_BLOCK_AT(reserved_724, 724);
PVR_PROJECTILE_BLOCK_AT(fragments_told, Projectile::kBlockSize);
#undef PVR_PROJECTILE_BLOCK_AT

}  // namespace pvr::sim
