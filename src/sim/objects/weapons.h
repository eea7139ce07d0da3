/// @file weapons.h What a weapon's entry says about how it is used (its
/// traits, the worm's aim picture, whether it takes a target) and the
/// dispatch of a fired weapon by its class.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

inline constexpr std::string_view kMineWithoutLauncherNote = "a mine without its launcher";

/// Words of a weapon entry that the firing rules read by number.
namespace weapon_words {
inline constexpr std::size_t kClass = 12;
inline constexpr std::size_t kVariant = 13;
inline constexpr std::size_t kLauncher = 14;
/// The ShotSpec's `fixed_power` for the fired and placed shots; also the
/// wait between the shots of a gun's volley.
inline constexpr std::size_t kFixedPower = 16;
/// The `main` stage's `motion` of the ShotSpec at word 15.
inline constexpr std::size_t kMainMotion = 41;
}  // namespace weapon_words

/// Eight flags in the order the state image keeps them.
struct WeaponTraits {
  std::int32_t shows_fuse = 0;
  std::int32_t shows_bounce = 0;
  std::int32_t aims_at_point = 0;
  std::int32_t aims_with_direction = 0;
  std::int32_t charges_power = 0;
  std::int32_t aims_at_target = 0;
  std::int32_t uses_cursor = 0;
  std::int32_t detonates = 0;
  std::array<std::int32_t, 8> words() const {
    return {shows_fuse, shows_bounce, aims_at_point, aims_with_direction,
            charges_power, aims_at_target, uses_cursor, detonates};
  }
  friend bool operator==(const WeaponTraits&, const WeaponTraits&) = default;
};

WeaponTraits weapon_traits(const WeaponEntry& entry);
/// Adds the traits of a ShotSpec (and of its fragments when it has them).
void fire_traits(const ShotSpec& spec, WeaponTraits& traits);

bool is_counted_weapon_b(std::int32_t weapon);
bool is_counted_weapon_c(std::int32_t weapon);

/// The picture the worm holds the weapon with; 0 for none.
std::int32_t weapon_pose(const WeaponEntry& entry);
/// The weapon takes a target before it fires.
bool weapon_is_aimed(const WeaponEntry& entry);

/// The rope's aim angle clamped by its angle mode (0, 1 or other).
std::int32_t clamp_rope_angle_by_mode(std::int32_t angle, std::int32_t mode);
/// The same with the Ninja Rope's mode (byte 2 of entry 37's word 14).
std::int32_t clamp_rope_angle(std::int32_t angle, const MatchState& state);

/// The weapon leaves the worm (the ref): a launcher makes its object, an
/// action puts the worm in its state, or the root is told of an effect.
void fire_weapon(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch);

}  // namespace pvr::sim
