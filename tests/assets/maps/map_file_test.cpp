/// @file map_file_test.cpp Reading map files of every kind and checking their
/// level descriptions.
#include "assets/maps/map_file.h"

#include <gtest/gtest.h>

#include "support/png_writer_raw.h"

namespace pvr::assets {
namespace {

using pvr::utils::Bytes;

/// A drawn map file with a well-formed header, then one byte of map data.
Bytes drawn_file() {
  // The fault cases patch this file by offset: kind at 0, the 40-byte level at 4, LTRI at 44,
  // width at 54, the last value at 68. The header ends at 72 and the u8 makes 73 bytes, so
  // changing a field's size or place here means moving those offsets too.
  pvr::utils::ByteWriter out;
  out.u32(1).bytes(write_level_info(LevelInfo{}));
  out.u32(0x4952544C).u32(65).u16(1).u16(1920).u16(696).u16(7).u16(7).u16(2).u32(0).u32(0xFFFFFF).u8(9);
  return out.take();
}

// An empty result means the file was read, so a case's expected code can be compared with it
// directly, success included.
std::optional<std::uint8_t> code_of(const Bytes& file) {
  const auto map = read_map_file(file);
  if (map) return std::nullopt;
  return map.error().code;
}

// The cases also pin the order of the checks: kind 7 in 43 bytes gives 1 rather than 2, so the
// length is tested before the kind. A 7-byte picture map gives 7, so it isn't held to the 44
// bytes.
TEST(MapFile, RefusesEachFaultWithItsCode) {
  Bytes seeded = write_seeded_map(LevelInfo{});
  Bytes kind_7 = seeded;
  pvr::utils::store_u32(kind_7, 0, 7);
  Bytes drawn = drawn_file();
  Bytes wide = drawn;
  pvr::utils::store_u16(wide, 54, 1919);
  Bytes last = drawn;
  pvr::utils::store_u32(last, 68, 0x1FFFFFF);
  Bytes no_magic = drawn;
  no_magic[44] = std::byte{'X'};
  struct Case {
    const char* what;
    Bytes file;
    std::optional<std::uint8_t> code;
  };
  const std::vector<Case> cases = {
      {"3 bytes", Bytes(3), 0},
      {"a seeded map of 43 bytes", Bytes(seeded.begin(), seeded.end() - 1), 1},
      {"a seeded map of 44 bytes", seeded, std::nullopt},
      {"kind 7 of 44 bytes", kind_7, 2},
      {"kind 7 of 43 bytes", Bytes(kind_7.begin(), kind_7.end() - 1), 1},
      {"a drawn map of 71 bytes", Bytes(drawn.begin(), drawn.begin() + 71), 3},
      {"a drawn map without LTRI", no_magic, 4},
      {"a drawn map 1919 wide", wide, 5},
      {"a drawn map with a wrong last value", last, 6},
      {"a drawn map", drawn, std::nullopt},
      {"a picture map that isn't a PNG", pvr::utils::make_bytes({3, 0, 0, 0, 1, 2, 3}), 7},
  };
  for (const Case& c : cases) EXPECT_EQ(code_of(c.file), c.code) << c.what;
  // drawn_map begins at LTRI, after the kind and the level: 73 - 44 = 29 bytes, header included.
  EXPECT_EQ(read_map_file(drawn)->drawn_map.size(), 29u);
}

// The high 16 bits of theme_code are a signed group and the low 16 a number. A bad level gives
// code 8 whatever its fault; sub_code tells the faults apart.
TEST(MapFile, ChecksTheLevelsThemeAndSpawnPlaces) {
  struct Case {
    std::uint32_t theme_code;
    std::uint32_t last_field;
    std::optional<std::uint8_t> sub_code;
  };
  const std::vector<Case> cases = {
      {0xFFFF0005, 7, std::nullopt},  // group -1 may carry a last field
      {0x00020005, 0, 0},             // group 2
      {0x0000001C, 0, 1},             // number 28 is index 29
      {0x0001001C, 0, std::nullopt},  // index 28 is the last
      {0x0001001D, 0, 1},
      {0x00000005, 1, 3},             // a last field in group 0
  };
  for (const Case& c : cases) {
    LevelInfo level;
    level.theme_code = c.theme_code;
    level.last_field = c.last_field;
    const auto map = read_map_file(write_seeded_map(level));
    if (!c.sub_code) {
      EXPECT_TRUE(map.has_value()) << std::hex << c.theme_code;
    } else {
      ASSERT_FALSE(map.has_value()) << std::hex << c.theme_code;
      EXPECT_EQ(map.error().code, 8);
      EXPECT_EQ(map.error().sub_code, *c.sub_code) << std::hex << c.theme_code;
    }
  }
}

// Number 26 (0x1A) moves to index 27 in group -1 as well as in group 0, while groups 1 and -2 keep
// it at 26. A high half of 0xFFFF reads as -1.
TEST(MapFile, NumbersThemesSkippingIndex26InGroup0) {
  EXPECT_EQ(theme_index(25), (ThemeIndex{25, 0}));
  EXPECT_EQ(theme_index(26), (ThemeIndex{27, 0}));
  EXPECT_EQ(theme_index(0x1001A), (ThemeIndex{26, 1}));
  EXPECT_EQ(theme_index(0xFFFF001A), (ThemeIndex{27, -1}));
  EXPECT_EQ(theme_index(0xFFFE001A), (ThemeIndex{26, -2}));
}

TEST(MapFile, WritesASeededMapAsItsKindAndLevel) {
  LevelInfo level;
  level.land_seed = 0x01020304;
  level.water_level = 9;
  const Bytes file = write_seeded_map(level);
  ASSERT_EQ(file.size(), 44u);
  EXPECT_EQ(pvr::utils::get_u32(file, 0), 2u);
  const auto map = read_map_file(file);
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->kind, 2u);
  EXPECT_EQ(map->level, level);
  EXPECT_FALSE(map->picture.has_value());
}

}  // namespace
}  // namespace pvr::assets
