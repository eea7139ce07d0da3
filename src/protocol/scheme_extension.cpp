/// @file scheme_extension.cpp Defaults and range checks of a scheme's
/// extended options, by option-byte offset.
#include "protocol/scheme_extension.h"

#include <array>
#include <cstdint>

#include "utils/bytes.h"

namespace pvr::protocol::wagame {

namespace {

// Supplies the default extended option bytes and decides whether a given block of them is
// acceptable. Field offsets count from the first of all option bytes, so every access subtracts
// kExtendedOptionsStart: offset 300 is byte 8 of the block. extended_options_pass walks the
// kChecks table, lets field_value decode each field as little-endian, and stops at the first bad
// value. The field at 326 fits neither form of row and is tested after the table.
constexpr std::array<std::uint8_t, kExtendedOptionsBytes> kDefaults = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x0f, 0x70, 0x3d, 0x00, 0x00, 0xc2, 0xf5, 0x00, 0x00, 0xff, 0xff,
    0x00, 0x00, 0xff, 0x05, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x80, 0x80, 0x80, 0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x32, 0x33, 0x1e, 0xc8, 0x00, 0x00, 0x00,
    0x20, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x80, 0x80, 0x01, 0x01,
    0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01, 0x00, 0x07, 0x00,
    0x00, 0x01};

/// One checked field: its option-byte offset, width in bytes, signedness and
/// the allowed range (or the 0/1/128 set).
struct Check {
  // Must be at least 292, with offset + width at most 402, or field_value would index outside the
  // 110 bytes.
  std::uint16_t offset;
  std::uint8_t width;
  bool is_signed;
  // Both bounds are inclusive. They are 64 bits wide so that a full unsigned 4-byte value and a
  // negative one compare without wrapping.
  std::int64_t min;
  std::int64_t max;
  bool zero_one_128 = false;
};

constexpr Check range(std::uint16_t offset, std::uint8_t width, std::int64_t min, std::int64_t max) {
  return {offset, width, false, min, max};
}
constexpr Check signed_range(std::uint16_t offset, std::uint8_t width, std::int64_t min, std::int64_t max) {
  return {offset, width, true, min, max};
}
// The two zero bounds are never compared, because the flag selects the set test instead.
constexpr Check zero_one_128(std::uint16_t offset) { return {offset, 1, false, 0, 0, true}; }

// A byte covered by no row passes with any value, such as the one at 401. Row order doesn't affect
// the result. Rows 341 and 342 reject only zero, and an unsigned maximum of 2'147'483'647 rejects
// values whose top bit is set.
constexpr std::array kChecks = {
    range(292, 4, 0, 0),
    range(300, 4, 1, 13'107'200),
    range(304, 4, 0, 167'116),
    range(310, 1, 0, 1), range(311, 1, 0, 1), range(315, 1, 0, 1), range(319, 1, 0, 1),
    range(320, 1, 0, 1), range(321, 1, 0, 1), range(322, 1, 0, 1), range(323, 1, 0, 1),
    range(324, 1, 0, 1), range(327, 1, 0, 1), range(329, 1, 0, 1), range(333, 1, 0, 1),
    range(334, 1, 0, 1), range(335, 1, 0, 1), range(336, 1, 0, 1), range(338, 1, 0, 1),
    range(362, 1, 0, 1), range(363, 1, 0, 1), range(364, 1, 0, 1), range(367, 1, 0, 1),
    range(376, 1, 0, 1), range(381, 1, 0, 1), range(388, 1, 0, 1), range(389, 1, 0, 1),
    range(390, 1, 0, 1), range(391, 1, 0, 1), range(392, 1, 0, 1), range(394, 1, 0, 1),
    range(395, 1, 0, 1), range(399, 1, 0, 1), range(400, 1, 0, 1),
    range(325, 1, 0, 2), range(328, 1, 0, 2), range(366, 1, 0, 2),
    range(317, 1, 0, 3), range(318, 1, 0, 3), range(382, 1, 0, 3),
    range(397, 1, 0, 5),
    range(398, 1, 1, 7),
    range(341, 1, 1, 255),
    zero_one_128(330), zero_one_128(331), zero_one_128(332), zero_one_128(337), zero_one_128(360),
    zero_one_128(361), zero_one_128(393),
    signed_range(365, 1, -1, 1),
    signed_range(396, 1, -1, 2),
    range(342, 2, 1, 65'535),
    range(344, 4, 0, 2'147'483'647), range(348, 4, 0, 2'147'483'647), range(352, 4, 0, 2'147'483'647),
    range(356, 4, 4'096, 8'388'608),
    range(368, 4, 0, 65'536), range(377, 4, 0, 65'536),
    range(372, 4, 0, 16'384),
    signed_range(383, 4, -1'073'741'824, 1'073'741'824),
};

/// The one field at 326 whose allowed set is 0 or 255.
constexpr std::uint16_t kZeroOr255 = 326;

// Building the value byte by byte makes it independent of the host's byte order and of alignment.
// Bytes 0x34 0x12 at width 2 give 0x34 | 0x12 << 8 = 0x1234.
std::int64_t field_value(std::span<const std::byte, kExtendedOptionsBytes> extended, const Check& check) {
  std::uint64_t value = 0;
  const std::size_t at = check.offset - kExtendedOptionsStart;
  for (std::size_t i = 0; i < check.width; ++i) {
    value |= std::uint64_t{std::to_integer<std::uint8_t>(extended[at + i])} << (8 * i);
  }
  if (check.is_signed) {
    const std::uint64_t sign = std::uint64_t{1} << (8 * check.width - 1);
    // Extends the sign to 64 bits: byte 0xFF gives (255 ^ 128) - 128 = -1, and 0x01 gives 129 -
    // 128 = 1.
    return static_cast<std::int64_t>((value ^ sign) - sign);
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::span<const std::byte, kExtendedOptionsBytes> default_extended_options() {
  // Views static storage, so the span stays valid and the caller frees nothing.
  return std::span<const std::byte, kExtendedOptionsBytes>(reinterpret_cast<const std::byte*>(kDefaults.data()),
                                                           kDefaults.size());
}

bool extended_options_pass(std::span<const std::byte, kExtendedOptionsBytes> extended) {
  for (const Check& check : kChecks) {
    const std::int64_t value = field_value(extended, check);
    // The set needs exact comparisons: a range of 0 to 128 would also admit 2 to 127.
    if (check.zero_one_128 ? (value != 0 && value != 1 && value != 128) : (value < check.min || value > check.max)) {
      return false;
    }
  }
  const auto special = std::to_integer<std::uint8_t>(extended[kZeroOr255 - kExtendedOptionsStart]);
  return special == 0 || special == 255;
}

}  // namespace pvr::protocol::wagame
