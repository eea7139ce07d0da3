/// @file worm.h The worm's body: its Entity, the 584-byte worm block that
/// the state image hashes, its animation, its remembered standing place and
/// the display cues that only the match view reads.
///
/// The block's fields stand right after the Entity in the order and at the
/// offsets of the outside game's worm block (checked below, relative to
/// `team`), so the image copies them as bytes. Bytes 20 to 63 hold a copy of
/// the worm's set-up entry that no rule reads; the other reserved bytes
/// stay zero.
/// Positions and speeds are 16.16; angles 0x10000 a turn. The rules that
/// use the body live with the object kinds; the core only dispatches to them
/// (see KindRules in message.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "sim/core/body_animation.h"
#include "sim/core/body_tag.h"
#include "sim/core/entity.h"
#include "sim/core/event.h"

namespace pvr::sim {

struct Message;
class ObjectRef;
class MatchState;
struct WormRecord;
struct WeaponEntry;
using ObjectId = std::uint32_t;

/// A display cue of the match view: an eased value with its target; every
/// write of either counts a change, so the view sees each one.
struct WormCue {
  std::int32_t value = 0;   ///< 16.16
  std::int32_t target = 0;  ///< 16.16
  std::uint32_t value_changes = 0;
  std::uint32_t target_changes = 0;
  void set_value(std::int32_t v) {
    value = v;
    ++value_changes;
  }
  void set_target(std::int32_t t) {
    target = t;
    ++target_changes;
  }
  friend bool operator==(const WormCue&, const WormCue&) = default;
};

/// The rest picture of a standing worm and the lead-in played before it
/// (0 for none).
struct RestPose {
  std::int32_t picture = 0;
  std::int32_t lead_in = 0;
  friend bool operator==(const RestPose&, const RestPose&) = default;
};

/// Where and in which direction a weapon leaves the worm: 16.16 position,
/// 16.16 direction (dy positive down).
struct LaunchPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  friend bool operator==(const LaunchPoint&, const LaunchPoint&) = default;
};

struct Worm {
  /// Byte offsets of the block's hashed prefix by logic version.
  static constexpr std::size_t kBlockSize = 584;

  BodyTag tag;  ///< slot team x 16 + worm, class 2
  Entity entity{};

