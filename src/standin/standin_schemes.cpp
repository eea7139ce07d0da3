/// @file standin_schemes.cpp The stand-in schemes' options and weapons.
#include "standin/standin_schemes.h"

#include <algorithm>
#include <array>

#include "standin/scheme_writer.h"

namespace pvr::standin {
namespace {

// General option bytes.
constexpr std::size_t kHotSeat = 0, kRetreat = 1, kRopeRetreat = 2, kShowRoundTime = 3, kFallDamage = 5,
                      kArtillery = 6, kStockpiling = 8, kSuddenDeath = 10, kWaterRise = 11, kWeaponCrates = 12,
                      kDonorCards = 13, kHealthCrates = 14, kHealthCrateEnergy = 15, kUtilityCrates = 16,
                      kObjects = 17, kMineFuse = 18, kPlacing = 20, kHealth = 21, kTurnTime = 22, kRoundTime = 23,
                      kWins = 24, kSuperWeapons = 35;

/// A weapon's four settings: ammunition (10 without end), power (2 is the
/// usual), delay in turns, crate probability.
struct Stock {
  std::uint8_t ammo, power, delay, crates;
};

/// The usual stock of the 45 standard slots, by slot (Bazooka first).
constexpr std::array<Stock, 45> kUsual{{
    {10, 2, 0, 0}, {2, 2, 0, 3}, {3, 2, 0, 2}, {10, 2, 0, 0}, {5, 2, 0, 3},   // Bazooka .. Cluster Bomb
    {1, 2, 0, 2}, {2, 2, 0, 2}, {1, 2, 2, 4}, {2, 2, 0, 2}, {10, 2, 0, 0},    // Skunk .. Shotgun
    {3, 2, 0, 2}, {1, 2, 1, 3}, {2, 2, 0, 2}, {1, 2, 2, 3}, {1, 2, 2, 3},     // Uzi .. Napalm Strike
    {2, 2, 0, 2}, {10, 2, 0, 0}, {2, 2, 0, 2}, {1, 2, 0, 2}, {10, 2, 0, 0},   // Mine .. Prod
    {1, 2, 1, 2}, {3, 2, 0, 2}, {3, 2, 0, 2}, {3, 2, 0, 2}, {5, 2, 0, 2},     // Battle Axe .. Ninja Rope
    {2, 2, 0, 2}, {2, 2, 0, 2}, {2, 2, 0, 2}, {2, 2, 0, 3}, {1, 2, 1, 3},     // Parachute .. Sheep
    {1, 2, 0, 2}, {1, 2, 0, 2}, {1, 2, 1, 2}, {1, 2, 1, 2}, {1, 2, 1, 2},     // Baseball Bat, team weapons
    {1, 2, 1, 2}, {1, 2, 1, 2}, {1, 2, 1, 2}, {1, 2, 1, 2}, {0, 0, 0, 3},     // team weapons, utilities
    {0, 0, 0, 3}, {0, 0, 0, 3}, {0, 0, 0, 3}, {0, 0, 0, 3}, {0, 0, 0, 3},
}};

struct Options {
  std::uint8_t turn_time = 45;
  std::uint8_t round_minutes = 15;
  std::uint8_t health = 100;
  std::uint8_t wins = 2;
  std::uint8_t water_rise = 1;
  std::uint8_t sudden_death = 0;
  bool artillery = false;
  bool placing = false;
  std::uint8_t objects = 5;  // mines and oil drums
  std::uint8_t crates = 40;
  int ammo_bonus = 0;        // added to every limited ammunition (1 to 9)
  bool super_weapons = false;
};

Options options_of(int number) {
  Options o;
  switch (number) {
    case 1:  // Beginner: time to think, more health, plenty of weapons
      o.turn_time = 60, o.round_minutes = 20, o.health = 150, o.ammo_bonus = 2;
      break;
    case 3:  // Pro
      o.turn_time = 30, o.round_minutes = 10, o.crates = 30;
      break;
    case 6:  // Artillery: worms can't move
      o.artillery = true, o.turn_time = 30, o.objects = 0;
      break;
    case 7:  // Classic
      o.turn_time = 60, o.round_minutes = 10, o.objects = 1;
      break;
    case 8:  // Armageddon: explosive crates and more strikes
      o.crates = 80, o.ammo_bonus = 1, o.health = 150;
      break;
    case 9:  // The Darkside
      o.health = 200, o.round_minutes = 20, o.objects = 2;
      break;
    case 11:  // Retro
      o.turn_time = 60, o.round_minutes = 10, o.crates = 20;
      break;
    case 13:  // Strategic: worms placed by hand, long turns
      o.placing = true, o.turn_time = 90, o.round_minutes = 25;
      break;
    case 14:  // Sudden Sinking: the water rises fast from early on
      o.round_minutes = 5, o.sudden_death = 2, o.water_rise = 3;
      break;
    case 15:  // Tournament
      o.turn_time = 45, o.round_minutes = 15, o.wins = 3, o.crates = 30;
      break;
    case 16:  // Blast Zone: explosives everywhere
      o.objects = 5, o.ammo_bonus = 3, o.health = 150;
      break;
    case 17:  // Full Wormage: every weapon without end, super weapons on
      o.super_weapons = true, o.ammo_bonus = 9, o.health = 200, o.round_minutes = 20;
      break;
    default:  // Intermediate and the other schemes of its name
      break;
  }
  return o;
}

}  // namespace

std::vector<std::uint8_t> standin_scheme_body(int number) {
  const Options o = options_of(number);
  std::vector<std::uint8_t> body(number == 5 || number == 17 ? 292 : 216, 0);
  body[kHotSeat] = 5;
  body[kRetreat] = 3;
  body[kRopeRetreat] = 5;
  body[kShowRoundTime] = 1;
  body[kFallDamage] = 1;
  body[kArtillery] = o.artillery ? 1 : 0;
  body[kStockpiling] = 0;
  body[kSuddenDeath] = o.sudden_death;
  body[kWaterRise] = o.water_rise;
  body[kWeaponCrates] = o.crates;
  body[kDonorCards] = 1;
  body[kHealthCrates] = 30;
  body[kHealthCrateEnergy] = 25;
  body[kUtilityCrates] = static_cast<std::uint8_t>(100 - o.crates - 30 > 0 ? 100 - o.crates - 30 : 0);
  body[kObjects] = o.objects;
  body[kMineFuse] = 3;
  body[kPlacing] = o.placing ? 1 : 0;
  body[kHealth] = o.health;
  body[kTurnTime] = o.turn_time;
  body[kRoundTime] = o.round_minutes;
  body[kWins] = o.wins;
  // Bytes 25 to 33 stay 0: worms are mortal, the land craters, no option
  // of the later versions is forced on.
  body[kSuperWeapons] = o.super_weapons ? 1 : 0;
  for (std::size_t slot = 0; slot < kUsual.size(); ++slot) {
    Stock stock = kUsual[slot];
    if (stock.ammo > 0 && stock.ammo < 10) stock.ammo = static_cast<std::uint8_t>(std::min(10, stock.ammo + o.ammo_bonus));
    if (o.super_weapons && slot < 39) stock.delay = 0;
    const std::size_t at = 36 + 4 * slot;
    body[at] = stock.ammo;
    body[at + 1] = stock.power;
    body[at + 2] = stock.delay;
    body[at + 3] = stock.crates;
  }
  if (body.size() > 216) {
    // The super weapons: one each, early, with Full Wormage; crates only
    // otherwise.
    for (std::size_t slot = 45; slot < 64; ++slot) {
      const std::size_t at = 36 + 4 * slot;
      body[at] = o.super_weapons ? 1 : 0;
      body[at + 1] = 2;
      body[at + 2] = o.super_weapons ? 2 : 0;
      body[at + 3] = 1;
    }
  }
  return body;
}

std::vector<PeResource> standin_scheme_resources() {
  std::vector<PeResource> resources;
  for (int n = 1; n <= 17; ++n) {
    const auto body = standin_scheme_body(n);
    resources.push_back({0, "SCHEMES", builtin_scheme_resource_id(n), 0x409, scheme_file(body.size() > 216 ? 2 : 1, body)});
  }
  return resources;
}

}  // namespace pvr::standin
