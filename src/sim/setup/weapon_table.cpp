/// @file weapon_table.cpp The default rows of the weapon table: each row's
/// head from one table, then its launch record by its initialiser.
#include "sim/setup/weapon_table.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace pvr::sim::setup {

namespace {

/// The head of a row at the newest logic version (words 2 to 14, 114, 115);
/// launcher -1 leaves word 14 to the launch record.
struct Head {
  // The order here is only the column order of the table below. put_head sends each field to its
  // row word through the weapon_word constants, so a field may move here only together with its
  // column in kHeads. For weapon 11 the columns read as panel row 3, remembered 1, border 1, two
  // shots, commits 1, retreat 0, attack 1, crate weight -1, crate count 1, class 1, variant 5,
  // launcher 2, then 10 and 20 for words 114 and 115.
  std::int32_t panel_row, remembered, border, shots, commits, retreat_ms, attack, crate_weight, crate_count,
      weapon_class, variant, launcher, word_114, word_115;
};

// The position in the array is the weapon number; the trailing numbers are only comments. A list
// shorter than kWeaponCount would still compile and end in all-zero heads, whose launcher 0 would
// be written, unlike -1. Values that differ at old logic versions are not here but in put_head and
// launch_record.
constexpr std::array<Head, kWeaponCount> kHeads{{
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0},             // 0 no weapon
    {1, 1, 1, 1, 1, 0, 1, -1, 1, 1, 3, 3, 100, 100},         // 1
    {1, 0, 1, 1, 1, 0, 1, -1, 1, 1, 12, 3, 100, 100},        // 2
    {1, 1, 1, 1, 1, 0, 1, -1, 1, 1, 11, 3, 100, 100},        // 3
    {1, 0, 1, 1, 1, 0, 1, -1, 1, 1, 7, 3, 100, 100},         // 4
    {1, 0, 1, 1, 1, 0, 1, -1, 1, 1, 8, 3, 100, 0},           // 5
    {2, 1, 1, 1, 1, 0, 1, -1, 1, 1, 2, 3, 100, 70},          // 6
    {2, 1, 1, 1, 1, 0, 1, -1, 1, 1, 2, 3, 25, 70},           // 7
    {2, 0, 1, 1, 1, 0, 1, -1, 1, 1, 2, 3, 25, 100},          // 8
    {2, 0, 1, 1, 1, 0, 1, -1, 1, 4, 18, -1, 100, 0},         // 9
    {2, 0, 1, 1, 1, -1, 1, -1, 1, 4, 21, -1, 100, 0},        // 10
    {3, 1, 1, 2, 1, 0, 1, -1, 1, 1, 5, 2, 10, 20},           // 11
    {3, 1, 1, 1, 1, 0, 1, -1, 1, 1, 6, 2, 10, 10},           // 12
    {3, 1, 1, 1, 1, 0, 1, -1, 1, 1, 1, 2, 10, 20},           // 13
    {3, 0, 1, 1, 1, 0, 1, -1, 1, 1, 4, 2, 10, 20},           // 14
    {3, 1, 1, 2, 1, 0, 1, -1, 1, 1, 10, 4, 100, 100},        // 15
    {4, 1, 1, 1, 1, 0, 1, -1, 1, 4, 1, -1, 100, 0},          // 16
    {4, 1, 1, 1, 1, 0, 1, -1, 1, 4, 3, -1, 100, 0},          // 17
    {4, 0, 1, 1, 1, 0, 1, -1, 1, 4, 4, -1, 100, 0},          // 18
    {4, 0, 1, 1, 1, 0, 1, -1, 1, 4, 5, -1, 100, 0},          // 19
    {4, 0, 1, 1, 1, 0, 1, -1, 1, 4, 9, -1, 100, 0},          // 20
    {5, 0, 1, 1, 1, 5000, 1, -1, 1, 2, 0, 2, 50, 100},       // 21
    {5, 0, 1, 1, 1, 5000, 1, -1, 1, 2, 0, 1, 50, 0},         // 22
    {5, 0, 1, 1, 1, 0, 1, -1, 1, 2, 0, 2, 100, 0},           // 23
    {5, 0, 1, 1, 1, 0, 1, -1, 1, 2, 0, 2, 100, 0},           // 24
    {5, 0, 1, 1, 1, 0, 1, -1, 1, 2, 0, 2, 100, 0},           // 25
    {5, 0, 1, 1, 1, 0, 1, -1, 1, 2, 0, 2, 100, 0},           // 26
    {6, 0, 0, 1, 1, 0, 1, -1, 1, 3, 0, -1, 50, 100},         // 27
    {6, 0, 0, 1, 1, 0, 1, -1, 1, 3, 70, -1, 1, 0},           // 28
    {6, 0, 0, 1, 1, 0, 1, -1, 1, 3, 200, -1, 20, 100},       // 29
    {6, 0, 0, 1, 1, 0, 1, -1, 1, 3, 0, -1, 50, 100},         // 30
    {6, 0, 0, 1, 1, 0, 1, -1, 1, 3, 0, -1, 50, 100},         // 31
    {7, 1, 1, 1, 1, -1, 1, -1, 1, 4, 11, -1, 100, 0},        // 32
    {7, 1, 1, 1, 1, -1, 1, -1, 1, 4, 8, -1, 100, 0},         // 33
    {7, 0, 1, 1, 1, -1, 0, -1, 1, 4, 17, -1, 100, 0},        // 34
    {7, 1, 1, 1, 1, 0, 1, -1, 1, 4, 2, -1, 100, 0},          // 35
    {7, 0, 1, 5, 1, 0, 0, -1, 1, 4, 17, -1, 100, 0},         // 36
    {8, 0, 1, 1, 0, 0, 0, -1, 1, 4, 6, -1, 100, 0},          // 37
    {8, 0, 1, 1, 0, 0, 0, -1, 1, 4, 7, -1, 100, 0},          // 38
    {8, 0, 1, 1, 0, -1, 0, -1, 1, 4, 12, -1, 100, 0},        // 39
    {8, 0, 1, 1, 1, -1, 0, -1, 1, 4, 10, -1, 100, 0},        // 40
    {8, 0, 1, 1, 1, -1, 1, -1, 1, 4, 22, -1, 100, 0},        // 41
    {9, 0, 1, 1, 1, 0, 1, -1, 1, 1, 2, 3, 100, 100},         // 42
    {9, 0, 1, 1, 1, 0, 1, -1, 1, 1, 2, 3, 50, 0},            // 43
    {9, 1, 1, 1, 1, 0, 1, -1, 1, 1, 9, 1, 100, 100},         // 44
    {9, 0, 1, 1, 1, 0, 1, -1, 1, 2, 0, 2, 100, 0},           // 45
    {9, 0, 0, 1, 1, 0, 1, -1, 1, 3, 260, -1, 25, 100},       // 46
    {10, 1, 1, 1, 1, 0, 1, -1, 1, 1, 2, 3, 25, 0},           // 47
    {10, 0, 1, 1, 1, 0, 1, -1, 1, 2, 0, 2, 100, 0},          // 48
    {10, 0, 1, 1, 1, 5000, 1, -1, 1, 2, 0, 2, 50, 100},      // 49
    {10, 0, 0, 1, 1, 0, 1, -1, 1, 3, 0, -1, 10, 100},        // 50
    {10, 0, 0, 1, 1, 0, 1, -1, 1, 3, 0, -1, 10, 100},        // 51
    {11, 0, 1, 1, 1, 0, 1, -1, 1, 2, 1, 2, 100, 0},          // 52
    {11, 0, 1, 1, 1, 0, 1, -1, 1, 2, 0, 2, 100, 0},          // 53
    {11, 0, 0, 1, 1, 0, 1, -1, 1, 3, 0, -1, 50, 100},        // 54
    {11, 0, 1, 1, 1, -1, 1, -1, 1, 4, 16, -1, 100, 0},       // 55
    {11, 0, 0, 1, 1, -1, 1, -1, 1, 4, 24, -1, 100, 0},       // 56
    {12, 0, 1, 1, 1, -1, 0, 0, 1, 4, 14, -1, 100, 0},        // 57
    {12, 0, 1, 1, 1, -1, 0, 0, 1, 4, 13, -1, 100, 0},        // 58
    {12, 0, 1, 1, 0, 0, 0, -1, 1, 4, 15, -1, 100, 0},        // 59
    {12, 0, 1, 1, 1, -1, 0, -1, 1, 4, 20, -1, 100, 0},       // 60
    {12, 0, 1, 1, 1, 0, 1, -1, 1, 1, 7, 3, 100, 100},        // 61
    {0, 0, 1, 1, 0, -1, 0, -1, 1, 4, 23, -1, 100, 0},        // 62
    {0, 0, 1, 1, 0, 0, 0, -1, 1, 4, 19, -1, 100, 0},         // 63
    {0, 0, 1, 1, 0, 0, 0, -1, 1, 4, 19, -1, 100, 0},         // 64
    {0, 0, 1, 1, 0, 0, 0, -1, 1, 4, 19, -1, 100, 0},         // 65
    {0, 0, 1, 1, 0, 0, 0, -1, 1, 4, 19, -1, 100, 0},         // 66
    {0, 0, 1, 1, 0, 0, 0, -1, 1, 4, 19, -1, 100, 0},         // 67
    {0, 0, 1, 1, 0, 0, 0, -1, 1, 4, 19, -1, 100, 0},         // 68
    {0, 0, 1, 1, 1, -1, 0, -1, 1, 4, 19, -1, 100, 0},        // 69
    {0, 0, 1, 1, 1, -1, 0, -1, 1, 4, 19, -1, 100, 0},        // 70
}};

