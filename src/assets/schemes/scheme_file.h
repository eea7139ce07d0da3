/// @file scheme_file.h The 402-byte scheme block every part of the program
/// carries, and the outside game's scheme files (".wsc", versions 1 to 3):
/// reading with the extended options' checks and the conversion of settings
/// older tools hid in the weapon table, choosing the oldest version that
/// holds a block, and writing it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "utils/bytes.h"

namespace pvr::assets {

inline constexpr std::size_t kSchemeBlockSize = 402;
/// The largest scheme file: the 5-byte header ("SCHM" and the version) and a
/// version-3 file's whole block.
inline constexpr std::size_t kLargestSchemeFile = 5 + kSchemeBlockSize;
/// Where the parts of the block start: 36 general options, 64 weapon slots
/// of 4 bytes (45 standard, then 19 super weapons), 110 extended bytes.
inline constexpr std::size_t kWeaponSlotsAt = 36;
inline constexpr std::size_t kSuperWeaponsAt = 216;
inline constexpr std::size_t kExtendedAt = 292;
inline constexpr std::size_t kExtendedSize = 110;
inline constexpr std::size_t kStandardWeaponCount = 45;
inline constexpr std::size_t kSuperWeaponCount = 19;

/// The scheme's bytes as the game's files and WA.exe's built-in schemes
/// hold them; multi-byte numbers are little-endian.
using SchemeBlock = std::array<std::uint8_t, kSchemeBlockSize>;

/// Why a scheme file doesn't read.
enum class SchemeFileError : std::uint8_t {
  too_short = 0,     ///< fewer than 5 bytes
  not_scheme = 1,    ///< the first four bytes aren't "SCHM"
  bad_version = 2,   ///< a version other than 1, 2, 3
  cut_short = 3,     ///< fewer bytes than the version holds
  out_of_range = 4,  ///< an extended option fails its check
  left_over = 5,     ///< bytes after the block
};

struct SchemeFile {
  std::uint8_t version = 0;  ///< 1 to 3
  SchemeBlock block{};
};

/// How an extended option is checked.
enum class ExtendedCheck : std::uint8_t { none, range, zero_one, zero_one_128, zero_255 };

/// One of the 73 fields that cover the 110 extended bytes without gaps.
struct ExtendedField {
  std::uint8_t offset;  ///< from the start of the extended bytes
  std::uint8_t width;   ///< 1, 2 or 4
  bool is_signed;
  ExtendedCheck check;
  std::int64_t min;  ///< for range checks
  std::int64_t max;
  std::int64_t default_value;
};

/// The fields in offset order.
std::span<const ExtendedField> extended_fields();

/// Reads a scheme file; with `convert_legacy`, runs convert_legacy_settings
/// on the block. Never throws.
std::expected<SchemeFile, SchemeFileError> read_scheme(pvr::utils::ByteView file, bool convert_legacy);

struct SchemeFileVersion {
  std::uint8_t version;
  std::uint64_t extended_length;  ///< extended bytes a version-3 file holds; 0 otherwise
};

/// The version write_scheme chooses: 3 when an extended byte differs from
/// its default (holding up to the last such byte), else 2 when a super
/// weapon slot has a non-zero ammunition, delay or crate byte, else 1.
SchemeFileVersion scheme_file_version(const SchemeBlock& block);

/// The scheme file of a block in the oldest version that holds it. Refused
/// with out_of_range when an extended option fails its check, so that no
/// file is written that read_scheme would refuse.
std::expected<pvr::utils::Bytes, SchemeFileError> write_scheme(const SchemeBlock& block);

/// The 110-byte default extended block.
std::span<const std::uint8_t, kExtendedSize> default_extended_options();
/// Writes the default extended block into bytes 292-401.
void fill_default_extended(SchemeBlock& block);
/// Checks the extended bytes field by field in offset order; gives the offset
/// of the first field that fails (a field not wholly inside the bytes fails).
std::optional<std::uint8_t> check_extended_ranges(std::span<const std::uint8_t> extended);
/// A field's value: its bytes little-endian, sign-extended when signed. The
/// caller guarantees the field lies inside the bytes.
std::int64_t read_extended_field(std::span<const std::uint8_t> extended, const ExtendedField& field);

/// Moves the extended settings older tools stored in the super weapons'
/// crate bytes into the extended options, and applies the presets of the
/// game version they name; true when anything changed.
bool convert_legacy_settings(SchemeBlock& block);

/// Game version numbers 0..500 classed into eras 0..22.
extern const std::array<std::uint8_t, 501> game_version_era;
/// The level of an era (0 for eras without one).
std::uint8_t era_level(std::uint8_t era);

/// The simulation's weapon id of standard slot 0-44 and of super weapon
/// 0-18 (slot 45 + index); an index past the table throws std::out_of_range.
std::uint8_t standard_weapon_id(std::size_t slot);
std::uint8_t super_weapon_id(std::size_t index);

}  // namespace pvr::assets
