/// @file worm_aiming.cpp The worm's weapon commands, weapon selection, aim
/// and charged power.
#include <algorithm>
#include <cstdlib>
#include <variant>

#include "sim/objects/services.h"
#include "sim/objects/weapons.h"
#include "sim/objects/worm.h"
#include "sim/objects/worm_internal.h"
#include "sim/setup/weapon_table.h"

namespace pvr::sim {

using namespace worm_rules;

namespace {

// Turns weapon messages, held aim keys and the fire key into the weapon, settings, angle and power
// that a later shot is built from. weapon_message routes fire keys by state, and otherwise checks
// and stores a fuse, herd, bounce or target choice, or hands a new weapon to select_weapon.
// take_aim prepares the angle and the picture for it, aim_keys moves the angle, ease_aim lets the
// drawn angle trail behind, and charge_power raises the power until state 105 takes over. The
// angle spans 0 to 0x10000, and both take_aim and aim_keys round it down to a multiple of 512.
constexpr std::int32_t kAimStep = 512;

// The mask works because the step is a power of two. It rounds toward minus infinity, so -1
// becomes -512, and 0xD999 becomes 0xD800.
std::int32_t round_down_512(std::int32_t a) { return a & ~(kAimStep - 1); }

/// The Kamikaze's angle: rounded to the nearest quarter turn of the aim.
std::int32_t round_quarter(std::int32_t a) {
  // Counts steps of 0x4000 after adding half a step: 0x5000 gives 1 and returns 0x4000, while
  // 0x6000 lies halfway and goes up to 0x8000. The shift is done unsigned so that a negative count
  // can pass through it.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>((a * 4 + 0x8000) >> 16) << 16) / 4;
}

/// The Blow Torch's angle snapped to n steps of the half turn, the step
/// number kept in lo..hi.
std::int32_t snap_torch(std::int32_t a, std::int32_t n, std::int32_t lo, std::int32_t hi) {
  // With n = 8, an angle of 0x8000 gives step 4. An angle of 0 gives step 0, which the clamp lifts
  // to lo.
  const std::int32_t c = std::clamp((a * n + 0x8000) >> 16, lo, hi);
  // The division truncates, so step 2 of 6 gives 21845, which the callers round down to 21504.
  // That value still snaps to step 2, so repeated rounding doesn't make the angle creep.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(c) << 16) / n;
}

// Either version leaves three angles, the level one and one on each side: 21845, 32768 and 43690
// below level 56, and 24576, 32768 and 40960 from then on.
std::int32_t snap_torch_by_version(std::int32_t a, std::int32_t lv) {
  return lv < 56 ? snap_torch(a, 6, 2, 4) : snap_torch(a, 8, 3, 5);
}

/// The picture queued before the aim picture when a weapon is taken out.
std::int32_t transition_picture(std::int32_t p) {
  static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 19> kTable{{
      {143, 304}, {242, 448}, {263, 391}, {266, 394}, {525, 436}, {528, 439}, {531, 442},
      {534, 445}, {543, 491}, {558, 500}, {564, 488}, {570, 503}, {576, 313}, {579, 316},
      {582, 319}, {585, 322}, {588, 325}, {685, 691}, {688, 694},
  }};
  for (const auto& [from, to] : kTable) {
    if (from == p) return to;
  }
  // 0 means that the picture has no transition; take_aim then queues the aim picture alone.
  return 0;
}

// The mode sits in bits 16 to 23 of weapon 37's launcher word, whichever weapon is selected. The
// mask drops the sign bits that the shift brings in.
std::int32_t rope_mode(const MatchState& state) { return (state.weapons[37].words[weapon_words::kLauncher] >> 16) & 0xFF; }

}  // namespace

void Worm::weapon_message(const Message& message, ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t lv = logic(q);
  const WeaponEntry* entry = weapon_entry(q, weapon);
  const std::int32_t s = entity.state;
  const auto w = [&](std::size_t n) { return static_cast<std::int32_t>(word(message, n)); };
  switch (message.type) {
    case kinds::kKeyFire:
      // These two states, and the rope state below, are answered before the retreat check, so
      // retreating doesn't block them.
      if (s == 110 || s == 113) {
        enter_state(101, self);
        return;
      }
      // Returns even when no rope can be shot, so the fire key in state 115 doesn't reach the
      // weapon code.
      if (s == 115) {
        if (rope_used != 0 && rope_flying == 0 && ropes_left != 0) shoot_rope(rope_angle, self);
        return;
      }
      if (lv >= 487 && std::get<Manager>(self.tree().at(self.tree().root_id()).body).retreating != 0) return;
      if ((s >= 100 && s <= 103) || s == 139) {
        fire_key(self);
      } else if (s == 119 || s == 121 || s == 122 || s == 126 || s == 136) {
        fire_action_a(self);
      } else if (s >= 120 && s <= 125) {
        // The range also covers 121 and 122, but the test before it has claimed them. This call is
        // left with 120, 123, 124 and 125, so the order of the tests matters.
        fire_action_b(self);
      }
      return;
    case kinds::kKeyFireRelease:
      // Letting go of the key ends the charge of state 104 and fires with the power built up so
      // far.
      if (entry != nullptr && has_control != 0 && entry->words[weapon_words::kClass] == 1 && s == 104) {
        enter_state(105, self);
      }
      return;
    default:
      break;
  }
  if (message.type == kinds::kTakeTarget) {
    if (in_play == 0) return;
  }
  // From here on a message must name this worm. Nothing may change while a herd is being released
  // either, since each later shot reads the fuse and bounce settings afresh.
  if (static_cast<std::uint32_t>(w(1)) != worm || repeat_total != 0) return;
  const std::uint8_t long_fuses = q.settings.long_fuses();
  const std::int32_t level = q.settings.game_level();
  switch (message.type) {
    case kinds::kWeaponKey47: {
      std::int32_t d = w(2);
      if (lv >= -1) {
        // The top choice is 4 with short fuses and 8 with long ones. -1 asks for the next setting
        // and is accepted with long fuses from game level 27; logic levels below -1 skip the
        // check.
        const bool ok = long_fuses == 0 ? d >= 0 && d <= 4 : level < 27 ? d >= 0 && d <= 8 : d >= -1 && d <= 8;
        if (!ok) return;
      }
      // 255 lies outside the range that fire accepts, so such a shot gets fuse 0. The settings
      // message adds 1 and keeps one byte, which also makes 0.
      if (d == -1 && level >= 32) d = 255;
      if (entry == nullptr) return;
      if (d == -1) {
        // With n = 5 a setting of 4 wraps to 0. When n is 0 the modulo is skipped and -1 itself is
        // stored, which fire turns into -1 * 1000 + 1000 = 0.
        const std::int32_t n = long_fuses == 0 || level == 31 ? 5 : level < 27 ? 10 : 0;
        if (n != 0) d = static_cast<std::int32_t>((fuse_setting + 1) % static_cast<std::uint32_t>(n));
      }
      fuse_setting = static_cast<std::uint32_t>(d);
      if (weapon_traits(*entry).shows_fuse != 0 && in_play != 0) tell_weapon_settings(self);
      return;
    }
    case kinds::kWeaponKey48: {
      std::int32_t d = w(2);
      const std::int32_t c = long_fuses == 0 ? 5 : level >= 27 ? 10 : 9;
      if (lv >= -1 && (d < 1 || d > c)) return;
      if (entry == nullptr) return;
      // Reached with -1 just below logic level -1, because the check above refuses values under 1.
      if (d == -1) d = static_cast<std::int32_t>((herd_setting + 1) % static_cast<std::uint32_t>(c));
      herd_setting = static_cast<std::uint32_t>(d);
      // A herd can't be larger than the ammunition. Counts of zero or less don't limit it.
      if (weapon_ammo > 0 && weapon_ammo < static_cast<std::int32_t>(herd_setting)) {
        herd_setting = static_cast<std::uint32_t>(weapon_ammo);
      }
      if (weapon_traits(*entry).aims_at_target != 0 && in_play != 0) tell_weapon_settings(self);
      return;
    }
    case kinds::kWeaponKey49: {
      if (entry == nullptr) return;
      std::int32_t d = w(2);
      // -1 flips between 0 and 1; other values are stored as they come.
      if (d == -1) d = static_cast<std::int32_t>(bounce_setting ^ 1);
      bounce_setting = static_cast<std::uint32_t>(d);
      if (weapon_traits(*entry).shows_bounce != 0 && in_play != 0) tell_weapon_settings(self);
      return;
    }
    case kinds::kTakeTarget: {
      const auto point = static_cast<std::uint32_t>(w(2));
      // The low half of the word is x and the high half y, both signed, so 0xFFFF means pixel -1
      // and becomes -65536.
      const std::int32_t x = static_cast<std::int32_t>(static_cast<std::int16_t>(point & 0xFFFF)) * 0x10000;
      const std::int32_t y = static_cast<std::int32_t>(static_cast<std::int16_t>(point >> 16)) * 0x10000;
      if (lv >= -1) {
        // Image 0 is accepted from level 33 once a shot has been fired; before that the image must
        // be at least 1.
        const std::int32_t m = lv >= 33 && shots_allowed > 0 && shots_fired > 0 ? 0 : 1;
        // The absolute value is taken in 64 bits because the lowest 32-bit number has no positive
        // counterpart.
        if (std::abs(static_cast<std::int64_t>(w(3))) != 1 || w(4) < m || w(4) > 18) return;
      }
      target_x = x;
      target_y = y;
      target_dir = w(3);
      target_image = w(4);
      if (shots_fired == shots_allowed - 1) follow_with_camera(q);
      return;
    }
    case kinds::kSelectWeapon:
      select_weapon(static_cast<std::uint32_t>(w(2)), w(3) != 0, self);
      return;
    default:
      return;
  }
}

void Worm::select_weapon(std::uint32_t w, bool tell, ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t lv = logic(q);
  if (rope_flying != 0) {
    // A rope in flight blocks the change below level 26. Levels 26 and 27 let it through, and
    // later ones do so if the rope has been used.
    if (lv < 26) return;
    if (lv >= 28 && rope_used == 0) return;
  }
  // After the first shot the choice is fixed, since a change would replace shots_allowed in the
  // middle of the count.
  if (record(q).busy() != 0 || shots_fired > 0 || turn_over != 0) return;
  // The number is unsigned, so a negative one from the message is caught here too, before it can
  // index the table.
  if (w >= kWeaponCount) {
    note_fidelity(q.fidelity_notes, "message SELECT_WEAPON with a weapon past the table");
    return;
  }
  const WeaponEntry& entry = q.weapons[w];
  weapon = w;
  weapon_ammo = q.ammo(static_cast<std::int32_t>(team), static_cast<std::int32_t>(w));
  aim_mode = 0;
  if (weapon_traits(entry).aims_at_target != 0 && weapon_ammo > 0 &&
      static_cast<std::int32_t>(herd_setting) > weapon_ammo) {
    herd_setting = static_cast<std::uint32_t>(weapon_ammo);
  }
  shots_allowed = entry.words[setup::weapon_word::shots_per_turn];
  const std::int32_t cls = entry.words[weapon_words::kClass];
  const std::int32_t variant = entry.words[weapon_words::kVariant];
  // A class 0 weapon is selected with its ammunition, but has no angle to limit and no state to
  // enter.
  if (cls == 0) return;
  if (q.settings.free_aim() == 0) {
    // The first range reaches 45 degrees to either side of level, the second from level to about
    // 63 degrees above it.
    if (cls == 1 && variant == 10) aim_angle = std::clamp(aim_angle, 0x4000, 0xC000);
    if (cls == 4 && variant == 2) aim_angle = std::clamp(aim_angle, 0x8000, 0xD999);
  }
  if (in_play == 0 || has_control == 0 || !tell) return;
  tell_weapon_settings(self);
  // Leaving state 103 first makes the worm enter it anew below, so that its entry runs for the new
  // weapon. A weapon that isn't aimed leaves the worm in 101.
  if (entity.state == 103) enter_state(101, self);
  const std::int32_t s = entity.state;
  if (s == 101 || s == 139) {
    const bool aims = (cls >= 1 && cls <= 3) || (cls == 4 && variant >= 1 && variant <= 24 && variant != 7 && variant != 12);
    if (aims) enter_state(103, self);
  }
  follow_with_camera(q);
  handles_bring_forward(q, entity_handle);
  cues[0].set_target(0);
  cues[1].set_target(0);
}

void Worm::tell_weapon_settings(ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry* entry = weapon_entry(q, weapon);
  std::int32_t flags = 0;
  if (entry != nullptr) {
    const WeaponTraits t = weapon_traits(*entry);
    // Packs the traits as bits: a weapon that aims at a target and shows a fuse but no bounce
    // sends 4 + 0 + 1 = 5.
    flags = 4 * t.aims_at_target + 2 * t.shows_bounce + t.shows_fuse;
  }
  post_to_root(self, kinds::kBoardLine,
               {team, 1, 1, 0, 23, 4, weapon, 0, static_cast<std::uint32_t>(weapon_ammo), 0,
                static_cast<std::uint32_t>(flags), (fuse_setting + 1) & 0xFF, bounce_setting != 0 ? 1u : 0u,
                herd_setting},
               76, false);
}

void Worm::take_aim(std::int32_t old_state, ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t lv = logic(q);
  power = 0;
  // Between the shots of one weapon the picture and angle stay as they are; just the power starts
  // again.
  if (old_state == 107) return;
  animation.clear();
  const WeaponEntry* entry = weapon_entry(q, weapon);
  if (entry == nullptr) {
    note_fidelity(q.fidelity_notes, "a worm taking aim without a weapon");
    return;
  }
  const std::int32_t p = weapon_pose(*entry);
  aim_shown = 0;
  // The transition picture is queued when the weapon comes out of one of these three states. From
  // other states the aim picture is queued directly.
  if (old_state == 101 || old_state == 136 || old_state == 139) {
    if (p == 516) {
      animation.queue(494, 0, q);
      aim_angle = std::clamp(aim_angle, 0x4000, 0xC000);
    } else if (p == 519) {
      animation.queue(430, 0, q);
      aim_angle = round_down_512(std::clamp(aim_angle, 0x8000, 0xD999));
    } else if (p == 537) {
      animation.queue(482, 0, q);
      aim_angle = round_down_512(clamp_rope_angle_by_mode(aim_angle, rope_mode(q)));
    } else if (const std::int32_t t = transition_picture(p); t != 0) {
      animation.queue(t, 0, q);
    }
  }
  const std::int32_t cls = entry->words[weapon_words::kClass];
  const std::int32_t variant = entry->words[weapon_words::kVariant];
  aim_mode = 0;
  // Mode 1 marks pictures that follow the angle; ease_aim leaves mode 0 alone.
  if (cls == 1 || (cls == 4 && (variant == 2 || variant == 6 || variant == 11))) aim_mode = 1;
  if (cls == 4 && variant == 4) {
    aim_mode = 2;
    aim_angle = round_quarter(aim_angle);
  }
  // Snapping comes before the rounding to 512, as the torch steps needn't be multiples of it.
  if (cls == 4 && variant == 11) aim_angle = snap_torch_by_version(aim_angle, lv);
  aim_angle = round_down_512(aim_angle);
  // A picture in mode 1 starts at the level position 0x8000, and ease_aim moves it to the angle
  // from there.
  animation.queue(p, aim_mode == 1 ? 0x8000 : 0, q);
  if (weapon == 3) aim_angle = std::clamp(aim_angle, 0, 0xFC00);
}

void Worm::aim_keys(ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t lv = logic(q);
  const WeaponEntry* entry = weapon_entry(q, weapon);
  if (has_control == 0 || entry == nullptr) return;
  const bool r = aim_reversed != 0;
  // After the aim has passed over the top the keys swap roles, so a key that is still held keeps
  // turning the aim the same way round.
  const bool lowering = (r ? key_up : key_down) != 0;
  const bool raising = (r ? key_down : key_up) != 0;
  // The counters swap along with the keys, so aim_repeat_a stays with the up key and aim_repeat_b
  // with the down key.
  std::int32_t& lower_repeat = r ? aim_repeat_a : aim_repeat_b;
  std::int32_t& raise_repeat = r ? aim_repeat_b : aim_repeat_a;
  const auto take_out = [&] {
    if (record(q).busy() == 0 && entity.state != 103) enter_state(103, self);
  };
  const auto step = [&](std::int32_t down, std::int32_t up) {
    // With both keys held the two changes cancel.
    if (lowering) aim_angle += down;
    if (raising) aim_angle += up;
  };
  /// One repeated step: the lowering key first, then the raising key.
  const auto repeated_step = [&](std::int32_t down, std::int32_t up) {
    // A step is taken when the counter is 0 and sets it to 16. Nothing here lowers it, so the
    // key's next step waits for code elsewhere.
    if (lowering && lower_repeat == 0) {
      lower_repeat = 16;
      aim_angle += down;
    } else if (raising && raise_repeat == 0) {
      raise_repeat = 16;
      aim_angle += up;
    }
  };
  const std::int32_t cls = entry->words[weapon_words::kClass];
  const std::int32_t variant = entry->words[weapon_words::kVariant];
  // Class 2 is launched at a fixed angle, so a key takes the weapon out without turning the aim.
  if (cls == 2) {
    if (entity.state != 103) enter_state(103, self);
    return;
  }
  if (cls == 1) {
    take_out();
    step(-kAimStep, kAimStep);
    if (variant == 10) aim_angle = std::clamp(aim_angle, 0x4000, 0xC000);
  } else if (cls == 4 && variant == 2) {
    take_out();
    step(-kAimStep, kAimStep);
    aim_angle = std::clamp(aim_angle, 0x8000, 0xD999);
  } else if (cls == 4 && variant == 4) {
    take_out();
    repeated_step(-0x4000, 0x4000);
    aim_angle = round_quarter(aim_angle);
  } else if (cls == 4 && variant == 6) {
    take_out();
    step(-kAimStep, kAimStep);
    aim_angle = clamp_rope_angle_by_mode(aim_angle, rope_mode(q));
  } else if (cls == 4 && variant == 11) {
    take_out();
    if (lv < 56) {
      // The steps needn't be exact because the snap follows: from 32768, down gives 21846 and
      // snaps to step 2 of 6, while up gives 45875 and snaps to step 4.
      repeated_step(-10922, 13107);
    } else {
      repeated_step(-0x2000, 0x2000);
    }
    aim_angle = snap_torch_by_version(aim_angle, lv);
  } else {
    return;
  }
  aim_angle = round_down_512(aim_angle);
  if (q.settings.aim_over_top() != 0) {
    if (aim_angle < 0) {
      // Passing straight down mirrors the angle, so -512 becomes 512 on the other side. The eased
      // angle is mirrored too, or it would sweep across the whole range.
      aim_angle = -aim_angle;
      aim_reversed ^= 1;
      facing = -facing;
      aim_angle_eased = -aim_angle_eased;
    } else if (aim_angle > 0x10000) {
      // The same mirror at the top: 0x10200 becomes 0xFE00.
      aim_angle = 0x20000 - aim_angle;
      aim_reversed ^= 1;
      facing = -facing;
      aim_angle_eased = 0x20000 - aim_angle_eased;
    }
  } else {
    aim_angle = std::clamp(aim_angle, 0, 0x10000);
  }
  if (weapon == 3) aim_angle = std::clamp(aim_angle, 0, 0xFC00);
}

void Worm::ease_aim(ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry* entry = weapon_entry(q, weapon);
  if (aim_mode == 0 || weapon == 0) return;
  const std::int32_t h = animation.position;
  if (aim_angle != h) {
    // Moves about 30% of the way: from 32768 toward 49152 the next value is 22937 + 14745 = 37682.
    // The two factors add up to less than one and truncate, so without the jump inside 364 the
    // picture would stall off the angle.
    const std::int32_t next = std::abs(h - aim_angle) < 364
                                  ? aim_angle
                                  : static_cast<std::int32_t>((static_cast<std::int64_t>(h) * 45875) >> 16) +
                                        static_cast<std::int32_t>((static_cast<std::int64_t>(aim_angle) * 19660) >> 16);
    // Moves the picture while the weapon's own pose is showing, so that transition and firing
    // pictures run undisturbed.
    if (entry != nullptr && animation.picture == weapon_pose(*entry) && weapon != 18) animation.set_position(next);
  }
  // Climbs from 0 toward 0x10000 by a fifth of the rest: 13107, then 10485 + 13107 = 23592.
  aim_shown = static_cast<std::int32_t>((static_cast<std::int64_t>(aim_shown) * 52428) >> 16) + 13107;
  aim_angle_eased = static_cast<std::int32_t>((static_cast<std::int64_t>(aim_angle_eased) * 52428) >> 16) +
                    static_cast<std::int32_t>((static_cast<std::int64_t>(aim_angle) * 13107) >> 16);
}

void Worm::charge_power(ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry* entry = weapon_entry(q, weapon);
  if (entry == nullptr || entry->words[weapon_words::kClass] != 1) return;
  // On the way down the power fires the weapon by itself once it drops below 0, and the shot then
  // has no power.
  if (power_down != 0) {
    power -= 873;
    if (power < 0) {
      power = 0;
      enter_state(105, self);
    }
    return;
  }
  // Full power takes 76 calls from 0, since 75 * 873 is 65475, just short of 0x10000.
  power += 873;
  if (power >= 0x10000) {
    power = 0x10000;
    if (q.settings.power_bounces() == 0) {
      enter_state(105, self);
    } else {
      // Full power doesn't fire here; the power runs back down until the key is released or it
      // passes 0.
      power_down = 1;
      const std::int32_t variant = entry->words[weapon_words::kVariant];
      if (variant == 2) play_sound_kind(self, SoundRef::effect(125), 0, 0, kOne);
      if (variant == 3 || variant == 7 || variant == 11 || variant == 12) {
        play_sound_kind(self, SoundRef::effect(126), 0, 0, kOne);
      }
    }
  }
}

}  // namespace pvr::sim