// Indexed by weapon number like kHeads. Entries 0, 25, 57, 58 and 68 to 70 are empty although
// those weapons have rows, so the gaps must stay to keep later names in place.
constexpr std::array<std::string_view, kWeaponCount> kNames{
    "",                  "Bazooka",         "Homing Missile",  "Mortar",         "Homing Pigeon",
    "Sheep Launcher",    "Grenade",         "Cluster Bomb",    "Banana Bomb",    "Battle Axe",
    "Earthquake",        "Shotgun",         "Handgun",         "Uzi",            "Minigun",
    "Longbow",           "Fire Punch",      "Dragon Ball",     "Kamikaze",       "Suicide Bomber",
    "Prod",              "Dynamite",        "Mine",            "Sheep",          "Super Sheep",
    "",                  "Mole Bomb",       "Air Strike",      "Napalm Strike",  "Mail Strike",
    "Mine Strike",       "Mole Squadron",   "Blow Torch",      "Pneumatic Drill", "Girder",
    "Baseball Bat",      "Girder Starter Pack", "Ninja Rope",  "Bungee",         "Parachute",
    "Teleport",          "Scales of Justice", "Super Banana Bomb", "Holy Hand Grenade", "Flame Thrower",
    "Salvation Army",    "MB Bomb",         "Petrol Bomb",     "Skunk",          "Ming Vase",
    "Sheep Strike",      "Carpet Bomb",     "Mad Cow",         "Old Woman",      "Concrete Donkey",
    "Nuclear Test",      "Armageddon",      "",                "",               "Select Worm",
    "Freeze",            "Magic Bullet",    "Jet Pack",        "Low Gravity",    "Fast Walk",
    "Laser Sight",       "Invisibility",    "Damage x2",       "",               "",
    "",
};

