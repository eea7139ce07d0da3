/// @file colour_cut_test.cpp Median cut, the palette it gives and the pixel
/// mapping with and without error diffusion.
#include "assets/colour_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace pvr::assets {
namespace {

RgbPicture rgb_picture(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& colours) {
  RgbPicture picture{width, height, {}};
  for (const auto& c : colours) picture.pixels.insert(picture.pixels.end(), {c.red, c.green, c.blue});
  return picture;
}

TEST(ColourCut, AllBlackAndMismatchedPicturesGiveOnlyColourZero) {
  const auto black = cut_colours(rgb_picture(3, 2, std::vector<Rgb>(6)), {});
  EXPECT_EQ(black.colour_count, 1);
  EXPECT_EQ(black.pixels, std::vector<std::uint8_t>(6, 0));
  EXPECT_EQ(black.palette, (std::array<Rgb, 256>{}));

  const auto mismatched = cut_colours(rgb_picture(3, 2, std::vector<Rgb>(5, Rgb{9, 9, 9})), {});
  EXPECT_EQ(mismatched.width, 3u);
  EXPECT_EQ(mismatched.colour_count, 1);
  EXPECT_TRUE(mismatched.pixels.empty());
  // The fresh picture every reader and cut starts from holds colour 0 alone.
  EXPECT_EQ(PalettedPicture{}, (PalettedPicture{0, 0, {}, 1, {}}));
}

TEST(ColourCut, TwoColoursGetTwoBoxesAndMapExactly) {
  const Rgb a{200, 10, 10};
  const Rgb b{20, 30, 240};
  const auto picture = rgb_picture(4, 1, {a, b, Rgb{}, a});
  for (const bool dither : {false, true}) {
    const auto cut = cut_colours(picture, {.colours = 64, .dither = dither});
    EXPECT_EQ(cut.colour_count, 3);
    // The split on blue puts the lower blue first.
    EXPECT_EQ(cut.palette[1], a);
    EXPECT_EQ(cut.palette[2], b);
    EXPECT_EQ(cut.pixels, (std::vector<std::uint8_t>{1, 2, 0, 1}));
  }
}

TEST(ColourCut, WantedColoursAreClampedToOneAnd255) {
  // One box: the pixel-weighted mean, halves rounded up.
  const auto picture = rgb_picture(4, 1, {{10, 0, 1}, {10, 0, 1}, {13, 0, 2}, {0, 0, 0}});
  for (const std::uint16_t wanted : {0, 1}) {
    const auto cut = cut_colours(picture, {.colours = wanted, .dither = false});
    EXPECT_EQ(cut.colour_count, 2);
    EXPECT_EQ(cut.palette[1], (Rgb{11, 0, 1}));  // (33 + 1) / 3 = 11, (4 + 1) / 3 = 1
  }
  std::vector<Rgb> many;
  for (int i = 1; i <= 300; ++i) many.push_back({static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256), 7});
  const auto cut = cut_colours(rgb_picture(300, 1, many), {.colours = 300, .dither = false});
  EXPECT_EQ(cut.colour_count, 256);
}

TEST(ColourCut, BoxesChooseTheirAxisAndSplitAtTheMedian) {
  std::vector<ColourCount> blue_only = {{{5, 5, 10}, 1}, {{5, 5, 90}, 1}};
  EXPECT_EQ(measure_box(blue_only, 0, 2), (ColourBox{0, 2, 2, 80}));
  std::vector<ColourCount> tie = {{{10, 20, 0}, 1}, {{30, 40, 5}, 1}};
  EXPECT_EQ(measure_box(tie, 0, 2), (ColourBox{0, 2, 0, 20}));
  EXPECT_EQ(measure_box(tie, 1, 1).range, 0);

  // An entry with more than half the pixels stays alone in the lower box.
  std::vector<ColourCount> heavy = {{{10, 0, 0}, 10}, {{20, 0, 0}, 1}, {{30, 0, 0}, 1}, {{40, 0, 0}, 1}};
  auto boxes = median_cut(heavy, 2);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], (ColourBox{0, 1, 0, 0}));
  EXPECT_EQ(boxes[1], (ColourBox{1, 4, 0, 20}));

  // No half reached before the last entry: the last entry is split off.
  std::vector<ColourCount> light_first = {{{10, 0, 0}, 1}, {{20, 0, 0}, 1}, {{30, 0, 0}, 10}};
  boxes = median_cut(light_first, 2);
  EXPECT_EQ(boxes[0].last, 2u);

  // Splitting sorts the box on its axis, stably; a box of one colour is
  // never split, so fewer boxes than wanted come back.
  std::vector<ColourCount> by_green = {{{1, 50, 0}, 1}, {{2, 10, 0}, 1}, {{3, 50, 1}, 1}};
  boxes = median_cut(by_green, 10);
  EXPECT_EQ(boxes.size(), 3u);
  EXPECT_EQ(by_green[0].colour, (Rgb{2, 10, 0}));
  EXPECT_EQ(by_green[1].colour, (Rgb{1, 50, 0}));
  EXPECT_EQ(by_green[2].colour, (Rgb{3, 50, 1}));
}

