/// @file worm_firing.cpp The worm's side of a shot: the fire key, weapons
/// used at once, the firing states, the launch point and the shot itself.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <variant>

#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/placement.h"
#include "sim/objects/services.h"
#include "sim/objects/weapons.h"
#include "sim/objects/worm.h"
#include "sim/objects/worm_internal.h"
#include "sim/setup/weapon_table.h"

namespace pvr::sim {

using namespace worm_rules;

namespace {

using namespace weapon_words;

/// Word 15: the shots of a gun's volley; word 17: a gun's aim spread.
constexpr std::size_t kVolleyShots = 15;
constexpr std::size_t kAimSpread = 17;
constexpr std::uint16_t kRefusalSound = 120;

// Full power is 0x10000, so 50 gives 32768, and 5 gives 3276 after truncation.
std::int32_t percent_power(std::int32_t percent) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(percent) << 16) / 100;
}

std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

/// The aim direction of an angle of the aim (0 down, 0x8000 level toward
/// the facing side, 0x10000 up): the sine and cosine of half of it.
std::pair<std::int32_t, std::int32_t> aim_direction(std::int32_t a) {
  // Halving turns the aim scale into a full circle of 0x10000: level, 0x8000, becomes a quarter
  // turn with sine one and cosine zero. Angles above 0x10000 point to the other side.
  const auto h = static_cast<std::uint32_t>(static_cast<std::uint16_t>(a / 2));
  return {fixed_sin(h), fixed_cos(h)};
}

/// The aim jump of message 56.
std::int32_t jumped_angle(std::int32_t a) {
  // Repeated jumps from a low aim go 0x8000, 0x10000, then 0x8000 again. An aim between 0x4000 and
  // 0x7FFF goes to 0 first.
  if (a < 0x4000) return 0x8000;
  if (a < 0x8000) return 0;
  if (a < 0xC000) return 0x10000;
  return 0x8000;
}

// A picture has finished once its position reaches 0x10000. The firing states poll this to wait
// for it.
bool animation_running(const BodyAnimation& animation) { return animation.position < 0x10000; }

}  // namespace

bool Worm::target_ok(ObjectRef self) {
  return target_fits(self.state(), self.id(), target_image, static_cast<std::int16_t>(target_x >> 16),
                     static_cast<std::int16_t>(target_y >> 16));
}

