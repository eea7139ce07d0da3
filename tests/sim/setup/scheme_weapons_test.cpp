/// @file scheme_weapons_test.cpp The scheme's weapon settings area copied
/// into the weapon table.
#include "sim/setup/scheme_weapons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace pvr::sim::setup {
namespace {

using Area = std::array<std::uint8_t, kWeaponAreaSize>;

/// A seeded pattern over every byte of the area.
Area pattern_area() {
  // The factor 37 is odd, so the low byte kept by the cast runs through 256 different values
  // before it repeats: byte 0 is 11, byte 1 is 48, byte 7 is 270 - 256 = 14. An applier that reads
  // a neighbouring byte therefore gets another value.
  Area area{};
  for (std::size_t k = 0; k < area.size(); ++k) area[k] = static_cast<std::uint8_t>(k * 37 + 11);
  return area;
}

// Builds a new table from the same flags on each call, so a test can change one copy and compare
// it with the result of a second call.
WeaponTable defaults() {
  WeaponTable table;
  build_weapon_table(table, make_weapon_flags(500, 0, 1920));
  return table;
}

// Settings must be assigned, not added to what the row holds, or the second pass would drift. The
// last check keeps an applier that does nothing from passing.
TEST(ApplySchemeWeapons, ApplyingTwiceGivesTheSameTable) {
  const Area area = pattern_area();
  auto once = defaults();
  apply_scheme_weapons(once, area);
  auto twice = once;
  apply_scheme_weapons(twice, area);
  EXPECT_EQ(once, twice);
  EXPECT_NE(once, defaults());
}

TEST(ApplySchemeWeapons, LeavesTheWeaponsWithoutSettingsAlone) {
  const std::set<std::int32_t> untouched{0,  10, 19, 29, 30, 31, 36, 41, 42, 45, 46,
                                         49, 50, 51, 54, 55, 56, 57, 58, 60, 61};
  auto table = defaults();
  apply_scheme_weapons(table, pattern_area());
  const auto before = defaults();
  std::set<std::int32_t> applied;
  // The set drops repeats, so two rows naming one weapon would leave it smaller than
  // kSchemeWeaponAppliers.
  for (const auto& row : scheme_weapon_appliers()) applied.insert(row.weapon);
  EXPECT_EQ(applied.size(), kSchemeWeaponAppliers);
  for (std::int32_t w = 0; w < static_cast<std::int32_t>(kWeaponCount); ++w) {
    const auto k = static_cast<std::size_t>(w);
    EXPECT_EQ(applied.contains(w), !untouched.contains(w)) << w;
    if (untouched.contains(w)) {
      EXPECT_EQ(table[k], before[k]) << "weapon " << w;
    } else {
      // Holds only while the pattern gives each applied weapon some value other than its default,
      // so a change to the pattern or the flags can break it too.
      EXPECT_NE(table[k], before[k]) << "weapon " << w;
    }
  }
}

TEST(ApplySchemeWeapons, SetsTheCommonWordsFromEachBase) {
  struct Case {
    std::uint8_t retreat;
    std::int32_t retreat_ms;
  };
  // The retreat byte is signed and is multiplied by 1000: 128 reads as -128 and gives -128000, 255
  // reads as -1 and gives -1000.
  const Case cases[] = {{0, 0}, {3, 3000}, {127, 127000}, {128, -128000}, {255, -1000}};
  for (const auto& c : cases) {
    Area area{};
    area[0] = 9;  // Bazooka from byte 0
    area[1] = 2;
    area[2] = 1;
    area[3] = c.retreat;
    area[404] = 4;  // Select Worm from byte 404
    area[407] = c.retreat;
    auto table = defaults();
    apply_scheme_weapons(table, area);
    EXPECT_EQ(table[1].words[weapon_word::crate_weight], 9);
    EXPECT_EQ(table[1].words[weapon_word::crate_count], 2);
    EXPECT_EQ(table[1].words[weapon_word::remembered], 1);
    EXPECT_EQ(table[1].words[weapon_word::retreat_ms], c.retreat_ms) << int{c.retreat};
    EXPECT_EQ(table[59].words[weapon_word::crate_weight], 4);
    EXPECT_EQ(table[59].words[weapon_word::retreat_ms], c.retreat_ms);
  }
}

TEST(ApplySchemeWeapons, GivesBothSuperSheepRowsTheSameSettings) {
  auto table = defaults();
  apply_scheme_weapons(table, pattern_area());
  const auto before = defaults();
  for (const std::size_t word : {3u, 7u, 9u, 10u, 19u, 20u, 21u, 35u}) {
    EXPECT_EQ(table[24].words[word], table[25].words[word]) << word;
  }
  // Their other words keep their own defaults.
  EXPECT_EQ(table[25].words[15 + 3 + 11], before[25].words[15 + 3 + 11]);
  // Word 29 still has to tell the two rows apart, so copying one whole row over the other would
  // fail here.
  EXPECT_NE(table[24].words[15 + 3 + 11], table[25].words[15 + 3 + 11]);
  EXPECT_EQ(table[24].words[15 + 3 + 25], before[24].words[15 + 3 + 25]);
}

TEST(ApplySchemeWeapons, ConvertsEachKindOfByte) {
  Area area{};
  area[242] = 7;     // Napalm Strike's fragment speed: 10000 / byte
  area[312] = 0;     // Petrol Bomb's: a zero divides as 1
  area[241] = 3;     // x 50
  area[194] = 0xFE;  // Mine's fuse: signed x 1000
  area[53] = 4;      // Grenade's fuse: x 1000
  area[16] = 0x34;   // Homing Missile's param_8: 16-bit
  area[17] = 0x12;
  area[278] = 0x11;  // Ninja Rope's packed word
  area[279] = 0x22;
  area[280] = 0x33;
  auto table = defaults();
  // The preset top byte shows that the rope's three bytes replace just the low 24 bits, lowest
  // byte first: 0x11, 0x22, 0x33 under 0xAB give 0xAB332211.
  table[37].words[14] = static_cast<std::int32_t>(0xAB000000u);
  apply_scheme_weapons(table, area);
  // 10000 / 7 is cut to 1428, not rounded.
  EXPECT_EQ(table[28].words[68], 1428);
  EXPECT_EQ(table[47].words[63], 10000);
  EXPECT_EQ(table[28].words[69], 150);
  EXPECT_EQ(table[22].words[16], -2000);
  EXPECT_EQ(table[6].words[35], 4000);
  EXPECT_EQ(table[2].words[50], 0x1234);
  EXPECT_EQ(static_cast<std::uint32_t>(table[37].words[14]), 0xAB332211u);
}

}  // namespace
}  // namespace pvr::sim::setup