TEST(ColourCut, HistogramsCountEveryNonBlackColourOnce) {
  // More distinct colours than one chunk holds, repeated, to go through
  // chunks of both sizes and their merges.
  std::mt19937 random(3);
  std::vector<Rgb> colours;
  std::vector<std::uint32_t> keys;
  for (int i = 0; i < 200'000; ++i) {
    const std::uint32_t key = i % 3 == 0 ? random() % 100'000 : random() & 0xFFFFFF;
    const Rgb c{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)};
    colours.push_back(c);
    if (key != 0) keys.push_back(key);
  }
  colours.push_back({});
  std::sort(keys.begin(), keys.end());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
  for (auto key : keys) {
    if (expected.empty() || expected.back().first != key) expected.emplace_back(key, 0);
    ++expected.back().second;
  }
  const auto histogram = rgb_histogram(rgb_picture(static_cast<std::uint32_t>(colours.size()), 1, colours));
  ASSERT_EQ(histogram.size(), expected.size());
  auto it = expected.begin();
  for (const auto& entry : histogram) {
    const std::uint32_t key = (entry.colour.red << 16) | (entry.colour.green << 8) | entry.colour.blue;
    ASSERT_EQ(key, it->first);
    ASSERT_EQ(entry.pixels, it->second);
    ++it;
  }

  PalettedPicture paletted{4, 2, {}, 0, {0, 1, 2, 3, 3, 4, 1, 0}};
  paletted.palette[1] = {9, 9, 9};
  paletted.palette[2] = {0, 0, 0};  // black: left out
  paletted.palette[3] = {1, 2, 3};
  paletted.palette[4] = {9, 9, 9};  // same colour as 1: folded
  EXPECT_EQ(palette_histogram(paletted), (std::vector<ColourCount>{{{1, 2, 3}, 2}, {{9, 9, 9}, 3}}));
}

TEST(ColourCut, DitheringDiffusesTheErrorOverTheNeighbours) {
  // A 12 x 6 gradient cut to 3 colours; the expected pixels were worked out
  // from the rules independently of this code.
  std::vector<Rgb> colours;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 12; ++x) {
      colours.push_back({static_cast<std::uint8_t>(10 + x * 20), static_cast<std::uint8_t>(30 + y * 40),
                         static_cast<std::uint8_t>(200 - x * 15)});
    }
  }
  const auto picture = rgb_picture(12, 6, colours);
  const std::vector<std::uint8_t> plain = {
      1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2,
      3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2};
  const std::vector<std::uint8_t> dithered = {
      1, 1, 1, 1, 1, 1, 2, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 1, 2, 2, 2, 2, 2,
      3, 3, 3, 3, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 2, 3, 2, 2, 2, 2};
  for (const bool dither : {false, true}) {
    const auto cut = cut_colours(picture, {.colours = 3, .dither = dither});
    EXPECT_EQ(cut.colour_count, 4);
    EXPECT_EQ(cut.palette[1], (Rgb{60, 70, 163}));
    EXPECT_EQ(cut.palette[2], (Rgb{180, 130, 73}));
    EXPECT_EQ(cut.palette[3], (Rgb{60, 190, 163}));
    EXPECT_EQ(cut.pixels, dither ? dithered : plain);
  }
}

TEST(ColourCut, MapCuttingKeepsTransparentPixelsAndLiftsBlackOffZero) {
  // 200 colours cut to 112 plus colour 0.
  PalettedPicture many{40, 10, {}, 201, {}};
  for (int i = 1; i <= 200; ++i) {
    many.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)};
  }
  for (int i = 0; i < 400; ++i) many.pixels.push_back(static_cast<std::uint8_t>(i % 9 == 0 ? 0 : 1 + i % 200));
  auto cut = cut_map_colours(many);
  EXPECT_EQ(cut.colour_count, 113);
  ASSERT_EQ(cut.pixels.size(), 400u);
  for (std::size_t i = 0; i < 400; ++i) {
    EXPECT_EQ(cut.pixels[i] == 0, many.pixels[i] == 0) << i;
    EXPECT_LE(cut.pixels[i], 112);
  }

  // Black pixels beside transparent ones: colour 1 is black when nothing else
  // is there, and black pixels then become 1; next to another colour they
  // stay at black 0.
  PalettedPicture blacks{4, 1, {}, 3, {0, 1, 1, 0}};
  cut = cut_map_colours(blacks);
  EXPECT_EQ(cut.palette[1], Rgb{});
  EXPECT_EQ(cut.pixels, (std::vector<std::uint8_t>{0, 1, 1, 0}));
  PalettedPicture mixed{4, 1, {}, 3, {0, 1, 2, 0}};
  mixed.palette[2] = {250, 0, 0};
  cut = cut_map_colours(mixed);
  EXPECT_EQ(cut.palette[1], (Rgb{250, 0, 0}));
  EXPECT_EQ(cut.pixels, (std::vector<std::uint8_t>{0, 0, 1, 0}));

  PalettedPicture short_pixels{4, 2, {}, 3, {1, 2, 3}};
  cut = cut_map_colours(short_pixels);
  EXPECT_TRUE(cut.pixels.empty());
  EXPECT_EQ(cut.colour_count, 113);
}

}  // namespace
}  // namespace pvr::assets
