/// @file settings_record_test.cpp The settings block's byte layout and the
/// option area's little-endian access by position.
#include "sim/setup/settings_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace pvr::sim::setup {
namespace {

TEST(SettingsRecord, LaysTheBlockOutByteForByte) {
  SettingsRecord record = clear_request();
  // Taken before the writes below and read after them, so it has to be a view of the record's own
  // memory, not a copy.
  const auto bytes = settings_block_bytes(record);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; }));
  // The rules read option position 491 as block byte 55,651 and position
  // 465 as byte 55,625.
  record.block.options.set_u8(491, 0x91);
  record.block.options.set_u8(465, 0x65);
  record.block.options.set_logic_version(-2);
  record.block.alliance_rows[5].delays[70] = 0x1234;
  record.block.teams[5].worms[7].place_y = 0x0A0B0C0D;
  EXPECT_EQ(bytes[55651], std::byte{0x91});
  EXPECT_EQ(bytes[55625], std::byte{0x65});
  EXPECT_EQ(bytes[55160], std::byte{0xFE});
  EXPECT_EQ(bytes[55163], std::byte{0xFF});
  // Six rows of 286 bytes end at 55154, so delay 70 of the last row fills bytes 55152 and 55153,
  // low byte first.
  EXPECT_EQ(bytes[53438 + 6 * 286 - 2], std::byte{0x34});
  EXPECT_EQ(bytes[1104 + 6 * 3000 - 8], std::byte{0x0D});
}

TEST(OptionArea, ReadsAndWritesLittleEndianByPosition) {
  OptionArea o;
  o.set_i32(8, -0x1234568);
  o.set_u16(16, 0xBEEF);
  // Only the low byte of 0x1FF is stored; position 21 must stay 0.
  o.set_low(20, 1, 0x1FF);
  o.set_low(22, 2, -1);
  EXPECT_EQ(o.i32(8), -0x1234568);
  // -0x1234568 is 0xFEDCBA98 in two's complement, so its lowest byte is 0x98.
  EXPECT_EQ(o.u8(8), 0x98);
  EXPECT_EQ(o.u16(16), 0xBEEF);
  EXPECT_EQ(o.u8(20), 0xFF);
  EXPECT_EQ(o.u8(21), 0);
  EXPECT_EQ(o.u16(22), 0xFFFF);
  EXPECT_EQ(o.weapon_area()[0], 0xFF);
  EXPECT_EQ(o.weapon_area().size(), 408u);
  o.set_u8(569, 0xFE);
  EXPECT_EQ(o.extension_build(), -2);
  EXPECT_THROW((void)o.u8(612), std::out_of_range);
  // Position 610 lies inside the area, but a four-byte write would reach 613, so the check must
  // cover the whole width.
  EXPECT_THROW(o.set_i32(610, 1), std::out_of_range);
}

}  // namespace
}  // namespace pvr::sim::setup
