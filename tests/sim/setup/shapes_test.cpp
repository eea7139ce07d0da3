/*
 * Checks how pictures with one byte per pixel become one-bit masks with an origin, and how those
 * masks are cut, mirrored and padded. The tests build synthetic pictures from one arithmetic
 * pattern, pass them to the shape builders and compare single bits with the same pattern, so no
 * picture files are needed. Picture 0 is a sheet from which fixed rectangles are cut; the later
 * pictures each give a shape or image of their own. Reads outside a picture must give 0, while a
 * set with too few pictures must give an error.
 */
#include "sim/setup/shapes.h"

#include <gtest/gtest.h>

#include <vector>

namespace pvr::sim::setup {
namespace {

// A pixel is clear exactly when x - y is a multiple of 5, so each row has one clear pixel in five,
// moved one column right per row. A read that is off by one column or one row alone gives a
// different picture.
bool pattern(std::int64_t x, std::int64_t y) { return (x * 7 + y * 3) % 5 != 0; }

MaskPicture patterned(std::int32_t w, std::int32_t h) {
  MaskPicture p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h))};
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      // Any non-zero byte is a set pixel.
      p.pixels[static_cast<std::size_t>(y * w + x)] = pattern(x, y) ? static_cast<std::uint8_t>(1 + x % 200) : 0;
    }
  }
  return p;
}

// The lowest bit of a byte is its leftmost pixel: x = 10 is bit 2 of byte 1. The at() call makes a
// bitmap with too few bytes throw instead of reading past its end.
bool bit(const LandBitmap& b, std::int64_t x, std::int64_t y) {
  return ((b.bits.at(static_cast<std::size_t>(y) * b.row_bytes + static_cast<std::size_t>(x) / 8) >> (x & 7)) & 1) !=
         0;
}

// Gives 33 pictures: the sheet of the wanted width, then pictures of 11 x 10 up to 42 x 72. No two
// of the later ones share a width or a height, so a picture taken from the wrong index shows up in
// the sizes.
std::vector<MaskPicture> mask_set(std::int32_t width0) {
  std::vector<MaskPicture> set{patterned(width0, 64)};
  for (std::int32_t k = 1; k < 33; ++k) set.push_back(patterned(10 + k, 8 + 2 * k));
  return set;
}

/// Every bit of the mask is the picture's pixel at (x0 + j, y0 + i) inside
/// `keep` and clear elsewhere.
void expect_mask_reads(const ShapeMask& m, std::int32_t x0, std::int32_t y0, const ShapeRect& keep,
                       const MaskPicture& picture) {
  // Ties the byte count to the row size first, since the loop below finds each bit through
  // row_bytes.
  ASSERT_EQ(m.bits.bits.size(), m.bits.row_bytes * m.bits.height);
  for (std::int64_t i = 0; i < m.bits.height; ++i) {
    for (std::int64_t j = 0; j < m.bits.width; ++j) {
      const std::int64_t x = x0 + j;
      const std::int64_t y = y0 + i;
      const bool inside = x >= keep.x0 && x < keep.x1 && y >= keep.y0 && y < keep.y1;
      ASSERT_EQ(bit(m.bits, j, i), inside && picture_pixel(picture, x, y) == 1) << j << "," << i;
    }
  }
}

// Rows are padded to 32 bits: 33 pixels need 5 bytes and take 8, 70 pixels need 9 and take 12, and
// width 0 takes none.
TEST(ShapeMasks, BitmapRowsAreWholeBytesRoundedToFour) {
  for (auto [w, s] : std::vector<std::pair<std::int32_t, std::uint64_t>>{{0, 0}, {1, 4}, {32, 4}, {33, 8}, {70, 12}}) {
    const LandBitmap b = empty_bitmap(w, 3);
    EXPECT_EQ(b.row_bytes, s) << w;
    EXPECT_EQ(b.bits.size(), s * 3);
  }
}

