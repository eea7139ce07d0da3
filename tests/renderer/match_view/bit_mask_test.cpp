/// @file bit_mask_test.cpp Mask rows, the exact root, the disc rule, the
/// crater cache and the view's copies of the cut shapes.
#include "renderer/match_view/bit_mask.h"

#include <gtest/gtest.h>

#include "land_fixture.h"

namespace pvr::renderer::match_view {
namespace {

TEST(BitMask, RowsArePaddedToFourBytesAndBitsRunLowestFirst) {
  // A row takes whole groups of 32 pixels: 1 to 32 pixels need 4 bytes, and the 33rd opens a
  // second group.
  EXPECT_EQ(mask_row_bytes(0), 0);
  EXPECT_EQ(mask_row_bytes(1), 4);
  EXPECT_EQ(mask_row_bytes(32), 4);
  EXPECT_EQ(mask_row_bytes(33), 8);
  BitMask m(9, 2);
  EXPECT_EQ(m.bytes().size(), 8u);
  // Nine pixels pad to a 4-byte row, so (8, 1) lies in byte 1 * 4 + 8 / 8 = 5, at bit 8 % 8 = 0.
  m.set(8, 1, true);
  EXPECT_EQ(m.bytes()[5], 1);
  m.set(7, 0, true);
  EXPECT_EQ(m.bytes()[0], 0x80);
  EXPECT_TRUE(BitMask(0, 5).bytes().empty());
  EXPECT_TRUE(BitMask(5, 0).bytes().empty());
}

TEST(BitMask, RootIsExactAtAndAroundSquares) {
  // The two bounds together admit one value, the root rounded down. The range runs past 256 * 256
  // = 65536, so both sides of each square up to 264 * 264 are tried.
  for (std::uint64_t n = 0; n < 70'000; ++n) {
    const std::uint64_t r = isqrt(n);
    ASSERT_LE(r * r, n);
    ASSERT_GT((r + 1) * (r + 1), n);
  }
  // Here r is 0xFFFFFFFF and (r + 1) squared no longer fits 64 bits, so the loop's check would
  // wrap. The values are given instead: 0xFFFFFFFF squared is 0xFFFFFFFE00000001, and one less
  // must drop to the next root.
  EXPECT_EQ(isqrt(0xFFFFFFFFFFFFFFFFull), 0xFFFFFFFFull);
  EXPECT_EQ(isqrt(0xFFFFFFFE00000001ull), 0xFFFFFFFFull);
  EXPECT_EQ(isqrt(0xFFFFFFFE00000000ull), 0xFFFFFFFEull);
}

/// The pixels of each row of a disc at (cx, cy), as half-widths n.
std::vector<std::int32_t> half_widths(const BitMask& m, std::int32_t cx, std::int32_t cy, std::int32_t rows) {
  // Counts set pixels rightwards from the centre column, from the centre row down, and ends a row
  // at its first clear pixel. Only the right edge is checked, so cy + rows must stay within the
  // mask's height.
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < rows; ++i) {
    std::int32_t n = 0;
    while (cx + n < m.width() && m.get(cx + n, cy + i)) ++n;
    out.push_back(n);
  }
  return out;
}

TEST(BitMask, DiscsFollowTheCratersRule) {
  BitMask one(5, 5);
  // Radius 1 allows (j + 1)^2 + i(i + 1) up to 2. The centre gives 1, a side neighbour 4 and the
  // pixel above or below 3, so one pixel is left.
  one.draw_disc(true, 2, 2, 1);
  std::size_t set = 0;
  for (std::int32_t y = 0; y < 5; ++y) {
    for (std::int32_t x = 0; x < 5; ++x) set += one.get(x, y) ? 1 : 0;
  }
  EXPECT_EQ(set, 1u);
  EXPECT_TRUE(one.get(2, 2));

  BitMask six(21, 21);
  six.draw_disc(true, 10, 10, 6);
  // With r(r + 1) = 42, row i keeps (j + 1)^2 <= 42 - i(i + 1). Row 2 leaves 36, so 6 pixels; row
  // 3 leaves 30, so 5; row 6 leaves 0, so none.
  EXPECT_EQ(half_widths(six, 10, 10, 7), (std::vector<std::int32_t>{6, 6, 6, 5, 4, 3, 0}));
  EXPECT_FALSE(six.get(10, 4));
  EXPECT_TRUE(six.get(10, 5));
  EXPECT_TRUE(six.get(5, 10));
  EXPECT_FALSE(six.get(4, 10));

  BitMask none(5, 5);
  none.draw_disc(true, 2, 2, 0);
  EXPECT_EQ(none, BitMask(5, 5));
}

TEST(BitMask, DiscNearAnEdgeKeepsOnlyItsInsidePixels) {
  // Against (j + 1)^2 + i(i + 1) <= r(r + 1), the same disc written out.
  BitMask m(20, 15);
  // The disc runs past the left and bottom edges. Every pixel is compared, so a part that wrapped
  // into a neighbouring row would show up as well.
  m.draw_disc(true, 2, 13, 9);
  for (std::int32_t y = 0; y < 15; ++y) {
    for (std::int32_t x = 0; x < 20; ++x) {
      const std::int64_t i = std::abs(y - 13);
      const std::int64_t j = std::abs(x - 2);
      EXPECT_EQ(m.get(x, y), (j + 1) * (j + 1) + i * (i + 1) <= 90) << x << "," << y;
    }
  }
}

TEST(CraterMasks, SixteenRadiiWithFivePixelRims) {
  const std::array<std::int32_t, 16> radii = {6, 12, 18, 24, 31, 37, 43, 49, 56, 62, 68, 74, 81, 87, 93, 100};
  CraterMasks masks;
  for (std::int32_t k = 0; k < 16; ++k) {
    const std::int32_t r = radii[static_cast<std::size_t>(k)];
    ASSERT_EQ(crater_radius(k), r);
    const BitMask& disc = **masks.disc(static_cast<std::size_t>(k));
    const BitMask& rim = **masks.rim(static_cast<std::size_t>(k));
    // The box is one centre pixel with r + 5 on each side: 2(r + 5) + 1, or 211 for radius 100.
    ASSERT_EQ(disc.width(), 2 * r + 11);
    ASSERT_EQ(rim.height(), 2 * r + 11);
    BitMask outer(disc.width(), disc.height());
    outer.draw_disc(true, r + 5, r + 5, r + 5);
    for (std::int32_t y = 0; y < disc.height(); ++y) {
      for (std::int32_t x = 0; x < disc.width(); ++x) {
        // Disc and rim share no pixel, and together they are exactly the disc of radius r + 5
        // about the same centre.
        ASSERT_FALSE(disc.get(x, y) && rim.get(x, y));
        ASSERT_EQ(disc.get(x, y) || rim.get(x, y), outer.get(x, y));
      }
    }
  }
  EXPECT_EQ((*masks.disc(15))->width(), 211);
  EXPECT_FALSE(masks.disc(16).has_value());
  EXPECT_FALSE(masks.rim(16).has_value());
}

TEST(CutShapes, CopiesShapesWithRimsGrownInsideTheirBox) {
  std::array<std::optional<sim::ShapeMask>, kCutShapes> shapes{};
  shapes[0] = test::make_shape(1, 1, 0, 0, [](int, int) { return true; });
  shapes[1] = test::make_shape(20, 12, 3, 4, [](int j, int i) { return j == 10 && i == 6; });
  shapes[3] = test::make_shape(4, 4, 0, 0, [](int, int) { return true; });
  shapes[3]->uses_land = 1;
  const CutShapes copies = make_cut_shapes(shapes);

  const auto tiny = find_cut_shape(copies, 0);
  ASSERT_TRUE(tiny);
  EXPECT_TRUE(tiny->mask.at(0, 0));
  // The rim includes the shape's own pixel, and the box isn't enlarged for it: a 1 by 1 shape
  // keeps a 1 by 1 rim.
  EXPECT_TRUE(tiny->rim.at(0, 0));

  const auto dot = find_cut_shape(copies, 1);
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->anchor_x, 3u);
  EXPECT_EQ(dot->anchor_y, 4u);
  for (std::int32_t i = 0; i < 12; ++i) {
    for (std::int32_t j = 0; j < 20; ++j) {
      EXPECT_EQ(dot->mask.at(j, i), j == 10 && i == 6);
      // The rim grows five pixels each way as a square, corners included: from (10, 6) to columns
      // 5..15 and rows 1..11.
      EXPECT_EQ(dot->rim.at(j, i), j >= 5 && j <= 15 && i >= 1 && i <= 11) << j << "," << i;
    }
  }
  EXPECT_FALSE(find_cut_shape(copies, 2));  // absent in the state
  EXPECT_FALSE(find_cut_shape(copies, 3));  // the land itself
  EXPECT_FALSE(find_cut_shape(copies, -1));
  EXPECT_FALSE(find_cut_shape(copies, 16));
}

