/// @file land_outline_test.cpp The generator's randomness and the outline:
/// subdivision, the spline and the parity fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "assets/maps/land_generator.h"
#include "assets/maps/land_picture.h"

namespace pvr::assets {
namespace {

std::uint32_t lcg(std::uint32_t s) {
  return s * 1664525u + 1013904223u;
}

/// How many pixels of rows 0 .. rows - 1 differ from the rule.
template <typename Rule>
int mismatches(const ImgPicture& land, int rows, Rule rule) {
  int wrong = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < land.width; ++x) wrong += pixel(land, x, y) != (rule(x, y) ? 1 : 0);
  }
  return wrong;
}

TEST(LandRandom, DrawsAndOutlineSeed) {
  LandGenerator g;
  EXPECT_EQ(next_random(g), 1013904223u);
  EXPECT_EQ(g.seed, 1013904223u);
  EXPECT_EQ(short_random(g), 1196435762u & 0xFFFF);

  struct Case {
    std::int32_t seed;
    std::int32_t roughness_short, roughness_long, push_x, push_y;
  };
  // Signed remainders and quotients truncate toward zero.
  for (const Case& c : {Case{1234, 61603, 48496, 122377, 92138}, Case{-5, 26215, 32768, 128286, 77042},
                       Case{-2147483647 - 1, -11796, -95682, 127839, 70809},
                       Case{2147483647, 76021, 161218, 101714, 91716}}) {
    seed_outline(g, c.seed);
    EXPECT_EQ(g.roughness_short, c.roughness_short) << c.seed;
    EXPECT_EQ(g.roughness_long, c.roughness_long) << c.seed;
    EXPECT_EQ(g.push_x, c.push_x) << c.seed;
    EXPECT_EQ(g.push_y, c.push_y) << c.seed;
    EXPECT_EQ(g.seed, lcg(lcg(static_cast<std::uint32_t>(c.seed))));
  }
}

TEST(LandShapes, TablesAndClamping) {
  const std::size_t islands[] = {4, 8, 4, 5};
  const std::size_t caverns[] = {4, 8, 4, 4};
  for (int shape = 0; shape < 4; ++shape) {
    EXPECT_EQ(shape_polygon(0, shape).size(), islands[shape]);
    EXPECT_EQ(shape_polygon(1, shape).size(), caverns[shape]);
  }
  EXPECT_EQ(shape_polygon(0, 1)[3], land_point(720, 696));
  EXPECT_EQ(shape_polygon(1, 1)[0], land_point(-120, 43));
  EXPECT_EQ(shape_polygon(0, 9).data(), shape_polygon(0, 3).data());
  EXPECT_EQ(shape_polygon(1, -2).data(), shape_polygon(1, 0).data());
}

TEST(LandOutline, ShortSegmentsAppendTheirStartOnly) {
  const LandPoint a = land_point(100, 300);
  const LandPoint b = land_point(163, 300);  // 63 pixels: not split
  LandGenerator open = make_land_generator(1920, 696, 0, 0);
  open.seed = 7;
  ASSERT_TRUE(make_outline(open, std::vector{a, b}, false, 2048));
  EXPECT_EQ(open.points, (std::vector{a, a, a, a, b, b, b, b}));
  EXPECT_EQ(open.seed, lcg(7));  // one draw per segment

  const std::vector square{land_point(100, 100), land_point(150, 100), land_point(150, 150), land_point(100, 150)};
  LandGenerator closed = make_land_generator(1920, 696, 1, 0);
  closed.seed = 7;
  ASSERT_TRUE(make_outline(closed, square, true, 2048));
  // Segment i runs from point i - 1: the last point comes first; then the
  // first four points again.
  EXPECT_EQ(closed.points, (std::vector{square[3], square[0], square[1], square[2], square[3], square[0], square[1],
                                        square[2]}));
  EXPECT_EQ(closed.seed, lcg(lcg(lcg(lcg(7)))));
}

