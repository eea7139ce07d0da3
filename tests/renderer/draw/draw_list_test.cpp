/// @file draw_list_test.cpp Draw requests' layers, codes and sizes, and the
/// list's count and byte limits.
#include "renderer/draw/draw_list.h"

#include <gtest/gtest.h>

namespace pvr::renderer {
namespace {

// Pins down what a DrawList stores and what it refuses. Each request kind has a layer, a code and
// a byte size; push takes a request only while both the count and the byte budget allow it, and
// cuts some positions to whole pixels on the way in. The sizes in the first test are the ones the
// budget counts in the second, so a changed size shifts those limits too.
constexpr std::int32_t kListOne = 65'536;

TEST(DrawList, EveryKindHasItsLayerCodeAndSize) {
  struct Case {
    DrawRequest request;
    std::int32_t layer;
    std::int32_t code;
    std::uint64_t size;
  };
  // A strip's size grows by 12 bytes a point: 28 + 5 * 12 is 88 for a plain strip and 32 + 60 is
  // 92 for an outlined one. Strips, sky and land have fixed layers, so the sky's 100 is its depth
  // and the land's 1 its x, and neither reaches the layer.
  const std::vector<DrawPoint> five(5);
  const std::vector<Case> cases{
      {FillRequest{3 * kListOne}, 3 * kListOne, 0, 32},
      {ScreenPictureRequest{4}, 4, 1, 40},
      {WorldPictureRequest{5}, 5, 2, 52},
      {ScreenSpriteRequest{6}, 6, 4, 24},
      {WorldSpriteRequest{7}, 7, 5, 24},
      {DepthSpriteRequest{8}, 8, 6, 36},
      {LineStripRequest{1, five}, 14 * kListOne, 8, 88},
      {LineStripRequest{1, {}}, 14 * kListOne, 8, 28},
      {OutlinedStripRequest{1, 2, five}, 14 * kListOne, 9, 92},
      {DotRequest{9}, 9, 11, 28},
      {SkyRequest{100}, 27 * kListOne, 13, 24},
      {LandRequest{1, 2, 3}, 24 * kListOne, 14, 36},
  };
  for (const Case& c : cases) {
    // Names the failing case by its place among the request kinds; the two plain strips share one
    // number.
    SCOPED_TRACE(c.request.index());
    EXPECT_EQ(request_layer(c.request), c.layer);
    EXPECT_EQ(request_code(c.request), c.code);
    EXPECT_EQ(request_size(c.request), c.size);
  }
}

TEST(DrawList, RefusesPastTheCountAndTheBudget) {
  // 2048 sprites of 24 bytes fit in 65,536 bytes; the 2049th is refused by the count.
  DrawList sprites;
  for (int i = 0; i < 2048; ++i) ASSERT_TRUE(sprites.push(ScreenSpriteRequest{}));
  // 16,384 bytes are left, so the refusal that follows can only come from the count.
  EXPECT_EQ(sprites.budget(), 65'536 - 2048 * 24);
  EXPECT_FALSE(sprites.push(ScreenSpriteRequest{}));
  EXPECT_EQ(sprites.requests().size(), 2048u);

  // 1,260 world pictures of 52 bytes take 65,520 bytes; the 1,261st is refused by the budget.
  DrawList pictures;
  for (int i = 0; i < 1260; ++i) ASSERT_TRUE(pictures.push(WorldPictureRequest{}));
  EXPECT_FALSE(pictures.push(WorldPictureRequest{}));
  // The refused push took nothing off the budget: 65,536 - 65,520 is still 16, too little even for
  // a 24-byte sprite.
  EXPECT_EQ(pictures.budget(), 16);
  EXPECT_EQ(pictures.requests().size(), 1260u);
  // What needs exactly the budget left still fits, and leaves 0.
  EXPECT_FALSE(pictures.push(ScreenSpriteRequest{}));
  DrawList exact(24);
  EXPECT_TRUE(exact.push(WorldSpriteRequest{}));
  EXPECT_EQ(exact.budget(), 0);
  EXPECT_FALSE(exact.push(WorldSpriteRequest{}));
}

TEST(DrawList, CutsTheKindsPositionsToWholePixels) {
  // The same value goes into nearly every field, so each one read back shows whether it was cut to
  // 10.0 or kept at 10.75. Layers, times and sizes must come back whole.
  const std::int32_t v = 10 * kListOne + 49'152;  // 10.75
  const std::int32_t cut = 10 * kListOne;
  DrawList list;
  ASSERT_TRUE(list.push(FillRequest{v, 1, v, v, v, v, v}));
  ASSERT_TRUE(list.push(ScreenPictureRequest{v, v, v, 1, v, v, v, 1}));
  ASSERT_TRUE(list.push(WorldPictureRequest{v, v, v, 1, v, v, 1}));
  ASSERT_TRUE(list.push(ScreenSpriteRequest{v, v, v, 1, v}));
  ASSERT_TRUE(list.push(WorldSpriteRequest{v, v, v, 1, v}));
  ASSERT_TRUE(list.push(DepthSpriteRequest{v, 1, v, v, v, 1, v}));
  ASSERT_TRUE(list.push(LineStripRequest{1, {{v, v, v}}}));
  ASSERT_TRUE(list.push(DotRequest{v, 1, 2, v, v}));
  ASSERT_TRUE(list.push(SkyRequest{v, 1, true}));
  ASSERT_TRUE(list.push(LandRequest{v, v, v}));
  // The fill edges keep their values: their low bits are 0 already.
  ASSERT_TRUE(list.push(FillRequest{0, 1, INT32_MIN, INT32_MIN, 32'767 * kListOne, 32'767 * kListOne, 0}));

  // The requests keep their push order, so these indexes follow the pushes above; a new push
  // belongs at the end.
  const auto& r = list.requests();
  const auto fill = std::get<FillRequest>(r[0]);
  EXPECT_EQ(fill.layer, v);
  // A fill's depth is cut along with its edges, unlike the sky's depth further down.
  EXPECT_EQ((std::array{fill.x0, fill.y0, fill.x1, fill.y1, fill.depth}), (std::array{cut, cut, cut, cut, cut}));
  const auto screen = std::get<ScreenPictureRequest>(r[1]);
  EXPECT_EQ((std::array{screen.x, screen.y, screen.top, screen.width}), (std::array{cut, cut, v, v}));
  const auto world = std::get<WorldPictureRequest>(r[2]);
  EXPECT_EQ((std::array{world.x, world.y, world.width}), (std::array{cut, cut, v}));
  const auto screen_sprite = std::get<ScreenSpriteRequest>(r[3]);
  EXPECT_EQ((std::array{screen_sprite.x, screen_sprite.y, screen_sprite.time}), (std::array{cut, cut, v}));
  const auto world_sprite = std::get<WorldSpriteRequest>(r[4]);
  EXPECT_EQ((std::array{world_sprite.x, world_sprite.y}), (std::array{cut, cut}));
  const auto depth_sprite = std::get<DepthSpriteRequest>(r[5]);
  EXPECT_EQ((std::array{depth_sprite.x, depth_sprite.y, depth_sprite.depth, depth_sprite.time}),
            (std::array{cut, cut, cut, v}));
  const auto strip = std::get<LineStripRequest>(r[6]);
  // Strip points and dots keep their fractions in the list.
  EXPECT_EQ((std::array{strip.points[0].x, strip.points[0].y, strip.points[0].depth}), (std::array{v, v, v}));
  const auto dot = std::get<DotRequest>(r[7]);
  EXPECT_EQ((std::array{dot.x, dot.y}), (std::array{v, v}));
  EXPECT_EQ(std::get<SkyRequest>(r[8]).depth, v);
  const auto land = std::get<LandRequest>(r[9]);
  EXPECT_EQ((std::array{land.x, land.y, land.rows}), (std::array{cut, cut, v}));
  const auto edges = std::get<FillRequest>(r[10]);
  EXPECT_EQ((std::array{edges.x0, edges.y0, edges.x1, edges.y1}),
            (std::array{INT32_MIN, INT32_MIN, 32'767 * kListOne, 32'767 * kListOne}));
}

}  // namespace
}  // namespace pvr::renderer
