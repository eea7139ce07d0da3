/// @file extension.h The players' extension records: a short zero-free
/// record in the 49-byte extension field of a player, holding tagged
/// numbers (build, logic version, the address the host sees, ...).
///
/// Its first four bytes, read as a u32 LE, tell its form: 0x697EE15E the
/// tagged form, 0x4096F86B the old form (byte 4 is the player's build),
/// anything else no values. The tagged form is the magic, a stuffing code
/// at 4 and the stuffed entries; stuffing turns each 0 byte from position 4
/// on into the distance to the next one, the record's end included, so that
/// the record passes through a NUL-ended text field. An unstuffed entry is
/// i8 length L, u8 tag, L value bytes (LE); a length of -1 is one byte with
/// no value. The entries tile the record from byte 5 to its end exactly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "utils/bytes.h"

namespace pvr::protocol::lobby {

inline constexpr std::size_t kExtensionFieldBytes = 49;
/// The longest record a field holds before its NUL.
inline constexpr std::size_t kMaxExtensionBytes = 48;
inline constexpr std::uint32_t kTaggedMagic = 0x697EE15E;
inline constexpr std::uint32_t kOldMagic = 0x4096F86B;
/// The address entry holds the address XOR this.
inline constexpr std::uint32_t kAddressMask = 0xA59557B4;
/// The build this program names itself with, and the version it writes.
inline constexpr std::int32_t kOwnBuild = 1148;
inline constexpr std::int32_t kOwnExtensionVersion = 500;

/// The stamp entry's masks are fixed values of the outside game's clients
/// that are not known here; neutral placeholders stand in this one place.
/// The stamp written is stamp_base + stamp_low (wrapping). The lobby never
/// decides anything by a stamp it reads.
inline constexpr std::uint32_t kStampMask = 0;
inline constexpr std::uint32_t kStampLowMask = 0;
inline constexpr std::uint32_t kStampHighMask = 0;
/// The fixed stamp base the lobby games make their own records with (a
/// placeholder as the masks are).
inline constexpr std::uint32_t kStampBase = 0;

/// What a record reads as; each value keeps its "absent" default when no
/// entry gives it.
struct ExtensionValues {
  std::int32_t build = -1;
  std::uint16_t word = 0;
  /// Taken only when below 9.
  std::int32_t byte_value = -1;
  std::int32_t version = std::numeric_limits<std::int32_t>::min();
  /// The player's IPv4 address as the host saw it: its four bytes in network
  /// order read little-endian.
  std::uint32_t address = 0;
  std::array<std::uint32_t, 2> stamp{};
  /// The shape a host's rewrite gives: longer than 16 bytes unstuffed, the
  /// first entry a 4-byte version and the second a 4-byte address.
  bool restamped = false;
  friend bool operator==(const ExtensionValues&, const ExtensionValues&) = default;
};

/// What this program makes its own record from.
struct ExtensionSource {
  std::uint8_t byte_value = 0;
  bool has_byte_value = false;
  std::uint16_t word = 0;
  /// As ExtensionValues::address.
  std::uint32_t address = 0;
  std::uint32_t stamp_low = 0;
  std::uint32_t stamp_base = 0;
};

/// Stuffs an unstuffed record (magic, 0 at 4, entries) of at most 48 bytes
/// with no other zero byte in its first 4; the result holds no zero byte.
utils::Bytes stuff_extension(utils::ByteView unstuffed);
/// The unstuffed record of a field's text (up to its NUL, which must lie
/// within the field) with a 0 appended at its end; none when malformed.
std::optional<utils::Bytes> unstuff_extension(utils::ByteView field);
/// Whether the entries of an unstuffed record (with its appended 0) tile
/// bytes 5 to its end exactly.
bool entries_tile(utils::ByteView unstuffed);
/// Takes the entry at `offset` of a record whose entries tile into the values.
void read_extension_entry(utils::ByteView unstuffed, std::size_t offset, ExtensionValues& values);

/// This program's own record, NUL-padded to 49 bytes.
utils::Bytes make_extension(const ExtensionSource& source);
/// Never fails: a malformed record gives the absent values.
ExtensionValues read_extension(utils::ByteView field);
/// The record a host stores and shows for a joining guest: its own version
/// and address entries (the address when not 0, as ExtensionValues::address)
/// first, then what it keeps of the guest's record within 48 bytes.
utils::Bytes restamp_extension(utils::ByteView guest_field, std::int32_t version, std::uint32_t address);

}  // namespace pvr::protocol::lobby
