/// @file extension.cpp Stuffing, reading and rewriting extension records.
#include "protocol/lobby/extension.h"

#include <algorithm>

namespace pvr::protocol::lobby {

namespace {

// Builds, parses and rewrites the tagged number records that travel in a player's text field.
// Writing collects plain entries in a RecordWriter, whose field() stuffs them and pads with NULs.
// Reading goes the other way: unstuff_extension, then entries_tile, and only then
// read_extension_entry for each entry, because the entry walk relies on the tiling check for its
// bounds. restamp_extension joins both paths, putting the host's entries before those it keeps of
// the guest.
constexpr std::size_t kCodeOffset = 4;
constexpr std::size_t kEntriesOffset = 5;

enum Tag : std::uint8_t {
  kBuildTag = 0,
  kWordTag = 1,
  kByteTag = 2,
  kVersionTag = 3,
  kAddressTag = 4,
  kStampTag = 5,
};

std::int8_t signed_at(utils::ByteView bytes, std::size_t offset) {
  return static_cast<std::int8_t>(std::to_integer<std::uint8_t>(bytes[offset]));
}

/// An unstuffed record under construction: magic, the 0 at 4, entries.
class RecordWriter {
 public:
  RecordWriter() { out_.u32(kTaggedMagic).u8(0); }

  // Only lengths 1, 2 and 4 write value bytes. Another length above 0 would leave an entry shorter
  // than it claims, and the record would no longer tile.
  void entry(Tag tag, std::uint32_t value, std::int8_t length) {
    out_.i8(length).u8(tag);
    if (length == 2) out_.u16(static_cast<std::uint16_t>(value));
    if (length == 1) out_.u8(static_cast<std::uint8_t>(value));
    if (length == 4) out_.u32(value);
  }
  /// Appends raw entry bytes when they keep the record within 48 bytes.
  bool append(utils::ByteView entry) {
    // Stuffing replaces bytes in place and adds none, so the unstuffed size can be tested here; 48
    // bytes leave one for the NUL in the 49-byte field.
    if (out_.size() + entry.size() > kMaxExtensionBytes) return false;
    out_.bytes(entry);
    return true;
  }
  /// Stuffed and NUL-padded to the field's width.
  utils::Bytes field() const {
    utils::Bytes field = stuff_extension(out_.bytes());
    field.resize(kExtensionFieldBytes);
    return field;
  }

