/// @file weapon_names_test.cpp The weapons' name table: its two ranges, their
/// ends, and the team weapons' scheme weapons.
#include "app/weapon_names/weapon_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pvr::app {
namespace {

// Scheme weapons take places 0 to 44 and super weapons follow, so super weapon n stands at 45 + n.
// The ends matter: a scheme number of 45 must give an empty name and not run on into "Freeze".
TEST(WeaponNames, SchemeAndSuperWeaponsShareOneTable) {
  EXPECT_EQ(scheme_weapon_name(0), "Bazooka");
  EXPECT_EQ(scheme_weapon_name(38), "Mole Bomb");
  EXPECT_EQ(scheme_weapon_name(39), "Jet Pack");
  EXPECT_EQ(scheme_weapon_name(44), "Damage x2");
  EXPECT_EQ(scheme_weapon_name(45), "");
  EXPECT_EQ(super_weapon_name(0), "Freeze");
  EXPECT_EQ(super_weapon_name(18), "Armageddon");
  EXPECT_EQ(super_weapon_name(19), "");
  EXPECT_EQ(weapon_names()[45], "Freeze");
  // Every name is there once.
  const std::set<std::string_view> distinct(weapon_names().begin(), weapon_names().end());
  // A set drops repeats, so a name listed twice would make it smaller than the table.
  EXPECT_EQ(distinct.size(), kWeaponNameCount);
  EXPECT_FALSE(distinct.contains(""));
}

TEST(WeaponNames, TeamWeaponsStandForSchemeWeapons) {
  const std::array<std::string_view, kTeamWeaponCount> expected{
      "Flame Thrower", "Mole Bomb", "Old Woman", "Homing Pigeon", "Sheep Launcher", "Mad Cow", "Holy Hand Grenade",
      "Super Sheep"};
  for (std::size_t w = 0; w < kTeamWeaponCount; ++w) {
    EXPECT_EQ(scheme_weapon_name(team_weapon_number(w)), expected[w]) << w;
  }
  // Team weapon 0 is scheme weapon 31, the Flame Thrower. A team number past the last, 8, must
  // lead to an empty name.
  EXPECT_EQ(team_weapon_number(0), 31u);
  EXPECT_EQ(scheme_weapon_name(team_weapon_number(8)), "");
}

}  // namespace
}  // namespace pvr::app
