/// @file lz_test.cpp Unpacking LZ pixel streams.
#include "assets/pictures/lz.h"

#include <gtest/gtest.h>

#include <random>

#include "support/lz_writer.h"
#include "utils/bytes.h"

namespace pvr::assets {
namespace {

using utils::make_bytes;

ColourTable plus_100() {
  ColourTable table{};
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 100);
  return table;
}

TEST(UnpackLz, CommandsFromTheirBytes) {
  const auto table = plus_100();
  struct Case {
    const char* what;
    utils::Bytes input;
    std::vector<std::uint8_t> output;
    std::size_t consumed;
  };
  const Case cases[] = {
      {"end marker alone", make_bytes({0x80, 0x00}), {}, 2},
      {"literals are translated", make_bytes({0x01, 0x02, 0x80, 0x00, 0x55}), {101, 102}, 4},
      // n = 1, d = 0: distance 1, length 3; the copy repeats what it writes
      // and isn't translated again.
      {"short reference repeats", make_bytes({0x05, 0x88, 0x00, 0x80, 0x00}), {105, 105, 105, 105}, 5},
      // Distance 2 over two bytes, length 4: overlapping copy.
      {"short reference overlapping", make_bytes({0x01, 0x02, 0x90, 0x01, 0x80, 0x00}), {101, 102, 101, 102, 101, 102}, 6},
  };
  for (const Case& c : cases) {
    const auto out = unpack_lz(c.input, table, 1000);
    ASSERT_TRUE(out) << c.what;
    EXPECT_EQ(out->bytes, c.output) << c.what;
    EXPECT_EQ(out->consumed, c.consumed) << c.what;
  }
}

TEST(UnpackLz, LongReferenceHasNoPlusOne) {
  // 256 literals, then a long reference 0x81 0x00 c: distance 256, length c + 18;
  // the short reference 0x89 0x00 has distance 257.
  utils::ByteWriter in;
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 257; ++i) {
    in.u8(static_cast<std::uint8_t>(i % 128));
    expected.push_back(static_cast<std::uint8_t>(i % 128));
  }
  utils::ByteWriter long_ref(in.bytes());
  long_ref.u8(0x81).u8(0x00).u8(2).u8(0x80).u8(0x00);
  ColourTable same{};
  for (int i = 0; i < 256; ++i) same[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  auto out = unpack_lz(long_ref.bytes(), same, 10000);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->bytes.size(), 257u + 20);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(out->bytes[257 + i], expected[1 + i]);

  utils::ByteWriter short_ref(in.bytes());
  short_ref.u8(0x89).u8(0x00).u8(0x80).u8(0x00);
  out = unpack_lz(short_ref.bytes(), same, 10000);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->bytes.size(), 257u + 3);
  EXPECT_EQ(out->bytes[257], expected[0]);  // distance 257 reaches the first byte
}

TEST(UnpackLz, Errors) {
  const auto table = plus_100();
  struct Case {
    const char* what;
    utils::Bytes input;
    std::size_t limit;
    LzError error;
  };
  const Case cases[] = {
      {"empty input", {}, 10, LzError::cut_short},
      {"no end marker", make_bytes({0x01}), 10, LzError::cut_short},
      {"last byte opens a reference", make_bytes({0x01, 0x88}), 10, LzError::cut_short},
      {"long reference without its length", make_bytes({0x01, 0x81, 0x00}), 10, LzError::cut_short},
      {"reference at the start", make_bytes({0x88, 0x00, 0x80, 0x00}), 10, LzError::reference_before},
      {"reference before the start", make_bytes({0x01, 0x88, 0x01, 0x80, 0x00}), 10, LzError::reference_before},
      {"eleventh literal", make_bytes({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x80, 0x00}), 10, LzError::too_long},
      {"reference past the limit", make_bytes({1, 1, 1, 1, 1, 1, 1, 1, 0x88, 0x00, 0x80, 0x00}), 10, LzError::too_long},
  };
  for (const Case& c : cases) {
    const auto out = unpack_lz(c.input, table, c.limit);
    ASSERT_FALSE(out) << c.what;
    EXPECT_EQ(out.error(), c.error) << c.what;
  }
  // Exactly ten literals and the end marker fit a limit of 10; so does a
  // reference that ends at it.
  EXPECT_TRUE(unpack_lz(make_bytes({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x80, 0x00}), table, 10));
  EXPECT_TRUE(unpack_lz(make_bytes({1, 1, 1, 1, 1, 1, 1, 0x88, 0x00, 0x80, 0x00}), table, 10));
}

