/// @file scheme_options.cpp Shown values and steps of scheme options and
/// weapon settings.
#include "assets/schemes/scheme_options.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace pvr::assets {

namespace {

using K = OptionValueKind;

// The step tables run in ascending order, and both last_step_at_most and the searches in
// scheme_option_step rely on that. They hold 16-bit values because a table may need 250 as well as
// -120; a chosen step is cast to a byte when it is stored.
constexpr std::int16_t kEnergy[] = {15, 30, 50, 75, 100, 150, 200, 250};
constexpr std::int16_t kWins[] = {0, 1, 2, 3, 5, 7, 9};
constexpr std::int16_t kThree[] = {0, 1, 2};
constexpr std::int16_t kTwo[] = {0, 1};
constexpr std::int16_t kFour[] = {0, 1, 2, 3};
// Negative steps are stored in two's complement: -120 becomes byte 136, which the signed_number
// kind reads back as -120. A step must therefore stay within -128 to 127.
constexpr std::int16_t kRoundTime[] = {-120, -90, -60, -30, 0, 5, 10, 15, 20, 25, 30, 60, 120};
constexpr std::int16_t kTurnTime[] = {-1, 15, 20, 30, 45, 60, 90, 120};
constexpr std::int16_t kRetreat[] = {0, 3, 5, 10};
constexpr std::int16_t kHotSeat[] = {0, 5, 10, 15};
constexpr std::int16_t kPercent[] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
constexpr std::int16_t kCrateEnergy[] = {25, 50, 75, 100, 150, 200, 250};
constexpr std::int16_t kFuse[] = {0, 1, 2, 3, 4};

// Byte 312: extended offset 20, the chance of no crate.
constexpr std::uint16_t kNoCrateByte = kExtendedAt + 20;

// Indexed by the number of the SchemeOption, so the rows must keep the order of the enum and of
// kKeys. Two pairs share one byte: the no-crate options use kNoCrateByte and the two object
// options use byte 17, so stepping one can change how the other reads. The object rows have no
// steps because their kinds compute values from packed bits.
const std::array<SchemeOptionDescriptor, kSchemeOptionCount> kDescriptors{{
    {21, K::number, kEnergy},
    {24, K::choice, kWins},
    {9, K::choice, kThree},
    {20, K::choice, kTwo},
    {6, K::choice, kTwo},
    {8, K::choice, kThree},
    {13, K::choice, kTwo},
    {5, K::choice, kTwo},
    {23, K::signed_number, kRoundTime},
    {22, K::signed_number, kTurnTime},
    {1, K::number, kRetreat},
    {2, K::number, kRetreat},
    {0, K::number, kHotSeat},
    {3, K::choice, kTwo},
    {12, K::percentage, kPercent},
    {14, K::percentage, kPercent},
    {16, K::percentage, kPercent},
    {15, K::number, kCrateEnergy},
    {kNoCrateByte, K::set, kTwo},
    {kNoCrateByte, K::percentage, kPercent},
    {17, K::objects, {}},
    {17, K::object_count, {}},
    {19, K::choice, kTwo},
    {18, K::mine_fuse, kFuse},
    {10, K::choice, kFour},
    {11, K::choice, kFour},
    {4, K::choice, kTwo},
}};

// Same order as SchemeOption and kDescriptors; a new option needs its entry at the same position
// in both tables.
constexpr std::array<std::string_view, kSchemeOptionCount> kKeys{
    "worm-energy",      "wins",           "worm-select",         "placing-worms",   "artillery-mode",
    "stockpiling",      "donor-cards",    "fall-damage",         "round-time",      "turn-time",
    "retreat-time",     "rope-retreat-time", "hot-seat-delay",   "show-round-time", "weapon-crates",
    "health-crates",    "utility-crates", "health-crate-energy", "set-no-crate-chance", "no-crate-chance",
    "objects",          "object-count",   "dud-mines",           "mine-fuse",       "sudden-death",
    "water-rise",       "automatic-replays"};

// The bytes that stand for the objects choices with the default count.
constexpr std::array<std::uint8_t, 4> kPlainObjects{0, 1, 2, 5};
// Count index 8, which also shows as 8, is the one that a plain byte implies. Indexes run from 1
// to 59, and 59 shows as 250.
constexpr std::int32_t kDefaultObjectCount = 8;
constexpr std::int32_t kObjectCounts = 59;

// Clamping here keeps lookups in kKeys and kDescriptors within bounds for a number cast from
// outside the enum.
std::size_t index_of(SchemeOption option) {
  return std::min<std::size_t>(static_cast<std::size_t>(option), kSchemeOptionCount - 1);
}

// The 5 is the last position of the six-entry tables in lobby_option_byte and lobby_scheme_option.
std::size_t lobby_index(LobbyOption option) { return std::min<std::size_t>(static_cast<std::size_t>(option), 5); }

// Objects choice k and count index f packed in byte 17.
std::int32_t objects_choice(std::uint8_t b) {
  // The plain bytes are looked up first because 5 means choice 3, while its low two bits alone
  // would give 1. Other bytes hold the choice in those bits: 45 gives 1.
  const auto found = std::ranges::find(kPlainObjects, b);
  if (found != kPlainObjects.end()) return static_cast<std::int32_t>(found - kPlainObjects.begin());
  return b & 3;
}

std::int32_t object_count_index(std::uint8_t b) {
  if (std::ranges::find(kPlainObjects, b) != kPlainObjects.end()) return kDefaultObjectCount;
  // The upper six bits hold the index plus 2: byte 45 gives 11 - 2 = 9. Bytes such as 3 or 255
  // fall outside 1 to 59 (-2 and 61) and read as the default count.
  const std::int32_t f = (b >> 2) - 2;
  return f >= 1 && f <= kObjectCounts ? f : kDefaultObjectCount;
}

// Inverse of objects_choice and object_count_index for k from 0 to 3 and f from 1 to 59. Packed
// bytes run from 12 to 247, so they never collide with the plain bytes 0, 1, 2 and 5. Choice 1
// with index 9 gives (11 << 2) | 1 = 45. The default count always gets the plain byte, so a 41,
// which reads as choice 1 with index 8, comes back as 1.
std::uint8_t pack_objects(std::int32_t k, std::int32_t f) {
  if (f == kDefaultObjectCount) return kPlainObjects[static_cast<std::size_t>(k)];
  return static_cast<std::uint8_t>(((f + 2) << 2) | k);
}

// Position of the last step not greater than v (0 when none is).
std::size_t last_step_at_most(std::span<const std::int16_t> steps, std::int32_t v) {
  std::size_t position = 0;
  // With the wins steps, a byte of 4 lies between 3 and 5 and gives position 3, the step 3; a byte
  // of 255 gives the last position.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] <= v) position = i;
  }
  return position;
}

