/// @file display_landscape_test.cpp The display's land tiles kept in step:
/// batching, landed pictures by source and index, and once-only warnings.
#include "renderer/match_view/display_landscape.h"

#include <gtest/gtest.h>

#include "land_fixture.h"
#include "renderer/cpu/surface_raster.h"
#include "support/log_capture.h"

namespace pvr::renderer::match_view {
namespace {

// Reports every sprite as missing. The display needs a source to be built, but these tests look
// only at land tiles.
class NoSprites final : public SpriteSource {
 public:
  SpriteKind kind(std::uint32_t) const override { return SpriteKind::none; }
  std::optional<SpriteFrame> frame(std::uint32_t, std::int32_t) const override { return std::nullopt; }
  std::optional<DeviceFrame> device_frame(std::uint32_t, std::int32_t) const override { return std::nullopt; }
};

// The rows are packed, so the stride equals the width. The picture owns its bytes, and a view
// taken from it is good only while it lives.
OwnedPicture solid(std::int32_t w, std::int32_t h, std::uint8_t v) {
  return {w, h, w, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), v)};
}

// Members are built in the order they are declared: the raster needs the surface, and the display
// takes the raster, sprites and images. Keep the display last.
struct Scene {
  explicit Scene(std::int32_t w, std::int32_t h) : fixture(w, h), surface(64, 64), raster(surface) {
    state.land.width = w;
    state.land.height = h;
    state.border_lines = {0, 0, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    // The water starts at the land's bottom edge, so no row is cleared until a test raises it.
    state.world_water.water_line = h;
  }
  test::LandFixture fixture;
  sim::MatchState state;
  IndexedSurface surface;
  cpu::SurfaceRaster raster;
  NoSprites sprites;
  ImageSet images{{{static_cast<std::int32_t>(kLandedImages + 3), solid(3, 3, 11)},
                   {static_cast<std::int32_t>(kLandedImages + 19), solid(3, 3, 12)}}};
  Display display{raster, sprites, images};
};

/// The display's tiles put together again.
std::vector<std::uint8_t> tiled_land(const Display& display) {
  const LandGrid& g = display.land();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(g.width * g.height), 0);
  for (std::int32_t r = 0; r < g.rows; ++r) {
    for (std::int32_t c = 0; c < g.columns; ++c) {
      // Tiles are stored row by row, and the land can be smaller than the grid they cover; the
      // check below drops the pixels past its right and bottom edges.
      const LandTile& t = (*display.tiles())[static_cast<std::size_t>(r * g.columns + c)];
      for (std::int32_t y = 0; y < t.height; ++y) {
        for (std::int32_t x = 0; x < t.width; ++x) {
          const std::int32_t lx = c * g.tile_width + x;
          const std::int32_t ly = r * g.tile_height + y;
          if (lx < g.width && ly < g.height) {
            out[static_cast<std::size_t>(ly * g.width + lx)] = t.bytes[static_cast<std::size_t>(y * t.stride + x)];
          }
        }
      }
    }
  }
  return out;
}

// Gives the surface row by row without padding, the same layout as tiled_land, so the two can be
// compared directly.
std::vector<std::uint8_t> surface_bytes(const IndexedSurface& s) {
  std::vector<std::uint8_t> out;
  for (std::int32_t y = 0; y < s.height(); ++y) {
    for (std::int32_t x = 0; x < s.width(); ++x) out.push_back(s.at(x, y));
  }
  return out;
}

TEST(DisplayLandscape, SendsTheWholeLandAtOnceAndBatchesStepsUpTo256) {
  Scene s(30, 400);
  DisplayLandscape landscape(s.fixture.art, s.images, s.state, s.display);
  EXPECT_EQ(s.display.land().width, 30);
  // The constructor alone brings the tiles up to date; no step or flush has been called yet.
  EXPECT_EQ(tiled_land(s.display), surface_bytes(landscape.land().surface()));
  s.state.world_water.water_line = 100;  // 300 one-row rectangles
  landscape.step(s.state);
  // The 256th rectangle sends a full batch during the step, leaving 300 - 256 = 44 for the flush.
  EXPECT_EQ(landscape.pending(), 44u);
  landscape.flush();
  EXPECT_EQ(landscape.pending(), 0u);
  EXPECT_EQ(tiled_land(s.display), surface_bytes(landscape.land().surface()));
}