using Words = std::initializer_list<std::pair<std::size_t, std::int32_t>>;

/// Where a launch record starts in its row.
constexpr std::size_t kShotAt = 15;
// Strike rows use words 15 to 19 for the strike itself, so their ShotSpec starts five words later.
// It spans 94 words (52 before the fragment stage plus 42 in it), which ends at word 113, just
// short of head word 114; a later start would run into the head.
constexpr std::size_t kStrikeShotAt = 20;
// This is the launcher word itself, so a row using this start needs launcher -1 in kHeads and gets
// the first ShotSpec word there instead.
constexpr std::size_t kActionShotAt = 14;
/// The ShotSpec's stages and fragment words, by its own word number.
constexpr std::size_t kMainStage = 3;
// The main stage takes ShotSpec words 3 to 44 and the fragment words 45 to 51, which puts the
// second stage at 52.
constexpr std::size_t kFragmentStage = 52;
// Counted from the start of the ShotSpec, not of a stage: with the spec at row word 15 it is row
// word 60.
constexpr std::size_t kAfterEffect = 45;
// Counted from the start of a stage, as is the next constant. For the main stage of a spec at row
// word 15 it is row word 15 + 3 + 23 = 41.
constexpr std::size_t kStageMotion = 23;
constexpr std::size_t kStageLateMask = 24;

// Word numbers in the list are relative to `at`; with `at` 0 they are row words. Words not listed
// keep their value, and when two writes hit the same word the later one wins, which put_stage
// relies on.
void put(WeaponEntry& row, std::size_t at, Words words) {
  for (const auto& [word, value] : words) row.words.at(at + word) = value;
}

/// A stage given as its differences from the base stage; an empty list is a
/// stage of none (42 zero words, not the base).
void put_stage(WeaponEntry& row, std::size_t at, Words differences) {
  // Returning before the base is written is what makes an empty list mean no stage. A stage equal
  // to the base would have to list at least one base value, since an empty list cannot express it.
  if (differences.size() == 0) return;
  // The base goes in first so that the differences can override it. A base value that a stage does
  // not want must therefore be listed as an explicit zero: {8, 0} in weapon 2 clears the 131, and
  // leaving it out would keep it.
  put(row, at, {{2, 100}, {8, 131}, {10, 100}, {11, 50}, {12, 100}, {15, 100}, {28, 8}});
  put(row, at, differences);
}

/// A ShotSpec at word `at`: its three head words, the main stage, the
/// fragment words (by ShotSpec word number) and the fragments' stage.
void shot(WeaponEntry& row, std::size_t at, std::array<std::int32_t, 3> head, Words main, Words fragment_words,
          Words fragments) {
  // For weapon 1, with `at` 15, the head fills row words 15 to 17 and the main stage starts at 18,
  // so its {6, 48} lands in row word 24 while its unlisted word 10 keeps the base's 100.
  for (std::size_t k = 0; k < head.size(); ++k) row.words.at(at + k) = head[k];
  put_stage(row, at + kMainStage, main);
  // These pairs count from the start of the spec and not from a stage, so weapon 4's {46, 51} goes
  // to row word 61.
  put(row, at, fragment_words);
  put_stage(row, at + kFragmentStage, fragments);
}

/// The late collision mask of the fused shots: bit 5 is set from option
/// position 491 = 2 on.
void late_mask(WeaponEntry& row, std::size_t stage, const WeaponFlags& flags) {
  // The offset assumes a ShotSpec at kShotAt, so this does not fit the strike rows or weapon 56.
  // It must run after shot, which would otherwise overwrite the word. The stages it is used on
  // have motion word 2.
  auto& word = row.words.at(kShotAt + stage + kStageLateMask);
  // Weapon 6 lists 4331614, which has bit 5 clear; with option value 2 the OR gives 4331646, the
  // mask other shots list outright. With value 0 or 1 the listed number stays.
  if (!flags.option_below_2) word |= 0x20;
}

// Writes the head's words straight from the table and then the old-version exceptions. `id`
// indexes kHeads unchecked; the callers are the initialise instances, whose ids all lie below
// kWeaponCount.
void put_head(WeaponEntry& row, std::size_t id, const WeaponFlags& flags) {
  const Head& h = kHeads[id];
  using namespace weapon_word;
  row.words[panel_row] = h.panel_row;
  row.words[remembered] = h.remembered;
  row.words[usable_with_border] = h.border;
  row.words[shots_per_turn] = h.shots;
  row.words[commits_turn] = h.commits;
  row.words[retreat_ms] = h.retreat_ms;
  row.words[is_attack] = h.attack;
  row.words[crate_weight] = h.crate_weight;
  row.words[crate_count] = h.crate_count;
  row.words[weapon_class] = h.weapon_class;
  row.words[variant] = h.variant;
  // With -1 the word keeps what the table fill left, unless launch_record writes it. Weapon 9 gets
  // 50 there, while weapon 20's record does not touch it.
  if (h.launcher >= 0) row.words[launcher] = h.launcher;
  row.words[114] = h.word_114;
  row.words[115] = h.word_115;
  // Up to and including logic version 32, weapon 2 has variant 7 instead of 12, weapon 3 has
  // variant 3 instead of 11, and weapon 36 has a retreat of -1 instead of 0. This has to follow
  // the table writes, which would undo it.
  if (!flags.above_32) {
    if (id == 2) row.words[variant] = 7;
    if (id == 3) row.words[variant] = 3;
    if (id == 36) row.words[retreat_ms] = -1;
  }
}