  // The worm block (584 bytes from `team`).
  std::uint32_t team = 0;
  std::uint32_t worm = 0;
  std::int32_t in_play = 0;
  std::int32_t turn_over = 0;
  std::int32_t team_colour = 0;
  /// Copied at creation from the worm's set-up entry: its first 26 bytes,
  /// its worm flag and the 13 bytes after it; then 1 when the team has no
  /// session player. Hashed, read by no rule.
  std::array<std::uint8_t, 26> entry_head{};
  std::uint8_t entry_worm_flag = 0;
  std::array<std::uint8_t, 13> entry_tail{};
  std::uint32_t without_player = 0;
  std::uint32_t drowning_counted = 0;
  std::uint32_t end_mark = 0;
  std::uint32_t poison_sources = 0;
  std::int32_t poison = 0;
  std::uint32_t pose_lock = 0;
  std::uint32_t landed_hard = 0;
  std::uint32_t announced = 0;
  std::int32_t entity_handle = 0;
  std::int32_t fall_factor = 0;
  std::int32_t pushed_this_frame = 0;
  std::uint32_t idle_frames = 0;
  std::int32_t turn_start_ms = 0;
  std::int32_t turn_end_ms = 0;
  std::uint32_t weapon = 0;
  std::int32_t weapon_ammo = 0;
  std::int32_t shown_health = 0;   ///< 16.16
  std::int32_t target_health = 0;  ///< 16.16
  std::int32_t health_flash = 0;
  std::uint32_t health_ticking = 0;
  std::int32_t damage_shown = 0;
  std::int32_t teleport_progress = 0;
  std::uint32_t teleport_mask = 0;
  std::uint32_t reserved_152 = 0;
  std::int32_t slope = 0;
  std::uint32_t slope_dirty = 0;
  std::uint32_t bump_sound_wait = 0;
  std::int32_t facing_frame = 0;
  std::int32_t facing = 0;  ///< -1 left, +1 right
  std::int32_t slope_side = 0;
  std::int32_t facing_eased = 0;
  std::int32_t aim_repeat_a = 0;
  std::int32_t aim_repeat_b = 0;
  std::int32_t announced_once = 0;
  std::uint32_t fidget_off = 0;
  std::uint32_t marker_state = 0;  ///< 0 none, 1 asked, 2 shown
  std::int32_t marker_fade = 0;
  std::uint32_t marker_x = 0;
  std::uint32_t marker_y = 0;
  std::int32_t key_up = 0;
  std::int32_t key_down = 0;
  std::int32_t key_left = 0;
  std::int32_t key_right = 0;
  std::int32_t action_value_a = 0;
  std::int32_t action_value_b = 0;
  std::int32_t step_sound_index = 0;
  std::uint32_t walk_phase = 0;
  std::int32_t walk_anchor = 0;
  std::int32_t walk_speed = 0;
  std::uint32_t walk_accum = 0;
  std::uint32_t death_sound_played = 0;
  std::int32_t hurt_total = 0;
  std::uint32_t awaiting_placement = 0;
  std::int32_t skid_accum = 0;
  std::int32_t skid_level = 0;
  std::int32_t roll_accum = 0;
  std::int32_t roll_level = 0;
  std::int32_t bubble_phase = 0;
  std::int32_t jet_fuel = 0;
  std::int32_t jet_tilt = 0;
  std::int32_t jet_tilt_target = 0;
  std::int32_t jet_thrust_x = 0;
  std::int32_t jet_thrust_y = 0;
  std::int32_t jet_spare = 0;
  std::int32_t reserved_316 = 0;
  std::uint32_t fall_hurt = 0;
  std::int32_t fall_speed_peak = 0;
  std::int32_t fall_height_peak = 0;
  std::int32_t power = 0;
  /// 0 straight down, 0x8000 level, 0x10000 straight up.
  std::int32_t aim_angle = 0;
  std::uint32_t rope_used = 0;
  std::int32_t ropes_left = 0;
  std::int32_t rope_flying = 0;
  std::int32_t rope_tip = 0;
  std::int32_t rope_reach = 0;
  std::uint32_t rope_angle = 0;
  std::int32_t aim_mode = 0;  ///< 0 none, 1 free, 2 stepped
  std::int32_t aim_shown = 0;
  std::int32_t aim_angle_eased = 0;
  std::uint32_t normal_mask = 0;
  std::uint32_t action_value_c = 0;
  std::int32_t action_timer = 0;
  std::uint32_t doom = 0;
  std::int32_t shots_fired = 0;
  std::int32_t shots_allowed = 0;
  std::uint32_t has_control = 0;
  std::int32_t shot_index = 0;
  std::int32_t shot_count = 0;
  std::int32_t shot_wait = 0;
  std::int32_t jump_kind = 0;  ///< 1 forward, -1 backward, 0 high
  std::int32_t backflip = 0;
  std::int32_t pose_timer = 0;
  std::uint32_t off_map = 0;
  std::int32_t hurt_sound_frame = 0;
  std::uint32_t burst_hits = 0;
  std::int32_t idle_speech_wait = 0;
  std::uint32_t fire_flash = 0;
  std::uint32_t fuse_setting = 0;
  std::uint32_t bounce_setting = 0;
  std::uint32_t herd_setting = 0;
  std::int32_t repeat_index = 0;
  std::int32_t repeat_total = 0;
  std::int32_t repeat_wait = 0;
  std::uint32_t repeat_weapon = 0;
  std::uint32_t rope_swing = 0;
  std::uint32_t batted = 0;
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  std::int32_t target_dir = 0;
  std::int32_t target_image = 0;
  std::array<std::uint8_t, 17> worm_name{};
  std::array<std::uint8_t, 17> team_name{};
  std::array<std::uint8_t, 9> health_text{};
  std::array<std::uint8_t, 9> damage_text{};
  std::int32_t rope_travel = 0;
  std::int32_t walk_push = 0;
  std::int32_t walk_start_frame = 0;
  std::uint32_t keep_facing = 0;
  std::int32_t walk_dir = 0;
  std::uint8_t aim_reversed = 0;
  std::uint8_t power_down = 0;
  std::uint8_t aim_jump = 0;
  std::uint8_t reserved_575 = 0;
  std::int32_t last_hit_frame = 0;
  std::int32_t poison_taken = 0;
  // End of the worm block.

