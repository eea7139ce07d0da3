/// @file worm_actions.h What the worm's weapon actions share with their
/// tests: the angle of a number of degrees as the actions compute it, and
/// the Bungee's estimate of a fall.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pvr::sim {

inline constexpr std::string_view kFirePunchWithoutWeaponNote = "a Fire Punch without the weapon in hand";
inline constexpr std::string_view kSuicideBomberWithoutWeaponNote =
    "the Suicide Bomber without its weapon (WA.exe reads a weapon that is not there)";
inline constexpr std::string_view kSuicideBomberGasNote = "the Suicide Bomber's gas without its launcher";

/// The 16-bit angle of n degrees: u = n << 16, v = (u + ((u x -1240768329)
/// >> 32)) >> 8 in 32 bits, then v + (v >> 31).
std::uint16_t deg(std::int32_t n);

/// The distance a worm falling at speed vy would cover before its speed
/// reaches 8 pixels a frame under gravity g: d = 0, then d += c and, while
/// c + g < 0x80000 - g, c += g, all in wrapping 32-bit arithmetic. The
/// speeds repeat after 2^(32 - trailing zeros of g) rounds (one when g is
/// 0); a fall that has not ended by then never ends, and none comes back.
/// Computed in closed form, so any gravity costs the same few steps.
std::optional<std::int32_t> bungee_fall(std::int32_t vy, std::int32_t g);

}  // namespace pvr::sim