/// The launch record of weapon `id`, with its flag-dependent values.
void launch_record(WeaponEntry& e, std::size_t id, const WeaponFlags& flags) {
  using weapon_word::launcher;
  using weapon_word::variant;
  // Passed for the main, fragment words or fragment stage to leave that part of the spec
  // untouched.
  constexpr Words none{};
  switch (id) {
    case 1:
      // Launcher and variant are not repeated here because kHeads already gave this row launcher
      // 3. The same holds for the other rows with a launcher in their head; their records start at
      // word 15.
      shot(e, kShotAt, {2, 0, 0},
           {{0, 137342}, {3, 50}, {6, 48}, {7, 2}, {9, 50}, {13, 100}, {17, 9000}, {23, 2}, {24, 4194304}, {25, 1}},
           none, none);
      break;
    case 2:
      shot(e, kShotAt, {2, 0, 0},
           {{0, 137342}, {3, 50}, {6, 59}, {7, 1}, {8, 0}, {17, 10000}, {23, 1}, {25, 58}, {26, 2}, {27, 131},
            {28, 50}, {29, 100}, {30, 50}, {31, 1}, {32, 500}, {33, 4500}},
           none, none);
      break;
    case 3:
      shot(e, kShotAt, {2, 100, 0},
           {{0, 137342}, {3, 30}, {6, 52}, {7, 2}, {9, 50}, {17, 9000}, {23, 2}, {24, 4194304}, {25, 1}},
           {{45, 1}, {47, 5}, {48, 30}, {49, 30}, {50, -1}, {51, 45}},
           {{0, 137278}, {3, 30}, {5, 1}, {6, 54}, {7, 2}, {9, 20}, {17, 9000}, {23, 2}, {24, 4194304}, {25, 1}});
      break;
    case 4:
      shot(e, kShotAt, {2, 33, 0},
           {{0, 4331646}, {3, 75}, {6, 175}, {7, 3}, {8, 0}, {17, 10000}, {23, 1}, {25, 175}, {26, 3}, {27, 134},
            {28, 10}, {29, 20}, {30, 50}, {31, 2}, {32, 500}, {33, 4500}},
           {{46, 51}}, none);
      break;
    case 5:
      // The {2, 0} removes the base stage's 100. Here the after effect is 3 and the fragment stage
      // is filled, where other shots with a fragment stage use 1.
      shot(e, kShotAt, {2, 50, 0},
           {{0, 137342}, {2, 0}, {6, 65}, {7, 2}, {9, 50}, {17, 20000}, {22, 1}, {23, 5}, {24, 4194304}, {25, 1}},
           {{45, 3}, {46, 50}, {47, 1}},
           {{3, 75}, {5, 1}, {6, 152}, {7, 6}, {16, 5000}, {17, 10000}, {22, 1}, {23, 3}, {24, 4331646},
            {25, 4331646}, {26, 100}, {27, 4}, {28, 0}, {31, 25}, {32, 100}, {33, 50}, {34, -10}});
      // Up to logic version 495 the main stage's motion drops from 5 to 2 and the after effect
      // from 3 to 1. Only these two words differ; the fragment words and stage written above stay.
      // It must follow shot, which writes both words.
      if (!flags.above_495) {
        e.words[kShotAt + kMainStage + kStageMotion] = 2;
        e.words[kShotAt + kAfterEffect] = 1;
      }
      break;
    case 6:
      shot(e, kShotAt, {2, 0, 1},
           {{3, 50}, {6, 50}, {7, 1}, {16, 5000}, {23, 2}, {24, 4331614}, {26, 100}, {27, 113}}, none, none);
      late_mask(e, kMainStage, flags);
      break;
    case 7:
      shot(e, kShotAt, {2, 0, 1},
           {{3, 30}, {6, 53}, {7, 1}, {16, 5000}, {23, 2}, {24, 4331614}, {26, 100}, {27, 113}},
           {{45, 1}, {47, 5}, {48, 30}, {49, 30}, {51, 45}},
           {{0, 137342}, {3, 30}, {5, 1}, {6, 54}, {7, 1}, {9, 20}, {17, 9000}, {23, 2}, {24, 4331614}, {26, 100},
            {27, 113}});
      late_mask(e, kMainStage, flags);
      // The fragments carry their own mask, in row word 15 + 52 + 24 = 91, so both stages need the
      // change or they would collide by different rules.
      late_mask(e, kFragmentStage, flags);
      break;
    case 8:
      shot(e, kShotAt, {2, 0, 1},
           {{3, 75}, {6, 51}, {7, 1}, {16, 5000}, {23, 2}, {24, 4331614}, {25, 60}, {26, 100}, {27, 111}},
           {{45, 1}, {47, 5}, {48, 35}, {49, 30}, {51, 45}},
           {{0, 137342}, {3, 75}, {5, 1}, {6, 51}, {7, 1}, {17, 9000}, {23, 2}, {24, 4331614}, {25, 60}, {26, 100},
            {27, 111}});
      late_mask(e, kMainStage, flags);
      late_mask(e, kFragmentStage, flags);
      break;
    case 9:
      // Rows with launcher -1 use word 14 as the first word of their own short record, so what
      // this number means depends on the row's class and variant, not on the launcher numbers in
      // kHeads.
      put(e, 0, {{launcher, 50}});
      break;
    case 11:
      // Weapons 11 to 14 have no ShotSpec: their pairs are plain row words. Word 26 comes from the
      // flags, so it is the land's width below logic version 50 and 32767 from then on.
      put(e, 0, {{15, 1}, {16, 500}, {18, 1}, {20, 4332670}, {22, 100}, {23, 25}, {25, 2}, {26, flags.reach}});
      break;
    case 12:
      put(e, 0,
          {{15, 3}, {16, 500}, {17, 5}, {18, 1}, {20, 4332670}, {22, 100}, {23, 5}, {25, 4}, {26, flags.reach}});
      break;
    case 13:
      put(e, 0, {{15, 10}, {17, 5}, {18, 1}, {20, 4332670}, {22, 200}, {23, 5}, {25, 5}, {26, flags.reach}});
      break;
    case 14:
      put(e, 0, {{15, 20}, {17, 20}, {18, 1}, {20, 4332670}, {22, 200}, {23, 5}, {25, 3}, {26, flags.reach}});
      break;
    case 15:
      put(e, 0, {{15, 15}});
      break;
    case 16:
      put(e, 0, {{launcher, 30}, {15, 30}, {16, 60}, {17, 100}});
      break;
    case 17:
      put(e, 0, {{launcher, 99}, {15, 100}, {16, 83}, {17, 30}, {18, 60}, {19, 60}, {20, 500}});
      break;
    case 18:
      put(e, 0, {{launcher, 500}, {15, 50}, {16, 95}, {17, 30}, {18, 120}, {19, 30}});
      break;
    case 19:
      put(e, 0, {{launcher, 5}, {15, 30}});
      break;
    case 20:
      put(e, 0, {{15, 5}, {16, 22}});
      break;
    case 21:
      shot(e, kShotAt, {2, 5, 1},
           {{1, 20}, {3, 75}, {6, 78}, {16, 5000}, {17, 5000}, {18, 65602}, {23, 2}, {24, 4331614}, {25, 30},
            {27, 113}},
           none, none);
      late_mask(e, kMainStage, flags);
      break;
    case 22:
      // The launcher is 1 here, as for weapon 44, and the words from 15 on are a short record
      // rather than a ShotSpec, so the stage offsets do not apply to it.
      put(e, 0, {{15, 48}, {16, 5000}, {17, 60}, {18, 3000}, {19, 20}, {20, 100}, {21, 50}});
      break;
    case 23:
      shot(e, kShotAt, {2, 5, 0},
           {{3, 75}, {6, 153}, {7, 6}, {16, 5000}, {17, 20000}, {22, 1}, {23, 3}, {24, 4331646}, {25, 4331646},
            {26, 100}, {27, 4}, {28, 0}, {31, 25}, {32, 100}, {33, 50}, {34, -10}},
           none, none);
      break;
    case 24:
      // The stage repeats weapon 23's and adds words 38 to 41, the last words of a stage. A change
      // meant for both weapons has to be made twice.
      shot(e, kShotAt, {2, 5, 0},
           {{3, 75}, {6, 153}, {7, 6}, {16, 5000}, {17, 20000}, {22, 1}, {23, 3}, {24, 4331646}, {25, 4331646},
            {26, 100}, {27, 4}, {28, 0}, {31, 25}, {32, 100}, {33, 50}, {34, -10}, {38, 154}, {39, 155}, {40, 76},
            {41, 65613}},
           none, none);
      break;
    case 25:
      // Differs from weapon 24 in stage words 11, 25, 38 and 39 only.
      shot(e, kShotAt, {2, 5, 0},
           {{3, 75}, {6, 153}, {7, 6}, {11, 200}, {16, 5000}, {17, 20000}, {22, 1}, {23, 3}, {24, 4331646},
            {25, 137342}, {26, 100}, {27, 4}, {28, 0}, {31, 25}, {32, 100}, {33, 50}, {34, -10}, {38, 156},
            {39, 157}, {40, 76}, {41, 65613}},
           none, none);
      break;
    case 26:
      // The fragment stage here is nearly the main stage of weapon 31: it differs in word 17
      // (20000 against 60000) and in setting word 22.
      shot(e, kShotAt, {2, 5, 0},
           {{6, 166}, {7, 6}, {16, 5000}, {17, 10000}, {18, 65575}, {22, 1}, {23, 3}, {24, 4331646}, {25, 4331646},
            {26, 50}, {27, 8}, {28, 0}, {31, 15}, {32, 75}, {33, 40}, {34, -4}},
           {{45, 1}, {47, 1}},
           {{0, 137340}, {3, 30}, {5, 1}, {6, 152}, {7, 6}, {8, 80}, {9, 50}, {10, 50}, {16, 5000}, {17, 20000},
            {22, 1}, {23, 4}, {24, 50}, {25, 50}, {26, 65574}, {27, 158}, {28, 159}, {29, 160}, {30, 160}});
      break;
    case 27:
      // Strike rows carry launcher -1 in kHeads and set word 14 here. They also write the variant
      // a second time; the two values agree now, but the one here wins because the head is put
      // first, so an edit in kHeads alone has no effect.
      put(e, 0, {{variant, 0}, {launcher, 87}, {15, 5}, {16, 32}, {17, 100}, {18, 52}, {19, 2}});
      shot(e, kStrikeShotAt, {2, 0, 0},
           {{0, 137342}, {3, 30}, {6, 60}, {7, 2}, {9, 10}, {17, 9000}, {23, 2}, {24, 4194304}, {25, 1}}, none,
           none);
      break;
    case 28:
      put(e, 0, {{variant, 70}, {launcher, 88}, {15, 5}, {16, 48}, {17, 100}, {18, 52}, {19, 2}});
      // The after effect is 2 with no fragment stage, as in weapon 47: words 47 to 49 are filled
      // but words 52 on are left alone.
      shot(e, kStrikeShotAt, {2, 0, 0},
           {{0, 137342}, {3, 25}, {6, 60}, {7, 2}, {9, 10}, {17, 500}, {23, 2}, {24, 4194304}, {25, 1}},
           {{45, 2}, {47, 10}, {48, 100}, {49, 5000}}, none);
      break;
    case 29:
      put(e, 0, {{variant, 200}, {launcher, 89}, {15, 5}, {16, 32}, {17, 100}, {18, 52}, {19, 2}});
      shot(e, kStrikeShotAt, {2, 0, 0},
           {{0, 137342}, {3, 50}, {6, 72}, {7, 5}, {12, 90}, {13, 70}, {14, 100}, {17, 20000}, {23, 2},
            {24, 4194304}, {25, 1}},
           none, none);
      break;
    case 30:
      // Word 19 is 0 in this row and 2 in the strike rows whose drop is a ShotSpec, so it has to
      // change together with the kind of record stored from word 20.
      put(e, 0, {{variant, 0}, {launcher, 87}, {15, 5}, {16, 50}, {17, 100}, {18, 52}, {19, 0}});
      // The drop record is a MineSpec.
      put(e, 0, {{20, 48}, {21, 5}, {22, flags.above_30 ? 60 : 124}, {23, 3000}, {24, 50}, {25, 100}, {26, 50}});
      break;
    case 31:
      put(e, 0, {{variant, 0}, {launcher, 87}, {15, 5}, {16, 50}, {17, 100}, {18, 52}, {19, 2}});
      shot(e, kStrikeShotAt, {2, 0, 0},
           {{0, 137340}, {3, 30}, {5, 1}, {6, 152}, {7, 6}, {8, 80}, {9, 50}, {10, 50}, {16, 5000}, {17, 60000},
            {23, 4}, {24, 50}, {25, 50}, {26, 65574}, {27, 158}, {28, 159}, {29, 160}, {30, 160}},
           none, none);
      break;
    case 32:
    // Weapons 32 and 33 share this record; their heads differ only in the variant, 11 against 8.
    case 33:
      put(e, 0, {{launcher, 15}, {15, 30}, {16, 45}, {17, 5000}});
      break;
    case 35:
      put(e, 0, {{launcher, 30}, {15, 120}});
      break;
    case 37:
      put(e, 0, {{launcher, 91139}});
      break;
    case 42:
      // No late_mask call follows because both stages already list 4331646, which has bit 5 set.
      // Option position 491 therefore makes no difference to this weapon's stages.
      shot(e, kShotAt, {2, 0, 0},
           {{3, 75}, {6, 51}, {7, 1}, {16, 3000}, {17, 10000}, {22, 1}, {23, 2}, {24, 4331646}, {25, 60}, {26, 100},
            {27, 111}},
           {{45, 1}, {47, 5}, {48, 45}, {49, 30}, {51, 25}},
           {{3, 75}, {5, 1}, {6, 51}, {7, 1}, {17, 9000}, {22, 1}, {23, 2}, {24, 4331646}, {25, 60}, {26, 100},
            {27, 111}});
      break;
    case 43:
      shot(e, kShotAt, {2, 0, 1},
           {{3, 100}, {6, 56}, {7, 1}, {16, 3000}, {17, 3000}, {19, 1}, {20, 104}, {21, 1800}, {23, 2},
            {24, 1078073438}, {25, 30}, {26, 100}, {27, 105}},
           none, none);
      // The listed 1078073438 also has bit 5 clear, so with option value 2 or more it becomes
      // 1078073470.
      late_mask(e, kMainStage, flags);
      break;
    case 44:
      put(e, 0, {{15, 56}, {17, 400}, {18, 2000}});
      break;
    case 45:
      shot(e, kShotAt, {2, 5, 0},
           {{3, 75}, {6, 163}, {7, 6}, {16, 5000}, {17, 10000}, {18, 65597}, {22, 1}, {23, 3}, {24, 4331646},
            {25, 4331646}, {26, 33}, {27, 4}, {28, 45}, {29, 25}, {32, 100}, {33, 50}, {34, -8}},
           {{45, 1}, {47, 5}, {48, 35}, {49, 50}, {51, 60}},
           {{0, 137342}, {3, 60}, {5, 1}, {6, 57}, {7, 1}, {17, 10000}, {21, 1800}, {23, 2}, {24, 4194304},
            {25, 1}});
      break;
    case 46:
      // The zeros are written out although the table starts from a fresh row, and launcher 0 is
      // given here since the head's -1 would not write one.
      put(e, 0, {{variant, 260}, {launcher, 0}, {15, 1}, {16, 0}, {17, 0}, {18, 0}, {19, 2}});
      shot(e, kStrikeShotAt, {2, 0, 0},
           {{0, 137342}, {3, 100}, {6, 71}, {7, 5}, {8, 133}, {9, 5}, {10, 20}, {11, 200}, {12, 90}, {13, 70},
            {14, 100}, {17, 9000}, {23, 2}, {24, 4194304}, {25, 1}},
           none, none);
      break;
    case 47:
      shot(e, kShotAt, {2, 0, 1},
           {{0, 137342}, {6, 55}, {7, 1}, {17, 9000}, {23, 2}, {24, 4194304}, {25, 1}, {26, 100}, {27, 113}},
           {{45, 2}, {47, 40}, {48, 100}, {49, 5000}, {50, 1}}, none);
      break;
    case 48:
      // The fragment stage repeats most of the main stage and adds words 35 to 37. A change to the
      // shared movement words has to be made in both lists.
      shot(e, kShotAt, {2, 5, 0},
           {{6, 173}, {7, 6}, {16, 5000}, {17, 5000}, {18, 65578}, {22, 1}, {23, 3}, {24, 4331646}, {25, 4331646},
            {26, 100}, {27, 4}, {28, 0}, {31, 15}, {32, 100}, {33, 43}, {34, -4}},
           {{45, 1}, {47, 1}},
           {{3, 30}, {5, 1}, {6, 173}, {7, 6}, {16, 5000}, {17, 5000}, {18, 65577}, {22, 1}, {23, 3},
            {24, 4331646}, {25, 4331646}, {26, 100}, {27, 4}, {28, 0}, {31, 15}, {32, 100}, {33, 43}, {34, -4},
            {35, 1}, {36, 5}, {37, 174}});
      break;
    case 49:
      shot(e, kShotAt, {2, 5, 1},
           {{1, 50}, {3, 75}, {6, 74}, {16, 5000}, {17, 5000}, {23, 2}, {24, 4331614}, {25, 30}, {27, 113}},
           {{45, 1}, {47, 3}, {48, 40}, {49, 30}, {51, 25}},
           {{0, 137342}, {1, 50}, {3, 75}, {5, 3}, {6, 75}, {7, 5}, {8, 132}, {17, 9000}, {23, 2}, {24, 4331614},
            {25, 30}, {27, 113}});
      late_mask(e, kMainStage, flags);
      late_mask(e, kFragmentStage, flags);
      break;
    case 50:
      put(e, 0, {{variant, 0}, {launcher, 90}, {15, 5}, {16, 32}, {17, 100}, {18, 6}, {19, 2}});
      shot(e, kStrikeShotAt, {2, 0, 0},
           {{3, 50}, {6, 64}, {7, 1}, {8, 80}, {9, 20}, {10, 50}, {11, 0}, {17, 9000}, {23, 2}, {24, 4194430},
            {25, 50}, {26, 30}, {29, 50}, {31, 100}, {32, 50}, {34, 2}},
           none, none);
      break;
    case 51:
      put(e, 0, {{variant, 0}, {launcher, 91}, {15, 5}, {16, 32}, {17, 100}, {18, 52}, {19, 2}});
      shot(e, kStrikeShotAt, {2, 0, 0},
           {{3, 30}, {6, 63}, {7, 6}, {17, 9000}, {23, 2}, {24, 4194430}, {25, 70}, {26, 30}, {29, 50}, {31, 100},
            {32, 30}, {34, 5}},
           none, none);
      break;
    case 52:
      shot(e, kShotAt, {2, 5, 0},
           {{3, 75}, {6, 164}, {7, 6}, {16, 5000}, {17, 10000}, {23, 3}, {24, 4331646}, {25, 4331646}, {26, 100},
            {27, 4}, {28, 45}, {29, 25}, {30, 49}, {31, -1}, {32, 100}, {33, 50}, {34, -10}},
           none, none);
      break;
    case 53:
      shot(e, kShotAt, {2, 5, 0},
           {{3, 75}, {6, 162}, {7, 6}, {16, 5000}, {17, 10000}, {18, 65601}, {23, 3}, {24, 4331646}, {25, 4331646},
            {26, 33}, {27, 4}, {28, 45}, {29, 25}, {32, 100}, {33, 50}},
           none, none);
      break;
    case 54:
      put(e, 0, {{variant, 0}, {launcher, 0}, {15, 1}, {16, 0}, {17, 0}, {18, 102}, {19, 2}});
      // The first head word is 8, while the other shots in this switch have 2. The {11, 0} clears
      // the base stage's 50 and {15, 200} replaces its 100.
      shot(e, kStrikeShotAt, {8, 0, 0},
           {{1, 100}, {3, 100}, {6, 82}, {7, 2}, {11, 0}, {15, 200}, {17, 16000}, {23, 2}, {24, 118}, {25, 70},
            {27, 103}, {30, 100}, {31, 100}, {32, 100}},
           none, none);
      break;
    case 55:
      put(e, 0, {{launcher, 120}, {15, 2}});
      break;
    case 56:
      // Armageddon keeps the ShotSpec of its rain.
      shot(e, kActionShotAt, {2, 0, 0},
           {{0, 137342}, {3, 75}, {4, 50}, {6, 66}, {7, 6}, {9, 50}, {10, 300}, {17, 9000}, {23, 2}, {24, 4194304},
            {25, 1}},
           none, none);
      break;
    case 61:
      shot(e, kShotAt, {2, 66, 0},
           {{0, 137342}, {3, 100}, {6, 49}, {7, 1}, {8, 0}, {17, 10000}, {18, 65598}, {23, 1}, {25, 49}, {26, 2},
            {27, 135}, {28, 50}, {29, 100}, {30, 50}, {31, 2}, {32, 100}, {33, 9900}},
           none, none);
      break;
    case 62:
      put(e, 0, {{launcher, 50}});
      break;
    case 64:
      // Weapons 63 to 70 share class 4 and variant 19, and word 15 tells them apart, running from
      // 1 for weapon 64 to 7 for weapon 70. Weapon 63 leaves the word as filled. From weapon 67
      // on, word 14 is 1 as well.
      put(e, 0, {{15, 1}});
      break;
    case 65:
      put(e, 0, {{15, 2}});
      break;
    case 66:
      put(e, 0, {{15, 3}});
      break;
    case 67:
      put(e, 0, {{launcher, 1}, {15, 4}});
      break;
    case 68:
      put(e, 0, {{launcher, 1}, {15, 5}});
      break;
    case 69:
      put(e, 0, {{launcher, 1}, {15, 6}});
      break;
    case 70:
      put(e, 0, {{launcher, 1}, {15, 7}});
      break;
    default:
      // 0, 10, 34, 36, 38 to 41, 57 to 60, 63: the head alone.
      break;
  }
}