  BodyAnimation animation{};

  /// The last standing place; not hashed.
  std::uint32_t remembered_x = 0;
  std::uint32_t remembered_y = 0;
  std::uint8_t place_restored = 0;

  // Display cues: not hashed, read by the match view only.
  std::uint32_t cue_weapon = 0;
  /// A new worm's last two cues (its labels among them) start at 1.0, so
  /// every worm is labelled from the round's start.
  std::array<WormCue, 4> cues{{{}, {}, {0x10000, 0x10000}, {0x10000, 0x10000}}};
  WormCue hand_cue{};
  /// Asks for a camera follow in the next frame.
  std::uint8_t refocus = 0;

  /// The hashed prefix of the worm block at a logic version.
  static std::size_t hashed_block_size(std::int32_t logic_version);
  /// The worm block's bytes.
  std::span<const std::uint8_t, kBlockSize> block_bytes() const;

  /// The kind handler; the rules run when the step's context carries the
  /// object kinds' rules (handle_message below).
  static void receive(Worm& body, const Message& message, ObjectRef self);

  // The worm's rules, defined with the object kinds. Every rule takes the
  // ObjectRef of the worm itself.

  // Messages.
  static void handle_message(Worm& body, const Message& message, ObjectRef self);
  /// Whether message m counts as a key input, and what such an input does.
  void note_key(std::uint32_t m, const Message& message, ObjectRef self);
  void announce(ObjectRef self);
  /// The messages the first table does not take; false when none did.
  bool other_messages(const Message& message, ObjectRef self);
  void drop_weapon_if_idle(ObjectRef self);
  void begin_turn(ObjectRef self);
  void end_turn(ObjectRef self);
  void on_poisoned(const Message& message, ObjectRef self);
  void poison_at_turn_change(ObjectRef self);
  void on_message_7(const Message& message, ObjectRef self);
  void show_damage(ObjectRef self);
  void set_full_cues(const Message& message, ObjectRef self);
  void on_explosion(const Message& message, ObjectRef self);
  void on_push(const Message& message, ObjectRef self);
  /// Board variant -3 or -5; the worm leaves the round.
  void die(std::int32_t variant, ObjectRef self);
  void leave_grave(ObjectRef self);
  /// True when the crate was made.
  bool last_worm_crate(ObjectRef self);
  void remove(ObjectRef self);

  // States.
  WormRecord& enter_state(std::int32_t s, ObjectRef self);
  void key_action(ObjectRef self);
  void high_jump_key(ObjectRef self);
  void jump_off(std::int32_t phase, ObjectRef self);
  /// The state's own step, with the speed before the physics and the
  /// current animation (picture low, phase high).
  void state_frame(ObjectRef self, std::int32_t vx, std::int32_t vy, std::uint64_t animation);
  WormRecord& record(MatchState& state) const;
  const WormRecord& record(const MatchState& state) const;
  /// Event 36 at the worm, kind 4.
  void play_sound_at(ObjectRef self, SoundRef sound, std::int32_t volume, std::int32_t word,
                     std::uint64_t extra = 0) const;
  /// Event 36 at the worm, kind 3, with two flag bytes.
  void play_sound_kind(ObjectRef self, SoundRef sound, std::uint8_t a, std::uint8_t b, std::int32_t volume) const;
  void tell_cue_sounds(ObjectRef self) const;
  void tell_loop_channels(ObjectRef self) const;
  /// The team's speech line.
  static SoundRef speech(std::uint32_t team, std::int32_t line);
  void follow_with_camera(MatchState& state) const;

