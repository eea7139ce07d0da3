/// @file colour_cut_test.cpp Median cut, the palette it gives and the pixel
/// mapping with and without error diffusion.
#include "assets/pictures/colour_cut.h"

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

TEST(ColourCut, EqualDistancesGoToTheLowerIndex) {
  // Ten pixels each of (10, 0, 0) and (20, 0, 0), one of (5, 0, 0) and one
  // of (15, 0, 0): two boxes whose means are exactly 10 and 20. (5, 0, 0) is
  // as far from black as from colour 1, (15, 0, 0) as far from colour 1 as
  // from colour 2.
  std::vector<Rgb> colours(10, Rgb{10, 0, 0});
  colours.insert(colours.end(), 10, Rgb{20, 0, 0});
  colours.push_back({5, 0, 0});
  colours.push_back({15, 0, 0});
  const auto cut = cut_colours(rgb_picture(22, 1, colours), {.colours = 2, .dither = false});
  ASSERT_EQ(cut.colour_count, 3);
  EXPECT_EQ(cut.palette[1], (Rgb{10, 0, 0}));
  EXPECT_EQ(cut.palette[2], (Rgb{20, 0, 0}));
  EXPECT_EQ(cut.pixels[20], 0);
  EXPECT_EQ(cut.pixels[21], 1);
}

/// A photo-like picture: smooth gradients under fine noise, two flat
/// patches and a black frame.
RgbPicture photo_like(std::uint32_t width, std::uint32_t height) {
  RgbPicture picture{width, height, {}};
  std::mt19937 random(17);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      Rgb c{};
      if (x < 4 || y < 4 || x + 4 >= width || y + 4 >= height) {
        c = {};
      } else if (x > width / 2 && x < width / 2 + 30 && y > 20 && y < 60) {
        c = {200, 40, 40};
      } else if (y > height / 2 && y < height / 2 + 25 && x > 10 && x < 80) {
        c = {30, 30, static_cast<std::uint8_t>(180 + x % 2)};
      } else {
        const int noise = static_cast<int>(random() % 21) - 10;
        c.red = static_cast<std::uint8_t>(std::clamp<int>(static_cast<int>(x * 255 / width) + noise, 0, 255));
        c.green = static_cast<std::uint8_t>(std::clamp<int>(static_cast<int>(y * 255 / height) - noise, 0, 255));
        const int diagonal = static_cast<int>((x + y) * 128 / (width + height));
        c.blue = static_cast<std::uint8_t>(std::clamp<int>(diagonal + 60 + noise, 0, 255));
      }
      picture.pixels.insert(picture.pixels.end(), {c.red, c.green, c.blue});
    }
  }
  return picture;
}

/// FNV-1a over the colour count, the used palette colours and the pixels.
std::uint64_t digest(const PalettedPicture& picture) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  const auto add = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * 0x100000001B3u; };
  add(static_cast<std::uint8_t>(picture.colour_count & 0xFF));
  add(static_cast<std::uint8_t>(picture.colour_count >> 8));
  for (std::size_t i = 0; i < picture.colour_count && i < picture.palette.size(); ++i) {
    add(picture.palette[i].red);
    add(picture.palette[i].green);
    add(picture.palette[i].blue);
  }
  for (const auto p : picture.pixels) add(p);
  return hash;
}

TEST(ColourCut, APhotoLikePictureCutsToTheSameBytes) {
  // Pinned outputs: a faster search for the nearest colour must give every
  // byte as the plain search over all colours did.
  const auto photo = photo_like(256, 192);
  const struct {
    ColourCutOptions options;
    std::uint64_t digest;
  } cases[] = {
      {{.colours = 64, .dither = true}, 0xDEC57EA274A47AF1u},
      {{.colours = 64, .dither = false}, 0x0D162B34B4FB1486u},
      {{.colours = 255, .dither = true}, 0x7A164E7D60876866u},
      {{.colours = 5, .dither = true}, 0xFF758A81121894B9u},
  };
  for (const auto& c : cases) {
    const auto cut = cut_colours(photo, c.options);
    ASSERT_EQ(cut.pixels.size(), 256u * 192u);
    EXPECT_EQ(digest(cut), c.digest) << c.options.colours << (c.options.dither ? " dithered" : "");
  }

  // The same picture through a 250-colour palette, cut for a map.
  PalettedPicture paletted{256, 192, {}, 251, {}};
  for (int i = 1; i <= 250; ++i) {
    paletted.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 37 % 256),
                           static_cast<std::uint8_t>(255 - i)};
  }
  for (std::size_t i = 0; i < photo.pixels.size(); i += 3) {
    paletted.pixels.push_back(static_cast<std::uint8_t>((photo.pixels[i] + photo.pixels[i + 1] * 3) % 251));
  }
  EXPECT_EQ(digest(cut_map_colours(paletted)), 0xD16223425A357017u);
}

}  // namespace
}  // namespace pvr::assets
