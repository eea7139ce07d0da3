/// @file tints_test.cpp Palette copies and the tints of the three banks.
#include "game/palette/tints.h"

#include <gtest/gtest.h>

#include <vector>

namespace pvr::game {
namespace {

using assets::Palette;
using assets::Rgb;

// A bank over first..last with the given colours handed out in order.
Palette bank_of(std::uint8_t first, std::uint8_t last, const std::vector<Rgb>& colours) {
  // Indices go out from `first` upwards, so a bank over 111..142 puts its first colour at 111 and
  // its second at 112. The expected indices in the tests below rest on this.
  Palette bank(first, last);
  for (const Rgb& c : colours) EXPECT_TRUE(bank.index_of(c));
  return bank;
}

// The ranges touch without overlapping and leave 0 and 255 outside every bank.
struct Banks {
  Palette gfx = bank_of(1, 110, {{0, 0, 0}, {1, 128, 255}, {254, 2, 100}});
  Palette water = bank_of(111, 142, {{10, 20, 30}, {255, 255, 255}});
  Palette theme = bank_of(143, 254, {{0, 200, 1}});
};

// No bank here holds (7, 7, 7), so an entry that still has it was not written.
PaletteColours marked_palette() {
  PaletteColours p;
  for (std::size_t i = 0; i < 256; ++i) p[i] = {7, 7, 7};
  return p;
}

TEST(TintPalette, DarkeningAllTheWayOrByOneStep) {
  const Banks banks;
  PaletteColours out = marked_palette();
  // The amounts are the darkening, the whitening of the water alone and the whitening of all
  // banks, each out of 65,536.
  tint_palette(out, banks.gfx, banks.water, banks.theme, {65'536, 0, 0});
  for (const std::size_t i : {1u, 2u, 3u, 111u, 112u, 143u}) EXPECT_EQ(out[i], (Rgb{0, 0, 0})) << i;
  EXPECT_EQ(out[0], (Rgb{7, 7, 7}));    // not a bank's
  EXPECT_EQ(out[4], (Rgb{7, 7, 7}));    // in a bank's range but not handed out
  EXPECT_EQ(out[255], (Rgb{7, 7, 7}));

  // The entries were black after the first call, yet come out near their bank colours: a tint
  // starts from the banks, not from `out`. The part taken away rounds up, so even 1 of 65,536
  // lowers each channel above 0 by one.
  tint_palette(out, banks.gfx, banks.water, banks.theme, {1, 0, 0});
  EXPECT_EQ(out[1], (Rgb{0, 0, 0}));
  EXPECT_EQ(out[2], (Rgb{0, 127, 254}));
  EXPECT_EQ(out[3], (Rgb{253, 1, 99}));
  EXPECT_EQ(out[112], (Rgb{254, 254, 254}));
  EXPECT_EQ(out[143], (Rgb{0, 199, 0}));
}

TEST(TintPalette, WhiteningAndLimitedAmounts) {
  const Banks banks;
  PaletteColours out = marked_palette();
  tint_palette(out, banks.gfx, banks.water, banks.theme, {0, 0, 65'536});
  for (const std::size_t i : {1u, 2u, 3u, 111u, 143u}) EXPECT_EQ(out[i], (Rgb{255, 255, 255})) << i;
  // Halfway: 0 goes to 127, 254 stays 254.
  tint_palette(out, banks.gfx, banks.water, banks.theme, {0, 0, 32'768});
  // Whitening rounds its step down: 2 rises by half of 253, 126 after truncation, to 128, and 100
  // rises by 77 to 177.
  EXPECT_EQ(out[1], (Rgb{127, 127, 127}));
  EXPECT_EQ(out[3], (Rgb{254, 128, 177}));
  // Amounts outside 0 .. 65,536 act as their limits.
  PaletteColours limited = marked_palette();
  tint_palette(limited, banks.gfx, banks.water, banks.theme, {-5, 70'000, -5});
  PaletteColours plain = marked_palette();
  tint_palette(plain, banks.gfx, banks.water, banks.theme, {0, 65'536, 0});
  EXPECT_EQ(limited, plain);
  // The water whitening alone turns only the water bank white.
  EXPECT_EQ(plain[111], (Rgb{255, 255, 255}));
  EXPECT_EQ(plain[2], (Rgb{1, 128, 255}));
  EXPECT_EQ(plain[143], (Rgb{0, 200, 1}));
}

// The order shows in the result: darkening first would leave 0 at 0, and the two whitenings would
// then end at 191 instead of 95.
TEST(TintBank, WhitensInOrderThenDarkens) {
  Palette bank = bank_of(1, 10, {{0, 100, 200}});
  PaletteColours out{};
  const std::vector<std::int32_t> twice{32'768, 32'768};
  tint_bank(out, 32'768, bank, twice);
  // 0 -> 127 -> 191, then halved up: 191 - 96 = 95.
  EXPECT_EQ(out[1].red, 95);
}

TEST(TintBank, AnEmptyRangeIsNotTintedButStillCopied) {
  Palette bank(20, 10);
  // The bank's lists are filled by hand, since a range whose first index lies above its last has
  // no index to give out.
  bank.colours[15] = {50, 60, 70};
  bank.handed_out[0] = 15;
  bank.handed_out_count = 1;
  PaletteColours out{};
  // A full darkening would turn a tinted entry black, so the unchanged colour shows that the entry
  // was copied alone.
  tint_bank(out, 65'536, bank, std::vector<std::int32_t>{65'536});
  EXPECT_EQ(out[15], (Rgb{50, 60, 70}));
}

TEST(PaletteEntries, CopyOnlyTheListedIndices) {
  const Palette bank = bank_of(5, 9, {{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(handed_out_indices(bank).size(), 2u);
  const PaletteColours source = palette_of(bank);
  PaletteColours out = marked_palette();
  // Index 7 is inside the bank's range but was not handed out, so it keeps its mark.
  copy_palette_entries(out, handed_out_indices(bank), source);
  EXPECT_EQ(out[5], (Rgb{1, 2, 3}));
  EXPECT_EQ(out[6], (Rgb{4, 5, 6}));
  EXPECT_EQ(out[7], (Rgb{7, 7, 7}));
}

}  // namespace
}  // namespace pvr::game