  // The frame.
  void before_frame(ObjectRef self);
  /// False when the worm left the tree.
  bool frame(ObjectRef self);
  void fidget(ObjectRef self);
  void move_keys(ObjectRef self);
  void walk_step(ObjectRef self);
  void skid_sounds(ObjectRef self);
  DamageLabelRecord label_cue(MatchState& state, std::int32_t x, std::int32_t y) const;
  bool has_control_now(const MatchState& state) const;
  void follow_unless_acting(ObjectRef self);

  // Poses, health and the weapon put away.
  RestPose choose_rest_pose(const MatchState& state) const;
  void keep_rest_pose(MatchState& state);
  void leave_pose(std::int32_t picture, MatchState& state);
  /// Present only when a cough was chosen: main_random after one more draw.
  std::optional<std::uint32_t> idle_fidget(MatchState& state);
  void lose_health(std::int32_t amount, std::uint8_t forced, std::int32_t factor, ObjectRef self);
  void put_weapon_away(ObjectRef self);

  // Answers to collisions; side 1 up, 2 right, 3 down, 4 left.
  bool hit_during_step(ObjectId other, std::int32_t side, ObjectRef self);
  bool hit_response(ObjectId other, std::int32_t side, ObjectRef self);
  void line_hit(ObjectId other, ObjectRef self);
  std::int32_t take_hit(ObjectId from, std::int32_t side, ObjectRef self);
  void add_speed(std::int32_t dx, std::int32_t dy, ObjectRef self);
  void end_line(ObjectRef self);
  void skimmed(ObjectRef self);

  // Placement.
  void check_spot_message(std::span<const std::uint32_t> payload, ObjectRef self);
  static void place_at_target(MatchState& state, ObjectId id, Worm& worm);
  void teleport(ObjectRef self);
  void begin_teleport(ObjectRef self);
  void teleport_frame(ObjectRef self);

