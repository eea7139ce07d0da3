/*
 * Exercises bounds-checked reads over a byte view, a chained writer whose output the reader must
 * give back, and case folding limited to ASCII. The reader moves a position forward only when a
 * read succeeds, while the free load functions take an offset and keep no state. A read that
 * doesn't fit gives nullopt, and a refused skip or seek gives false.
 */
#include "utils/bytes.h"

#include <gtest/gtest.h>

namespace pvr::utils {
namespace {

TEST(ByteReader, ReadsLittleEndianValuesAndStopsAtTheEnd) {
  const auto bytes = make_bytes({0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x7F});
  ByteReader reader(bytes);
  EXPECT_EQ(reader.u32(), 0x04030201u);
  EXPECT_EQ(reader.i16(), -2);
  EXPECT_EQ(reader.position(), 6u);
  // A value that doesn't fit gives none and leaves the position alone.
  EXPECT_EQ(reader.u16(), std::nullopt);
  EXPECT_EQ(reader.position(), 6u);
  EXPECT_EQ(reader.u8(), 0x7F);
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(reader.u8(), std::nullopt);
  EXPECT_FALSE(reader.skip(1));
  // The end itself, 7 in 7 bytes, is a valid position; one past it is not.
  EXPECT_TRUE(reader.seek(7));
  EXPECT_FALSE(reader.seek(8));
}

TEST(ByteReader, ChecksOffsetsThatWouldWrapAround) {
  const auto bytes = make_bytes({1, 2, 3, 4});
  // SIZE_MAX - 1 plus the 4 bytes wraps to 2, which a check on the sum would accept.
  EXPECT_EQ(load_u32(bytes, SIZE_MAX - 1), std::nullopt);
  EXPECT_EQ(sub_view(bytes, 2, SIZE_MAX), std::nullopt);
  EXPECT_EQ(load_u16(bytes, 2), 0x0403);
  EXPECT_EQ(load_u16(bytes, 3), std::nullopt);
}

TEST(ByteWriter, WritesWhatTheReaderReadsBack) {
  ByteWriter writer;
  writer.u8(0xAB).u16(0x1234).i32(-5).fixed_text("toolongtext", 4).fixed_text("ab", 4);
  // Offset 1 is the u16 behind the leading u8, so the patch replaces 0x1234 and leaves the size
  // alone.
  writer.patch_u16(1, 0x5678);
  const auto bytes = writer.take();
  // 1 + 2 + 4 + 4 + 4 bytes: a fixed text takes its full width, cut or padded with NULs.
  ASSERT_EQ(bytes.size(), 15u);
  ByteReader reader(bytes);
  EXPECT_EQ(reader.u8(), 0xAB);
  EXPECT_EQ(reader.u16(), 0x5678);
  EXPECT_EQ(reader.i32(), -5);
  EXPECT_EQ(text_of(*reader.bytes(4)), "tool");
  EXPECT_EQ(text_of(*reader.bytes(4)), std::string_view("ab\0\0", 4));
}

}  // namespace
}  // namespace pvr::utils

#include "utils/ascii.h"

namespace pvr::utils {
namespace {

TEST(AsciiCase, FoldsOnlyTheAsciiLetters) {
  EXPECT_TRUE(equals_ignoring_ascii_case("Gfx.DIR", "gfx.dir"));
  EXPECT_FALSE(equals_ignoring_ascii_case("\xC4", "\xE4"));  // no folding beyond ASCII
  EXPECT_FALSE(equals_ignoring_ascii_case("ab", "abc"));
  EXPECT_TRUE(starts_with_ignoring_ascii_case("Gamepad.South", "GAMEPAD."));
  EXPECT_FALSE(starts_with_ignoring_ascii_case("Game", "Gamepad."));
  EXPECT_TRUE(ends_with_ignoring_ascii_case("Beach.LEV", ".lev"));
  EXPECT_FALSE(ends_with_ignoring_ascii_case("lev", ".lev"));
  // '@' and '[' sit directly before 'A' and after 'Z', where an off-by-one range would fold them.
  EXPECT_EQ(fold_ascii('@'), '@');
  EXPECT_EQ(fold_ascii('['), '[');
}

}  // namespace
}  // namespace pvr::utils
