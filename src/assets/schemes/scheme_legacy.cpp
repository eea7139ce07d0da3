/// @file scheme_legacy.cpp The game-version eras and the conversion of the
/// extended settings older tools kept in the super weapons' crate bytes.
#include "assets/schemes/scheme_file.h"

#include <initializer_list>
#include <utility>

namespace pvr::assets {

namespace {

// Unpacks settings stored in the super weapons' crate bytes into the extended options, then
// applies the preset of the game version two of those bytes name. The order matters: the settings
// are read first, their bytes are cleared, and the preset then adds to or overwrites the converted
// values. The version picks an era from a table made of these rows and a repeating cycle, and the
// era picks the preset. Fields gives the steps their shared view of the block, which is edited in
// place.
struct EraRow {
  std::uint8_t era;
  std::initializer_list<std::uint16_t> versions;
};

// The versions below 232 by era; from 232 to 481 the eras repeat with
// period 7 (see make_eras).
constexpr std::array<std::uint8_t, 501> make_eras() {
  // Versions that neither a row nor the cycle covers stay at era 0, which has no preset.
  std::array<std::uint8_t, 501> eras{};
  const EraRow rows[] = {
      {1, {13, 19, 91}},
      {2, {11}},
      {3, {12}},
      {4, {15}},
      {5, {36, 63, 73}},
      {6, {86, 96, 102}},
      {7, {108, 115, 122}},
      {8, {138, 145, 154, 162, 183, 190, 197, 204, 211, 218, 225}},
      {10, {39}},
      {11, {40}},
      {12, {46, 65}},
      {13, {69}},
      {14, {75}},
      {15, {88, 98, 104}},
      {16, {110, 117, 124}},
      {17, {140, 147, 156, 164, 185, 192, 199, 206, 213, 220, 227}},
      {19, {25,  27,  64,  74,  87,  97,  103, 109, 116, 123, 139, 146, 155, 163, 184, 191, 198, 205, 212, 219,
            226}},
      {20, {99}},
      {21, {105, 111, 118, 125, 141, 148, 157, 165, 186, 193, 200, 207, 214, 221, 228}},
      {22, {112, 119, 126, 142, 149, 158, 166, 187, 194, 201, 208, 215, 222, 229}},
  };
  for (const EraRow& row : rows) {
    for (std::uint16_t v : row.versions) eras[v] = row.era;
  }
  constexpr std::uint8_t kCycle[7] = {9, 19, 18, 21, 22, 0, 0};
  // 232 gives era 9, 233 gives 19, 236 gives 22, 237 and 238 give 0, and 239 starts over at 9.
  for (std::size_t v = 232; v <= 481; ++v) eras[v] = kCycle[(v - 232) % 7];
  return eras;
}

// Views of the block's parts: P(s) the crate byte of slot s, E[k] an extended
// byte, E32/E16 little-endian fields of the extended bytes (wrapping).
class Fields {
 public:
  explicit Fields(SchemeBlock& block) : block_(block) {}
  // The crate byte is the last of a slot's four: slot 45 has it at 36 + 4 * 45 + 3 = 219.
  std::uint8_t& p(std::size_t slot) { return block_[kWeaponSlotsAt + 4 * slot + 3]; }
  std::uint8_t& e(std::size_t k) { return block_[kExtendedAt + k]; }
  std::uint32_t e32(std::size_t k) const {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{block_[kExtendedAt + k + i]} << (8 * i);
    return v;
  }
  void set32(std::size_t k, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) block_[kExtendedAt + k + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  // Unsigned arithmetic wraps, so adding a negative number cast to 32 bits subtracts it.
  void add32(std::size_t k, std::uint32_t delta) { set32(k, e32(k) + delta); }
  void set16(std::size_t k, std::uint32_t v) {
    block_[kExtendedAt + k] = static_cast<std::uint8_t>(v);
    block_[kExtendedAt + k + 1] = static_cast<std::uint8_t>(v >> 8);
  }

 private:
  SchemeBlock& block_;
};

// The preset chain of an era (2..22); `start` is the era the chain began at.
void apply_preset(Fields& f, std::uint8_t era, std::uint8_t start) {
  switch (era) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9:
      f.e(32) = era_level(era);
      return;
    case 19:
      f.set32(64, 98304);
      return;
    case 20:
      f.e(25) = 2;
      f.e(26) = 2;
      f.e(30) = 1;
      return;
    case 21:
      f.e(25) = 1;
      f.e(26) = 1;
      f.e(30) = 1;
      return;
    case 22:
      f.e(26) = 3;
      f.e(30) = 1;
      return;
    case 15: case 16: case 17: case 18:
      ++f.e(46);
      apply_preset(f, 14, start);
      return;
    case 14:
      f.add32(52, static_cast<std::uint32_t>(-4194304));
      apply_preset(f, 13, start);
      return;
    case 13:
      // A byte of 0 passes through 255 here and returns to 0 at the increment in case 10.
      --f.e(46);
      f.add32(52, 4194304);
      f.add32(56, 2097152);
      f.add32(60, 327680);
      f.e(27) = 1;
      f.e(29) = 1;
      apply_preset(f, 12, start);
      return;
    case 12:
      f.add32(52, static_cast<std::uint32_t>(-2097152));
      f.add32(56, static_cast<std::uint32_t>(-1048576));
      apply_preset(f, 11, start);
      return;
    case 11:
      ++f.e(33);
      // Takes the level of the era the chain began at: a chain from 16 stores 7, where this case's
      // own era would give 5.
      f.e(32) = era_level(start);
      f.e(34) = 255;
      apply_preset(f, 10, start);
      return;
    case 10:
      ++f.e(46);
      ++f.e(33);
      for (std::size_t k : {35, 36, 37, 73, 30, 68}) f.e(k) = 1;
      return;
    default:
      return;
  }
}

}  // namespace

const std::array<std::uint8_t, 501> game_version_era = make_eras();

std::uint8_t era_level(std::uint8_t era) {
  switch (era) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: case 11: case 12: case 13: case 14: return 5;
    case 6: case 15: return 6;
    case 7: case 16: return 7;
    case 8: case 17: return 8;
    case 9: case 18: return 9;
    default: return 0;
  }
}