  // Aiming and the weapon selection, the power charge, and the poses of a
  // readied weapon (states 103 to 107).
  void take_aim(std::int32_t old_state, ObjectRef self);
  void select_weapon(std::uint32_t weapon, bool tell, ObjectRef self);
  void charge_power(ObjectRef self);
  void weapon_message(const Message& message, ObjectRef self);
  void tell_weapon_settings(ObjectRef self);
  void aim_keys(ObjectRef self);
  void ease_aim(ObjectRef self);
  void ready_weapon(std::int32_t picture, ObjectRef self);
  void ready_pose_106(std::int32_t phase, ObjectRef self);
  void aim_pose_107(std::int32_t picture, std::int32_t phase, ObjectRef self);
  void state_105(ObjectRef self);
  void state_106(ObjectRef self);
  void state_107(ObjectRef self);
  void falling_action(ObjectRef self);
  // Firing: the fire key, the weapons used at once, the shot itself.
  void fire_key(ObjectRef self);
  void fire_action_a(ObjectRef self);
  void fire_action_b(ObjectRef self);
  bool use_weapon_now(ObjectRef self);
  bool fire_from_line(ObjectRef self);
  void fire_gun(ObjectRef self);
  bool fire_thrown(ObjectRef self);
  void fire_strike(ObjectRef self);
  void fire_utility(ObjectRef self);
  void fire_default(ObjectRef self);
  LaunchPoint launch_point(const WeaponEntry& entry, MatchState& state) const;
  void fire(const LaunchPoint& point, ObjectRef self);
  void play_fire_sound(const WeaponEntry& entry, ObjectRef self);
  bool target_ok(ObjectRef self);
  void fire_when_ready(ObjectRef self);
  void arm_repeat(MatchState& state);
  /// The Ninja Rope is shot at an angle, and the Parachute opened.
  void shoot_rope(std::uint32_t angle, ObjectRef self);
  void open_parachute(ObjectRef self);
  void repeat_tick(ObjectRef self);
  void start_rope_shot(ObjectRef self);
  void rope_flight(ObjectRef self);
  void rope_keys(ObjectRef self);
  /// The board line of the rope shots left, as the rope attaches.
  void tell_ropes_left(ObjectRef self);
  /// The entry of a weapon action's state (108, 109, 110, 113, 120, 124).
  void action_entry(std::int32_t s, ObjectRef self);
  void leave_blow_torch(ObjectRef self);
  /// The frame step of an action state (108, 110, 113, 114, 120, 124).
  void action_frame(std::int32_t s, ObjectRef self);
  /// The keys of the Parachute (125), the Bungee (124) and the Jet Pack (120).
  void action_keys(std::int32_t s, ObjectRef self);
  /// The Kamikaze (109) and Suicide Bomber (117) steps; false when they end
  /// the worm.
  bool action_step(std::int32_t s, ObjectRef self);
  void parachute_check(ObjectRef self);
  void bungee_check(ObjectRef self);
  /// Takes the first crate the worm touches: the result of the taking (1
  /// weapon or utility, 2 health, 5 several weapons), 0 when none is
  /// touched; took_69, when given, is set when weapon 69 was inside.
  std::int32_t take_touched_crate(ObjectRef self, bool* took_69);
  /// The crates taken this frame: none before the worm is announced, one
  /// below logic version 434, every touched one from 434 on.
  std::int32_t take_touched_crates(ObjectRef self);
  friend bool operator==(const Worm&, const Worm&) = default;
};

