/// @file scheme_file.cpp Scheme files: the extended options' table, reading,
/// choosing the version and writing.
#include "assets/schemes/scheme_file.h"

#include <algorithm>
#include <stdexcept>

namespace pvr::assets {

namespace {

using C = ExtendedCheck;
// Used as the upper limit of unsigned 4-byte fields, so a value with its top bit set is refused
// instead of being taken as negative.
constexpr std::int64_t kInt32Max = 2147483647;

// offset, width, signed, check, min, max, default
constexpr std::array<ExtendedField, 73> kFields{{
    {0, 4, false, C::range, 0, 0, 0},
    {4, 1, false, C::none, 0, 0, 0},
    {5, 2, true, C::none, 0, 0, 100},
    {7, 1, false, C::none, 0, 0, 15},
    {8, 4, false, C::range, 1, 13107200, 15728},
    {12, 4, false, C::range, 0, 167116, 62914},
    {16, 1, false, C::none, 0, 0, 255},
    {17, 1, false, C::none, 0, 0, 255},
    {18, 1, false, C::zero_one, 0, 0, 0},
    {19, 1, false, C::zero_one, 0, 0, 0},
    {20, 1, false, C::none, 0, 0, 255},
    {21, 2, false, C::none, 0, 0, 5},
    {23, 1, false, C::zero_one, 0, 0, 1},
    {24, 1, false, C::none, 0, 0, 5},
    {25, 1, false, C::range, 0, 3, 0},
    {26, 1, false, C::range, 0, 3, 0},
    {27, 1, false, C::zero_one, 0, 0, 0},
    {28, 1, false, C::zero_one, 0, 0, 0},
    {29, 1, false, C::zero_one, 0, 0, 0},
    {30, 1, false, C::zero_one, 0, 0, 0},
    {31, 1, false, C::zero_one, 0, 0, 0},
    {32, 1, false, C::zero_one, 0, 0, 0},
    {33, 1, false, C::range, 0, 2, 0},
    {34, 1, false, C::zero_255, 0, 0, 0},
    {35, 1, false, C::zero_one, 0, 0, 0},
    {36, 1, false, C::range, 0, 2, 0},
    {37, 1, false, C::zero_one, 0, 0, 0},
    {38, 1, false, C::zero_one_128, 0, 0, 128},
    {39, 1, false, C::zero_one_128, 0, 0, 128},
    {40, 1, false, C::zero_one_128, 0, 0, 128},
    {41, 1, false, C::zero_one, 0, 0, 1},
    {42, 1, false, C::zero_one, 0, 0, 0},
    {43, 1, false, C::zero_one, 0, 0, 0},
    {44, 1, false, C::zero_one, 0, 0, 0},
    {45, 1, false, C::zero_one_128, 0, 0, 128},
    {46, 1, false, C::zero_one, 0, 0, 0},
    {47, 2, false, C::none, 0, 0, 13106},
    {49, 1, false, C::range, 1, 255, 30},
    {50, 2, false, C::range, 1, 65535, 200},
    {52, 4, false, C::range, 0, kInt32Max, 2097152},
    {56, 4, false, C::range, 0, kInt32Max, 1048576},
    {60, 4, false, C::range, 0, kInt32Max, 327680},
    {64, 4, false, C::range, 4096, 8388608, 65536},
    {68, 1, false, C::zero_one_128, 0, 0, 128},
    {69, 1, false, C::zero_one_128, 0, 0, 128},
    {70, 1, false, C::zero_one, 0, 0, 1},
    {71, 1, false, C::zero_one, 0, 0, 1},
    {72, 1, false, C::zero_one, 0, 0, 1},
    {73, 1, true, C::range, -1, 1, 0},
    {74, 1, false, C::range, 0, 2, 0},
    {75, 1, false, C::zero_one, 0, 0, 1},
    {76, 4, false, C::range, 0, 65536, 0},
    {80, 4, false, C::range, 0, 16384, 0},
    {84, 1, false, C::zero_one, 0, 0, 0},
    {85, 4, false, C::range, 0, 65536, 0},
    {89, 1, false, C::zero_one, 0, 0, 0},
    {90, 1, false, C::range, 0, 3, 0},
    {91, 4, true, C::range, -1073741824, 1073741824, 65536},
    {95, 1, false, C::none, 0, 0, 0},
    {96, 1, false, C::zero_one, 0, 0, 0},
    {97, 1, false, C::zero_one, 0, 0, 0},
    {98, 1, false, C::zero_one, 0, 0, 0},
    {99, 1, false, C::zero_one, 0, 0, 0},
    {100, 1, false, C::zero_one, 0, 0, 0},
    {101, 1, false, C::zero_one_128, 0, 0, 128},
    {102, 1, false, C::zero_one, 0, 0, 0},
    {103, 1, false, C::zero_one, 0, 0, 0},
    {104, 1, true, C::range, -1, 2, 1},
    {105, 1, false, C::range, 0, 5, 0},
    {106, 1, false, C::range, 1, 7, 7},
    {107, 1, false, C::zero_one, 0, 0, 0},
    {108, 1, false, C::zero_one, 0, 0, 0},
    {109, 1, false, C::none, 0, 0, 1},
}};

// Lays out each field's default at its offset, lowest byte first, in the same order
// read_extended_field reads it back. The default 15728 (0x3D70) at offset 8 becomes 0x70, 0x3D, 0,
// 0.
constexpr std::array<std::uint8_t, kExtendedSize> make_defaults() {
  std::array<std::uint8_t, kExtendedSize> out{};
  for (const ExtendedField& f : kFields) {
    // The cast to unsigned keeps the two's complement bits, so a negative default would be stored
    // correctly by the shifts as well.
    const auto value = static_cast<std::uint64_t>(f.default_value);
    for (std::size_t i = 0; i < f.width; ++i) out[f.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return out;
}

// Worked out at compile time, so a field reaching past the extended options stops the build
// instead of writing out of bounds.
constexpr std::array<std::uint8_t, kExtendedSize> kDefaults = make_defaults();

// The index is the scheme's weapon slot and the value the simulation's weapon id; the two orders
// differ, slot 5 being id 48. The last six entries are the utilities in slots 39 to 44.
constexpr std::array<std::uint8_t, kStandardWeaponCount> kStandardIds{
    1,  2,  3,  6,  7,  48, 47, 8,  12, 11, 13, 14, 15, 27, 28, 22, 16, 17, 18, 20, 9,  32, 33,
    34, 37, 39, 38, 40, 21, 23, 35, 44, 4,  52, 43, 53, 5,  24, 26, 62, 63, 65, 64, 66, 67};
constexpr std::array<std::uint8_t, kSuperWeaponCount> kSuperIds{60, 42, 30, 36, 10, 41, 49, 51, 61, 55,
                                                                59, 45, 31, 46, 54, 19, 50, 29, 56};

// Only the range check looks at min and max; the other kinds ignore the zeros in their rows. A
// range of 0 to 0, as at offset 0, accepts nothing but 0.
bool passes(const ExtendedField& field, std::int64_t value) {
  switch (field.check) {
    case C::none:
      return true;
    case C::range:
      return value >= field.min && value <= field.max;
    case C::zero_one:
      return value == 0 || value == 1;
    case C::zero_one_128:
      return value == 0 || value == 1 || value == 128;
    case C::zero_255:
      return value == 0 || value == 255;
  }
  return false;
}

constexpr std::array<std::uint8_t, 4> kMagic{'S', 'C', 'H', 'M'};

}  // namespace

std::span<const ExtendedField> extended_fields() { return kFields; }

std::span<const std::uint8_t, kExtendedSize> default_extended_options() { return kDefaults; }

// Touches only the extended part of the block; the settings before it stay as they are.
void fill_default_extended(SchemeBlock& block) { std::ranges::copy(kDefaults, block.begin() + kExtendedAt); }

// Does no bounds check: the caller makes sure that offset + width lies inside the span, as
// check_extended_ranges does.
std::int64_t read_extended_field(std::span<const std::uint8_t> extended, const ExtendedField& field) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < field.width; ++i) value |= std::uint64_t{extended[field.offset + i]} << (8 * i);
  if (field.is_signed) {
    // Moves the field's top bit up to bit 63 and back again, which spreads the sign. For the
    // one-byte field at offset 73 the shift is 56, and 0xFF comes out as -1 instead of 255.
    const unsigned shift = 64 - 8 * field.width;
    return static_cast<std::int64_t>(value << shift) >> shift;
  }
  return static_cast<std::int64_t>(value);
}

// A value in the result means failure, and it is the offset of the first bad field in table order.
// That offset can be 0, so test whether there is a value, not what it is.
std::optional<std::uint8_t> check_extended_ranges(std::span<const std::uint8_t> extended) {
  for (const ExtendedField& field : kFields) {
    // Must come before the read, which trusts the span's length. A span that ends inside a field
    // fails with that field's offset.
    if (std::size_t{field.offset} + field.width > extended.size()) return field.offset;
    if (!passes(field, read_extended_field(extended, field))) return field.offset;
  }
  return std::nullopt;
}

std::expected<SchemeFile, SchemeFileError> read_scheme(pvr::utils::ByteView file, bool convert_legacy) {
  // Four letters and the version byte have to be there before any of them is looked at.
  if (file.size() < 5) return std::unexpected(SchemeFileError::too_short);
  for (std::size_t i = 0; i < kMagic.size(); ++i) {
    if (std::to_integer<std::uint8_t>(file[i]) != kMagic[i]) return std::unexpected(SchemeFileError::not_scheme);
  }
  SchemeFile result;
  result.version = std::to_integer<std::uint8_t>(file[4]);
  // The defaults go in before the file's bytes, so whatever the file doesn't reach keeps them: the
  // whole extended part for versions 1 and 2, the missing tail for a shorter version 3.
  fill_default_extended(result.block);
  const pvr::utils::ByteView data = file.subspan(5);
  // The count must not exceed the data's size, because first() requires that; each case below
  // makes sure of it before the call.
  const auto copy = [&](std::size_t count) {
    std::ranges::transform(data.first(count), result.block.begin(),
                           [](std::byte b) { return std::to_integer<std::uint8_t>(b); });
  };
  std::size_t copied = 0;
  switch (result.version) {
    case 1:
    case 2:
      copied = result.version == 1 ? kSuperWeaponsAt : kExtendedAt;
      // Versions 1 and 2 have a fixed length, 216 or 292 bytes after the header, and one byte less
      // is an error.
      if (data.size() < copied) return std::unexpected(SchemeFileError::cut_short);
      copy(copied);
      break;
    case 3:
      // Version 3 may stop anywhere within the extended options. Bytes past the block are not
      // copied, and the left-over test below rejects the file for them.
      copied = std::min(data.size(), kSchemeBlockSize);
      copy(copied);
      // The check runs on the filled block, not on the file, so a field the file ends inside is
      // judged with its remaining bytes taken from the default. A file too short to reach the
      // extended part passes here, since the defaults all pass, and is then reported as cut short.
      if (check_extended_ranges(std::span(result.block).subspan(kExtendedAt))) {
        return std::unexpected(SchemeFileError::out_of_range);
      }
      if (copied < kExtendedAt) return std::unexpected(SchemeFileError::cut_short);
      break;
    default:
      return std::unexpected(SchemeFileError::bad_version);
  }
  // Version-1 files of 297 bytes (a version-2 length) exist; their tail is
  // ignored.
  const bool long_version_1 = result.version == 1 && file.size() == 297;
  // Counts whatever follows the bytes taken: a version-2 file of 298 bytes fails here, as does a
  // version-3 file over 5 + 402 = 407.
  if (data.size() > copied && !long_version_1) return std::unexpected(SchemeFileError::left_over);
  // Conversion comes last, so it works only on a block whose file has passed every check above.
  if (convert_legacy) convert_legacy_settings(result.block);
  return result;
}

// Finds the lowest version that can hold the block. The extended options are looked at first
// because only version 3 stores them, whatever the super weapons say.
SchemeFileVersion scheme_file_version(const SchemeBlock& block) {
  // Searches backwards for the last byte that differs from its default; everything behind it can
  // be left out, since read_scheme fills it in again. If only offset 23 differs, the length is 24.
  for (std::size_t k = kExtendedSize; k-- > 0;) {
    if (block[kExtendedAt + k] != kDefaults[k]) return {3, k + 1};
  }
  for (std::size_t s = kStandardWeaponCount; s < kStandardWeaponCount + kSuperWeaponCount; ++s) {
    const std::size_t at = kWeaponSlotsAt + 4 * s;
    // The power byte (at + 1) is not looked at.
    if (block[at] != 0 || block[at + 2] != 0 || block[at + 3] != 0) return {2, 0};
  }
  return {1, 0};
}

// Writes the shortest file for the block. The range check comes first so that no file is made that
// read_scheme would refuse for its extended options.
std::expected<pvr::utils::Bytes, SchemeFileError> write_scheme(const SchemeBlock& block) {
  if (check_extended_ranges(std::span(block).subspan(kExtendedAt))) {
    return std::unexpected(SchemeFileError::out_of_range);
  }
  const SchemeFileVersion version = scheme_file_version(block);
  // With the 5-byte header this gives 221 bytes for version 1, 297 for version 2 and 298 to 407
  // for version 3; an extended length of 24 makes 5 + 292 + 24 = 321.
  const std::size_t length = version.version == 3   ? kExtendedAt + version.extended_length
                             : version.version == 2 ? kExtendedAt
                                                    : kSuperWeaponsAt;
  pvr::utils::Bytes out;
  out.reserve(5 + length);
  for (std::uint8_t c : kMagic) out.push_back(std::byte{c});
  out.push_back(std::byte{version.version});
  for (std::size_t i = 0; i < length; ++i) out.push_back(std::byte{block[i]});
  return out;
}

// at() checks the index and throws std::out_of_range, which the weapon icon functions pass on to
// their callers.
std::uint8_t standard_weapon_id(std::size_t slot) { return kStandardIds.at(slot); }
std::uint8_t super_weapon_id(std::size_t index) { return kSuperIds.at(index); }

}  // namespace pvr::assets
