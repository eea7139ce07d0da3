/// @file scheme_weapons.h The scheme's per-weapon settings: the request's
/// 408-byte weapon settings area copied into the weapon table, each weapon
/// with settings reading a run of bytes from its base byte on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/setup/settings_record.h"
#include "sim/setup/weapon_table.h"

namespace pvr::sim::setup {

/// How a byte of the area becomes a word.
enum class ByteConversion : std::uint8_t {
  plain,              ///< the byte, unsigned
  times_1000,         ///< the byte x 1000
  times_50,           ///< the byte x 50
  signed_times_1000,  ///< the byte read as signed, x 1000
  ten_thousand_over,  ///< 10000 / the byte, rounded down; a byte of 0 divides as 1
  u16,                ///< the byte and the next as a little-endian 16-bit number
  rope,               ///< this byte and the next two as bits 0-23; bits 24-31 kept
};

struct AppliedWord {
  std::uint8_t word;
  std::uint16_t byte;
  ByteConversion conversion;
};

/// One weapon's settings: the four common words from bytes base to base + 3
/// (crate weight, crate count, remembered, retreat time in seconds, signed),
/// then its own words.
struct SchemeWeaponApplier {
  std::uint16_t base;
  std::span<const AppliedWord> words;
};

struct SchemeWeaponApplierRow {
  std::int32_t weapon;
  const SchemeWeaponApplier* applier;
};

inline constexpr std::size_t kSchemeWeaponAppliers = 50;
/// The 50 weapons with settings in ascending id order; 24 and 25 share one
/// applier. The others (no weapon, the super weapons but Select Worm, and
/// the rows 57 and 58) keep their defaults.
std::span<const SchemeWeaponApplierRow, kSchemeWeaponAppliers> scheme_weapon_appliers();

/// Writes one weapon's words from the area; every word takes the area's
/// value outright.
void apply_weapon_settings(const SchemeWeaponApplier& applier, WeaponEntry& row,
                           std::span<const std::uint8_t, kWeaponAreaSize> area);
/// Runs every applier on the row of its weapon id.
void apply_scheme_weapons(WeaponTable& weapons, std::span<const std::uint8_t, kWeaponAreaSize> area);

}  // namespace pvr::sim::setup