TEST(CutShapes, ShapeWithTooFewBytesIsLeftEmptyAndNamed) {
  std::array<std::optional<sim::ShapeMask>, kCutShapes> shapes{};
  shapes[2] = test::make_shape(16, 8, 0, 0, [](int, int) { return true; });
  shapes[2]->bits.bits.resize(15);  // the last row lacks a byte
  shapes[5] = test::make_shape(16, 8, 0, 0, [](int, int) { return true; });
  // Sixteen pixels need 2 bytes a row, so a row length of 1 is refused although the bytes
  // themselves are all there.
  shapes[5]->bits.row_bytes = 1;  // rows shorter than the width
  shapes[6] = test::make_shape(16, 8, 0, 0, [](int, int) { return true; });
  std::vector<std::size_t> damaged;
  const CutShapes copies = make_cut_shapes(shapes, &damaged);
  // Indices come in ascending order, and a damaged shape doesn't stop the copying of later ones,
  // as shape 6 shows.
  EXPECT_EQ(damaged, (std::vector<std::size_t>{2, 5}));
  EXPECT_FALSE(find_cut_shape(copies, 2));
  EXPECT_FALSE(find_cut_shape(copies, 5));
  EXPECT_TRUE(find_cut_shape(copies, 6));
}

}  // namespace
}  // namespace pvr::renderer::match_view