void Worm::fire_key(ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t lv = logic(q);
  // Gives -1, 0 or 1, and both keys together cancel out. 0 leaves the facing alone.
  const std::int32_t k = lv < 29 || keep_facing != 0 ? 0 : key_right - key_left;
  const WeaponEntry* entry = weapon_entry(q, weapon);
  const EventPlace at_target{.kind = EventPlace::kPoint, .x = target_x, .y = target_y};
  const auto refused = [&] {
    // Below level 48 a refused shot still turns the worm.
    if (lv < 48 && k != 0) facing = k;
  };
  if (entry == nullptr || has_control == 0 || record(q).busy() != 0) {
    refused();
    return;
  }
  const std::int32_t cls = entry->words[kClass];
  const std::int32_t variant = entry->words[kVariant];
  const std::int32_t launcher = entry->words[kLauncher];
  const bool homing = entry->words[kMainMotion] == 1;
  // The verdict on the shot: 0 fires, 1 fires if a target has been given, 2 refuses.
  std::int32_t d = 0;
  if (cls == 1) {
    d = launcher == 3 && homing ? 1 : 0;
  } else if (cls == 2) {
    d = launcher == 2 && homing ? 1 : 0;
  } else if (cls == 3) {
    d = 1;
  } else if (cls == 4) {
    // Variant 6 leaves early through state 112, so it uses no shot and doesn't move the camera.
    if (variant == 6) {
      if (k != 0) facing = k;
      power = 0;
      shot_index = shot_count = 1;
      q.mark_sync_ready();
      enter_state(112, self);
      return;
    }
    if (variant == 10) {
      if (lv < -1) {
        d = 1;
      } else if (const auto spot = find_worm_spot(q, self.id(), target_x, target_y)) {
        // The target moves to the spot that was found, so the later steps use that place and not
        // the point that was chosen.
        target_x = spot->x;
        target_y = spot->y;
        d = 1;
      } else {
        self.refuse_at(at_target);
        d = 2;
      }
    } else if (variant == 7 || variant == 12) {
      // These variants don't fire through this key handler; variant 12 is opened from
      // fire_from_line.
      d = 2;
    } else if (variant == 17) {
      // From level 33 image 0 stands for a shot that needs no target, so neither the fit nor the
      // direction is tested.
      if (lv >= 33 && target_image == 0) {
        d = 0;
      } else {
        d = 1;
        if (lv >= -1 && !target_ok(self)) {
          self.refuse_at(at_target);
          d = 2;
        }
      }
    }
  }
  if (d == 1) {
    // A direction of 0 means that no target was taken. Levels below 259 fire without one.
    if (lv < 259 || target_dir != 0) {
      d = 0;
    } else {
      self.refuse_at(at_target);
      d = 2;
    }
  }
  if (d == 2) {
    refused();
    return;
  }
  const std::int32_t s = entity.state;
  // The firing states start from 103. State 100 is kept from level 448 so that variant 10 can
  // return to it.
  if (!(s == 103 || (s == 100 && lv >= 448))) enter_state(103, self);
  // The shot is counted when the key is pressed, before it leaves. state_105 takes the count back
  // if it has to refuse the shot.
  ++shots_fired;
  if (cls != 3 && weapon != 36) follow_with_camera(q);
  power = 0;
  shot_index = shot_count = 1;
  q.mark_sync_ready();
  if (cls == 1) {
    if (launcher == 1 || launcher == 2) {
      // A volley counts as one shot used; state_107 runs through its rounds by shot_index.
      shot_count = entry->words[kVolleyShots];
      enter_state(105, self);
    } else if (launcher == 4) {
      enter_state(105, self);
    } else if (launcher == 3) {
      const std::uint32_t r = q.draw_main_random();
      play_sound_at(self, speech(team, (r & 0x10000) != 0 ? 14 : 52), kOne, 3);
      const std::int32_t f = entry->words[kFixedPower];
      // With a fixed power the charge is skipped. Otherwise state 104 lets charge_power build it
      // while the key is held.
      if (f != 0) {
        power = percent_power(f);
        enter_state(105, self);
      } else {
        enter_state(104, self);
      }
    }
    if (variant == 2) play_sound_kind(self, SoundRef::effect(72), 0, 0, kOne);
    if (variant == 3 || variant == 7 || variant == 11 || variant == 12) {
      play_sound_kind(self, SoundRef::effect(74), 0, 0, kOne);
    }
  } else if (cls == 2) {
    if (variant != 0) shot_count = static_cast<std::int32_t>(herd_setting);
    if (launcher == 1 || launcher == 3) {
      // 3276 is 5% of full power, so the weapon is little more than dropped.
      power = 3276;
      enter_state(105, self);
    } else if (launcher == 2) {
      power = percent_power(entry->words[kFixedPower]);
      enter_state(105, self);
    }
  } else if (cls == 3) {
    enter_state(105, self);
  } else if (cls == 4 && variant >= 1 && variant <= 24) {
    if (variant == 10) {
      // State 138 fires like 105 but remembers that the worm came from state 100, where a refusal
      // sends it back.
      enter_state(lv >= 448 && entity.state == 100 ? 138 : 105, self);
    } else if (variant != 6 && variant != 7 && variant != 12) {
      enter_state(105, self);
    }
  }
  if (k != 0) facing = k;
}

void Worm::fire_action_a(ObjectRef self) {
  if (!fire_from_line(self)) self.refuse_at(object_place(self.id(), entity));
}

void Worm::fire_action_b(ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t lv = logic(q);
  const WeaponEntry* entry = weapon_entry(q, weapon);
  const EventPlace at_target{.kind = EventPlace::kPoint, .x = target_x, .y = target_y};
  if (lv >= 2) {
    if (entry == nullptr) {
      if (lv >= 462) {
        self.refuse_at(object_place(self.id(), entity));
      } else if (lv < 43) {
        q.outcome = 6;
      }
      return;
    }
    // From level 378 a target direction is required of each weapon, and from 385 just of the aimed
    // ones.
    if (lv >= 378 && target_dir == 0 && (lv < 385 || weapon_is_aimed(*entry))) {
      self.refuse_at(at_target);
      return;
    }
    if (weapon_is(entry, 4, 10)) {
      const auto spot = find_worm_spot(q, self.id(), target_x, target_y);
      if (!spot) {
        self.refuse_at(at_target);
        return;
      }
      // Stored before the shot, because fire copies the target into the launch.
      target_x = spot->x;
      target_y = spot->y;
    }
    if (weapon_is(entry, 4, 17) && (lv < 33 || target_image != 0) && !target_ok(self)) {
      self.refuse_at(at_target);
      return;
    }
  }
  if (!use_weapon_now(self)) self.refuse_at(object_place(self.id(), entity));
}

