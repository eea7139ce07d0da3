/// @file weapon_table_test.cpp The weapon table's defaults against dumps of
/// every row for the newest and the oldest flags, the flags of each logic
/// version, and the checked ways to a row.
#include "sim/setup/weapon_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace pvr::sim::setup {
namespace {

/// A dump's non-zero words: "weapon word value" lines.
std::map<std::pair<int, int>, std::int32_t> read_dump(const std::string& name) {
  const char* source = std::getenv("PVR_SOURCE_DIR");
  EXPECT_NE(source, nullptr) << "PVR_SOURCE_DIR names the project's folder";
  std::map<std::pair<int, int>, std::int32_t> words;
  if (source == nullptr) return words;
  std::ifstream in(std::string(source) + "/tests/sim/setup/data/" + name);
  EXPECT_TRUE(in.good()) << name;
  int weapon = 0;
  int word = 0;
  std::int32_t value = 0;
  while (in >> weapon >> word >> value) words[{weapon, word}] = value;
  return words;
}

void expect_dump(const WeaponFlags& flags, const std::string& dump) {
  const auto expected = read_dump(dump);
  ASSERT_FALSE(expected.empty());
  WeaponTable table;
  table[7].words[90] = 5;  // set-up starts from a cleared table
  build_weapon_table(table, flags);
  for (int w = 0; w < static_cast<int>(kWeaponCount); ++w) {
    for (int k = 0; k < 116; ++k) {
      const auto it = expected.find({w, k});
      EXPECT_EQ(table[static_cast<std::size_t>(w)].words[static_cast<std::size_t>(k)],
                it == expected.end() ? 0 : it->second)
          << dump << ": weapon " << w << " word " << k;
    }
  }
}

TEST(BuildWeaponTable, GivesTheNewestDefaults) {
  expect_dump(make_weapon_flags(500, 0, 1920), "weapon_table_newest.txt");
}

TEST(BuildWeaponTable, GivesTheOldestDefaults) {
  expect_dump(make_weapon_flags(30, 2, 1920), "weapon_table_oldest.txt");
}

TEST(WeaponFlags, FollowTheLogicVersionAndOption) {
  struct Case {
    std::int32_t logic;
    std::uint8_t option;
    WeaponFlags flags;
  };
  const Case cases[] = {
      {30, 1, {0, 0, 0, 1, 700}},    {31, 1, {1, 0, 0, 1, 700}},      {32, 2, {1, 0, 0, 0, 700}},
      {33, 1, {1, 1, 0, 1, 700}},    {49, 1, {1, 1, 0, 1, 700}},      {50, 1, {1, 1, 0, 1, 32767}},
      {495, 1, {1, 1, 0, 1, 32767}}, {496, 255, {1, 1, 1, 0, 32767}},
  };
  for (const auto& c : cases) EXPECT_EQ(make_weapon_flags(c.logic, c.option, 700), c.flags) << c.logic;

  // The version values the flags select, at their boundaries.
  WeaponTable at_32;
  WeaponTable at_33;
  build_weapon_table(at_32, make_weapon_flags(32, 0, 700));
  build_weapon_table(at_33, make_weapon_flags(33, 0, 700));
  EXPECT_EQ(at_32[2].words[weapon_word::variant], 7);
  EXPECT_EQ(at_33[2].words[weapon_word::variant], 12);
  EXPECT_EQ(at_32[11].words[26], 700);
  WeaponTable at_495;
  WeaponTable at_496;
  build_weapon_table(at_495, make_weapon_flags(495, 0, 700));
  build_weapon_table(at_496, make_weapon_flags(496, 0, 700));
  // Sheep Launcher's first stage motion (ShotSpec from word 15, stage from 3).
  EXPECT_EQ(at_495[5].words[15 + 3 + 23], 2);
  EXPECT_EQ(at_496[5].words[15 + 3 + 23], 5);
}

TEST(WeaponInitialisers, ListEveryIdInOrder) {
  const auto initialisers = weapon_initialisers();
  for (std::size_t w = 0; w < kWeaponCount; ++w) {
    EXPECT_EQ(initialisers[w].weapon, static_cast<std::int32_t>(w));
    // Each initialiser stores into its own row only: words 0, 1 and 11 stay 0.
    WeaponEntry row;
    initialisers[w].initialise(row, make_weapon_flags(500, 0, 1920));
    EXPECT_EQ(row.words[0], 0);
    EXPECT_EQ(row.words[1], 0);
    EXPECT_EQ(row.words[11], 0);
  }
  EXPECT_EQ(weapon_name(1), "Bazooka");
  EXPECT_EQ(weapon_name(67), "Damage x2");
  EXPECT_EQ(weapon_name(25), "");
  EXPECT_EQ(weapon_name(71), "");
}

TEST(FindWeapon, NeverIndexesPastTheTable) {
  WeaponTable table;
  build_weapon_table(table, make_weapon_flags(500, 0, 1920));
  for (const std::int32_t id : {-1, 71, 255, 1 << 30}) {
    EXPECT_EQ(find_weapon(table, id), nullptr) << id;
    EXPECT_EQ(&weapon_or_none(table, id), &table[0]) << id;
  }
  EXPECT_EQ(find_weapon(table, 70), &table[70]);
  EXPECT_EQ(&weapon_or_none(table, 0), &table[0]);
  EXPECT_EQ(weapon_or_none(table, 71).words[weapon_word::weapon_class], 0);
}

}  // namespace
}  // namespace pvr::sim::setup