// One plain function per weapon number, so that every row's initialiser has the same signature and
// fits in a table of pointers. The head must come first: launch_record overrides words the head
// writes, such as the strike rows' variant.
template <std::size_t Id>
void initialise(WeaponEntry& row, const WeaponFlags& flags) {
  put_head(row, Id, flags);
  launch_record(row, Id, flags);
}

template <std::size_t... Ids>
constexpr std::array<WeaponInitialiser, sizeof...(Ids)> make_initialisers(std::index_sequence<Ids...>) {
  // The pack expands in ascending order, so entry n holds weapon n and the initialiser for row n.
  // The outer braces are the array and its inner storage, the innermost one entry.
  return {{{static_cast<std::int32_t>(Ids), &initialise<Ids>}...}};
}

// Built at compile time from kWeaponCount. Raising that count adds initialisers by itself, but
// kHeads and kNames still need their new entries, and launch_record a case if the head alone is
// not enough.
constexpr auto kInitialisers = make_initialisers(std::make_index_sequence<kWeaponCount>{});

// The sign test comes first, so a negative number is refused before the callers cast it to an
// unsigned index.
bool in_table(std::int32_t weapon) { return weapon >= 0 && weapon < static_cast<std::int32_t>(kWeaponCount); }

}  // namespace

// Turns the versions and options into the few values the rows depend on. The bounds are strict for
// 30, 32 and 495 but inclusive for 50: logic version 30 is still old, while 50 already has the
// fixed reach. Version 31 gives above_30 only, with the land's width as reach.
WeaponFlags make_weapon_flags(std::int32_t logic_version, std::uint8_t option_491, std::int32_t land_width) {
  // The values are matched to the fields of WeaponFlags by position, so this order must follow the
  // struct's.
  return {static_cast<std::uint8_t>(logic_version > 30), static_cast<std::uint8_t>(logic_version > 32),
          static_cast<std::uint8_t>(logic_version > 495), static_cast<std::uint8_t>(option_491 < 2),
          logic_version >= 50 ? 32767 : land_width};
}