// Pairs the place of a setting with how its byte reads, so that reading and writing go through the
// same address calculation.
struct WeaponByte {
  std::size_t at;
  bool is_signed;
};

WeaponByte weapon_byte(std::size_t slot, std::size_t setting) {
  // This check guards the block access of every weapon function below. The super weapons follow
  // directly after the standard ones, so one slot number covers both ranges.
  if (setting > 3 || slot >= kStandardWeaponCount + kSuperWeaponCount) throw std::out_of_range("weapon setting");
  // A slot takes four consecutive bytes, one per setting: slot 2, setting 3 lies 11 bytes after
  // kWeaponSlotsAt. Only setting 3 is unsigned.
  return {kWeaponSlotsAt + 4 * slot + setting, setting < 3};
}

std::int32_t raw_setting(const SchemeBlock& block, WeaponByte w) {
  // A byte of 255 reads as -1 for settings 0 to 2 but as 255 for setting 3.
  return w.is_signed ? static_cast<std::int8_t>(block[w.at]) : block[w.at];
}

// The clamp turns a stored 255 into 0 for a signed setting, since it reads as -1, and into 5 for
// setting 3.
std::int32_t clamped_setting(const SchemeBlock& block, std::size_t slot, std::size_t setting) {
  const WeaponByte w = weapon_byte(slot, setting);
  return std::clamp(raw_setting(block, w), 0, weapon_setting_max(setting));
}

// Steps from the clamped value, not the raw byte, so the index handed to step_index is always
// within range. The result is stored even when clamp keeps the value in place: a setting 3 byte of
// 200 stepped forwards with clamp becomes 5. Without clamp, ammunition 0 stepped backwards becomes
// 10.
std::uint8_t step_setting(SchemeBlock& block, std::size_t slot, std::size_t setting, bool backwards, bool clamp) {
  const WeaponByte w = weapon_byte(slot, setting);
  const auto values = static_cast<std::size_t>(weapon_setting_max(setting)) + 1;
  const std::size_t current = static_cast<std::size_t>(clamped_setting(block, slot, setting));
  block[w.at] = static_cast<std::uint8_t>(step_index(current, values, backwards, clamp));
  return block[w.at];
}

