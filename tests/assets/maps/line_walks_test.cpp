/// @file line_walks_test.cpp The draw/test walk and the toggle walk on short
/// segments worked out by hand from their 24.8 steps.
#include "assets/maps/line_walks.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>

#include "assets/maps/land_picture.h"

namespace pvr::assets {
namespace {

using Pixels = std::set<std::pair<int, int>>;

/// The pixels set in an 8-bit picture after a walk, with the count of each.
Pixels set_pixels(const ImgPicture& p) {
  Pixels out;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (pixel(p, x, y) != 0) out.insert({x, y});
    }
  }
  return out;
}

/// Pictures 8 x 8 with an offset of 2 so that pixels up to 2 off the origin show.
constexpr int kOff = 2;

LandPoint at(double x, double y) {
  return {static_cast<std::int32_t>((x + kOff) * 65536), static_cast<std::int32_t>((y + kOff) * 65536)};
}

Pixels shifted(Pixels pixels) {
  Pixels out;
  for (const auto& [x, y] : pixels) out.insert({x + kOff, y + kOff});
  return out;
}

struct WalkCase {
  std::string name;
  LandPoint a;
  LandPoint b;
  Pixels pixels;  ///< relative to the origin
};

TEST(DrawWalk, VisitsTheStepsPixelsButNeverTheEnd) {
  const std::vector<WalkCase> cases{
      {"right", at(0, 0), at(3, 0), {{0, 0}, {1, 0}, {2, 0}}},
      {"left", at(3, 0), at(0, 0), {{3, 0}, {2, 0}, {1, 0}}},
      {"down", at(0, 0), at(0, 3), {{0, 0}, {0, 1}, {0, 2}}},
      {"up", at(0, 3), at(0, 0), {{0, 3}, {0, 2}, {0, 1}}},
      // |dx| = |dy| runs along x; the minor coordinate at the first pixel's
      // centre (+ 0.5) rounds up, on either direction.
      {"diagonal tie down-right", at(0, 0), at(3, 3), {{0, 1}, {1, 2}, {2, 3}}},
      {"diagonal tie up-left", at(3, 3), at(0, 0), {{3, 4}, {2, 3}, {1, 2}}},
      {"diagonal tie up-right", at(0, 3), at(3, 0), {{0, 3}, {1, 2}, {2, 1}}},
      // s = 65,536 / 768 = 85 (truncated), step = 65,536 / 3 = 21,845.
      {"steep", at(0, 0), at(1, 3), {{0, 0}, {0, 1}, {1, 2}}},
      // s = -85, step = -21,845: m runs 87,424, 65,579, 43,734.
      {"shallow falling", at(0, 1), at(3, 0), {{0, 1}, {1, 1}, {2, 0}}},
      // pix(u) = (u + 127) >> 8: half a pixel rounds down, a 256th more rounds up.
      {"from half a pixel", at(0.5, 0), at(2.5, 0), {{0, 0}, {1, 0}}},
      {"from just past half", at(129.0 / 256, 0), at(2.5, 0), {{1, 0}}},
      {"within one pixel", at(0, 0), at(0.4, 0.4), {}},
      {"negative start", at(-2, 1), at(1, 1), {{-2, 1}, {-1, 1}, {0, 1}}},
  };
  for (const auto& c : cases) {
    ImgPicture p = blank_picture(8, 8, 8);
    draw_line(p, c.a, c.b, 1);
    EXPECT_EQ(set_pixels(p), shifted(c.pixels)) << c.name;
  }
}

