/// @file scheme_weapons.cpp Which byte of the weapon settings area goes into
/// which word of which weapon's row.
#include "sim/setup/scheme_weapons.h"

#include <array>

namespace pvr::sim::setup {

namespace {

using C = ByteConversion;

// `byte` counts from the start of the weapon settings area, not of the option area: byte 6 is
// option position 26.
constexpr AppliedWord W(std::uint8_t word, std::uint16_t byte, C conversion = C::plain) {
  return {word, byte, conversion};
}

// Stage and fragment words of the ShotSpecs (classes 1 and 2 from word 15,
// the strikes from word 20): 19/24 blast_drop, 20/25 blast_kind, 21/26
// blast_size, 31 wind, 35 fuse, 50 and 51 param_8 and param_9, 62/67
// fragment_count, 63/68 fragment_speed, 64/69 fragment_speed_spread, 66
// fragment_spread, 68 to 70 the second stage's blast words, 84 its fuse,
// 103 its param_12.
constexpr std::array kBazooka{W(19, 6), W(20, 5), W(21, 4), W(31, 7)};
// The four bytes from the base, 8 to 11, go to the common words, so a weapon's own bytes start at
// base + 4, here 12. Words 50 and 51 take the pairs 16-17 and 18-19; byte 15 is not used.
constexpr std::array kHomingMissile{W(19, 14), W(20, 13), W(21, 12), W(50, 16, C::u16), W(51, 18, C::u16)};
constexpr std::array kMortar{W(19, 26), W(20, 25), W(21, 24), W(31, 27),
                             W(62, 28), W(63, 30, C::u16), W(66, 32), W(70, 33)};
constexpr std::array kHomingPigeon{W(19, 40), W(20, 39), W(21, 38), W(50, 42, C::u16), W(51, 44, C::u16)};
// Only second-stage words are set, so the first stage's blast words keep what the weapon table
// holds. A byte 396 of 5 puts 5000 in word 84.
constexpr std::array kSheepLauncher{W(68, 395), W(69, 394), W(70, 393), W(84, 396, C::times_1000)};
constexpr std::array kGrenade{W(19, 52), W(20, 51), W(21, 50), W(31, 54), W(35, 53, C::times_1000)};
constexpr std::array kClusterBomb{W(19, 62), W(20, 61), W(21, 60), W(31, 64), W(35, 63, C::times_1000),
                                  W(62, 66), W(63, 68, C::u16), W(66, 70), W(70, 71)};
constexpr std::array kBananaBomb{W(19, 78), W(20, 77), W(21, 76), W(31, 80), W(35, 79, C::times_1000),
                                 W(62, 82), W(63, 84, C::u16), W(66, 86), W(70, 87)};
constexpr std::array kBattleAxe{W(14, 383)};
// GunSpec words 1, 3, 7, 8 and 9.
constexpr std::array kShotgun{W(15, 113), W(17, 114), W(21, 112), W(22, 111), W(23, 110)};
// The four guns fill the same words, and each reads its bytes 9 further on than the one before:
// word 15 comes from 113, 122, 131 and 140.
constexpr std::array kHandgun{W(15, 122), W(17, 123), W(21, 121), W(22, 120), W(23, 119)};
constexpr std::array kUzi{W(15, 131), W(17, 132), W(21, 130), W(22, 129), W(23, 128)};
constexpr std::array kMinigun{W(15, 140), W(17, 141), W(21, 139), W(22, 138), W(23, 137)};
constexpr std::array kLongbow{W(15, 378)};
// The bytes run against the words here: 146, 147 and 148 go to words 16, 15 and 14.
constexpr std::array kFirePunch{W(14, 148), W(15, 147), W(16, 146), W(17, 149)};
constexpr std::array kDragonBall{W(17, 156), W(18, 155), W(19, 154), W(20, 158, C::u16)};
constexpr std::array kKamikaze{W(14, 168, C::u16), W(15, 170), W(17, 166), W(18, 164), W(19, 165)};
constexpr std::array kProd{W(14, 178), W(15, 176), W(16, 177)};
constexpr std::array kDynamite{W(19, 185), W(20, 184), W(21, 183), W(35, 186, C::times_1000)};
// MineSpec words 1, 4, 5 and 6.
constexpr std::array kMine{W(16, 194, C::signed_times_1000), W(19, 193), W(20, 192), W(21, 191)};
constexpr std::array kSheep{W(19, 201), W(20, 200), W(21, 199), W(35, 202, C::times_1000)};
// Weapons 24 and 25 both run this list, so a change here reaches both rows.
constexpr std::array kSuperSheep{W(19, 209), W(20, 208), W(21, 207), W(35, 210, C::times_1000)};
constexpr std::array kMoleBomb{W(68, 403), W(69, 402), W(70, 401)};
constexpr std::array kAirStrike{W(15, 218), W(24, 217), W(25, 216), W(26, 215)};
// Word 68 is a quotient, so a larger byte gives a smaller value: 20 gives 500 and 40 gives 250.
// Word 69 is a product: 4 gives 200.
constexpr std::array kNapalmStrike{W(15, 239), W(24, 238), W(25, 237),
                                   W(26, 236), W(67, 240), W(68, 242, C::ten_thousand_over),
                                   W(69, 241, C::times_50)};
constexpr std::array kBlowTorch{W(14, 250), W(15, 248), W(16, 249), W(17, 252, C::u16)};
constexpr std::array kPneumaticDrill{W(14, 260), W(15, 258), W(16, 259), W(17, 262, C::u16)};
constexpr std::array kBaseballBat{W(14, 273), W(15, 272)};
// The three bytes 278 to 280 all go into word 14, beside the top byte it already has.
constexpr std::array kNinjaRope{W(14, 278, C::rope)};
constexpr std::array kParachute{W(14, 289)};
constexpr std::array kHolyHandGrenade{W(19, 300), W(20, 299), W(21, 298), W(31, 302), W(35, 301, C::times_1000)};
constexpr std::array kFlameThrower{W(15, 388)};
// Word 63 is the quotient of byte 312 here, where the Cluster Bomb and the Banana Bomb read it as
// a 16-bit number.
constexpr std::array kPetrolBomb{W(19, 309), W(20, 308), W(21, 307),
                                 W(62, 310), W(63, 312, C::ten_thousand_over), W(64, 311, C::times_50)};
constexpr std::array kSkunk{W(68, 371), W(69, 370), W(70, 369), W(84, 372, C::times_1000), W(103, 373)};
constexpr std::array kMadCow{W(19, 319), W(20, 318), W(21, 317)};
constexpr std::array kOldWoman{W(19, 326), W(20, 325), W(21, 324), W(35, 327, C::times_1000)};
constexpr std::array kJetPack{W(14, 356)};

// The rows below refer to these entries by position, so a new one belongs at the end, or every
// later A(k) must be renumbered. An entry with an empty list sets just the four common words. The
// spans point at the constant arrays above, which live as long as the program.
constexpr std::array<SchemeWeaponApplier, 49> kAppliers{{
    {0, kBazooka},         {8, kHomingMissile}, {20, kMortar},       {34, kHomingPigeon},    {389, kSheepLauncher},
    {46, kGrenade},        {56, kClusterBomb},  {72, kBananaBomb},   {379, kBattleAxe},      {106, kShotgun},
    {115, kHandgun},       {124, kUzi},         {133, kMinigun},     {374, kLongbow},        {142, kFirePunch},
    {150, kDragonBall},    {160, kKamikaze},    {172, kProd},        {179, kDynamite},       {187, kMine},
    {195, kSheep},         {203, kSuperSheep},  {397, kMoleBomb},    {211, kAirStrike},      {232, kNapalmStrike},
    {244, kBlowTorch},     {254, kPneumaticDrill}, {264, {}},        {268, kBaseballBat},    {274, kNinjaRope},
    {281, {}},             {285, kParachute},   {290, {}},           {294, kHolyHandGrenade}, {384, kFlameThrower},
    {303, kPetrolBomb},    {365, kSkunk},       {313, kMadCow},      {320, kOldWoman},       {404, {}},
    {352, kJetPack},       {344, {}},           {328, {}},           {332, {}},              {340, {}},
    {336, {}},             {348, {}},           {357, {}},           {361, {}},
}};

// k is a position in kAppliers, not a weapon id: A(21) is the entry with base 203.
constexpr const SchemeWeaponApplier* A(std::size_t k) { return &kAppliers[k]; }

// An id without a row, such as 10, 19 or 29, is not touched by apply_scheme_weapons.
constexpr std::array<SchemeWeaponApplierRow, kSchemeWeaponAppliers> kRows{{
    {1, A(0)},   {2, A(1)},   {3, A(2)},   {4, A(3)},   {5, A(4)},   {6, A(5)},   {7, A(6)},   {8, A(7)},
    {9, A(8)},   {11, A(9)},  {12, A(10)}, {13, A(11)}, {14, A(12)}, {15, A(13)}, {16, A(14)}, {17, A(15)},
    {18, A(16)}, {20, A(17)}, {21, A(18)}, {22, A(19)}, {23, A(20)}, {24, A(21)}, {25, A(21)}, {26, A(22)},
    {27, A(23)}, {28, A(24)}, {32, A(25)}, {33, A(26)}, {34, A(27)}, {35, A(28)}, {37, A(29)}, {38, A(30)},
    {39, A(31)}, {40, A(32)}, {43, A(33)}, {44, A(34)}, {47, A(35)}, {48, A(36)}, {52, A(37)}, {53, A(38)},
    {59, A(39)}, {62, A(40)}, {63, A(41)}, {64, A(42)}, {65, A(43)}, {66, A(44)}, {67, A(45)}, {68, A(46)},
    {69, A(47)}, {70, A(48)},
}};

// Every byte an applier reads lies inside the area and every word inside
// the row.
constexpr bool appliers_inside() {
  for (const auto& applier : kAppliers) {
    // The four common bytes must fit as well: base 404 reads up to 407, the last byte of the area.
    if (applier.base + std::size_t{3} >= kWeaponAreaSize) return false;
    for (const auto& w : applier.words) {
      // A conversion that reads several bytes is checked at its last one: the rope entry at byte
      // 278 is tested at 280.
      const std::size_t last = w.byte + (w.conversion == C::u16 ? 1 : w.conversion == C::rope ? 2 : 0);
      if (last >= kWeaponAreaSize || w.word >= 116) return false;
    }
  }
  // Strictly rising ids also rule out duplicates, so no weapon's row is written by two appliers.
  for (std::size_t k = 1; k < kRows.size(); ++k) {
    if (kRows[k].weapon <= kRows[k - 1].weapon || kRows[k].weapon >= static_cast<std::int32_t>(kWeaponCount)) {
      return false;
    }
  }
  return true;
}
// A wrong table entry stops the build, which is why the functions below index the area and the row
// without a check of their own.
static_assert(appliers_inside());

}  // namespace

std::span<const SchemeWeaponApplierRow, kSchemeWeaponAppliers> scheme_weapon_appliers() { return kRows; }

// An applier that is not from kAppliers has not been through appliers_inside, so its maker must
// keep the same bounds.
void apply_weapon_settings(const SchemeWeaponApplier& applier, WeaponEntry& row,
                           std::span<const std::uint8_t, kWeaponAreaSize> area) {
  const std::size_t n = applier.base;
  row.words[weapon_word::crate_weight] = area[n];
  row.words[weapon_word::crate_count] = area[n + 1];
  row.words[weapon_word::remembered] = area[n + 2];
  // Read as signed, 3 gives 3000 and 255 gives -1000.
  row.words[weapon_word::retreat_ms] = static_cast<std::int8_t>(area[n + 3]) * 1000;
  for (const auto& [word, byte, conversion] : applier.words) {
    const std::int32_t b = area[byte];
    // This is a reference because the rope conversion needs the word's old value; the others
    // overwrite it. The row must therefore hold its defaults before the area is applied.
    std::int32_t& w = row.words[word];
    switch (conversion) {
      case C::plain:
        w = b;
        break;
      case C::times_1000:
        w = b * 1000;
        break;
      case C::times_50:
        w = b * 50;
        break;
      case C::signed_times_1000:
        // The byte is read again because b is already widened without a sign: 254 must give -2000,
        // not 254000.
        w = static_cast<std::int8_t>(area[byte]) * 1000;
        break;
      case C::ten_thousand_over:
        // Set-up mends a zero divisor to 1 before it applies the area; a
        // zero here divides the same way.
        w = 10000 / (b == 0 ? 1 : b);
        break;
      case C::u16:
        // The low byte comes first and the result is never negative: bytes 44 and 1 give 44 + 256
        // = 300.
        w = b | (area[byte + 1u] << 8);
        break;
      case C::rope:
        // The parts are joined as unsigned numbers so that the mask and shifts do not meet a sign
        // bit. An old word of 0x05000000 with bytes 0x10, 0x20 and 0x30 becomes 0x05302010, and a
        // second run gives the same.
        w = static_cast<std::int32_t>((static_cast<std::uint32_t>(w) & 0xFF000000u) | static_cast<std::uint32_t>(b) |
                                      (static_cast<std::uint32_t>(area[byte + 1u]) << 8) |
                                      (static_cast<std::uint32_t>(area[byte + 2u]) << 16));
        break;
    }
  }
}

void apply_scheme_weapons(WeaponTable& weapons, std::span<const std::uint8_t, kWeaponAreaSize> area) {
  for (const auto& [weapon, applier] : kRows) {
    // A weapon that find_weapon gives no row for is passed over and the rest still run.
    if (auto* row = find_weapon(weapons, weapon)) apply_weapon_settings(*applier, *row, area);
  }
}

}  // namespace pvr::sim::setup