constexpr std::size_t kTeamWeaponsByte = 34;
constexpr std::size_t kSuperWeaponsByte = 35;
constexpr std::size_t kWinsByte = 24;
constexpr std::size_t kFirstTeamWeapon = 31;
constexpr std::size_t kFirstUtility = 39;

}  // namespace

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view scheme_option_key(SchemeOption option) { return kKeys[index_of(option)]; }

const SchemeOptionDescriptor& scheme_option_descriptor(SchemeOption option) { return kDescriptors[index_of(option)]; }

// The groups are consecutive runs of option numbers, and each limit is the last number of its
// group. An option inserted in the enum moves these limits as well as the tables.
std::uint8_t scheme_option_group(SchemeOption option) {
  const std::size_t i = index_of(option);
  if (i <= 7) return 0;
  if (i <= 13) return 1;
  if (i <= 19) return 2;
  if (i <= 23) return 3;
  if (i <= 25) return 4;
  return 5;
}

// Needs n of at least 1, since n - 1 is unsigned. With n = 5, stepping forwards from 4 gives 4
// with clamp and 0 without; stepping backwards from 0 gives 0 or 4.
std::size_t step_index(std::size_t i, std::size_t n, bool backwards, bool clamp) {
  if (backwards) {
    if (i == 0) return clamp ? 0 : n - 1;
    return i - 1;
  }
  // The comparison also catches an i beyond the end, which forwards is treated like the last
  // index.
  if (i + 1 >= n) return clamp ? n - 1 : 0;
  return i + 1;
}

// Choices give a position while percentages give the step itself: a wins byte of 5 reads as 4, its
// place in the table, but a crate byte of 55 reads as 50. Numbers come back as stored, even when
// they lie between two steps.
std::int32_t scheme_option_value(SchemeOption option, std::uint8_t b) {
  const SchemeOptionDescriptor& d = scheme_option_descriptor(option);
  switch (d.kind) {
    case K::choice:
      return static_cast<std::int32_t>(last_step_at_most(d.steps, b));
    case K::number:
      return b;
    case K::signed_number:
      return static_cast<std::int8_t>(b);
    case K::percentage:
      return d.steps[last_step_at_most(d.steps, b)];
    case K::set:
      return b == 255 ? 0 : 1;
    case K::objects:
      return objects_choice(b);
    // Indexes 1 to 29 show as they are, 30 to 43 as 30 to 95 in fives, and 44 to 59 as 100 to 250
    // in tens. For example, 31 gives (31 - 24) * 5 = 35 and 45 gives (45 - 34) * 10 = 110.
    case K::object_count: {
      const std::int32_t f = object_count_index(b);
      if (f < 30) return f;
      if (f < 44) return (f - 24) * 5;
      return (f - 34) * 10;
    }
    case K::mine_fuse:
      return b == 0 || b == 1 || b == 2 || b == 4 ? b : 3;
  }
  return 0;
}

std::int32_t scheme_option_of_block(const SchemeBlock& block, SchemeOption option) {
  return scheme_option_value(option, block[scheme_option_descriptor(option).byte]);
}