TEST(LandOutline, FillsEveryColumnFromTheCavernsLowByte) {
  // The spline of A A A A B B B B runs along row 300 from column 100 to the
  // last sample, x = 10,682,357 (pixel 163, not toggled); the fill turns the
  // parity from there down. Rows from (height / 8) x 8 on are not filled.
  struct Case {
    std::int32_t cavern;
    bool inverted;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{0x100, false}, Case{0x101, true}}) {
    LandGenerator g = make_land_generator(400, 403, c.cavern, 0);
    put(g.land, 10, 10, 9);  // cleared first
    std::fill(g.land.pixels.end() - 32, g.land.pixels.end(), 0xAA);
    ASSERT_TRUE(make_outline(g, std::vector{land_point(100, 300), land_point(163, 300)}, false, 2048));
    const auto inside = [](int x, int y) { return x >= 100 && x <= 162 && y >= 300; };
    EXPECT_EQ(mismatches(g.land, 400, [&](int x, int y) { return inside(x, y) != c.inverted; }), 0) << c.cavern;
    for (int y = 400; y < 403; ++y) {
      for (int x = 0; x < 400; ++x) ASSERT_EQ(pixel(g.land, x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(std::count(g.land.pixels.end() - 32, g.land.pixels.end(), 0xAA), 32);
  }
}

TEST(LandOutline, ClosedSquareEnclosesItsMiddle) {
  const std::vector square{land_point(100, 100), land_point(150, 100), land_point(150, 150), land_point(100, 150)};
  for (const std::int32_t cavern : {0, 1}) {
    LandGenerator g = make_land_generator(400, 400, cavern, 0);
    ASSERT_TRUE(make_outline(g, square, true, 2048));
    EXPECT_EQ(pixel(g.land, 125, 125), cavern == 0 ? 1 : 0);
    EXPECT_EQ(pixel(g.land, 125, 95), cavern);
    EXPECT_EQ(pixel(g.land, 125, 155), cavern);
    EXPECT_EQ(pixel(g.land, 50, 125), cavern);
    EXPECT_EQ(pixel(g.land, 399, 399), cavern);
  }
}

TEST(LandOutline, SplitsA64PixelSegmentWithASeededDisplacement) {
  // 64 pixels long: one split. Roughness 1.0 and pushes of 1.0 move the
  // midpoint (132, 100) along the normal (0, 1) by d = 64 px x
  // ((62,303 - 32,768) / 65,536) = 1,890,240 in 16.16, from the first draw
  // of seed 0 (0x3C6EF35F).
  const LandPoint a = land_point(100, 100);
  const LandPoint b = land_point(164, 100);
  const auto grow = [&](bool wall) {
    LandGenerator g = make_land_generator(1920, 696, 0, 0);
    g.roughness_short = g.roughness_long = 65536;
    g.push_x = g.push_y = 65536;
    if (wall) {
      for (int x = 90; x <= 170; ++x) put(g.land, x, 110, 1);
    }
    EXPECT_TRUE(make_outline(g, std::vector{a, b}, false, 2048));
    return g.points;
  };
  const LandPoint moved{132 * 65536, 100 * 65536 + 1890240};
  EXPECT_EQ(grow(false), (std::vector{a, a, a, a, moved, b, b, b, b}));
  // Land in the way of a..moved keeps the plain midpoint.
  const LandPoint mid = land_point(132, 100);
  EXPECT_EQ(grow(true), (std::vector{a, a, a, a, mid, b, b, b, b}));
}

TEST(LandOutline, FailsPastThePointLimit) {
  const std::vector line{land_point(100, 300), land_point(163, 300)};
  LandGenerator g = make_land_generator(400, 400, 0, 0);
  EXPECT_TRUE(make_outline(g, line, false, 8));
  EXPECT_FALSE(make_outline(g, line, false, 7));

  // A full cavern of shape 1 needs a few hundred points.
  const auto cave = [](std::uint64_t max_points) {
    LandGenerator g = make_land_generator(1920, 696, 1, 0);
    seed_outline(g, 777);
    const bool made = make_outline(g, shape_polygon(1, 1), true, max_points);
    return std::pair{made, g.points.size()};
  };
  const auto [made, needed] = cave(2048);
  EXPECT_TRUE(made);
  EXPECT_GT(needed, 100u);
  EXPECT_FALSE(cave(100).first);
  EXPECT_FALSE(cave(needed - 1).first);
  EXPECT_EQ(cave(needed), (std::pair{true, needed}));
}

}  // namespace
}  // namespace pvr::assets
