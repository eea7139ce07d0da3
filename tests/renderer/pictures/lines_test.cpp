/// @file lines_test.cpp Line clipping and the pixels of one-pixel and
/// outlined lines.
#include "renderer/pictures/lines.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace pvr::renderer {
namespace {

constexpr std::int32_t kOne = 65'536;

LinePoint at(double x, double y) {
  return {static_cast<std::int32_t>(x * kOne), static_cast<std::int32_t>(y * kOne)};
}

using Spot = std::pair<std::int32_t, std::int32_t>;

// A raster that keeps the pixels put inside its clip (later puts win) and
// counts the ones refused.
class PutLog final : public Raster {
 public:
  explicit PutLog(Rect clip) : clip_(clip) {}

  const Rect& clip() const override { return clip_; }
  void put(std::int32_t x, std::int32_t y, std::uint32_t colour) override {
    if (x < clip_.x0 || x >= clip_.x1 || y < clip_.y0 || y >= clip_.y1) {
      ++refused;
      return;
    }
    pixels[{x, y}] = colour;
    order.push_back({x, y});
  }
  std::int32_t width() const override { return clip_.x1; }
  std::int32_t height() const override { return clip_.y1; }
  void set_clip(const Rect& r) override { clip_ = r; }
  void fill(const Rect&, std::uint32_t) override {}
  std::expected<void, DrawError> draw(const PictureDraw&) override { return {}; }
  void draw_checkered(const PictureDraw&, std::int32_t) override {}
  bool copy(const RowCopy&) override { return true; }

  std::set<Spot> spots(std::uint32_t colour) const {
    std::set<Spot> out;
    for (const auto& [spot, c] : pixels) {
      if (c == colour) out.insert(spot);
    }
    return out;
  }

  std::map<Spot, std::uint32_t> pixels;
  std::vector<Spot> order;
  int refused = 0;

 private:
  Rect clip_;
};

TEST(DrawLine, AHorizontalLineAndItsOutlinedTwin) {
  PutLog line({0, 0, 100, 100});
  ASSERT_TRUE(draw_line(line, at(10, 10), at(20, 10), 1));
  std::vector<Spot> expected;
  for (int x = 10; x <= 20; ++x) expected.push_back({x, 10});
  EXPECT_EQ(line.order, expected);

  // Moved up to y 9, it walks x 10 to 19; its core covers y 9 and 10.
  PutLog outlined({0, 0, 100, 100});
  ASSERT_TRUE(draw_outlined_line(outlined, at(10, 10), at(20, 10), 1, 2));
  std::set<Spot> core;
  std::set<Spot> ring;
  for (int x = 10; x <= 20; ++x) {
    core.insert({x, 9});
    core.insert({x, 10});
  }
  for (int x = 10; x <= 20; ++x) {
    ring.insert({x, 8});
    ring.insert({x, 11});
  }
  ring.insert({9, 9});
  ring.insert({9, 10});
  ring.insert({21, 9});
  ring.insert({21, 10});
  EXPECT_EQ(outlined.spots(1), core);
  EXPECT_EQ(outlined.spots(2), ring);
}

TEST(DrawLine, MainAxisAndTheSameColumn) {
  // Steep: one pixel a row, rows 3 to 40.
  PutLog steep({0, 0, 100, 100});
  ASSERT_TRUE(draw_line(steep, at(5.5, 3), at(5.9, 40), 1));
  ASSERT_EQ(steep.order.size(), 38u);
  for (std::size_t i = 0; i < steep.order.size(); ++i) EXPECT_EQ(steep.order[i].second, 3 + static_cast<int>(i));
  // Both ends in one column of an x-major line: nothing.
  PutLog flat({0, 0, 100, 100});
  ASSERT_TRUE(draw_line(flat, at(5.5, 3), at(5.9, 3.2), 1));
  EXPECT_TRUE(flat.order.empty());
  ASSERT_TRUE(draw_outlined_line(flat, at(5.5, 3), at(5.9, 3.2), 1, 2));
  EXPECT_TRUE(flat.order.empty());
}

TEST(DrawLine, ClippingAtTheEdges) {
  const Rect clip{10, 0, 50, 50};
  // Wholly left of the clip: not visible.
  LinePoint a = at(1, 5);
  LinePoint b = at(8, 20);
  EXPECT_EQ(clip_line(clip, a, b), false);
  EXPECT_EQ(a, at(1, 5));
  // Crossing the left edge: starts at the edge, y moved along the slope.
  a = at(0, 0);
  b = at(20, 10);
  ASSERT_EQ(clip_line(clip, a, b), true);
  EXPECT_EQ(a, at(10, 5));
  EXPECT_EQ(b, at(20, 10));
  // A point exactly on the right edge is inside for clipping; put refuses it.
  a = at(40, 5);
  b = at(50, 5);
  ASSERT_EQ(clip_line(clip, a, b), true);
  EXPECT_EQ(b, at(50, 5));
  PutLog log(clip);
  ASSERT_TRUE(draw_line(log, at(40, 5), at(50, 5), 1));
  EXPECT_EQ(log.order.size(), 10u);
  EXPECT_EQ(log.refused, 1);
}

TEST(DrawLine, ReversedEndsGiveTheSamePixels) {
  std::mt19937 random(77);
  const Rect clip{0, 0, 40, 30};
  for (int round = 0; round < 500; ++round) {
    const auto coordinate = [&] { return static_cast<std::int32_t>(random() % (60 * kOne)) - 10 * kOne; };
    const LinePoint p{coordinate(), coordinate()};
    const LinePoint q{coordinate(), coordinate()};
    PutLog forward(clip);
    PutLog backward(clip);
    ASSERT_TRUE(draw_line(forward, p, q, 1));
    ASSERT_TRUE(draw_line(backward, q, p, 1));
    EXPECT_EQ(forward.pixels, backward.pixels);
    PutLog outlined_forward(clip);
    PutLog outlined_backward(clip);
    ASSERT_TRUE(draw_outlined_line(outlined_forward, p, q, 1, 2));
    ASSERT_TRUE(draw_outlined_line(outlined_backward, q, p, 1, 2));
    EXPECT_EQ(outlined_forward.pixels, outlined_backward.pixels);
  }
}

TEST(DrawLine, ADivisionThatDoesNotFitStopsTheLine) {
  // Ends so far apart that their 32-bit difference wraps: the clipping slope
  // doesn't fit 32 bits.
  LinePoint a{INT32_MIN + 1, 0};
  LinePoint b{INT32_MAX, 20 * kOne};
  EXPECT_EQ(clip_line({0, 0, 50, 50}, a, b), std::unexpected(LineError::slope_overflow));
  PutLog log({0, 0, 50, 50});
  EXPECT_EQ(draw_line(log, a, b, 1), std::unexpected(LineError::slope_overflow));
  EXPECT_EQ(draw_outlined_line(log, a, b, 1, 2), std::unexpected(LineError::slope_overflow));
}

}  // namespace
}  // namespace pvr::renderer