// Gives the new byte without touching a block; scheme_option_set_step and the lobby functions
// build on it. The byte is first read as its kind dictates, then moved, then encoded again.
std::uint8_t scheme_option_step(SchemeOption option, std::uint8_t b, bool backwards, bool clamp) {
  const SchemeOptionDescriptor& d = scheme_option_descriptor(option);
  const auto steps = d.steps;
  switch (d.kind) {
    case K::number:
    case K::signed_number: {
      const std::int32_t v = d.kind == K::number ? std::int32_t{b} : std::int32_t{static_cast<std::int8_t>(b)};
      // A byte between two steps goes to the nearest one in the direction asked for: a worm energy
      // of 60 becomes 75 forwards and 50 backwards. When no step lies that way, clamp keeps the
      // byte unchanged, even if it isn't a step, such as 255 for worm energy; otherwise it wraps
      // to the other end.
      if (!backwards) {
        const auto next = std::ranges::find_if(steps, [&](std::int16_t s) { return s > v; });
        if (next != steps.end()) return static_cast<std::uint8_t>(*next);
        return clamp ? b : static_cast<std::uint8_t>(steps.front());
      }
      // Searching from the end finds the greatest step below v. A turn time of 0 stepped backwards
      // finds -1, which is stored as 255.
      const auto previous = std::ranges::find_if(steps.rbegin(), steps.rend(), [&](std::int16_t s) { return s < v; });
      if (previous != steps.rend()) return static_cast<std::uint8_t>(*previous);
      return clamp ? b : static_cast<std::uint8_t>(steps.back());
    }
    case K::set: {
      // Index 0 stands for automatic (255) and index 1 for a set chance. Without clamp either
      // direction toggles; with clamp, backwards ends at automatic and forwards at set.
      const std::size_t index = step_index(b != 255 ? 1 : 0, 2, backwards, clamp);
      if (index == 0) return 255;
      // Leaving automatic starts at a chance of 0. A chance already set is kept when clamp stops
      // the step, so it isn't lost.
      return b == 255 ? 0 : b;
    }
    case K::objects: {
      // Moves the choice and packs it again with the count as it was: byte 45 (choice 1, index 9)
      // stepped forwards becomes 46.
      const auto k = static_cast<std::int32_t>(step_index(static_cast<std::size_t>(objects_choice(b)), 4, backwards, clamp));
      return pack_objects(k, object_count_index(b));
    }
    case K::object_count: {
      // Count indexes start at 1 and step_index works from 0, hence the 1 taken off and added
      // back. Byte 1 (choice 1, default index 8) stepped forwards gets index 9 and becomes 45.
      const std::int32_t f =
          static_cast<std::int32_t>(step_index(static_cast<std::size_t>(object_count_index(b) - 1),
                                               kObjectCounts, backwards, clamp)) + 1;
      return pack_objects(objects_choice(b), f);
    }
    case K::mine_fuse:
      // The shown fuse, 0 to 4, is its own index among five values, and the result is stored
      // directly. An unlisted byte such as 9 reads as 3, so it steps forwards to 4.
      return static_cast<std::uint8_t>(
          step_index(static_cast<std::size_t>(scheme_option_value(option, b)), 5, backwards, clamp));
    case K::choice:
    case K::percentage: {
      if (index_of(option) == static_cast<std::size_t>(SchemeOption::no_crate_chance) && b == 255) return 255;
      // The byte is first taken down to a step and moved from there, unlike the number kinds: a
      // wins byte of 4 counts as 3, so backwards gives 2 and forwards 5.
      const std::size_t p = last_step_at_most(steps, b);
      return static_cast<std::uint8_t>(steps[step_index(p, steps.size(), backwards, clamp)]);
    }
  }
  return b;
}

std::uint8_t scheme_option_set_step(SchemeBlock& block, SchemeOption option, bool backwards, bool clamp) {
  // The reference points into the block, so the assignment below also changes the other option
  // that shares this byte, if there is one.
  std::uint8_t& byte = block[scheme_option_descriptor(option).byte];
  byte = scheme_option_step(option, byte, backwards, clamp);
  return byte;
}

bool scheme_option_applies(const SchemeBlock& block, SchemeOption option) {
  const std::uint8_t objects = block[17];
  // Going through index_of makes numbers above 26 behave as automatic_replays, which ends in the
  // default case.
  switch (static_cast<SchemeOption>(index_of(option))) {
    case SchemeOption::no_crate_chance:
      return block[kNoCrateByte] != 255;
    case SchemeOption::object_count:
      if (objects == 0) return false;
      // The plain bytes are tested before the low bits, as in objects_choice. The count matters
      // for every choice but 0: byte 44 has low bits 0 and gives false, 46 gives true.
      if (objects == 1 || objects == 2 || objects == 5) return true;
      return (objects & 3) != 0;
    case SchemeOption::dud_mines:
    case SchemeOption::mine_fuse:
      // Mine settings matter for choices 1 and 3 only. Byte 46 holds choice 2, so they don't apply
      // although the object count does.
      if (objects == 0 || objects == 2) return false;
      if (objects == 1 || objects == 5) return true;
      return (objects & 3) == 1 || (objects & 3) == 3;
    case SchemeOption::water_rise:
      // Byte 10 is the one that the sudden_death option steps; water rise applies unless it is 0.
      return block[10] != 0;
    default:
      return true;
  }
}