TEST(DisplayLandscape, LandsPicturesByTheirSourceAndIndexOnly) {
  Scene s(40, 40);
  const OwnedPicture tabled = solid(2, 2, 21);
  // Source 1 reads this table, where 31 is the last index accepted. Source 0 reads the image set
  // instead.
  s.fixture.art.pictures[31] = tabled.view();
  s.fixture.art.pictures[5] = tabled.view();
  DisplayLandscape landscape(s.fixture.art, s.images, s.state, s.display);
  pvr::test::LogCapture log;
  using sim::events::TargetStamped;
  // Each is refused for its own reason: image 19 exists but its index is beyond those source 0 may
  // use, 32 is past the table, two are negative, and entry 6 is empty. All are dropped without a
  // warning.
  for (const TargetStamped e : {TargetStamped{0, 19, 10, 10}, TargetStamped{1, 32, 10, 10},
                                TargetStamped{0, -1, 10, 10}, TargetStamped{1, -5, 10, 10},
                                TargetStamped{1, 6, 10, 10}}) {
    landscape.hear(e);
  }
  landscape.step(s.state);
  EXPECT_EQ(landscape.pending(), 0u);
  EXPECT_EQ(log.text(), "");
  landscape.hear(TargetStamped{0, 3, 10, 10});
  landscape.hear(TargetStamped{1, 31, 30, 30});
  // Value 11 is the image at index 3, and 21 the table's picture. The 3 by 3 and 2 by 2 pictures
  // both start one pixel up and left of their centres.
  EXPECT_EQ(landscape.land().surface().at(9, 9), 11);
  EXPECT_EQ(landscape.land().surface().at(29, 29), 21);
  landscape.step(s.state);
  EXPECT_EQ(landscape.pending(), 2u);
}

TEST(DisplayLandscape, WarnsOfAPictureThatDoesNotFitOnlyOnce) {
  Scene s(40, 40);
  // A 2 by 2 picture with stride 2 needs 4 bytes, one more than there are.
  const std::vector<std::uint8_t> few = {1, 2, 3};
  s.fixture.art.pictures[0] = PictureView{2, 2, 2, few};
  DisplayLandscape landscape(s.fixture.art, s.images, s.state, s.display);
  pvr::test::LogCapture log;
  landscape.hear(sim::events::TargetStamped{1, 0, 12, 7});
  // A second failure at another place adds no line, so the text names only the first position.
  landscape.hear(sim::events::TargetStamped{1, 0, 20, 20});
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "warning|a picture landed at 12, 7 doesn't fit its rows: the land is left as it was"}));
}

TEST(DisplayLandscape, DamagedCutShapeIsLeftOutWithOneWarning) {
  Scene s(40, 40);
  s.state.land.cut_shapes[0] = test::make_shape(16, 16, 0, 0, [](int, int) { return true; });
  s.state.land.cut_shapes[0]->bits.bits.resize(10);
  s.state.land.cut_shapes[1] = test::make_shape(4, 4, 0, 0, [](int, int) { return true; });
  // The capture must exist before the landscape, because the shapes are copied, and the warning
  // given, in its constructor.
  pvr::test::LogCapture log;
  DisplayLandscape landscape(s.fixture.art, s.images, s.state, s.display);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning|a landscape cut shape has fewer bytes than its rows "
                                                   "need: the land isn't cut with it"}));
  // The cut with the damaged shape is ignored like one with an absent shape, while shape 1 still
  // works.
  landscape.hear(sim::events::LandCut{0, 10, 10});
  EXPECT_TRUE(landscape.land().collision().get(10, 10));
  landscape.hear(sim::events::LandCut{1, 30, 30});
  EXPECT_FALSE(landscape.land().collision().get(30, 30));
}

}  // namespace
}  // namespace pvr::renderer::match_view