static_assert(std::is_standard_layout_v<Worm>);
/// Offset of a member within the worm block.
#define PVR_WORM_BLOCK_AT(field, offset) \
  static_assert(offsetof(Worm, field) - offsetof(Worm, team) == (offset), "worm block: " #field)
PVR_WORM_BLOCK_AT(worm, 4);
PVR_WORM_BLOCK_AT(in_play, 8);
PVR_WORM_BLOCK_AT(turn_over, 12);
PVR_WORM_BLOCK_AT(team_colour, 16);
PVR_WORM_BLOCK_AT(entry_head, 20);
PVR_WORM_BLOCK_AT(entry_worm_flag, 46);
PVR_WORM_BLOCK_AT(entry_tail, 47);
PVR_WORM_BLOCK_AT(without_player, 60);
PVR_WORM_BLOCK_AT(drowning_counted, 64);
PVR_WORM_BLOCK_AT(end_mark, 68);
PVR_WORM_BLOCK_AT(poison_sources, 72);
PVR_WORM_BLOCK_AT(poison, 76);
PVR_WORM_BLOCK_AT(pose_lock, 80);
PVR_WORM_BLOCK_AT(landed_hard, 84);
PVR_WORM_BLOCK_AT(announced, 88);
PVR_WORM_BLOCK_AT(entity_handle, 92);
PVR_WORM_BLOCK_AT(fall_factor, 96);
PVR_WORM_BLOCK_AT(pushed_this_frame, 100);
PVR_WORM_BLOCK_AT(idle_frames, 104);
PVR_WORM_BLOCK_AT(turn_start_ms, 108);
PVR_WORM_BLOCK_AT(turn_end_ms, 112);
PVR_WORM_BLOCK_AT(weapon, 116);
PVR_WORM_BLOCK_AT(weapon_ammo, 120);
PVR_WORM_BLOCK_AT(shown_health, 124);
PVR_WORM_BLOCK_AT(target_health, 128);
PVR_WORM_BLOCK_AT(health_flash, 132);
PVR_WORM_BLOCK_AT(health_ticking, 136);
PVR_WORM_BLOCK_AT(damage_shown, 140);
PVR_WORM_BLOCK_AT(teleport_progress, 144);
PVR_WORM_BLOCK_AT(teleport_mask, 148);
PVR_WORM_BLOCK_AT(reserved_152, 152);
PVR_WORM_BLOCK_AT(slope, 156);
PVR_WORM_BLOCK_AT(slope_dirty, 160);
PVR_WORM_BLOCK_AT(bump_sound_wait, 164);
PVR_WORM_BLOCK_AT(facing_frame, 168);
PVR_WORM_BLOCK_AT(facing, 172);
PVR_WORM_BLOCK_AT(slope_side, 176);
PVR_WORM_BLOCK_AT(facing_eased, 180);
PVR_WORM_BLOCK_AT(aim_repeat_a, 184);
PVR_WORM_BLOCK_AT(aim_repeat_b, 188);
PVR_WORM_BLOCK_AT(announced_once, 192);
PVR_WORM_BLOCK_AT(fidget_off, 196);
PVR_WORM_BLOCK_AT(marker_state, 200);
PVR_WORM_BLOCK_AT(marker_fade, 204);
PVR_WORM_BLOCK_AT(marker_x, 208);
PVR_WORM_BLOCK_AT(marker_y, 212);
PVR_WORM_BLOCK_AT(key_up, 216);
PVR_WORM_BLOCK_AT(key_down, 220);
PVR_WORM_BLOCK_AT(key_left, 224);
PVR_WORM_BLOCK_AT(key_right, 228);
PVR_WORM_BLOCK_AT(action_value_a, 232);
PVR_WORM_BLOCK_AT(action_value_b, 236);
PVR_WORM_BLOCK_AT(step_sound_index, 240);
PVR_WORM_BLOCK_AT(walk_phase, 244);
PVR_WORM_BLOCK_AT(walk_anchor, 248);
PVR_WORM_BLOCK_AT(walk_speed, 252);
PVR_WORM_BLOCK_AT(walk_accum, 256);
PVR_WORM_BLOCK_AT(death_sound_played, 260);
PVR_WORM_BLOCK_AT(hurt_total, 264);
PVR_WORM_BLOCK_AT(awaiting_placement, 268);
PVR_WORM_BLOCK_AT(skid_accum, 272);
PVR_WORM_BLOCK_AT(skid_level, 276);
PVR_WORM_BLOCK_AT(roll_accum, 280);
PVR_WORM_BLOCK_AT(roll_level, 284);
PVR_WORM_BLOCK_AT(bubble_phase, 288);
PVR_WORM_BLOCK_AT(jet_fuel, 292);
PVR_WORM_BLOCK_AT(jet_tilt, 296);
PVR_WORM_BLOCK_AT(jet_tilt_target, 300);
PVR_WORM_BLOCK_AT(jet_thrust_x, 304);
PVR_WORM_BLOCK_AT(jet_thrust_y, 308);
PVR_WORM_BLOCK_AT(jet_spare, 312);
PVR_WORM_BLOCK_AT(reserved_316, 316);
PVR_WORM_BLOCK_AT(fall_hurt, 320);
PVR_WORM_BLOCK_AT(fall_speed_peak, 324);
PVR_WORM_BLOCK_AT(fall_height_peak, 328);
PVR_WORM_BLOCK_AT(power, 332);
PVR_WORM_BLOCK_AT(aim_angle, 336);
PVR_WORM_BLOCK_AT(rope_used, 340);
PVR_WORM_BLOCK_AT(ropes_left, 344);
PVR_WORM_BLOCK_AT(rope_flying, 348);
PVR_WORM_BLOCK_AT(rope_tip, 352);
PVR_WORM_BLOCK_AT(rope_reach, 356);
PVR_WORM_BLOCK_AT(rope_angle, 360);
PVR_WORM_BLOCK_AT(aim_mode, 364);
PVR_WORM_BLOCK_AT(aim_shown, 368);
PVR_WORM_BLOCK_AT(aim_angle_eased, 372);
PVR_WORM_BLOCK_AT(normal_mask, 376);
PVR_WORM_BLOCK_AT(action_value_c, 380);
PVR_WORM_BLOCK_AT(action_timer, 384);
PVR_WORM_BLOCK_AT(doom, 388);
PVR_WORM_BLOCK_AT(shots_fired, 392);
PVR_WORM_BLOCK_AT(shots_allowed, 396);
PVR_WORM_BLOCK_AT(has_control, 400);
PVR_WORM_BLOCK_AT(shot_index, 404);
PVR_WORM_BLOCK_AT(shot_count, 408);
PVR_WORM_BLOCK_AT(shot_wait, 412);
PVR_WORM_BLOCK_AT(jump_kind, 416);
PVR_WORM_BLOCK_AT(backflip, 420);
PVR_WORM_BLOCK_AT(pose_timer, 424);
PVR_WORM_BLOCK_AT(off_map, 428);
PVR_WORM_BLOCK_AT(hurt_sound_frame, 432);
PVR_WORM_BLOCK_AT(burst_hits, 436);
PVR_WORM_BLOCK_AT(idle_speech_wait, 440);
PVR_WORM_BLOCK_AT(fire_flash, 444);
PVR_WORM_BLOCK_AT(fuse_setting, 448);
PVR_WORM_BLOCK_AT(bounce_setting, 452);
PVR_WORM_BLOCK_AT(herd_setting, 456);
PVR_WORM_BLOCK_AT(repeat_index, 460);
PVR_WORM_BLOCK_AT(repeat_total, 464);
PVR_WORM_BLOCK_AT(repeat_wait, 468);
PVR_WORM_BLOCK_AT(repeat_weapon, 472);
PVR_WORM_BLOCK_AT(rope_swing, 476);
PVR_WORM_BLOCK_AT(batted, 480);
PVR_WORM_BLOCK_AT(target_x, 484);
PVR_WORM_BLOCK_AT(target_y, 488);
PVR_WORM_BLOCK_AT(target_dir, 492);
PVR_WORM_BLOCK_AT(target_image, 496);
PVR_WORM_BLOCK_AT(worm_name, 500);
PVR_WORM_BLOCK_AT(team_name, 517);
PVR_WORM_BLOCK_AT(health_text, 534);
PVR_WORM_BLOCK_AT(damage_text, 543);
PVR_WORM_BLOCK_AT(rope_travel, 552);
PVR_WORM_BLOCK_AT(walk_push, 556);
PVR_WORM_BLOCK_AT(walk_start_frame, 560);
PVR_WORM_BLOCK_AT(keep_facing, 564);
PVR_WORM_BLOCK_AT(walk_dir, 568);
PVR_WORM_BLOCK_AT(aim_reversed, 572);
PVR_WORM_BLOCK_AT(power_down, 573);
PVR_WORM_BLOCK_AT(aim_jump, 574);
PVR_WORM_BLOCK_AT(reserved_575, 575);
PVR_WORM_BLOCK_AT(last_hit_frame, 576);
PVR_WORM_BLOCK_AT(poison_taken, 580);
PVR_WORM_BLOCK_AT(animation, Worm::kBlockSize);
#undef PVR_WORM_BLOCK_AT

/// The decimal digits of |v| (a "-" before them when v is negative), as
/// many as fit before a terminating zero in the buffer (its size at least 1).
void int_to_text(std::int32_t value, std::span<std::uint8_t> buffer);

}  // namespace pvr::sim