// Repeats the byte positions that kDescriptors gives for the options in lobby_scheme_option, so
// the three tables must change together.
std::uint16_t lobby_option_byte(LobbyOption option) {
  constexpr std::uint16_t kBytes[] = {22, 23, 24, 9, 21, 20};
  return kBytes[lobby_index(option)];
}

SchemeOption lobby_scheme_option(LobbyOption option) {
  constexpr SchemeOption kOptions[] = {SchemeOption::turn_time,   SchemeOption::round_time,
                                       SchemeOption::wins,        SchemeOption::worm_select,
                                       SchemeOption::worm_energy, SchemeOption::placing_worms};
  return kOptions[lobby_index(option)];
}

std::int32_t lobby_option_value(LobbyOption option, std::uint8_t byte) {
  return scheme_option_value(lobby_scheme_option(option), byte);
}

std::uint8_t lobby_option_step(LobbyOption option, std::uint8_t byte, bool backwards, bool clamp) {
  return scheme_option_step(lobby_scheme_option(option), byte, backwards, clamp);
}

std::int32_t weapon_setting_max(std::size_t setting) {
  constexpr std::int32_t kMax[] = {10, 4, 9, 5};
  if (setting > 3) throw std::out_of_range("weapon setting");
  return kMax[setting];
}

// The clamp is skipped for the utilities, so their values can be negative or above the maximum: an
// ammunition byte of 255 reads as -1 in slot 40 but as 0 in slot 10.
std::int32_t weapon_setting_value(const SchemeBlock& block, std::size_t slot, std::size_t setting) {
  if (slot >= kStandardWeaponCount) throw std::out_of_range("standard weapon slot");
  if (slot >= kFirstUtility) return raw_setting(block, weapon_byte(slot, setting));
  return clamped_setting(block, slot, setting);
}

// Super weapon slots also have numbers above kFirstUtility, but they are clamped and can be
// stepped, which is why they have functions of their own.
std::int32_t super_weapon_setting_value(const SchemeBlock& block, std::size_t index, std::size_t setting) {
  if (index >= kSuperWeaponCount) throw std::out_of_range("super weapon");
  return clamped_setting(block, kStandardWeaponCount + index, setting);
}

std::uint8_t weapon_setting_step(SchemeBlock& block, std::size_t slot, std::size_t setting, bool backwards,
                                 bool clamp) {
  if (slot >= kStandardWeaponCount) throw std::out_of_range("standard weapon slot");
  // Returns the stored byte unchanged; going through weapon_byte still makes a setting above 3
  // throw.
  if (slot >= kFirstUtility) return block[weapon_byte(slot, setting).at];
  return step_setting(block, slot, setting, backwards, clamp);
}

std::uint8_t super_weapon_setting_step(SchemeBlock& block, std::size_t index, std::size_t setting, bool backwards,
                                       bool clamp) {
  if (index >= kSuperWeaponCount) throw std::out_of_range("super weapon");
  return step_setting(block, kStandardWeaponCount + index, setting, backwards, clamp);
}

bool super_weapons_on(const SchemeBlock& block) { return block[kSuperWeaponsByte] != 0; }
bool team_weapons_on(const SchemeBlock& block) { return block[kTeamWeaponsByte] != 0; }
// Any byte but 0 counts as on, so toggling a 2 gives 0 and toggling again gives 1, not 2.
void toggle_super_weapons(SchemeBlock& block) { block[kSuperWeaponsByte] = block[kSuperWeaponsByte] == 0 ? 1 : 0; }
void toggle_team_weapons(SchemeBlock& block) { block[kTeamWeaponsByte] = block[kTeamWeaponsByte] == 0 ? 1 : 0; }

bool scheme_weapon_listed(const SchemeBlock& block, std::size_t slot) {
  if (slot < kFirstTeamWeapon) return true;
  if (slot < kFirstUtility) return team_weapons_on(block);
  return false;
}

// Gives the raw count, not the position that scheme_option_value gives for wins: a byte of 4 stays
// 4 here and reads as 3 there.
std::uint8_t scheme_wins(const SchemeBlock& block) {
  const std::uint8_t wins = block[kWinsByte];
  return (wins & 0x80) != 0 ? 0 : wins;
}

}  // namespace pvr::assets
