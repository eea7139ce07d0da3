/// @file weapons.cpp Weapon traits, aim pictures and firing by weapon class.
#include "sim/core/fixed_math.h"
#include "sim/objects/weapons.h"

#include <algorithm>
#include <variant>

#include "sim/core/camera.h"
#include "sim/objects/mines.h"
#include "sim/objects/projectiles.h"
#include "sim/objects/services.h"
#include "sim/objects/weapon_seams.h"
#include "sim/objects/worm.h"
#include "sim/objects/worm_internal.h"

namespace pvr::sim {

namespace {

using namespace weapon_words;

/// Where a placed mine's MineSpec and a strike's drop ShotSpec begin.
constexpr std::size_t kMineSpecWord = 15;
// Word 19 says how to read what follows: only when it is 2 does weapon_traits take the words from
// 20 on as a ShotSpec.
constexpr std::size_t kStrikeDropKind = 19;
constexpr std::size_t kStrikeDropSpeed = 17;
constexpr std::size_t kStrikeShotWord = 20;
/// The word of a ShotSpec's main stage picture, at word 15.
constexpr std::size_t kMainPicture = 24;

// Flags are only set here, never cleared, so the main stage and the fragments can be added to the
// same traits in turn.
void stage_traits(const ShotStage& stage, WeaponTraits& traits) {
  if (stage.fuse == 0) traits.shows_fuse = 1;
  if (stage.command != 0) traits.detonates = 1;
  if (stage.motion == 1) traits.aims_at_point = 1;
  if ((stage.motion == 2 || stage.motion == 5) && stage.param_1 == 0) traits.shows_bounce = 1;
}

// The words are taken in the member order of MineSpec; from word 15 that is words 15 to 22.
MineSpec mine_spec_at(const WeaponEntry& entry, std::size_t at) {
  const auto w = [&](std::size_t k) { return entry.words.at(at + k); };
  return MineSpec{w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7)};
}

// The length is counted in bytes, four for each word: two words give 8, an empty list 0.
void tell_manager(ObjectRef self, std::uint32_t type, std::initializer_list<std::uint32_t> words) {
  worm_rules::post_to_class(self, kClassManager, type, words, static_cast<std::int32_t>(4 * words.size()));
}

// The name ends at its first zero byte, or fills all 17 when there is none. The view borrows the
// array, so it must not outlive the worm's name.
std::string_view name_of(const std::array<std::uint8_t, 17>& name) {
  const auto end = std::find(name.begin(), name.end(), 0);
  return {reinterpret_cast<const char*>(name.data()), static_cast<std::size_t>(end - name.begin())};
}

void place_girder(ObjectRef self, Worm& worm) {
  MatchState& state = self.state();
  const std::int32_t g = worm.target_image;
  const std::int32_t px = worm.target_x;
  const std::int32_t py = worm.target_y;
  // Before logic version 33 the same sound plays whether or not there is an image to place; from
  // 33 on a missing image gets 115.
  const std::uint16_t sound = g != 0 || state.settings.logic_version() < 33 ? 112 : 115;
  play_sound_at_point(self, px, py, SoundRef::effect(sound), 3);
  // Without an image nothing is stamped and the worm's record stays unchanged.
  if (g == 0) return;
  stamp_target(self, g, px >> 16, py >> 16);
  WormRecord& record = worm.record(state);
  record.words[2] += 3;
  record.words[1] += 10;
}

void worm_action(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch, std::int32_t variant) {
  MatchState& state = self.state();
  Worm& worm = worm_at(self.tree(), self.id());
  const auto team = static_cast<std::uint32_t>(worm.team);
  switch (variant) {
    case 1: worm.enter_state(108, self); return;
    case 2: swing_bat(self, entry, launch); return;
    case 3: launch_dragon_ball(self, entry, launch); return;
    case 4: worm.enter_state(109, self); return;
    case 5: worm.enter_state(117, self); return;
    case 6: worm.enter_state(112, self); return;
    case 8: worm.enter_state(110, self); return;
    case 9: prod(self, entry, launch); return;
    case 10: worm.teleport(self); return;
    case 11: worm.enter_state(113, self); return;
    case 13: action_13(self); return;
    case 14: action_14(self); return;
    // In states 120 and 123 to 125 the worm keeps its state and the effect runs at once; from any
    // other state it enters 116.
    case 16: {
      const std::int32_t s = worm.entity.state;
      if (s == 120 || (s >= 123 && s <= 125)) {
        fall_back_effect(self, entry, team);
      } else {
        worm.enter_state(116, self);
      }
      return;
    }
    case 17: place_girder(self, worm); return;
    case 18: worm.enter_state(114, self); return;
    case 19: use_utility(self, entry); return;
    case 20:
      tell_manager(self, kinds::kFreeze, {team});
      worm.record(state).words[2] += 14;
      return;
    case 21: tell_manager(self, kinds::kEarthquake, {8, team}); return;
    case 22:
      tell_manager(self, kinds::kHealthShownAgain, {});
      self.post_board_text(-21, 23, name_of(worm.worm_name), 1739, 0);
      return;
    case 23: worm.enter_state(120, self); return;
    case 24: {
      // The event and the message to the Manager carry the same four values, so a change to one
      // must be made to the other.
      const events::WeaponRainBegun rain{100, 166, static_cast<std::int32_t>(worm.weapon),
                                         static_cast<std::int32_t>(team)};
      self.context().emit(rain);
      tell_manager(self, kinds::kWeaponRain,
                   {100, 166, static_cast<std::uint32_t>(rain.weapon), static_cast<std::uint32_t>(rain.team)});
      // From logic version 80 on the camera turns to the middle of the land only if the worm is in
      // state 105, looked up again after the Manager has been told.
      if (state.settings.logic_version() < 80 || worm_at(self.tree(), self.id()).entity.state == 105) {
        aim_camera_at(state, half_as_fixed(state.land.width), half_as_fixed(state.land.height));
      }
      return;
    }
    // Variants without a case, such as 7, 12 and 15, do nothing.
    default:
      return;
  }
}

}  // namespace