TEST(UnpackLz, IntoBufferMatchesGrowingOutput) {
  std::vector<std::uint8_t> values;
  for (int i = 0; i < 3000; ++i) values.push_back(static_cast<std::uint8_t>((i / 7) % 5 + (i % 100 == 0 ? 60 : 0)));
  const auto packed = test::lz_pack(values, 40);
  const auto table = plus_100();
  const auto grown = unpack_lz(packed, table, values.size());
  ASSERT_TRUE(grown);
  std::vector<std::uint8_t> buffer(values.size() + 5, 0);
  const auto into = unpack_lz_into(packed, table, buffer);
  ASSERT_TRUE(into);
  EXPECT_EQ(into->size, values.size());
  EXPECT_EQ(into->consumed, packed.size());
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 3000), grown->bytes);
  for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(grown->bytes[i], values[i] + 100);
  std::vector<std::uint8_t> small(2999);
  EXPECT_EQ(unpack_lz_into(packed, table, small).error(), LzError::too_long);
}

TEST(UnpackLz, EveryCommandFormInALongStreamGivesItsBytes) {
  // A seeded stream of literals and of short and long references of every
  // distance, most of them short enough to overlap what they write; the
  // expected bytes are made one command at a time, byte by byte.
  std::mt19937 random(21);
  const auto table = plus_100();
  utils::ByteWriter stream;
  std::vector<std::uint8_t> expected;
  const auto pick = [&random](std::size_t low, std::size_t high) {
    return low + static_cast<std::size_t>(random() % (high - low + 1));
  };
  while (expected.size() < 300'000) {
    const unsigned form = random() % 8;
    if (expected.size() < 8 || form < 3) {
      const auto code = static_cast<std::uint8_t>(random() % 128);
      stream.u8(code);
      expected.push_back(table[code]);
      continue;
    }
    const bool long_form = form >= 6;
    const std::size_t length = long_form ? pick(18, 273) : pick(3, 17);
    const std::size_t farthest = std::min(expected.size(), long_form ? std::size_t{2047} : std::size_t{2048});
    // Half of the references reach back at most 8 bytes.
    const std::size_t distance = random() % 2 == 0 ? pick(1, std::min<std::size_t>(8, farthest)) : pick(1, farthest);
    test::lz_reference(stream, distance, length);
    const std::size_t from = expected.size() - distance;
    for (std::size_t i = 0; i < length; ++i) expected.push_back(expected[from + i]);
  }
  // The farthest reach of the short form.
  test::lz_reference(stream, 2048, 5);
  for (std::size_t i = 0, from = expected.size() - 2048; i < 5; ++i) expected.push_back(expected[from + i]);
  stream.u8(0x80).u8(0x00);

  const auto grown = unpack_lz(stream.bytes(), table, expected.size());
  ASSERT_TRUE(grown);
  EXPECT_EQ(grown->consumed, stream.size());
  EXPECT_TRUE(grown->bytes == expected);
  std::vector<std::uint8_t> buffer(expected.size());
  const auto into = unpack_lz_into(stream.bytes(), table, buffer);
  ASSERT_TRUE(into);
  EXPECT_EQ(into->size, expected.size());
  EXPECT_EQ(into->consumed, stream.size());
  EXPECT_TRUE(buffer == expected);
  // One byte less room fails, before or inside the last reference.
  EXPECT_EQ(unpack_lz(stream.bytes(), table, expected.size() - 1).error(), LzError::too_long);
  buffer.pop_back();
  EXPECT_EQ(unpack_lz_into(stream.bytes(), table, buffer).error(), LzError::too_long);
}

}  // namespace
}  // namespace pvr::assets