// The span refers to a table with static lifetime, so callers may keep it.
std::span<const WeaponInitialiser, kWeaponCount> weapon_initialisers() { return kInitialisers; }

// Rebuilds the whole table in place from the flags; any change made to the rows since an earlier
// build is lost.
void build_weapon_table(WeaponTable& weapons, const WeaponFlags& flags) {
  // The rows must start fresh because the initialisers write only some of the words. Without the
  // fill, an earlier table's values would survive in unlisted words, in stages of none and in a
  // launcher word left by -1.
  weapons.fill(WeaponEntry{});
  for (const auto& [weapon, initialise_row] : kInitialisers) {
    // The lookup is bounds-checked, though each number in kInitialisers lies in the table, so no
    // row is skipped.
    if (auto* row = find_weapon(weapons, weapon)) initialise_row(*row, flags);
  }
}

// An empty name does not prove a bad number: it is returned for numbers outside the table and also
// for rows without a name, such as 25. Use find_weapon to test whether a row exists.
std::string_view weapon_name(std::int32_t weapon) {
  return in_table(weapon) ? kNames[static_cast<std::size_t>(weapon)] : std::string_view{};
}

// Returns null outside the table. The pointer refers into `weapons`, so it holds only as long as
// that table does, and its contents change when the table is rebuilt.
const WeaponEntry* find_weapon(const WeaponTable& weapons, std::int32_t weapon) {
  return in_table(weapon) ? &weapons[static_cast<std::size_t>(weapon)] : nullptr;
}