TEST(ShapeMasks, CollisionShapesFromTheMaskSet) {
  const auto set = mask_set(400);  // narrower than slot 8's 472 and slot 9's 505
  const auto shapes = collision_shapes_of(set);
  ASSERT_TRUE(shapes.has_value());
  EXPECT_FALSE((*shapes)[0].has_value());
  EXPECT_FALSE((*shapes)[1].has_value());

  const ShapeMask& s8 = *(*shapes)[8];
  EXPECT_EQ(s8.uses_land, 0);
  EXPECT_EQ(std::pair(s8.bits.width, s8.bits.height), std::pair(101u, 18u));
  EXPECT_EQ(std::pair(s8.origin_x, s8.origin_y), std::pair(47, -6));
  // The mask covers columns 371 to 471 and rows 9 to 26, which gives the 101 x 18 above. The sheet
  // ends at column 400, so the mask keeps its full width and its right part is clear.
  expect_mask_reads(s8, 371, 9, {371, 9, 472, 27, 0, 0}, set[0]);
  EXPECT_FALSE(bit(s8.bits, 400 - 371, 0));  // past the picture: 0
  EXPECT_TRUE(bit(s8.bits, 399 - 371, 0) == pattern(399, 9));

  const ShapeMask& s6 = *(*shapes)[6];
  EXPECT_EQ(std::pair(s6.bits.width, s6.bits.height), std::pair(1u, 1u));
  EXPECT_EQ(std::pair(s6.origin_x, s6.origin_y), std::pair(0, 0));
  EXPECT_EQ(bit(s6.bits, 0, 0), pattern(0, 0));

  const ShapeMask& s4 = *(*shapes)[4];
  EXPECT_EQ(std::pair(s4.origin_x, s4.origin_y), std::pair(9, 9));
  expect_mask_reads(s4, 46, 36, {46, 36, 65, 54, 0, 0}, set[0]);

  // Picture k + 1 gives slot 10 + k: its central 20 x 20 pixels at most.
  struct Centre {
    std::int32_t w, h;
    std::uint32_t mw, mh;
    std::int32_t ox, oy;
  };
  // Height 31 comes out as 21 and width 21 stays whole, while width 40 comes out as 20. The origin
  // is half the mask's size rounded down: 21 gives 10, 19 gives 9, 15 gives 7.
  for (const Centre& c : std::vector<Centre>{{15, 12, 15, 12, 7, 6}, {40, 31, 20, 21, 10, 10}, {21, 19, 21, 19, 10, 9}}) {
    auto pictures = mask_set(400);
    pictures[1] = patterned(c.w, c.h);
    const auto centred = collision_shapes_of(pictures);
    const ShapeMask& m = *(*centred)[10];
    EXPECT_EQ(std::pair(m.bits.width, m.bits.height), std::pair(c.mw, c.mh)) << c.w << "x" << c.h;
    EXPECT_EQ(std::pair(m.origin_x, m.origin_y), std::pair(c.ox, c.oy)) << c.w << "x" << c.h;
  }
  // The last slot filled from the set: picture 32 is k = 31, so slot 10 + 31.
  EXPECT_TRUE((*shapes)[41].has_value());
}

TEST(ShapeMasks, CutShapesHaveAnEmptyMarginOfFive) {
  const MaskPicture picture = patterned(400, 64);
  const CutShapes shapes = cut_shapes_of(picture);
  EXPECT_FALSE(shapes[0].has_value());
  const ShapeMask& s12 = *shapes[12];
  // The 6 x 6 source rectangle grows by 5 on each side to 16 x 16, so the mask starts at (224 - 5,
  // 0 - 5).
  EXPECT_EQ(std::pair(s12.bits.width, s12.bits.height), std::pair(16u, 16u));
  EXPECT_EQ(std::pair(s12.origin_x, s12.origin_y), std::pair(8, 8));
  // The margin reaches above the picture's top (y0 = 0): still empty.
  expect_mask_reads(s12, 219, -5, {224, 0, 230, 6, 0, 0}, picture);
  expect_mask_reads(*shapes[1], 41, 31, {46, 36, 65, 54, 0, 0}, picture);

  // The mirrored slots read the strip of rows 0-31 flipped into rows 32-63.
  const ShapeMask& s10 = *shapes[10];
  EXPECT_EQ(std::pair(s10.origin_x, s10.origin_y), std::pair(22, 24));
  for (std::int64_t i = 0; i < 32; ++i) {
    for (std::int64_t x = 320; x < 352; ++x) {
      // Column x of the strip comes from column 256 + 354 - x: 320 reads 290 and 351 reads 259.
      // The mask itself starts 5 pixels left of and above the strip, hence x - 315 and i + 5.
      const std::int64_t k = 354 - x;
      ASSERT_EQ(bit(s10.bits, x - 315, i + 5), pattern(256 + k, i)) << x << "," << i;
    }
  }
}

