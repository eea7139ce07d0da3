/// @file land_picture_test.cpp Put, paste, blank pictures and discs.
#include "assets/maps/land_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "assets/maps/picture_rows.h"

namespace pvr::assets {
namespace {

using Rows = std::vector<std::string>;
using test::picture_from_rows;
using test::picture_rows;

TEST(LandPicture, BlankStrideAndSpareBytes) {
  struct Case {
    std::uint8_t bits;
    std::uint16_t width;
    std::uint16_t height;
    std::uint64_t stride;
  };
  for (const Case& c : {Case{8, 10, 3, 12}, Case{1, 9, 2, 4}, Case{1, 111, 111, 16}, Case{8, 1920, 696, 1920},
                       Case{1, 1920, 696, 240}, Case{8, 0, 5, 0}}) {
    const ImgPicture p = blank_picture(c.bits, c.width, c.height);
    EXPECT_EQ(p.bits, c.bits);
    EXPECT_EQ(p.stride, c.stride) << c.width;
    EXPECT_EQ(p.pixels.size(), c.stride * c.height + 32) << c.width;
    EXPECT_EQ(std::count(p.pixels.begin(), p.pixels.end(), 0), static_cast<std::ptrdiff_t>(p.pixels.size()));
  }
}

TEST(LandPicture, PutAndPixelStayInside) {
  ImgPicture mask = blank_picture(1, 9, 2);
  put(mask, 8, 1, 1);
  put(mask, 1, 0, 0x40);  // any non-zero value sets the bit
  EXPECT_EQ(mask.pixels[4 + 1], 0x01);
  EXPECT_EQ(mask.pixels[0], 0x02);
  put(mask, 1, 0, 0);
  EXPECT_EQ(mask.pixels[0], 0x00);
  EXPECT_EQ(pixel(mask, 8, 1), 1);
  EXPECT_EQ(pixel(mask, 8, 1), mask.pixel(8, 1));

  ImgPicture land = blank_picture(8, 3, 2);
  const auto before = land.pixels;
  for (const auto& [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {1 << 30, 0}}) {
    put(land, x, y, 9);
    put(mask, x + 6, y, 1);
    EXPECT_EQ(pixel(land, x, y), 0);
  }
  EXPECT_EQ(land.pixels, before);  // spare bytes after the rows included
  put(land, 2, 1, 200);
  EXPECT_EQ(land.pixels[4 + 2], 200);
}

TEST(LandPicture, PasteClipsAndTestsTheTarget) {
  const ImgPicture piece = picture_from_rows(8, {"abc", "d.e", "fgh"});
  const Rows target{"..1...", ".7....", "2.....", "......"};

  ImgPicture under = picture_from_rows(8, target);
  paste_under(under, 1, -1, piece);
  paste_under(under, 4, 2, piece);
  paste_under(under, 6, 0, piece);   // wholly right of the picture
  paste_under(under, -3, 0, piece);  // wholly left of it
  EXPECT_EQ(picture_rows(under), (Rows{".d1e..", ".7gh..", "2...ab", "....d."}));

  ImgPicture over = picture_from_rows(8, target);
  paste_over(over, 1, -1, piece);
  paste_over(over, 4, 2, piece);
  EXPECT_EQ(picture_rows(over), (Rows{".d1e..", ".fgh..", "2...ab", "....d."}));

  ImgPicture mask = blank_picture(1, 6, 4);
  paste_under(mask, 1, -1, piece);
  EXPECT_EQ(picture_rows(mask), (Rows{".1.1..", ".111..", "......", "......"}));
}

TEST(LandPicture, DiscRowsFollowTheRadius) {
  // h is the largest h with h^2 <= r (r + 1) - e (e + 1): r = 3 gives 3, 3, 2.
  ImgPicture p = blank_picture(8, 9, 7);
  disc(p, 5, 4, 3, 3);
  EXPECT_EQ(picture_rows(p), (Rows{".........", "...555...", "..55555..", "..55555..", "..55555..", "...555...",
                                   "........."}));
  ImgPicture one = blank_picture(8, 3, 3);
  disc(one, 1, 1, 1, 1);
  disc(one, 1, 0, 0, 0);  // radius 0 draws nothing
  EXPECT_EQ(picture_rows(one), (Rows{"...", ".1.", "..."}));

  // The carving brush: radius 50 in a 111 x 111 picture, centre (55, 55).
  ImgPicture brush = blank_picture(1, 111, 111);
  disc(brush, 1, 55, 55, 50);
  EXPECT_EQ(pixel(brush, 55 + 49, 55), 1);
  EXPECT_EQ(pixel(brush, 55 + 50, 55), 0);
  EXPECT_EQ(pixel(brush, 55, 55 - 49), 1);
  EXPECT_EQ(pixel(brush, 55, 55 - 50), 0);
  // Clipped at the picture's edges without a write outside.
  ImgPicture small = blank_picture(1, 4, 4);
  disc(small, 1, 0, 0, 6);
  EXPECT_EQ(picture_rows(small), (Rows{"1111", "1111", "1111", "1111"}));
}

}  // namespace
}  // namespace pvr::assets