 private:
  utils::ByteWriter out_;
};

/// The length of each entry, from its length byte; -1 moves on by one byte.
std::size_t entry_size(std::int8_t length) { return length == -1 ? 1 : static_cast<std::size_t>(length) + 2; }

}  // namespace

// From position 4 on, the bytes 00 02 01 00 07 become 03 02 01 02 07: the first zero is 3 before
// the next one, and the second is 2 before the end.
utils::Bytes stuff_extension(utils::ByteView unstuffed) {
  utils::Bytes record(unstuffed.begin(), unstuffed.end());
  const std::size_t end = record.size();
  // A temporary zero at the end stops the search below and makes the last distance reach exactly
  // to the record's end.
  record.push_back(std::byte{0});
  for (std::size_t at = kCodeOffset; at < end;) {
    std::size_t next = at + 1;
    while (record[next] != std::byte{0}) ++next;
    record[at] = static_cast<std::byte>(next - at);
    at = next;
  }
  record.pop_back();
  return record;
}

std::optional<utils::Bytes> unstuff_extension(utils::ByteView field) {
  const auto nul = std::find(field.begin(), field.end(), std::byte{0});
  if (nul == field.end()) return std::nullopt;
  const auto end = static_cast<std::size_t>(nul - field.begin());
  if (end < kCodeOffset) return std::nullopt;
  utils::Bytes record(field.begin(), nul);
  record.push_back(std::byte{0});
  std::size_t at = kCodeOffset;
  while (at < end) {
    const std::int8_t step = signed_at(record, at);
    // A code must move forward: 0 would loop for ever, and a negative one would step back.
    // Distances above 127 are refused with them.
    if (step <= 0) return std::nullopt;
    record[at] = std::byte{0};
    at += static_cast<std::size_t>(step);
  }
  // A last code that points past the end means a cut or damaged record.
  if (at != end) return std::nullopt;
  return record;
}

bool entries_tile(utils::ByteView unstuffed) {
  if (unstuffed.empty()) return false;
  const std::size_t end = unstuffed.size() - 1;
  std::size_t at = kEntriesOffset;
  while (at < end) {
    const std::int8_t length = signed_at(unstuffed, at);
    // Lengths below -1 must stop here, as entry_size(-2) is 0 and the walk would never advance.
    // Length 0 is valid and takes two bytes.
    if (length < -1) return false;
    at += entry_size(length);
  }
  return at == end;
}

void read_extension_entry(utils::ByteView unstuffed, std::size_t offset, ExtensionValues& values) {
  const std::int8_t length = signed_at(unstuffed, offset);
  if (length < 1) return;
  const auto value = utils::sub_view(unstuffed, offset + 2, static_cast<std::size_t>(length));
  if (!value) return;
  const auto tag = std::to_integer<std::uint8_t>(unstuffed[offset + 1]);
  const auto u16 = [&] { return utils::get_u16(*value, 0); };
  const auto u32 = [&](std::size_t at) { return utils::get_u32(*value, at); };
  switch (tag) {
    case kBuildTag:
    case kVersionTag: {
      std::int32_t number = 0;
      if (length == 2) {
        // The two-byte form is signed: FF FF reads as -1, not 65,535.
        number = static_cast<std::int16_t>(u16());
      } else if (length == 4) {
        number = static_cast<std::int32_t>(u32(0));
      } else {
        return;
      }
      (tag == kBuildTag ? values.build : values.version) = number;
      return;
    }
    case kWordTag:
      if (length == 2) values.word = u16();
      return;
    case kByteTag: {
      std::int32_t number = -1;
      if (length == 1) number = std::to_integer<std::uint8_t>((*value)[0]);
      if (length == 2) number = u16();
      // A value of 9 or more leaves what an earlier entry gave.
      if (number >= 0 && number < 9) values.byte_value = number;
      return;
    }
    case kAddressTag:
      if (length == 4) values.address = u32(0) ^ kAddressMask;
      return;
    case kStampTag:
      if (length == 4) values.stamp = {u32(0) ^ kStampMask, 0};
      if (length == 8) values.stamp = {u32(0) ^ kStampLowMask, u32(4) ^ kStampHighMask};
      return;
    default: return;
  }
}

utils::Bytes make_extension(const ExtensionSource& source) {
  RecordWriter record;
  // With every optional entry the record takes 5 + 4 + 3 + 4 + 6 + 6 + 6 = 34 bytes, within the 48
  // allowed. The build comes first, so read_extension doesn't take it for a restamped record.
  record.entry(kBuildTag, static_cast<std::uint32_t>(kOwnBuild), 2);
  if (source.has_byte_value) record.entry(kByteTag, source.byte_value, 1);
  if (source.word != 0) record.entry(kWordTag, source.word, 2);
  record.entry(kVersionTag, static_cast<std::uint32_t>(kOwnExtensionVersion), 4);
  record.entry(kAddressTag, source.address ^ kAddressMask, 4);
  record.entry(kStampTag, (source.stamp_base + source.stamp_low) ^ kStampMask, 4);
  return record.field();
}

ExtensionValues read_extension(utils::ByteView field) {
  ExtensionValues values;
  const auto magic = utils::load_u32(field, 0);
  if (!magic) return values;
  if (*magic == kOldMagic) {
    if (field.size() > 4) values.build = std::to_integer<std::uint8_t>(field[4]);
    return values;
  }
  if (*magic != kTaggedMagic) return values;
  const auto record = unstuff_extension(field);
  if (!record || !entries_tile(*record)) return values;
  // The two host entries fill bytes 5 to 10 and 11 to 16, so the shortest restamped record has 17
  // bytes; the size test also guards the fixed indexes.
  const utils::ByteView unstuffed(*record);
  // The unstuffed length is the record without its appended 0.
  values.restamped = unstuffed.size() - 1 > 16 && unstuffed[5] == std::byte{4} && unstuffed[6] == std::byte{kVersionTag} &&
                     unstuffed[11] == std::byte{4} && unstuffed[12] == std::byte{kAddressTag};
  const std::size_t end = unstuffed.size() - 1;
  // When a tag comes twice, the later usable entry wins.
  for (std::size_t at = kEntriesOffset; at < end; at += entry_size(signed_at(unstuffed, at))) {
    read_extension_entry(unstuffed, at, values);
  }
  return values;
}

utils::Bytes restamp_extension(utils::ByteView guest_field, std::int32_t version, std::uint32_t address) {
  RecordWriter record;
  record.entry(kVersionTag, static_cast<std::uint32_t>(version), 4);
  // Without an address of the host's own, the guest's address entry is kept below.
  if (address != 0) record.entry(kAddressTag, address ^ kAddressMask, 4);
  const auto magic = utils::load_u32(guest_field, 0);
  if (magic == kOldMagic && guest_field.size() > 4) {
    record.entry(kBuildTag, std::to_integer<std::uint8_t>(guest_field[4]), 2);
  } else if (magic == kTaggedMagic) {
    const auto guest = unstuff_extension(guest_field);
    if (guest && entries_tile(*guest)) {
      const utils::ByteView entries(*guest);
      const std::size_t end = entries.size() - 1;
      for (std::size_t at = kEntriesOffset; at < end;) {
        const std::int8_t length = signed_at(entries, at);
        const std::size_t size = entry_size(length);
        // Reading one past the entry's first byte stays in bounds even for the last one, thanks to
        // the appended 0.
        const auto tag = std::to_integer<std::uint8_t>(entries[at + 1]);
        // A one-byte entry has no tag of its own: its next byte starts the next entry.
        const bool replaced = length != -1 && (tag == kVersionTag || (address != 0 && tag == kAddressTag));
        // The first entry that doesn't fit ends the copy, even if a later one would fit. After 5 +
        // 6 + 6 = 17 bytes of the host's, 31 remain for the guest's.
        if (!replaced && !record.append(entries.subspan(at, size))) break;
        at += size;
      }
    }
  }
  return record.field();
}

}  // namespace pvr::protocol::lobby