void fire_traits(const ShotSpec& spec, WeaponTraits& traits) {
  if (spec.fixed_power == 0) traits.charges_power = 1;
  stage_traits(spec.main, traits);
  // The fragments stage counts only under after-effects 1 and 3; with any other value its words
  // are ignored, whatever they hold.
  if (spec.after_effect == 1 || spec.after_effect == 3) stage_traits(spec.fragments, traits);
}

WeaponTraits weapon_traits(const WeaponEntry& entry) {
  WeaponTraits traits;
  const std::int32_t launcher = entry.words[kLauncher];
  switch (entry.words[kClass]) {
    case 1:
      // Only launcher 3 entries are read as a ShotSpec, matching fire_weapon, which launches a
      // projectile for them. Launcher 1 uses words 16 to 19 for its fire instead, so reading them
      // here would give false traits.
      if (launcher == 3) fire_traits(shot_spec_at(entry, kShotSpecWord), traits);
      break;
    case 2:
      // This flag depends on the variant alone, so it also applies to class 2 entries whose
      // launcher makes no projectile.
      if (entry.words[kVariant] != 0) traits.aims_at_target = 1;
      if (launcher == 2) fire_traits(shot_spec_at(entry, kShotSpecWord), traits);
      break;
    case 3:
      if (entry.words[kStrikeDropKind] == 2) fire_traits(shot_spec_at(entry, kStrikeShotWord), traits);
      traits.uses_cursor = 1;
      // A strike gets one of the two aiming flags here, but a drop with homing motion may already
      // have set aims_at_point above.
      if (entry.words[kStrikeDropSpeed] != 0) {
        traits.aims_with_direction = 1;
      } else {
        traits.aims_at_point = 1;
      }
      break;
    case 4:
      // The teleport and the girder are the two actions that need a chosen point; weapon_is_aimed
      // tests the same pair and must agree.
      if (entry.words[kVariant] == 10 || entry.words[kVariant] == 17) {
        traits.uses_cursor = 1;
        traits.aims_at_point = 1;
      }
      break;
    default:
      break;
  }
  return traits;
}

bool is_counted_weapon_b(std::int32_t weapon) {
  static constexpr std::array<std::int32_t, 14> kSet{4, 5, 23, 24, 25, 26, 31, 45, 46, 48, 50, 52, 53, 54};
  return std::ranges::find(kSet, weapon) != kSet.end();
}

// Weapons 46 and 50 belong to this set and to the one above, so the two counts are not exclusive.
bool is_counted_weapon_c(std::int32_t weapon) {
  return weapon == 28 || weapon == 46 || weapon == 49 || weapon == 50;
}

