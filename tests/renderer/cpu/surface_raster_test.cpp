/// @file surface_raster_test.cpp The CPU raster's pixels, fills, checkered
/// draws and row copies.
#include "renderer/cpu/surface_raster.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace pvr::renderer::cpu {
namespace {

std::vector<std::uint8_t> pixels_of(const IndexedSurface& surface) {
  return {surface.pixels().begin(), surface.pixels().end()};
}

TEST(SurfaceRaster, PutAtTheClipsLastPixelButNotPastIt) {
  IndexedSurface surface(4, 4);
  SurfaceRaster raster(surface);
  raster.set_clip({0, 0, 3, 3});
  EXPECT_EQ(raster.clip(), (Rect{0, 0, 3, 3}));
  raster.put(2, 2, 1);
  raster.put(3, 1, 1);
  raster.put(1, 3, 1);
  EXPECT_EQ(surface.at(2, 2), 1);
  EXPECT_EQ(surface.at(3, 1), 0);
  EXPECT_EQ(surface.at(1, 3), 0);
  EXPECT_EQ(raster.width(), 4);
  EXPECT_EQ(raster.height(), 4);
}

TEST(SurfaceRaster, FillIsNotCutToTheClipOnlyToTheSurface) {
  IndexedSurface surface(4, 3);
  SurfaceRaster raster(surface);
  raster.set_clip({1, 1, 2, 2});
  raster.fill({-5, 1, 3, 9}, 7);
  raster.fill({2, 0, 2, 3}, 9);  // empty
  EXPECT_EQ(pixels_of(surface), (std::vector<std::uint8_t>{0, 0, 0, 0, 7, 7, 7, 0, 7, 7, 7, 0}));
}

TEST(SurfaceRaster, CheckeredDrawsWriteHalfThePixels) {
  // A 4 x 2 source with one transparent pixel, drawn with both phases.
  const std::vector<std::uint8_t> bytes{1, 2, 0, 4, 5, 6, 7, 8};
  PictureDraw d;
  d.width = 4;
  d.height = 2;
  d.source = {4, 2, 4, bytes};
  d.mode = draw_mode(DrawMode::opaque, 1);  // mode and orientation play no part
  for (const std::int32_t phase : {0, 1, 2, 257}) {
    SCOPED_TRACE(phase);
    IndexedSurface surface(4, 2);
    SurfaceRaster raster(surface);
    raster.draw_checkered(d, phase);
    // Phase 0 writes where x + y is odd; a source 0 never writes.
    const std::vector<std::uint8_t> odd{0, 2, 0, 4, 5, 0, 7, 0};
    const std::vector<std::uint8_t> even{1, 0, 0, 0, 0, 6, 0, 8};
    EXPECT_EQ(pixels_of(surface), (phase & 1) == 0 ? odd : even);
  }
}

TEST(SurfaceRaster, CheckeredDrawsStayInsideTheSourceAndTheClip) {
  const std::vector<std::uint8_t> bytes(4, 3);  // 2 x 2
  PictureDraw d;
  d.x = 1;
  d.y = 0;
  d.width = 4;
  d.height = 3;
  d.source = {2, 2, 2, bytes};
  d.source_x = -1;
  IndexedSurface surface(6, 3);
  SurfaceRaster raster(surface);
  raster.set_clip({0, 0, 3, 3});
  raster.draw_checkered(d, 1);
  // Source columns 0 and 1 land on x 2 and 3; x 3 lies past the clip; row 2 past the source.
  EXPECT_EQ(pixels_of(surface), (std::vector<std::uint8_t>{0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  d.width = 0;
  raster.set_clip({0, 0, 6, 3});
  raster.draw_checkered(d, 0);
  EXPECT_EQ(surface.at(3, 0), 0);
}

TEST(SurfaceRaster, CheckeredDrawsOfEveryWidthFollowThePixelRule) {
  // Widths on both sides of the eight pixels taken at a time, at odd and
  // even places, cut by the clip, over a source whose last row is short.
  std::mt19937 random(8);
  for (std::int32_t width = 1; width <= 19; ++width) {
    for (const std::int32_t x : {-3, 0, 1, 6}) {
      for (const std::int32_t phase : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "width " << width << " at " << x << " phase " << phase);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * 3 - 2);
        for (auto& b : bytes) b = random() % 3 == 0 ? 0 : static_cast<std::uint8_t>(1 + random() % 200);
        PictureDraw d;
        d.x = x;
        d.y = 1;
        d.width = width;
        d.height = 3;
        d.source = {width, 3, width, bytes};
        IndexedSurface surface(24, 5);
        for (std::size_t k = 0; k < surface.pixels().size(); ++k) surface.pixels()[k] = static_cast<std::uint8_t>(k);
        const std::vector<std::uint8_t> before = pixels_of(surface);
        SurfaceRaster raster(surface);
        raster.set_clip({1, 0, 22, 5});
        raster.draw_checkered(d, phase);
        std::vector<std::uint8_t> expected = before;
        for (std::int32_t i = 0; i < 3; ++i) {
          for (std::int32_t j = 0; j < width; ++j) {
            const std::int32_t px = x + j;
            const std::int32_t py = 1 + i;
            const std::size_t offset = static_cast<std::size_t>(i * width + j);
            if (px < 1 || px >= 22 || ((px ^ py ^ phase) & 1) != 1 || offset >= bytes.size()) continue;
            if (bytes[offset] != 0) expected[static_cast<std::size_t>(py * 24 + px)] = bytes[offset];
          }
        }
        EXPECT_EQ(pixels_of(surface), expected);
      }
    }
  }
}

TEST(SurfaceRaster, RowCopies) {
  const std::vector<std::uint8_t> bytes{1, 0, 2, 3, 0, 4, 5};  // 2 wide with stride 3, third row short
  const PictureView source{2, 3, 3, bytes};
  IndexedSurface surface(3, 3);
  SurfaceRaster raster(surface);
  raster.fill({0, 0, 3, 3}, 9);
  EXPECT_FALSE(raster.copy({source, 1, 0, 2, 3, true}));
  EXPECT_EQ(pixels_of(surface), (std::vector<std::uint8_t>{9, 1, 9, 9, 3, 9, 9, 9, 9}));
  EXPECT_TRUE(raster.copy({source, 0, 0, 2, 2, false}));
  EXPECT_EQ(pixels_of(surface), (std::vector<std::uint8_t>{1, 0, 9, 3, 0, 9, 9, 9, 9}));
  // Wholly outside the clip: nothing, and true even though rows are missing.
  raster.set_clip({0, 0, 1, 1});
  EXPECT_TRUE(raster.copy({PictureView{2, 2, 2, {}}, 1, 0, 2, 2, false}));
  EXPECT_TRUE(raster.copy({PictureView{2, 2, 2, {}}, -2, 0, 2, 2, false}));
  // Cut by the clip, the first row read is the clipped one.
  raster.set_clip({0, 1, 3, 3});
  EXPECT_TRUE(raster.copy({source, 1, 0, 2, 2, false}));
  EXPECT_EQ(pixels_of(surface), (std::vector<std::uint8_t>{1, 0, 9, 3, 3, 0, 9, 9, 9}));
}

TEST(SurfaceRaster, DrawIsTheSurfacesPictureDraw) {
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  PictureDraw d;
  d.width = 2;
  d.height = 2;
  d.source = {2, 2, 2, bytes};
  IndexedSurface surface(2, 2);
  SurfaceRaster raster(surface);
  EXPECT_EQ(raster.draw(d), std::unexpected(DrawError::missing_source));
  EXPECT_EQ(pixels_of(surface), (std::vector<std::uint8_t>{1, 2, 0, 0}));
}

}  // namespace
}  // namespace pvr::renderer::cpu