TEST(ShapeMasks, MirrorStripStaysInsideThePicture) {
  MaskPicture picture = patterned(350, 70);
  const MaskPicture before = picture;
  mirror_strip(picture);
  for (std::int32_t y = 0; y < 70; ++y) {
    for (std::int32_t x = 0; x < 350; ++x) {
      const bool written = y >= 32 && y < 64 && x >= 259 && x <= 349;
      // Columns 259 and 260 take source columns 351 and 350: past the edge, 0.
      const std::int32_t source = 256 + 354 - x;
      // Written pixels become plain 0 or 1, whereas the others must keep their old bytes, which
      // run up to 200.
      const std::uint8_t expected = written ? static_cast<std::uint8_t>(source < 350 && pattern(source, y - 32))
                                            : before.pixels[static_cast<std::size_t>(y * 350 + x)];
      ASSERT_EQ(picture.pixels[static_cast<std::size_t>(y * 350 + x)], expected) << x << "," << y;
    }
  }
  // Source columns past a narrow picture's edge write 0.
  MaskPicture narrow = patterned(300, 64);
  mirror_strip(narrow);
  // Pixel (299, 32) is set beforehand and its source column is 610 - 299 = 311, past the width of
  // 300. The 0 checked next therefore shows that the pixel was overwritten, not skipped.
  ASSERT_TRUE(pattern(299, 32) && pattern(311, 0));
  EXPECT_EQ(narrow.pixels[static_cast<std::size_t>(32 * 300 + 299)], 0);
  EXPECT_EQ(narrow.pixels.size(), 300u * 64u);
}

TEST(ShapeMasks, TargetImages) {
  const auto set = mask_set(400);
  const auto full = full_images_of(set);
  ASSERT_TRUE(full.has_value());
  ASSERT_EQ(full->size(), 32u);
  EXPECT_EQ((*full)[0].width, set[1].width);
  EXPECT_EQ((*full)[31].height, set[32].height);
  EXPECT_EQ((*full)[0].present, 1);
  // Wraps the image's fields in a bitmap so that bit() can read them. Image 3 comes from picture
  // 4, because the sheet at index 0 gives no full image.
  const LandBitmap b{static_cast<std::uint32_t>((*full)[3].width), static_cast<std::uint32_t>((*full)[3].height),
                     static_cast<std::uint64_t>((*full)[3].row_bytes), (*full)[3].pixels};
  for (std::int64_t y = 0; y < set[4].height; ++y) {
    for (std::int64_t x = 0; x < set[4].width; ++x) ASSERT_EQ(bit(b, x, y), pattern(x, y));
  }

  const std::vector<MaskPicture> girders(set.begin(), set.begin() + 19);
  // Both counts give 19 images. With 44, image 5 is 70 x 20 whatever its picture's size; with 19
  // it keeps the size of its picture.
  for (std::size_t count : {19u, 44u}) {
    const auto images = girder_images_of(girders, count);
    ASSERT_TRUE(images.has_value());
    ASSERT_EQ(images->size(), 19u);
    for (const TargetImage& image : *images) EXPECT_EQ(image.present, 1);
    EXPECT_EQ((*images)[18].width, girders[18].width);
    const TargetImage& five = (*images)[5];
    EXPECT_EQ(std::pair(five.width, five.height), count >= 44 ? std::pair(70, 20) : std::pair(girders[5].width, girders[5].height));
  }
}

TEST(ShapeMasks, MissingPicturesFailInsteadOfReadingEmpty) {
  const auto set = mask_set(400);
  // One picture short of the 33 needed; the girder call below gets 18, one short of its 19.
  const std::span<const MaskPicture> short_set(set.data(), 32);
  EXPECT_EQ(collision_shapes_of(short_set).error(), kMissingMaskPicture);
  EXPECT_EQ(full_images_of(short_set).error(), kMissingMaskPicture);
  EXPECT_EQ(girder_images_of(short_set.first(18), 44).error(), kMissingMaskPicture);
  // A picture whose bytes fall short of its size reads 0 past them.
  MaskPicture cut = patterned(10, 10);
  // Fifteen bytes hold row 0 and the first five pixels of row 1, so (4, 1) is the last byte
  // present and (5, 1) the first one absent.
  cut.pixels.resize(15);
  EXPECT_EQ(picture_pixel(cut, 4, 1), pattern(4, 1));
  EXPECT_EQ(picture_pixel(cut, 5, 1), 0);
  const LandBitmap b = bitmap_of_picture(cut, 10, 10);
  EXPECT_FALSE(bit(b, 9, 9));
}

}  // namespace
}  // namespace pvr::sim::setup