WeaponEntry* find_weapon(WeaponTable& weapons, std::int32_t weapon) {
  return in_table(weapon) ? &weapons[static_cast<std::size_t>(weapon)] : nullptr;
}

// For callers that need a row whatever the number: -1 or a number past the end gives row 0, whose
// head has no shots and class 0. The result refers into `weapons`, so a temporary table must not
// be passed.
const WeaponEntry& weapon_or_none(const WeaponTable& weapons, std::int32_t weapon) {
  const auto* row = find_weapon(weapons, weapon);
  return row != nullptr ? *row : weapons[0];
}

}  // namespace pvr::sim::setup

namespace pvr::sim {

// Takes the number alone and needs no weapon table; a number outside the table simply gives false.
// Weapon 59 is the one case that depends on the round, through the flag the caller passes.
bool is_super_weapon(std::int32_t weapon, bool weapon59_super) {
  // The size must match the list. A larger size would pad the array with zeros and make weapon 0
  // count as super. The order does not matter, as the search is linear.
  static constexpr std::array<std::int32_t, 18> kSuper{10, 19, 29, 30, 31, 36, 41, 42, 45,
                                                       46, 49, 50, 51, 54, 55, 56, 60, 61};
  return std::ranges::find(kSuper, weapon) != kSuper.end() || (weapon == 59 && weapon59_super);
}

}  // namespace pvr::sim