bool convert_legacy_settings(SchemeBlock& block) {
  Fields f(block);
  bool converted = false;
  const auto bit = [](std::uint8_t b, unsigned n) { return ((b >> n) & 1U) != 0; };
  // Counts as a conversion whenever the condition holds, even if the option already had that
  // value.
  const auto set_if = [&](bool condition, std::size_t k, std::uint8_t value) {
    if (!condition) return;
    f.e(k) = value;
    converted = true;
  };

  if (const std::uint8_t b = f.p(46); b != 0) {  // 1
    f.e(16) = b == 255 ? 254 : b;
    converted = true;
  }
  set_if(bit(f.p(58), 0), 31, 1);  // 2
  set_if(bit(f.p(57), 7), 99, 1);  // 3
  if (const std::uint8_t b = f.p(47); b != 0) {  // 4
    // 3 becomes 196608, while 255 stands apart and gives 0.
    f.set32(56, b == 255 ? 0 : std::uint32_t{b} * 65536);
    converted = true;
  }
  const std::uint8_t p49 = f.p(49);  // 5
  set_if(bit(p49, 3), 44, 1);
  set_if(bit(p49, 2), 29, 1);
  set_if(bit(p49, 1), 27, 1);
  set_if(bit(p49, 0), 100, 1);
  set_if(bit(f.p(57), 6), 98, 1);  // 6
  set_if(bit(f.p(57), 5), 38, 1);
  if (const std::uint8_t b = f.p(50); b != 0) {  // 7
    f.set16(50, std::uint32_t{b} * 100);
    converted = true;
  }
  // Bit 4 switches the setting on and bits 5 to 7 hold its value less one: 80 has bit 4 set and 80
  // >> 5 = 2, so 3 is stored.
  set_if(bit(p49, 4), 105, static_cast<std::uint8_t>((p49 >> 5) + 1));  // 8
  if (const std::uint8_t b = f.p(62); b != 0) {  // 9
    if (b < 128) {
      // Below 128, bit 6 marks a negative number: 1 to 63 stay as they are, and 64 to 127 become
      // -63 to 0. The 1 added away from zero makes the truncating division by 3 round to the
      // nearest: 2 gives 32769 / 3 = 10923.
      const std::int32_t d = bit(b, 6) ? static_cast<std::int8_t>(static_cast<std::uint8_t>((b | 128) + 1)) : b;
      f.e(90) = 1;
      f.set32(91, static_cast<std::uint32_t>((d * 16384 + (d < 0 ? -1 : 1)) / 3));
    } else {
      // From 128 up, the low six bits are a signed number from -32 to 31 and bit 6 chooses the
      // mode and scale: 191 gives 31 - 32 = -1, stored as -8192 with mode 2.
      const std::int32_t c = bit(b, 5) ? (b & 31) - 32 : (b & 31);
      if (bit(b, 6)) {
        f.e(90) = 3;
        f.set32(91, static_cast<std::uint32_t>(c * 786432));
      } else {
        f.e(90) = 2;
        f.set32(91, static_cast<std::uint32_t>(c * 8192));
      }
    }
    converted = true;
  }
  set_if(bit(f.p(57), 4), 96, 1);  // 10
  if (const std::uint8_t b = f.p(63); b != 0) {  // 11
    // Spreads 1 to 255 over 257 to 65536. The added 1 lets 255 reach exactly 65536 instead of
    // 65535.
    f.set32(76, (std::uint32_t{b} * 65793 + 1) >> 8);
    converted = true;
  }
  if (const std::uint8_t b = f.p(59); b != 0) {  // 12
    // The byte serves twice: the whole of it is scaled, and its lowest bit is also stored as a
    // flag of its own.
    f.set32(80, std::uint32_t{b} * 65536 / 1530);
    f.e(84) = b & 1;
    converted = true;
  }
  if (const std::uint8_t b = f.p(60); b != 0) {  // 13
    f.set32(85, (std::uint32_t{b} * 65793 + 1) >> 8);
    f.e(89) = b & 1;
    converted = true;
  }
  set_if(f.p(61) != 0, 97, 1);  // 14
  if (const std::uint8_t b = f.p(53); b != 0) {  // 15
    f.set16(21, b);
    converted = true;
  }
  if (const std::uint8_t b = f.p(56); b != 0) {  // 16
    // Multiplying before dividing keeps the fraction: 50 gives 32768. The largest product, 255 *
    // 65536, fits 32 bits.
    f.set32(12, std::uint32_t{b} * 65536 / 100);
    converted = true;
  }
  set_if(f.p(54) != 0, 95, f.p(54));  // 17
  const std::uint8_t p57 = f.p(57);  // 18
  set_if(bit(p57, 0), 43, 1);
  set_if(bit(p57, 1), 42, 1);
  // This bit writes 0, where its three neighbours write 1.
  set_if(bit(p57, 2), 41, 0);
  set_if(bit(p57, 3), 18, 1);

  // Only the converted bit goes; the slot's other bits stay. The slots in the loop are cleared
  // whole, so a second run doesn't convert them again.
  f.p(58) &= static_cast<std::uint8_t>(~1U);  // 19
  for (std::size_t slot : {46, 57, 47, 49, 50, 62, 63, 59, 60, 61, 53, 56, 54}) f.p(slot) = 0;

  // Slot 45 holds the high byte: 1 and 4 make 256 + 4 = 260, which is era 9. A version of 0 or
  // above 300 ends here with both bytes left in place.
  const std::uint32_t version = std::uint32_t{f.p(45)} * 256 + f.p(55);  // 20
  if (version == 0 || version > 300) return converted;
  const std::uint8_t era = game_version_era[version];  // 21
  const std::uint8_t kept16 = f.e(16);
  if (era >= 2 && era <= 22) {
    apply_preset(f, era, era);
  } else if (!converted) {
    return false;
  }
  f.e(16) = kept16;  // 22
  // The preset may have stored a level up to 9; only whether it is zero survives.
  f.e(32) = f.e(32) != 0 ? 1 : 0;
  // Clearing the version makes a second run stop at version 0; otherwise the preset's additions
  // would be applied again.
  f.p(45) = 0;
  f.p(55) = 0;
  return true;
}

}  // namespace pvr::assets
