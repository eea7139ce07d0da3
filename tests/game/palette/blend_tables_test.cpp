/// @file blend_tables_test.cpp The sum and mix tables on small palettes, and
/// a match's tables from its banks.
#include "game/palette/blend_tables.h"

#include <gtest/gtest.h>

#include <random>

namespace pvr::game {
namespace {

using assets::Rgb;

Rgb grey(int v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

std::uint8_t sum_of(const BlendTables& t, int i, int j) { return t.sum[static_cast<std::size_t>(256 * i + j)]; }
std::uint8_t mix_of(const BlendTables& t, int i, int j) { return t.mix[static_cast<std::size_t>(256 * i + j)]; }

TEST(BlendTables, AnAllBlackPaletteGivesIndexOneEverywhere) {
  const auto tables = build_blend_table(PaletteColours{}, false);
  for (std::size_t k = 0; k < 65'536; ++k) {
    ASSERT_EQ(tables->sum[k], 1) << k;
    ASSERT_EQ(tables->mix[k], 1) << k;
  }
  EXPECT_EQ(tables->shade, 0);
}

TEST(BlendTables, SymmetricAndNeverIndexZero) {
  std::mt19937 random(5);
  PaletteColours palette;
  for (auto& c : palette) c = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                               static_cast<std::uint8_t>(random())};
  const auto tables = build_blend_table(palette, true);
  for (int i = 0; i < 256; ++i) {
    for (int j = 0; j < 256; ++j) {
      ASSERT_EQ(sum_of(*tables, i, j), sum_of(*tables, j, i));
      ASSERT_EQ(mix_of(*tables, i, j), mix_of(*tables, j, i));
      ASSERT_NE(sum_of(*tables, i, j), 0);
      ASSERT_NE(mix_of(*tables, i, j), 0);
    }
  }
}

TEST(BlendTables, SumsSaturateAndTakeTheNearestLowestIndex) {
  PaletteColours palette{};
  palette[0] = grey(255);  // never chosen
  palette[1] = {0, 0, 0};
  palette[2] = {20, 0, 0};
  palette[3] = {255, 255, 255};
  palette[4] = {5, 0, 0};
  palette[5] = {200, 100, 100};
  palette[6] = {0, 3, 0};
  palette[7] = {9, 0, 0};
  const auto tables = build_blend_table(palette, false);
  EXPECT_EQ(sum_of(*tables, 5, 5), 3);  // (255, 200, 200) saturates to near white
  EXPECT_EQ(sum_of(*tables, 0, 0), 3);
  // (10, 0, 0) lies 30 from black and from (20, 0, 0), 3 from (9, 0, 0).
  EXPECT_EQ(sum_of(*tables, 4, 4), 7);
  // Green weighs 5: (5, 3, 0) is 15 from (5, 0, 0) and from (0, 3, 0) and the lower index wins.
  EXPECT_EQ(sum_of(*tables, 4, 6), 4);
}

TEST(BlendTables, MixesInLinearLightRoundingUp) {
  // Index v + 1 holds grey v, for v = 0 to 254.
  PaletteColours ramp{};
  for (int i = 1; i < 256; ++i) ramp[static_cast<std::size_t>(i)] = grey(i - 1);
  const auto tables = build_blend_table(ramp, false);
  EXPECT_EQ(mix_of(*tables, 2, 2), 3);      // 1 with 1 gives 2
  EXPECT_EQ(mix_of(*tables, 101, 101), 102);  // 100 with 100 gives 101
  EXPECT_EQ(mix_of(*tables, 22, 22), 22);   // 21 with 21 stays 21
  EXPECT_EQ(mix_of(*tables, 1, 255), 187);  // 0 with 254 gives 186
  int lighter = 0;
  for (int i = 1; i < 256; ++i) lighter += mix_of(*tables, i, i) == i + 1 ? 1 : 0;
  EXPECT_EQ(lighter, 169);

  // 0 with 255 mixes to 187; only the red weight tells the two candidates apart.
  PaletteColours pair{};
  pair[1] = grey(0);
  pair[2] = grey(255);
  pair[3] = {197, 187, 187};  // red off by 10: 30, or 10 with the low red weight
  pair[4] = {187, 190, 187};  // green off by 3: 15
  EXPECT_EQ(mix_of(*build_blend_table(pair, false), 1, 2), 4);
  EXPECT_EQ(mix_of(*build_blend_table(pair, true), 1, 2), 3);
  pair[5] = grey(187);
  EXPECT_EQ(mix_of(*build_blend_table(pair, false), 1, 2), 5);
  EXPECT_EQ(mix_of(*build_blend_table(pair, false), 2, 2), 2);  // 255 with 255 stays 255
}

TEST(MatchBlendTables, BuiltFromTheBanksWithTheShade) {
  assets::Palette gfx(1, 110);
  assets::Palette water(111, 142);
  assets::Palette theme(143, 254);
  gfx.index_of({200, 0, 0});
  gfx.index_of({30, 60, 40});   // nearest to (28, 67, 35)
  gfx.index_of({28, 90, 35});
  water.index_of({0, 0, 200});
  theme.index_of({0, 200, 0});
  theme.colours[200] = {255, 255, 255};  // never handed out: black in the palette
  const auto tables = make_match_blend_tables(gfx, water, theme, true);
  EXPECT_EQ(tables->shade, 2);
  PaletteColours expected{};
  expected[1] = {200, 0, 0};
  expected[2] = {30, 60, 40};
  expected[3] = {28, 90, 35};
  expected[111] = {0, 0, 200};
  expected[143] = {0, 200, 0};
  const auto plain = build_blend_table(expected, true);
  EXPECT_EQ(tables->sum, plain->sum);
  EXPECT_EQ(tables->mix, plain->mix);

  const auto no_shade = make_match_blend_tables(assets::Palette(1, 110), water, theme, false);
  EXPECT_EQ(no_shade->shade, 0);
}

}  // namespace
}  // namespace pvr::game