std::int32_t weapon_pose(const WeaponEntry& entry) {
  const std::int32_t variant = entry.words[kVariant];
  const std::int32_t picture = entry.words[kMainPicture];
  // The first row with the key wins, and a key without a row gives 0, the value for no picture.
  const auto pick = [](std::int32_t key, std::initializer_list<std::pair<std::int32_t, std::int32_t>> table) {
    for (const auto& [k, v] : table) {
      if (k == key) return v;
    }
    return 0;
  };
  switch (entry.words[kClass]) {
    case 1:
      // Variant 2 is shared by several weapons, so the shot's main picture tells them apart:
      // picture 53 gives 579.
      if (variant == 2) return pick(picture, {{50, 576}, {51, 582}, {53, 579}, {55, 585}, {56, 588}});
      return pick(variant, {{1, 564}, {3, 525}, {4, 570}, {5, 543}, {6, 558}, {7, 531}, {8, 534}, {9, 528},
                            {10, 516}, {11, 685}, {12, 688}});
    case 2:
      if (entry.words[kLauncher] == 1) return 388;
      if (entry.words[kLauncher] == 2) {
        return pick(picture,
                    {{74, 337}, {78, 334}, {153, 343}, {162, 346}, {163, 355}, {164, 340}, {166, 352}, {173, 349}});
      }
      return 0;
    case 3:
      return 412;
    case 4:
      return pick(variant, {{1, 409}, {3, 409}, {4, 409}, {2, 519}, {5, 328}, {19, 328}, {21, 328}, {22, 328},
                            {23, 328}, {24, 328}, {6, 537}, {8, 358}, {9, 362}, {10, 418}, {11, 143}, {13, 242},
                            {14, 263}, {15, 266}, {16, 310}, {17, 307}, {18, 397}, {20, 469}});
    default:
      return 0;
  }
}

bool weapon_is_aimed(const WeaponEntry& entry) {
  const std::int32_t cls = entry.words[kClass];
  const std::int32_t launcher = entry.words[kLauncher];
  // The motion word is read for every class but means something only where the entry holds a
  // ShotSpec, so the tests below pair it with the projectile launchers.
  const bool homing = entry.words[kMainMotion] == 1;
  if (cls == 1) return launcher == 3 && homing;
  if (cls == 2) return launcher == 2 && homing;
  if (cls == 3) return true;
  if (cls == 4) return entry.words[kVariant] == 10 || entry.words[kVariant] == 17;
  return false;
}

std::int32_t clamp_rope_angle_by_mode(std::int32_t angle, std::int32_t mode) {
  // As parts of 0x10000 the lower limits are about 0.2, 0.5 and 0.75. In mode 1 an angle of 0x4000
  // is raised to 0x8000; any mode besides 0 and 1 takes the highest limit.
  const std::int32_t low = mode == 0 ? 13107 : mode == 1 ? 0x8000 : 0xC000;
  return std::clamp(angle, low, kOne);
}

std::int32_t clamp_rope_angle(std::int32_t angle, const MatchState& state) {
  // This entry packs bytes into the word that others use for the launcher number: 0x00010000 gives
  // mode 1. The mask also drops the sign bits that shifting a negative word brings in.
  return clamp_rope_angle_by_mode(angle, (state.weapons[37].words[kLauncher] >> 16) & 0xFF);
}

// The class picks the meaning of the other words: launcher for classes 1 and 2, variant for class
// 4. A class or launcher without a case fires nothing and leaves no note.
void fire_weapon(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  MatchState& state = self.state();
  const std::int32_t launcher = entry.words[kLauncher];
  switch (entry.words[kClass]) {
    case 1:
      switch (launcher) {
        case 1: {
          const Worm& worm = worm_at(self.tree(), self.id());
          worm.play_sound_at(self, SoundRef::effect(22), kOne, 3);
          worm.play_sound_kind(self, SoundRef::effect(23), 1, 1, kOne);
          weapon_fire(self, entry, launch);
          return;
        }
        case 2: fire_gun(self, entry, launch); return;
        case 3: launch_projectile(self, entry, launch); return;
        case 4: launch_arrow(self, entry, launch); return;
        default: return;
      }
    case 2:
      switch (launcher) {
        case 1: {
          // The mine needs the launcher object as its parent; when that is gone, the loss is noted
          // and no mine is placed.
          const ObjectId parent = state.objects.find_by_tag(0, kClassObjectListener);
          if (parent == 0) {
            note_fidelity(state.fidelity_notes, kMineWithoutLauncherNote);
            return;
          }
          place_mine(self, parent, mine_spec_at(entry, kMineSpecWord), launch, false, false);
          return;
        }
        case 2: launch_projectile(self, entry, launch); return;
        case 3: launch_timed_charge(self, entry, launch); return;
        default: return;
      }
    case 3:
      launch_strike(self, entry, launch);
      return;
    case 4:
      worm_action(self, entry, launch, entry.words[kVariant]);
      return;
    default:
      return;
  }
}

bool weapon_aims(const MatchState& state, std::uint32_t weapon) {
  // Weapon 0 counts as no weapon, and the upper bound must be checked before the table is indexed.
  if (weapon == 0 || weapon >= kWeaponCount) return false;
  const WeaponTraits traits = weapon_traits(state.weapons[weapon]);
  // aims_at_target does not count here, so a class 2 entry with only a nonzero variant gives
  // false.
  return traits.aims_at_point != 0 || traits.aims_with_direction != 0;
}

}  // namespace pvr::sim
