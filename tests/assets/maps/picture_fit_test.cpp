/// @file picture_fit_test.cpp Fitting imported pictures to the map size, the
/// size class and the bilinear resize.
#include "assets/maps/picture_fit.h"

#include <gtest/gtest.h>

#include "assets/pictures/colour_cut.h"

namespace pvr::assets {
namespace {

// Red and green wrap at 256, for example x = 37 gives 259 - 256 = 3, so neighbouring pixels differ
// and a picture placed one pixel off shows up as wrong pixels.
RgbPicture gradient(std::uint32_t width, std::uint32_t height) {
  RgbPicture picture{.width = width, .height = height, .pixels = {}};
  picture.pixels.resize(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &picture.pixels[(std::size_t{y} * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 3 + 1);
      p[2] = static_cast<std::uint8_t>((x + y) / 5);
    }
  }
  return picture;
}

// Builds the expected indices: the colour cut with dithering, then index 0 forced wherever the
// source is pure black, whatever index the cut chose there.
PalettedPicture cut_with_black(const RgbPicture& picture) {
  PalettedPicture cut = cut_colours(picture, ColourCutOptions{.colours = 64, .dither = true});
  for (std::size_t i = 0; i < cut.pixels.size(); ++i) {
    const std::uint8_t* p = &picture.pixels[i * 3];
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) cut.pixels[i] = 0;
  }
  return cut;
}

// The fitted map holds the cut picture from (left, top) of the source at
// (x0, y0) of the map over w x h pixels, and 0 everywhere else.
void expect_placed(const PalettedPicture& map, const PalettedPicture& cut, std::int64_t x0, std::int64_t y0,
                   std::int64_t left, std::int64_t top, std::int64_t w, std::int64_t h) {
  // The loop below indexes with 1920 x 696 fixed, so a map of another size has to stop here.
  // ASSERT leaves only this helper, not the calling test.
  ASSERT_EQ(map.width, 1920u);
  ASSERT_EQ(map.height, 696u);
  EXPECT_EQ(map.colour_count, 65);
  EXPECT_EQ(map.palette, cut.palette);
  // Mismatches are counted and checked once, so a misplaced picture gives one failure instead of
  // up to 1,336,320.
  std::size_t wrong = 0;
  for (std::int64_t y = 0; y < 696; ++y) {
    for (std::int64_t x = 0; x < 1920; ++x) {
      const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
      const std::uint8_t want =
          inside ? cut.pixels[static_cast<std::size_t>((y - y0 + top) * cut.width + (x - x0 + left))] : 0;
      wrong += map.pixels[static_cast<std::size_t>(y * 1920 + x)] != want;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// One side over the limit is enough for class 2 (1921 x 10), and class 0 needs both sides exact.
// The rest, 0 x 0 included, is class 1.
TEST(PictureFit, SizeClasses) {
  struct Case {
    std::uint32_t w, h;
    int size_class;
  };
  for (const Case c : {Case{1920, 696, 0}, Case{1919, 696, 1}, Case{640, 480, 1}, Case{1920, 697, 2},
                       Case{1921, 10, 2}, Case{0, 0, 1}})
    EXPECT_EQ(picture_size_class(c.w, c.h), c.size_class) << c.w << " x " << c.h;
}

TEST(PictureFit, BilinearArithmetic) {
  const RgbPicture two{.width = 2, .height = 1, .pixels = {0, 0, 0, 255, 255, 255}};
  // Pixel centres map to (j + 0.5) / 2 - 0.5 = -0.25, 0.25, 0.75, 1.25. The outer two clamp to the
  // ends, and the inner ones give 63.75 and 191.25, rounded to 64 and 191.
  const RgbPicture four = scale_bilinear(two, 4, 1);
  ASSERT_EQ(four.pixels.size(), 12u);
  const std::uint8_t want[] = {0, 64, 191, 255};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(four.pixels[j * 3], want[j]) << j;
  // The same size is the picture itself.
  const RgbPicture picture = gradient(37, 11);
  EXPECT_EQ(scale_bilinear(picture, 37, 11), picture);
  // A halved 2 x 2 rounds across, then down: tops 5 and 26, then 16.
  const RgbPicture square{.width = 2, .height = 2, .pixels = {0, 0, 0, 10, 10, 10, 20, 20, 20, 31, 31, 31}};
  // Rounding once at the end would give 61 / 4 = 15.25, so 15; the expected 16 holds only with a
  // rounding after each direction.
  EXPECT_EQ(scale_bilinear(square, 1, 1).pixels, (std::vector<std::uint8_t>{16, 16, 16}));
}

// With true the picture keeps its size and is centred: (1920 - 640) / 2 = 640 and (696 - 480) / 2
// = 108. With false it is resized first and its colours cut afterwards.
TEST(PictureFit, PlacesCentredOrCut) {
  const RgbPicture small = gradient(640, 480);
  expect_placed(fit_picture_to_map(small, true), cut_with_black(small), 640, 108, 0, 0, 640, 480);
  const RgbPicture resized = scale_bilinear(small, 1920, 696);
  expect_placed(fit_picture_to_map(small, false), cut_with_black(resized), 0, 0, 0, 0, 1920, 696);

  const RgbPicture wide = gradient(2000, 800);
  // The cut, palette and dithering included, is made from all 2000 x 800 pixels before the middle
  // is taken, at (2000 - 1920) / 2 = 40 and (800 - 696) / 2 = 52.
  expect_placed(fit_picture_to_map(wide, true), cut_with_black(wide), 0, 0, 40, 52, 1920, 696);
}

TEST(PictureFit, BlackIsColourZeroAndMalformedGivesTheEmptyMap) {
  RgbPicture picture = gradient(640, 480);
  // The gradient has no pure black at this size, so one pixel, (20, 10) of the source, is
  // blackened by hand.
  for (int i = 0; i < 3; ++i) picture.pixels[(10 * 640 + 20) * 3 + i] = 0;
  const auto map = fit_picture_to_map(picture, true);
  EXPECT_EQ(map.pixels[(108 + 10) * 1920 + 640 + 20], 0);

  PalettedPicture empty;
  empty.width = 1920;
  empty.height = 696;
  empty.colour_count = 65;
  empty.pixels.assign(1920 * 696, 0);
  RgbPicture lying = gradient(640, 480);
  // One byte short of width * height * 3. Such a picture yields the all-zero map at full size, as
  // a zero width does, and no error value.
  lying.pixels.pop_back();
  EXPECT_EQ(fit_picture_to_map(lying, false), empty);
  EXPECT_EQ(fit_picture_to_map(RgbPicture{.width = 0, .height = 5, .pixels = {}}, false), empty);
}

}  // namespace
}  // namespace pvr::assets