TEST(DrawWalk, DropsPixelsOutsideAndErases) {
  ImgPicture p = blank_picture(8, 4, 2);
  draw_line(p, {-3 * 65536, 65536}, {6 * 65536, 65536}, 7);
  EXPECT_EQ(set_pixels(p), (Pixels{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
  draw_line(p, {65536, 65536}, {3 * 65536, 65536}, 0);
  EXPECT_EQ(set_pixels(p), (Pixels{{0, 1}, {3, 1}}));
  EXPECT_EQ(p.pixels.size(), 4 * 2 + 32u);
}

TEST(TestWalk, SumsTheVisitedPixelsAndTheNextMinorOne) {
  // The steep walk (0,0)-(1,3) visits (0,0), (0,1), (1,2); at (0,1) its
  // next step moves x to 1, so (1,1) is read as well.
  struct Case {
    std::pair<int, int> land;
    std::int32_t sum;
  };
  for (const Case& c : {Case{{0, 0}, 5}, Case{{0, 1}, 5}, Case{{1, 1}, 5}, Case{{1, 2}, 5}, Case{{1, 0}, 0},
                       Case{{1, 3}, 0}, Case{{0, 2}, 0}}) {
    ImgPicture p = blank_picture(8, 8, 8);
    put(p, c.land.first + kOff, c.land.second + kOff, 5);
    EXPECT_EQ(test_line(p, at(0, 0), at(1, 3)), c.sum) << c.land.first << "," << c.land.second;
  }
  ImgPicture p = blank_picture(8, 8, 8);
  put(p, kOff, kOff, 5);
  put(p, kOff + 1, kOff, 7);
  put(p, kOff + 3, kOff, 100);  // the end pixel is never read
  EXPECT_EQ(test_line(p, at(0, 0), at(3, 0)), 12);
  EXPECT_EQ(test_line(p, at(0, 0), at(0.4, 0)), 0);
}

TEST(ToggleWalk, WalksXWithTheHalfInsideTheStart) {
  const std::vector<WalkCase> cases{
      // s = 256; m starts at 65,536 and the step is (32,768 + 196,608 -
      // 65,536) / 3 = 54,613, so the line ends a row lower than the draw
      // walk's (0,1), (1,2), (2,3).
      {"diagonal", at(0, 0), at(3, 3), {{0, 1}, {1, 1}, {2, 2}}},
      {"diagonal swapped", at(3, 3), at(0, 0), {{0, 1}, {1, 1}, {2, 2}}},
      // One pixel per column, however steep.
      {"steep", at(0, 0), at(1, 3), {{0, 2}}},
      {"vertical", at(0, 0), at(0, 3), {}},
      // Rows above the picture are taken as row 0.
      {"above", at(0, -5), at(3, -5), {{0, -kOff}, {1, -kOff}, {2, -kOff}}},
  };
  for (const auto& c : cases) {
    ImgPicture p = blank_picture(8, 8, 8);
    toggle_line(p, c.a, c.b);
    EXPECT_EQ(set_pixels(p), shifted(c.pixels)) << c.name;
  }
}

TEST(ToggleWalk, TogglesCancel) {
  ImgPicture p = blank_picture(8, 8, 8);
  toggle_line(p, at(0, 0), at(3, 0));
  toggle_line(p, at(1, 0), at(3, 0));
  EXPECT_EQ(set_pixels(p), shifted({{0, 0}}));
  toggle_line(p, at(3, 0), at(0, 0));
  EXPECT_EQ(set_pixels(p), shifted({{1, 0}, {2, 0}}));
  put(p, kOff + 1, kOff, 6);  // XOR 1 of any value
  toggle_line(p, at(1, 0), at(2, 0));
  EXPECT_EQ(pixel(p, kOff + 1, kOff), 7);
}

TEST(Walks, PixelsInsideDoNotDependOnTheOnesOutside) {
  // Long sloped segments that start and end off an 8 x 8 picture give the
  // same pixels in it as the same segments moved by 100 whole pixels into a
  // picture that holds them along that axis. (The toggle walk takes rows
  // above the picture as row 0, so it is moved along x only.)
  const std::vector<std::array<double, 4>> segments{
      {-50.3, -20.7, 30.1, 10.2}, {40.5, 7.25, -33.0, 1.5}, {3.3, -60.0, 5.9, 70.1}, {6.0, 50.0, 1.0, -45.5}};
  for (const bool along_x : {true, false}) {
    const int dx = along_x ? 100 : 0;
    const int dy = along_x ? 0 : 100;
    const auto at = [](double x, double y) {
      return LandPoint{static_cast<std::int32_t>(x * 65536), static_cast<std::int32_t>(y * 65536)};
    };
    for (const auto& [x0, y0, x1, y1] : segments) {
      const LandPoint a = at(x0, y0);
      const LandPoint b = at(x1, y1);
      const LandPoint a_moved = at(x0 + dx, y0 + dy);
      const LandPoint b_moved = at(x1 + dx, y1 + dy);
      for (int walk = 0; walk < (along_x ? 3 : 2); ++walk) {
        ImgPicture small = blank_picture(8, 8, 8);
        ImgPicture whole = blank_picture(8, static_cast<std::uint16_t>(8 + dx), static_cast<std::uint16_t>(8 + dy));
        for (int i = 0; i < 8; ++i) {
          put(small, i, 7 - i, 1);
          put(whole, i + dx, 7 - i + dy, 1);
        }
        if (walk == 0) {
          draw_line(small, a, b, 2);
          draw_line(whole, a_moved, b_moved, 2);
        } else if (walk == 1) {
          EXPECT_EQ(test_line(small, a, b), test_line(whole, a_moved, b_moved)) << x0 << " " << along_x;
        } else {
          toggle_line(small, a, b);
          toggle_line(whole, a_moved, b_moved);
        }
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(pixel(small, x, y), pixel(whole, x + dx, y + dy)) << walk << " " << x0 << " " << x << "," << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pvr::assets