void Worm::falling_action(ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t lv = logic(q);
  const std::uint8_t refire = q.settings.rope_refire();
  const EventPlace at_target{.kind = EventPlace::kPoint, .x = target_x, .y = target_y};
  // With this setting at 0 the key does nothing at all here, not even a refusal.
  if (refire == 0) return;
  // From level 49 a flying rope has to finish before anything else can be used.
  if (lv >= 49 && rope_flying != 0) {
    self.refuse_at(object_place(self.id(), entity));
    return;
  }
  if (lv >= 385) {
    const WeaponEntry* entry = weapon_entry(q, weapon);
    if (entry == nullptr) {
      if (lv >= 462) {
        self.refuse_at(object_place(self.id(), entity));
      } else {
        q.outcome = 6;
      }
      return;
    }
    if (target_dir == 0 && weapon_is_aimed(*entry)) {
      self.refuse_at(at_target);
      return;
    }
    if (weapon_is(entry, 4, 10)) {
      const auto spot = find_worm_spot(q, self.id(), target_x, target_y);
      if (!spot) {
        self.refuse_at(at_target);
        return;
      }
      target_x = spot->x;
      target_y = spot->y;
    }
    if (weapon_is(entry, 4, 17) && target_image != 0 && !target_ok(self)) {
      self.refuse_at(at_target);
      return;
    }
  }
  // The direct use is tried first. It returns false for weapons it doesn't handle, and a setting
  // of 2 or more then allows the ones that work from a line.
  if (use_weapon_now(self)) return;
  if (refire >= 2 && fire_from_line(self)) {
    if (lv >= 41 && lv <= 84) rope_used = 0;
    return;
  }
  self.refuse_at(object_place(self.id(), entity));
}

