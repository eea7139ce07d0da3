/// @file extension_test.cpp Extension records: stuffing, this program's own
/// record, reading, malformed records and the host's rewrite.
#include "protocol/lobby/extension.h"

#include <gtest/gtest.h>

#include <random>

namespace pvr::protocol::lobby {
namespace {

using utils::Bytes;

// One entry as it goes into a record: a length byte, a tag byte, then the low length bytes of
// value, lowest first. A length of -1 is written as that single byte, so its tag and value are
// ignored.
struct Entry {
  std::int8_t length;
  std::uint8_t tag;
  std::uint64_t value = 0;
};

/// The unstuffed tagged record of some entries.
Bytes unstuffed(const std::vector<Entry>& entries) {
  // The head is five bytes, the magic and a zero where the stuffing code will go, so the first
  // entry starts at index 5.
  utils::ByteWriter out;
  out.u32(kTaggedMagic).u8(0);
  for (const auto& e : entries) {
    out.i8(e.length);
    if (e.length == -1) continue;
    out.u8(e.tag);
    // A length below zero makes no turn of this loop, so an entry of -2 is written as its length
    // and tag alone. That gives the malformed case further down.
    for (int i = 0; i < e.length; ++i) out.u8(static_cast<std::uint8_t>(e.value >> (8 * i)));
  }
  return out.take();
}

/// A 49-byte field holding the stuffed record.
Bytes field_of(const Bytes& record) {
  // The zeros added by the resize supply the NUL that ends the stuffed record. A record of 48
  // bytes still leaves one.
  Bytes field = stuff_extension(record);
  field.resize(kExtensionFieldBytes);
  return field;
}

/// The (length, tag) pairs of a field's entries, in order.
std::vector<std::pair<int, int>> shape(const Bytes& field) {
  // The list is empty both for a record without entries and for one that can't be unstuffed or
  // whose entries don't tile it.
  std::vector<std::pair<int, int>> out;
  const auto record = unstuff_extension(field);
  if (!record || !entries_tile(*record)) return out;
  // The bound stops short of the zero that unstuffing adds at the end. An entry of length 2 moves
  // on by 4 bytes, one of -1 by a single byte.
  for (std::size_t at = 5; at + 1 < record->size();) {
    const auto length = static_cast<std::int8_t>((*record)[at]);
    out.emplace_back(length, length == -1 ? -1 : std::to_integer<int>((*record)[at + 1]));
    at += length == -1 ? 1 : static_cast<std::size_t>(length) + 2;
  }
  return out;
}

constexpr std::uint32_t kLoopback = 0x0100007F;  // 127, 0, 0, 1 read little-endian

TEST(Extension, StuffingRoundTripsAndLeavesNoZeroByte) {
  // The fixed seed gives the same 2000 records on each run, so a failure can be repeated.
  std::mt19937 random(110);
  for (int round = 0; round < 2000; ++round) {
    Bytes record = unstuffed({});
    // Sizes run from 5 to 48: the head at least, and at most what leaves one byte of the field for
    // the NUL.
    const std::size_t size = 5 + random() % 44;
    while (record.size() < size) record.push_back(static_cast<std::byte>(random() % 3 == 0 ? 0 : random() & 0xFF));
    Bytes field = field_of(record);
    // Finding no zero among the first record.size() bytes shows that stuffing replaced the zeros
    // in place.
    ASSERT_EQ(std::find(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(record.size()), std::byte{0}),
              field.begin() + static_cast<std::ptrdiff_t>(record.size()));
    const auto back = unstuff_extension(field);
    ASSERT_TRUE(back.has_value());
    // Unstuffing returns one zero more than was stuffed, so the expected record gets it too.
    record.push_back(std::byte{0});
    ASSERT_EQ(*back, record);
  }
}

TEST(Extension, OwnRecord) {
  const ExtensionSource source{0, true, 0, 0, 1, 0x1000};
  const Bytes field = make_extension(source);
  ASSERT_EQ(field.size(), kExtensionFieldBytes);
  EXPECT_EQ(shape(field), (std::vector<std::pair<int, int>>{{2, 0}, {1, 2}, {4, 3}, {4, 4}, {4, 5}}));
  const auto nul = std::find(field.begin(), field.end(), std::byte{0});
  // 5 head bytes, then 2 + 2, 1 + 2 and three times 4 + 2 bytes make 30.
  EXPECT_EQ(nul - field.begin(), 30) << "magic, code, five entries";
  const ExtensionValues values = read_extension(field);
  EXPECT_EQ(values.build, 1148);
  EXPECT_EQ(values.version, 500);
  EXPECT_EQ(values.byte_value, 0);
  EXPECT_EQ(values.address, 0u);
  EXPECT_EQ(values.word, 0u);
  // The last two values of the source, 1 and 0x1000, come together in the stamp as 0x1001.
  EXPECT_EQ(values.stamp[0], (0x1001u ^ kStampMask));
  EXPECT_FALSE(values.restamped);

  // The longest own record: with the word too, 34 bytes.
  const Bytes longest = make_extension({3, true, 0x0101, 0x04030201, 2, 3});
  // The word adds an entry of 2 + 2 bytes to the 30 above.
  EXPECT_EQ(std::find(longest.begin(), longest.end(), std::byte{0}) - longest.begin(), 34);
  EXPECT_EQ(read_extension(longest).word, 0x0101);
  EXPECT_EQ(read_extension(longest).address, 0x04030201u);
}

TEST(Extension, ReadsEachTagByItsLengths) {
  struct Case {
    std::string name;
    std::vector<Entry> entries;
    ExtensionValues expected;
  };
  // What reading gives when no entry is taken. Comparing whole values also catches a tag that
  // changes a field other than its own.
  ExtensionValues absent;
  auto with = [&](auto set) {
    ExtensionValues v = absent;
    set(v);
    return v;
  };
  // Builds and versions are signed, so 0xFFFE reads as -2 and 0x8000 as -32768, while the word
  // 0xBEEF stays positive. The address is stored masked, so the entry holds the loopback address
  // XORed with the mask and reads back plain. The 8-byte stamp is split into halves, 1 and 2, each
  // with its own mask.
  const std::vector<Case> cases = {
      {"a 2-byte build sign-extends", {{2, 0, 0xFFFE}}, with([](auto& v) { v.build = -2; })},
      {"a 4-byte build", {{4, 0, 70000}}, with([](auto& v) { v.build = 70000; })},
      {"a 3-byte build is skipped", {{3, 0, 5}}, absent},
      {"a word", {{2, 1, 0xBEEF}}, with([](auto& v) { v.word = 0xBEEF; })},
      {"a byte value of 8", {{1, 2, 8}}, with([](auto& v) { v.byte_value = 8; })},
      {"a byte value of 9 is left out", {{1, 2, 9}}, absent},
      {"a 2-byte byte value", {{2, 2, 3}}, with([](auto& v) { v.byte_value = 3; })},
      {"a 2-byte version", {{2, 3, 0x8000}}, with([](auto& v) { v.version = -32768; })},
      {"an address", {{4, 4, kLoopback ^ kAddressMask}}, with([](auto& v) { v.address = kLoopback; })},
      {"a long stamp", {{8, 5, 0x0000000200000001}},
       with([](auto& v) { v.stamp = {1 ^ kStampLowMask, 2 ^ kStampHighMask}; })},
      {"a later entry wins", {{2, 0, 5}, {2, 0, 6}}, with([](auto& v) { v.build = 6; })},
      {"unknown tags and empty entries are skipped", {{3, 9, 1}, {-1, 0}, {0, 0}, {2, 0, 7}},
       with([](auto& v) { v.build = 7; })},
  };
  for (const auto& c : cases) EXPECT_EQ(read_extension(field_of(unstuffed(c.entries))), c.expected) << c.name;
}

TEST(Extension, MalformedRecordsReadAsAbsent) {
  const ExtensionValues absent;
  Bytes old(kExtensionFieldBytes);
  // The old form has no entries: byte 4, right after its magic, is the build itself.
  utils::store_u32(old, 0, kOldMagic);
  old[4] = std::byte{29};
  ExtensionValues old_values;
  old_values.build = 29;
  EXPECT_EQ(read_extension(old), old_values);

  // The record takes nine bytes: magic at 0 to 3, stuffing code at 4, the entry at 5 to 8. The NUL
  // follows at 9.
  const Bytes good = field_of(unstuffed({{2, 0, 1148}}));
  Bytes overlong = unstuffed({{2, 0, 5}});
  // Index 5 is the entry's length byte. It now claims three value bytes where two were written, so
  // the entry runs past the record's end.
  overlong[5] = std::byte{3};
  auto changed = [&](std::size_t at, std::uint8_t value) {
    Bytes f = good;
    f[at] = std::byte{value};
    return f;
  };
  struct Case {
    std::string name;
    Bytes field;
  };
  // Only four record bytes follow the code at index 4, so a code of 9 leads beyond them. In the -2
  // case a good build of 5 comes after the bad entry and still isn't read: one bad length spoils
  // the whole record.
  const std::vector<Case> cases = {
      {"a stuffing code of 0", changed(4, 0)},
      {"a negative stuffing code", changed(4, 0x90)},
      {"a code that overshoots the end", changed(4, 9)},
      {"an entry length below -1", field_of(unstuffed({{-2, 0}, {2, 0, 5}}))},
      {"entries that run past the end", field_of(overlong)},
      {"no NUL in the field", Bytes(kExtensionFieldBytes, std::byte{0x5E})},
      {"another magic", Bytes{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}, std::byte{5}}},
      {"a short field", Bytes{std::byte{0x5E}, std::byte{0xE1}}},
      {"an empty field", Bytes{}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_extension(c.field), absent) << c.name;
  // The old form needs its byte 4.
  EXPECT_EQ(read_extension(Bytes(old.begin(), old.begin() + 4)), absent);
}

TEST(Extension, RestampPutsTheHostsVersionAndAddressFirst) {
  const Bytes guest = field_of(unstuffed({{2, 0, 900}, {4, 3, 300}, {4, 4, 0x11111111}}));
  const Bytes stored = restamp_extension(guest, 510, kLoopback);
  // The host's version and address replace the guest's own entries of tags 3 and 4, and the build
  // follows them.
  EXPECT_EQ(shape(stored), (std::vector<std::pair<int, int>>{{4, 3}, {4, 4}, {2, 0}}));
  const ExtensionValues values = read_extension(stored);
  EXPECT_TRUE(values.restamped);
  EXPECT_EQ(values.address, kLoopback);
  EXPECT_EQ(values.version, 510);
  EXPECT_EQ(values.build, 900);

  // Without an address the guest's own address entry stays.
  const Bytes kept = restamp_extension(guest, 510, 0);
  EXPECT_EQ(shape(kept), (std::vector<std::pair<int, int>>{{4, 3}, {2, 0}, {4, 4}}));
  // The record still begins with the host's version, but the build comes next instead of an
  // address, and that doesn't count as restamped.
  EXPECT_FALSE(read_extension(kept).restamped);
  EXPECT_EQ(read_extension(kept).address, 0x11111111u ^ kAddressMask);
}

TEST(Extension, RestampKeepsWhatFitsIn48Bytes) {
  // 5 + 6 + 6 own bytes; the guest's entries of 6, 1, 10 and 10 bytes fill
  // up to 44 (its version entry is left out); its next 6-byte entry doesn't
  // fit and ends the appending, though the 1-byte entry after it would.
  const Bytes guest = field_of(unstuffed({{4, 7, 1}, {-1, 0}, {8, 8, 2}, {8, 9, 3}, {4, 3, 4}, {4, 10, 5}, {-1, 0}}));
  // The entry that doesn't fit would take the 44 bytes to 50, past the 48 that leave room for the
  // NUL.
  const Bytes stored = restamp_extension(guest, 200, kLoopback);
  EXPECT_EQ(shape(stored), (std::vector<std::pair<int, int>>{{4, 3}, {4, 4}, {4, 7}, {-1, -1}, {8, 8}, {8, 9}}));
  EXPECT_EQ(std::find(stored.begin(), stored.end(), std::byte{0}) - stored.begin(), 44);

  Bytes old(kExtensionFieldBytes);
  utils::store_u32(old, 0, kOldMagic);
  old[4] = std::byte{77};
  // The old form's byte 4 is carried over as a 2-byte build entry behind the host's two.
  EXPECT_EQ(shape(restamp_extension(old, 100, kLoopback)), (std::vector<std::pair<int, int>>{{4, 3}, {4, 4}, {2, 0}}));
  EXPECT_EQ(read_extension(restamp_extension(old, 100, kLoopback)).build, 77);

  // Neither field can be read as a record, so nothing of it is kept and the host's two entries
  // stand alone.
  for (const Bytes& other : {Bytes(kExtensionFieldBytes), Bytes(kExtensionFieldBytes, std::byte{0x5E})}) {
    EXPECT_EQ(shape(restamp_extension(other, 100, kLoopback)), (std::vector<std::pair<int, int>>{{4, 3}, {4, 4}}));
  }
}

}  // namespace
}  // namespace pvr::protocol::lobby
