/// @file weapon_names.cpp The table of the weapons' shown names.
#include "app/weapon_names/weapon_names.h"

namespace pvr::app {

namespace {

constexpr std::array<std::string_view, kWeaponNameCount> kNames{
    // The scheme weapons, 0 to 44.
    "Bazooka", "Homing Missile", "Mortar", "Grenade", "Cluster Bomb", "Skunk", "Petrol Bomb", "Banana Bomb",
    "Handgun", "Shotgun", "Uzi", "Minigun", "Longbow", "Air Strike", "Napalm Strike", "Mine", "Fire Punch",
    "Dragon Ball", "Kamikaze", "Prod", "Battle Axe", "Blow Torch", "Pneumatic Drill", "Girder", "Ninja Rope",
    "Parachute", "Bungee", "Teleport", "Dynamite", "Sheep", "Baseball Bat", "Flame Thrower", "Homing Pigeon",
    "Mad Cow", "Holy Hand Grenade", "Old Woman", "Sheep Launcher", "Super Sheep", "Mole Bomb", "Jet Pack",
    "Low Gravity", "Laser Sight", "Fast Walk", "Invisibility", "Damage x2",
    // The super weapons, 45 to 63.
    "Freeze", "Super Banana Bomb", "Mine Strike", "Girder Starter Pack", "Earthquake", "Scales of Justice",
    "Ming Vase", "Carpet Bomb", "Magic Bullet", "Nuclear Test", "Select Worm", "Salvation Army", "Mole Squadron",
    "MB Bomb", "Concrete Donkey", "Suicide Bomber", "Sheep Strike", "Mail Strike", "Armageddon"};

// Flame Thrower, Mole Bomb, Old Woman, Homing Pigeon, Sheep Launcher, Mad
// Cow, Holy Hand Grenade, Super Sheep.
constexpr std::array<std::size_t, kTeamWeaponCount> kTeamWeapons{31, 38, 35, 32, 36, 33, 34, 37};

}  // namespace

const std::array<std::string_view, kWeaponNameCount>& weapon_names() { return kNames; }

std::string_view scheme_weapon_name(std::size_t index) {
  return index < kSchemeWeaponNameCount ? kNames[index] : std::string_view();
}

std::string_view super_weapon_name(std::size_t index) {
  return index < kSuperWeaponNameCount ? kNames[kSchemeWeaponNameCount + index] : std::string_view();
}

std::size_t team_weapon_number(std::size_t team_weapon) {
  return team_weapon < kTeamWeaponCount ? kTeamWeapons[team_weapon] : kSchemeWeaponNameCount;
}

}  // namespace pvr::app