// Fires without the aiming and firing states, for a worm that is moving. Weapons it doesn't handle
// return false before any shot is counted, so the caller can try another way or refuse.
bool Worm::use_weapon_now(ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry* entry = weapon_entry(q, weapon);
  if (entry == nullptr || has_control == 0) return false;
  const std::int32_t variant = entry->words[kVariant];
  switch (entry->words[kClass]) {
    case 1:
      if (entry->words[kLauncher] != 3) return false;
      q.mark_sync_ready();
      fire_gun(self);
      return true;
    case 2:
      q.mark_sync_ready();
      // Passes on the result of fire_thrown, which can still refuse when the shots are used up.
      return fire_thrown(self);
    case 3:
      q.mark_sync_ready();
      fire_strike(self);
      return true;
    case 4:
      switch (variant) {
        case 8: case 10: case 16: case 17: case 19: case 21: case 22: case 24:
          q.mark_sync_ready();
          fire_utility(self);
          return true;
        case 13: case 14: case 15:
          // These variants need an object collision level of at least 2 and are refused below it.
          if (q.land.object_collision_level < 2) return false;
          q.mark_sync_ready();
          fire_utility(self);
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

bool Worm::fire_from_line(ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry* entry = weapon_entry(q, weapon);
  if (entry == nullptr || has_control == 0) return false;
  const std::int32_t cls = entry->words[kClass];
  const std::int32_t variant = entry->words[kVariant];
  if (cls == 2) {
    q.mark_sync_ready();
    return fire_thrown(self);
  }
  if (cls != 4) return false;
  switch (variant) {
    case 1: case 3: case 4: case 8: case 19:
      q.mark_sync_ready();
      fire_utility(self);
      return true;
    case 12:
      q.mark_sync_ready();
      open_parachute(self);
      return true;
    case 6: {
      // Reports success while a rope is in flight, so the key is swallowed without a refusal.
      if (rope_flying != 0) return true;
      // From level 49 the refire setting clears the used mark, so the worm can shoot a rope again.
      if (q.settings.rope_refire() != 0 && logic(q) >= 49) rope_used = 0;
      if (rope_used == 0) {
        if (q.settings.free_rope_aim() == 0) aim_angle = clamp_rope_angle(aim_angle, q);
        q.mark_sync_ready();
        // Mirrors the aim for a worm facing left and halves it into a full circle: level aim
        // facing left is 0x18000 / 2 = 0xC000.
        const std::int32_t a = facing < 0 ? 0x20000 - aim_angle : aim_angle;
        shoot_rope(static_cast<std::uint32_t>(a / 2), self);
      }
      return true;
    }
    default:
      return false;
  }
}

// Fires along the worm's own movement instead of its aim, since a moving worm isn't aiming.
void Worm::fire_gun(ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry& entry = entry_or_none(q, weapon);
  ++shots_fired;
  aim_mode = 0;
  shot_index = shot_count = 1;
  std::int32_t dx = entity.vx;
  std::int32_t dy = entity.vy;
  const std::int32_t length = fixed_normalise(dx, dy, logic(q));
  // Cancels the factor 24 in fire, so the shot leaves at about the worm's own speed: 6 pixels a
  // frame gives a power of 16384, and a quarter of 24 is 6 again.
  power = length / 24;
  // Below about a quarter of a pixel a frame the direction means little, so the shot goes straight
  // down.
  if (power < 655) {
    dx = 0;
    dy = kOne;
  }
  LaunchPoint point{entity.x, entity.y, dx, dy};
  const std::int32_t variant = entry.words[kVariant];
  if (variant == 3 || variant == 7 || variant == 11 || variant == 12) {
    // Starts the shot 14 pixels ahead along its direction, as launch_point does for these
    // variants.
    point.x = wrap_add(point.x, wrap_mul(14, dx));
    point.y = wrap_add(point.y, wrap_mul(14, dy));
  }
  fire(point, self);
  put_weapon_away(self);
}

bool Worm::fire_thrown(ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry& entry = entry_or_none(q, weapon);
  const bool counted = entry.words[kVariant] != 0;
  const bool extra = q.settings.extra_shots() != 0;
  // From level 52 the limit is tested before anything changes. Lower levels reach the test below
  // after the shot has been counted.
  if (logic(q) >= 52 && counted && !extra && shots_fired >= shots_allowed) return false;
  ++shots_fired;
  aim_mode = 0;
  shot_index = shot_count = 1;
  power = 0;
  if (counted) {
    if (!extra && shots_fired > shots_allowed) return false;
    shot_count = static_cast<std::int32_t>(herd_setting);
  }
  const std::int32_t launcher = entry.words[kLauncher];
  if (launcher == 1 || launcher == 3) power = 3276;
  if (launcher == 2) power = percent_power(entry.words[kFixedPower]);
  fire(launch_point(entry, q), self);
  arm_repeat(q);
  // A herd keeps the weapon out, because repeat_tick still needs it and puts it away after the
  // last one.
  if (shot_count == 1) put_weapon_away(self);
  return true;
}

void Worm::fire_strike(ObjectRef self) {
  MatchState& q = self.state();
  ++shots_fired;
  aim_mode = 0;
  shot_index = shot_count = 1;
  power = 0;
  fire(launch_point(entry_or_none(q, weapon), q), self);
  put_weapon_away(self);
}

void Worm::fire_utility(ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry& entry = entry_or_none(q, weapon);
  ++shots_fired;
  aim_mode = 0;
  shot_index = shot_count = 1;
  power = 0;
  const std::int32_t variant = entry.words[kVariant];
  const auto placed = [&](SoundRef sound) { play_sound_placed(self, entity, sound, 3, kOne, kOne); };
  switch (variant) {
    case 1: placed(speech(team, 10)); break;
    case 3:
      placed(speech(team, 15));
      if (entity.state == 121) {
        animation.clear();
        animation.queue(384, 0, q);
      }
      break;
    case 4: case 5: placed(speech(team, 28)); break;
    case 10: placed(SoundRef::effect(68)); break;
    default: break;
  }
  // The state is kept so that the end can tell whether the shot changed it. A weapon that moved
  // the worm to another state isn't put away here.
  const std::int32_t s = entity.state;
  // From level 101 these two variants stay in hand after use.
  const bool keep = (variant == 13 || variant == 14) && logic(q) >= 101;
  fire(launch_point(entry, q), self);
  if (!keep && entity.state == s && shots_fired == shots_allowed) put_weapon_away(self);
}

void Worm::fire_default(ObjectRef self) {
  MatchState& q = self.state();
  fire(launch_point(entry_or_none(q, weapon), q), self);
}

LaunchPoint Worm::launch_point(const WeaponEntry& entry, MatchState& state) const {
  LaunchPoint p{entity.x, entity.y, 0, 0};
  const std::int32_t lv = logic(state);
  // A worm facing left uses the mirrored angle, which lies between 0x10000 and 0x20000.
  std::int32_t a = facing >= 0 ? aim_angle : 0x20000 - aim_angle;
  const std::int32_t variant = entry.words[kVariant];
  const auto aim = [&](std::int32_t angle) { std::tie(p.dx, p.dy) = aim_direction(angle); };
  const auto move = [&](std::int32_t f) {
    p.x = wrap_add(p.x, wrap_mul(f, p.dx));
    p.y = wrap_add(p.y, wrap_mul(f, p.dy));
  };
  switch (entry.words[kClass]) {
    case 1: {
      // Drawn for each class 1 weapon, though just launcher 2 uses it. Moving it into the branch
      // would change the random sequence for the others.
      const std::uint32_t r = state.draw_main_random();
      if (entry.words[kLauncher] == 2) {
        // Spreads the aim evenly around the chosen angle. A spread of 36 gives at most 32768 * 36
        // / 360 = 3276 to either side.
        a += wrap_mul(static_cast<std::int32_t>(r & 0xFFFF) - 0x8000, entry.words[kAimSpread]) / 360;
      }
      aim(a);
      if (variant == 3 || variant == 7) move(14);
      if ((variant == 11 || variant == 12) && lv != 33) move(14);
      if (variant == 10) move(6);
      if (variant == 9) {
        p.x = wrap_add(p.x, wrap_mul(facing, kOne * 3));
        std::int32_t f = 0;
        // Looks for land up to 8 pixels ahead and starts the shot at the first pixel found, or 8
        // pixels out when there is none.
        while (f < 8 && !land_pixel(state, wrap_add(p.x, wrap_mul(f, p.dx)) >> 16,
                                    wrap_add(p.y, wrap_mul(f, p.dy)) >> 16)) {
          ++f;
        }
        move(f);
      }
      break;
    }
    case 2:
      // A fixed throw 54 degrees above level; 78644 is 0x20000 - 52428, the same angle to the
      // left.
      aim(facing >= 0 ? 52428 : 78644);
      break;
    case 3:
      p.dx = static_cast<std::int32_t>(static_cast<std::uint32_t>(target_dir) << 16);
      p.dy = 0;
      break;
    case 4:
      if (variant == 3) {
        p.y = wrap_add(p.y, -3 * kOne);
        p.x = wrap_add(p.x, wrap_mul(facing, 4 * kOne));
        p.dx = static_cast<std::int32_t>(static_cast<std::uint32_t>(facing) << 16);
        p.dy = 0;
      } else if (variant == 11 && lv >= 56) {
        // Stretches the torch's distance from level by a third: an aim of 24576 lies 22.5 degrees
        // below level and gives -5461, which is 30 degrees. The level aim 0x8000 stays level at
        // 0x4000.
        const std::int32_t h = ((aim_angle * 2 - 0x10000) / 3 + 0x4000) & ~0xFF;
        p.dx = fixed_sin(static_cast<std::uint16_t>(h));
        p.dy = fixed_cos(static_cast<std::uint16_t>(h));
        if (facing < 0) p.dx = -p.dx;
      } else if (variant == 2 || variant == 4 || variant == 6 || variant == 11) {
        aim(a);
      }
      break;
    default:
      break;
  }
  return p;
}

// The single way out for each shot: it builds the launch, announces the use, counts it, plays the
// sounds and then creates the shot. Callers set shots_fired, shot_index, shot_count and power
// beforehand, since they are read here.
void Worm::fire(const LaunchPoint& point, ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry& e = entry_or_none(q, weapon);
  const std::int32_t cls = e.words[kClass];
  const std::int32_t variant = e.words[kVariant];
  const std::int32_t launcher = e.words[kLauncher];
  if (shot_count == shot_index) self.focus_camera(14);
  ShotLaunch launch;
  launch.team = static_cast<std::int32_t>(team);
  launch.worm = static_cast<std::int32_t>(worm);
  launch.x = point.x;
  launch.y = point.y;
  launch.target_x = target_x;
  launch.target_y = target_y;
  const auto powered = [&](std::int32_t unit) {
    // Full power is 24 pixels a frame. Half power along a direction of length one gives 32768 *
    // 24, which is 12 pixels a frame.
    return wrap_mul(static_cast<std::int32_t>((static_cast<std::int64_t>(power) * unit) >> 16), 24);
  };
  if (cls == 1 || cls == 2) {
    const std::int32_t scale = cls == 2 ? 0 : launcher == 1 ? 24 : launcher == 2 ? 1 : launcher == 4 ? 20 : 0;
    if (cls == 2 || launcher == 3) {
      launch.vx = powered(point.dx);
      launch.vy = powered(point.dy);
      // Something thrown in state 121 also carries the worm's vertical speed.
      if (cls == 2 && entity.state == 121) launch.vy = wrap_add(launch.vy, entity.vy);
    } else {
      launch.vx = wrap_mul(point.dx, scale);
      launch.vy = wrap_mul(point.dy, scale);
    }
  } else if (cls == 3 || (cls == 4 && variant >= 1 && variant <= 24)) {
    launch.vx = point.dx;
    launch.vy = point.dy;
  }
  launch.bounce = bounce_setting == 0 ? 30 : bounce_setting == 1 ? 60 : 0;
  const auto setting = static_cast<std::int32_t>(fuse_setting);
  const bool long_fuses = q.settings.long_fuses() != 0;
  // Repeats the range test at the time of the shot, because the stored setting can be 255 or -1.
  const bool in_range = !long_fuses                        ? setting >= 0 && setting <= 4
                        : q.settings.game_level() < 27 ? setting >= 0 && setting <= 9
                                                           : setting >= -1 && setting <= 9;
  // A setting of 2 gives 3000 and -1 gives 0; a setting out of range gives 0 as well.
  launch.fuse = in_range ? setting * 1000 + 1000 : 0;
  // With image 0 these weapons give up their remaining shots. It comes before the notice below,
  // which reports the new count.
  if ((weapon == 34 || weapon == 36) && target_image == 0) shots_fired = shots_allowed;

  const events::WeaponUsed used{launch.team, launch.worm, shots_fired, shots_allowed, shot_index, shot_count,
                                repeat_total != 0 ? 1 : 0, static_cast<std::int32_t>(weapon)};
  self.context().emit(used);
  std::array<std::uint32_t, kRootPayloadWords> buffer{};
  buffer[0] = static_cast<std::uint32_t>(used.team);
  buffer[1] = static_cast<std::uint32_t>(used.worm);
  buffer[2] = static_cast<std::uint32_t>(used.shots_fired);
  buffer[3] = static_cast<std::uint32_t>(used.shots_allowed);
  buffer[4] = static_cast<std::uint32_t>(used.shot_index);
  buffer[5] = static_cast<std::uint32_t>(used.shot_count);
  buffer[6] = static_cast<std::uint32_t>(used.repeating);
  buffer[7] = weapon;
  Message message;
  message.type = kinds::kWeaponUsed;
  message.sender = self.id();
  message.payload = buffer;
  message.length = static_cast<std::int32_t>(kRootPayloadWords * 4);
  message.spare = static_cast<std::int32_t>(weapon);
  message.reply = buffer;
  // The root hears of the use before the shot exists, so whatever it changes in response is in
  // place when fire_weapon runs.
  self.context().deliver_message(self.tree().root_id(), message);

  WormRecord& counters = record(q);
  const auto w = static_cast<std::int32_t>(weapon);
  // The four tests are independent, so one use can raise more than one counter.
  if (is_super_weapon(w, q.weapon59_super != 0)) ++counters.words[18];
  if (w >= 62 && w <= 70) ++counters.words[17];
  if (is_counted_weapon_b(w)) ++counters.words[16];
  if (is_counted_weapon_c(w)) ++counters.words[15];

  if (cls == 1 && (variant == 1 || variant == 4 || variant == 5 || variant == 6)) {
    self.context().emit(events::WeaponFired{entity.x, entity.y, facing, static_cast<std::uint8_t>(variant == 5 ? 1 : 0),
                                            {}, q.world_water.gravity, q.second_random});
    // The event takes the second random value as it stood before these draws. Both are needed to
    // keep that sequence in step.
    q.draw_second_random();
    q.draw_second_random();
  }
  const auto placed = [&](SoundRef sound) { play_sound_placed(self, entity, sound, 3, kOne, kOne); };
  if (cls == 1) {
    play_fire_sound(e, self);
  } else if (cls == 2) {
    // Spoken once for a herd: the first shot leaves before arm_repeat sets repeat_total, and the
    // following ones start at index 2.
    if (repeat_total == 0 || repeat_index == 1) placed(speech(team, 29));
  } else if (cls == 4) {
    switch (variant) {
      case 2: placed(SoundRef::effect(96)); break;
      case 3: placed(SoundRef::effect(static_cast<std::uint16_t>(e.words[14]))); break;
      case 4: placed(SoundRef::effect(static_cast<std::uint16_t>(e.words[16]))); break;
      case 10:
        if (awaiting_placement == 0) placed(SoundRef::effect(67));
        break;
      case 11: play_sound_kind(self, SoundRef::effect(53), 1, 1, kOne); break;
      default: break;
    }
  }
  // The worm isn't solid while its shot is created, so a shot that starts inside the worm doesn't
  // collide with it.
  entity.solid = 0;
  fire_weapon(self, e, launch);
  entity.solid = 1;
}

void Worm::play_fire_sound(const WeaponEntry& entry, ObjectRef self) {
  const auto placed = [&](std::uint16_t sound) {
    play_sound_placed(self, entity, SoundRef::effect(sound), 3, kOne, kOne);
  };
  // Ends the worm's loops of kind 3 when the shot leaves, for the variants that are charged or
  // held.
  const auto stop_sounds = [&] { self.context().emit(events::LoopStop{.object = self.id(), .loop_kind = 3}); };
  switch (entry.words[kVariant]) {
    case 1: play_sound_kind(self, SoundRef::effect(78), 1, 1, kOne); break;
    case 4: play_sound_kind(self, SoundRef::effect(79), 1, 1, kOne); break;
    case 2:
      placed(73);
      stop_sounds();
      break;
    case 3: case 7: case 11: case 12:
      placed(75);
      stop_sounds();
      break;
    case 10:
      placed(29);
      stop_sounds();
      break;
    case 5: placed(80); break;
    case 6: placed(82); break;
    default: break;
  }
}

void Worm::ready_weapon(std::int32_t picture, ObjectRef self) {
  MatchState& q = self.state();
  aim_jump = q.settings.aim_jump_mode();
  // fire_when_ready tests the timer before lowering it, so 1 lets one call pass and fires on the
  // second.
  pose_timer = 1;
  const WeaponEntry* entry = weapon_entry(q, weapon);
  const std::int32_t p = entry == nullptr ? 0 : weapon_pose(*entry);
  // If the pose is already showing it is just moved to the angle, which avoids restarting it
  // between shots.
  if (picture == p) {
    animation.set_position(aim_angle);
  } else {
    animation.clear();
    animation.queue(p, aim_angle, q);
  }
  shot_wait = 0;
  if (entry == nullptr) return;
  const std::int32_t cls = entry->words[kClass];
  const std::int32_t variant = entry->words[kVariant];
  const auto speak = [&](std::int32_t line, std::int32_t channel) {
    play_sound_placed(self, entity, speech(team, line), channel, kOne, kOne);
  };
  if (cls == 1) {
    // For launcher 2 this word is the delay between the rounds of a volley; state_107 takes 20 off
    // it per call.
    if (entry->words[kLauncher] == 2) shot_wait = entry->words[kFixedPower];
    if (variant == 5) {
      animation.queue(546, aim_angle, q);
      // state_105 holds this picture for 20 calls and changes to the firing picture on the next.
      pose_timer = 20;
      fire_flash = 1;
    }
  } else if (cls == 3) {
    animation.queue(415, 0, q);
    const std::uint32_t r = q.draw_main_random();
    if ((r & 0x10000) != 0) {
      speak(24, 5);
    } else {
      speak(42, 3);
    }
  } else if (cls == 4) {
    const auto show = [&](std::int32_t id) {
      animation.clear();
      animation.queue(id, 0, q);
    };
    switch (variant) {
      case 1: show(280); speak(10, 3); break;
      case 3: show(378); speak(15, 3); break;
      case 4: aim_mode = 0; show(371); speak(28, 3); break;
      case 5: aim_mode = 0; show(375); speak(28, 3); break;
      case 9: animation.queue(365, 0, q); break;
      case 10:
        show(421);
        // At 10000 pixels or more above the origin the worm is far from the land, so the sound is
        // played at the target instead.
        if (entity.y <= -655360000) {
          play_sound_at_point(self, target_x, target_y, SoundRef::effect(68), 3);
        } else {
          play_sound_placed(self, entity, SoundRef::effect(68), 3, kOne, kOne);
        }
        break;
      case 23:
        aim_mode = 0;
        show(331);
        play_sound_at(self, SoundRef::effect(26), kOne, 3);
        break;
      default: break;
    }
  }
}

void Worm::state_105(ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t lv = logic(q);
  const WeaponEntry* entry = weapon_entry(q, weapon);
  if (entry == nullptr) return;
  const std::int32_t picture = animation.picture;
  const std::int32_t h = animation.position;
  const bool running = animation_running(animation);
  const std::int32_t variant = entry->words[kVariant];
  const EventPlace at_target{.kind = EventPlace::kPoint, .x = target_x, .y = target_y};
  switch (entry->words[kClass]) {
    case 1:
      if (fire_flash != 0) play_sound_placed(self, entity, SoundRef::effect(81), 3, kOne, kOne);
      // Cleared at once, so the sound plays on the first call for each time the flash is set.
      fire_flash = 0;
      if (variant == 5 && picture == 546) {
        if (pose_timer-- != 0) return;
        animation.queue(543, h, q);
        // fire_when_ready runs in this same call and lowers the timer to 24, so the shot follows
        // 25 calls later.
        pose_timer = 25;
      }
      fire_when_ready(self);
      return;
    case 2:
      fire_when_ready(self);
      return;
    case 3:
      if (!running) fire_when_ready(self);
      return;
    case 4:
      switch (variant) {
        case 1: case 3: case 9: case 23:
          if (!running) fire_when_ready(self);
          return;
        case 4:
          if (running) return;
          // Variant 4 shows two pictures in turn, and the shot waits for the second to finish.
          if (picture == 371) {
            animation.queue(374, 0, q);
          } else {
            fire_when_ready(self);
          }
          return;
        case 10:
          if (running) return;
          if (lv >= 175) {
            // Searched again because the place may have filled up since the key was pressed.
            const auto spot = find_worm_spot(q, self.id(), target_x, target_y);
            if (!spot) {
              self.refuse_at(at_target);
              // Gives back the shot that fire_key counted, so a refusal costs nothing.
              --shots_fired;
              enter_state(entity.state == 138 ? 100 : 103, self);
              return;
            }
            target_x = spot->x;
            target_y = spot->y;
          }
          fire_when_ready(self);
          return;
        case 17:
          // Checks the target again just before the shot. From level 350 image 0 passes without a
          // check.
          if (lv < 175 || (target_image == 0 && lv >= 350) || target_ok(self)) {
            fire_when_ready(self);
          } else {
            self.refuse_at(at_target);
            --shots_fired;
            enter_state(103, self);
          }
          return;
        default:
          fire_when_ready(self);
          return;
      }
    default:
      fire_when_ready(self);
      return;
  }
}

void Worm::fire_when_ready(ObjectRef self) {
  // The timer counts down one per call, and the shot leaves on the call that finds it at 0.
  if (pose_timer-- != 0) return;
  fire_default(self);
  arm_repeat(self.state());
  // A weapon may have put the worm into a state of its own while firing; just a worm still waiting
  // here moves on to 106.
  if (entity.state == 105 || entity.state == 138) enter_state(106, self);
}

void Worm::ready_pose_106(std::int32_t phase, ObjectRef self) {
  MatchState& q = self.state();
  // With 0 state_106 goes on at its first call. The poses below set the number of calls they are
  // held for.
  pose_timer = 0;
  const WeaponEntry* entry = weapon_entry(q, weapon);
  if (entry == nullptr) return;
  const std::int32_t variant = entry->words[kVariant];
  const auto pose = [&](std::int32_t id, std::int32_t start, std::int32_t timer) {
    animation.queue(id, start, q);
    pose_timer = timer;
  };
  switch (entry->words[kClass]) {
    case 1:
      switch (variant) {
        case 1: pose(567, phase, 2); break;
        case 2:
          if (logic(q) >= 189) animation.clear();
          pose(591, phase, 5);
          break;
        case 4: pose(573, phase, 0); break;
        case 5: pose(549, phase, 10); break;
        case 6: pose(561, phase, 2); break;
        default: break;
      }
      break;
    case 2:
      animation.clear();
      pose(591, 0x8000, 5);
      break;
    case 4:
      if (variant == 1) animation.queue(284, 0, q);
      if (variant == 2) pose(522, phase, 25);
      if (variant == 3) animation.queue(381, 0, q);
      break;
    default:
      break;
  }
}

void Worm::state_106(ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry* entry = weapon_entry(q, weapon);
  if (weapon_is(entry, 4, 1) || weapon_is(entry, 4, 3)) {
    if (animation_running(animation)) return;
  }
  if (pose_timer-- != 0) return;
  // A herd needs a jump mode of 2, other weapons one of 3. The herd goes back to state 101, so the
  // worm is free while repeat_tick releases the rest.
  std::int32_t c = 3;
  if (repeat_total != 0) {
    c = 2;
    enter_state(101, self);
  } else {
    enter_state(107, self);
  }
  // The mode is cleared first, so one firing makes at most one jump.
  if (aim_jump >= c) {
    aim_jump = 0;
    aim_angle = jumped_angle(aim_angle);
  }
}

void Worm::aim_pose_107(std::int32_t picture, std::int32_t phase, ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry* entry = weapon_entry(q, weapon);
  if (entry == nullptr) return;
  const std::int32_t cls = entry->words[kClass];
  const std::int32_t variant = entry->words[kVariant];
  // True while the volley or the allowed shots aren't finished. Class 2 and variant 2 of class 1
  // return to the aim picture just in that case.
  const bool shots_remain = shot_count != shot_index || shots_allowed != shots_fired;
  const bool keeps_aim = (cls == 1 && variant != 2) || ((cls == 1 || cls == 2) && shots_remain);
  const std::int32_t p = weapon_pose(*entry);
  if (keeps_aim && picture != p) animation.queue(p, phase, q);
}

void Worm::state_107(ObjectRef self) {
  if (shot_index < shot_count) {
    // A delay of 50 runs 30, 10, -10, so the next round starts on the third call.
    shot_wait -= 20;
    if (shot_wait > 0) return;
    ++shot_index;
    enter_state(105, self);
    return;
  }
  // With shots left the worm aims again; otherwise, or without control, it goes to state 101.
  enter_state(has_control != 0 && shots_fired < shots_allowed ? 103 : 101, self);
}

void Worm::arm_repeat(MatchState& state) {
  const WeaponEntry* entry = weapon_entry(state, weapon);
  if (entry == nullptr || entry->words[kClass] != 2 || entry->words[kVariant] == 0) return;
  repeat_total = static_cast<std::int32_t>(herd_setting);
  repeat_weapon = weapon;
  // The first of the herd has just left, so the series goes on with the second.
  repeat_index = 2;
  repeat_wait = 500;
  // From level 21 the busy mark stops the player from choosing or firing another weapon while the
  // herd is coming out.
  if (logic(state) >= 21) record(state).busy() = 1;
}

void Worm::repeat_tick(ObjectRef self) {
  MatchState& q = self.state();
  if (repeat_total == 0) return;
  repeat_wait -= 20;
  if (repeat_wait > 0) return;
  repeat_wait = 500;
  // A herd of 3 fires numbers 2 and 3 here and ends on the wait after that, when the weapon is put
  // away. A herd of 1 ends at the first wait.
  if (repeat_index > repeat_total) {
    repeat_index = repeat_total = 0;
    put_weapon_away(self);
    return;
  }
  shot_count = repeat_total;
  shot_index = repeat_index;
  power = 0;
  const WeaponEntry* entry = weapon_entry(q, weapon);
  if (entry == nullptr) {
    const std::int32_t lv = logic(q);
    if (lv < 42) {
      q.outcome = 6;
    } else if (lv >= 130) {
      // From level 130 the index moves on even without a weapon, so the series still comes to an
      // end.
      ++repeat_index;
    }
    return;
  }
  if (entry->words[kClass] == 2 && entry->words[kLauncher] == 1) power = 3276;
  if (entry->words[kClass] == 2 && entry->words[kLauncher] == 2) power = percent_power(entry->words[kFixedPower]);
  // fire_default doesn't raise shots_fired, so the whole herd costs one shot.
  fire_default(self);
  ++repeat_index;
}

}  // namespace pvr::sim
