/// @file level_info_test.cpp The level description's bytes, chunk form and seeds.
#include "assets/maps/files/level_info.h"

#include <gtest/gtest.h>

namespace pvr::assets {
namespace {

// The seeds are made of different byte values, so a swapped byte order or a mixed-up seed shows.
// The theme code has its top bit set and must survive as an unsigned value.
LevelInfo sample_level(std::uint16_t spawn_places) {
  return {.land_seed = 0x11223344,
          .object_seed = 0x55667788,
          .cavern = 1,
          .shape = 3,
          .border = 1,
          .objects_percent = 40,
          .bridges_percent = 60,
          .water_level = 25,
          .theme_code = 0xFFFF0005,
          .last_field = 0,
          .spawn_places = spawn_places};
}

TEST(LevelInfo, WritesTenLittleEndianFieldsAndReadsThemBack) {
  const auto level = sample_level(30);
  const auto bytes = write_level_info(level);
  // Field by field at its offset, little-endian.
  EXPECT_EQ(utils::get_u32(bytes, 0), 0x11223344u);
  // This checks the byte order without get_u32, which could share a mistake with the writer.
  EXPECT_EQ(bytes[0], std::byte{0x44});
  EXPECT_EQ(utils::get_u32(bytes, 4), 0x55667788u);
  EXPECT_EQ(utils::get_u32(bytes, 12), 3u);
  EXPECT_EQ(utils::get_u32(bytes, 24), 60u);
  EXPECT_EQ(utils::get_u32(bytes, 28), 25u);
  EXPECT_EQ(utils::get_u32(bytes, 32), 0xFFFF0005u);
  // The ten fields take 40 bytes and hold no spawn places, so the count is passed in for the
  // comparison to succeed.
  EXPECT_EQ(read_level_info(bytes, 30), level);
  // Spawn places come from the argument, not the bytes.
  EXPECT_EQ(read_level_info(bytes, 18).spawn_places, 18);
}

TEST(LevelInfo, ChunkCarriesSpawnPlacesOnlyWhenNotEighteen) {
  struct Case {
    std::uint16_t spawn_places;
    std::vector<std::uint8_t> tail;
  };
  // The count takes one byte up to 255 and two, low byte first, from 256: 300 is 0x012C and gives
  // 2C 01. Zero still writes a byte, because an absent tail stands for 18.
  for (const auto& c : std::vector<Case>{{18, {}}, {30, {0x1E}}, {255, {0xFF}}, {256, {0x00, 0x01}}, {300, {0x2C, 0x01}}, {0, {0x00}}}) {
    SCOPED_TRACE(c.spawn_places);
    const auto level = sample_level(c.spawn_places);
    const auto chunk = level_chunk_bytes(level);
    // This stops the test on a wrong size, since the loop below indexes up to the expected end.
    ASSERT_EQ(chunk.size(), 40 + c.tail.size());
    const auto fixed = write_level_info(level);
    EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), chunk.begin()));
    for (std::size_t i = 0; i < c.tail.size(); ++i) EXPECT_EQ(chunk[40 + i], std::byte{c.tail[i]});
  }
}

TEST(LevelInfo, SeedSequenceIsTwoRandDraws) {
  // The first draw fills the upper 16 bits and the second the lower: 38 * 65536 + 7719 = 2498087.
  // For seed 1 the draws are 41 and 18467.
  EXPECT_EQ(next_seed(0), 2498087u);
  EXPECT_EQ(next_seed(1), 2705443u);
}

}  // namespace
}  // namespace pvr::assets
