/// @file palette_test.cpp Index allocation and colour lookups of the shared palette.
#include "assets/pictures/palette.h"

#include <gtest/gtest.h>

namespace pvr::assets {
namespace {

Rgb grey(int v) { return Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

TEST(Palette, HandsOutIndicesInRisingOrderUntilFull) {
  Palette palette(1, 255);
  for (int i = 1; i <= 255; ++i) ASSERT_EQ(palette.index_of(grey(i - 1)), i);
  EXPECT_TRUE(palette.changed);
  EXPECT_EQ(palette.handed_out_count, 255);
  // Known colours come back without using an index; a new one finds it full.
  EXPECT_EQ(palette.index_of(grey(7)), 8);
  EXPECT_EQ(palette.index_of(Rgb{1, 2, 3}), std::nullopt);
  EXPECT_EQ(shared_index(palette, Rgb{1, 2, 3}), 255);
}

TEST(Palette, IndexZeroIsNeverFoundAgain) {
  Palette palette(0, 255);
  EXPECT_EQ(palette.index_of(Rgb{9, 9, 9}), 0);
  EXPECT_EQ(palette.index_of(Rgb{9, 9, 9}), 1);
  EXPECT_EQ(palette.nearest(Rgb{9, 9, 9}), (NearestColour{1, 0}));
  Palette only_zero(0, 0);
  ASSERT_EQ(only_zero.index_of(Rgb{9, 9, 9}), 0);
  EXPECT_EQ(only_zero.nearest(Rgb{9, 9, 9}), std::nullopt);
}

TEST(Palette, EmptyRangeHandsOutNothing) {
  Palette palette(10, 9);
  EXPECT_EQ(palette.index_of(Rgb{}), std::nullopt);
  EXPECT_FALSE(palette.changed);
}

TEST(Palette, NearestWeighsChannelsAndKeepsTheFirstOfEquals) {
  Palette palette(1, 255);
  palette.index_of(Rgb{0, 0, 0});
  EXPECT_EQ(palette.nearest(Rgb{255, 255, 255}), (NearestColour{1, 333}));  // 2550 * 100 / 765
  palette.index_of(Rgb{10, 0, 0});  // 2
  palette.index_of(Rgb{0, 0, 15});  // 3
  // (5, 0, 0): indices 1 and 2 are both 15 away: the first wins.
  EXPECT_EQ(palette.nearest(Rgb{5, 0, 0}), (NearestColour{1, 15 * 100 / 765}));
  // Blue weighs 2: (0, 0, 12) is 6 from index 3 and 24 from black; green
  // weighs 5: (0, 2, 0) is 10 from black.
  EXPECT_EQ(palette.nearest(Rgb{0, 0, 12}), (NearestColour{3, 0}));
  EXPECT_EQ(palette.nearest(Rgb{0, 2, 0}), (NearestColour{1, 1}));
  EXPECT_EQ(palette.nearest(Rgb{10, 0, 0}), (NearestColour{2, 0}));
}

TEST(Palette, ResetFreesTheRangeButKeepsColours) {
  Palette palette(5, 6);
  palette.index_of(Rgb{1, 1, 1});
  palette.index_of(Rgb{2, 2, 2});
  EXPECT_EQ(palette.index_of(Rgb{3, 3, 3}), std::nullopt);
  palette.reset();
  EXPECT_EQ(palette.colours[6], (Rgb{2, 2, 2}));
  EXPECT_FALSE(palette.used[6]);
  EXPECT_EQ(palette.index_of(Rgb{2, 2, 2}), 5);  // found by its handed-out list only
}

}  // namespace
}  // namespace pvr::assets
