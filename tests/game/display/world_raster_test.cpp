/// @file world_raster_test.cpp The match's raster on either back end: what
/// it forwards, its resizing and its frames.
#include "game/display/world_raster.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <variant>

namespace pvr::game {
namespace {

TEST(WorldRaster, ACpuRasterDrawsIntoItsOwnSurface) {
  WorldRaster raster(true, 4, 3);
  EXPECT_EQ(raster.width(), 4);
  EXPECT_EQ(raster.height(), 3);
  EXPECT_EQ(raster.op_count(), std::nullopt);
  // The clip's right and bottom edges are exclusive: x = 1 is inside and x = 2 is not.
  raster.set_clip({0, 0, 2, 2});
  raster.put(1, 1, 5);
  raster.put(2, 1, 5);  // outside the clip
  // Fills the single pixel (3, 2). It lies outside the clip and is still expected to change, so
  // fill doesn't obey the clip as put does.
  raster.fill({3, 2, 4, 3}, 6);
  raster.forget_pictures();
  const WorldFrame frame = raster.take_frame();
  const auto* surface = std::get<const renderer::IndexedSurface*>(frame);
  EXPECT_EQ(surface->at(1, 1), 5);
  EXPECT_EQ(surface->at(2, 1), 0);
  EXPECT_EQ(surface->at(3, 2), 6);
  // The frame is a pointer to the raster's surface, not a snapshot, so later drawing shows through
  // it.
  EXPECT_EQ(std::get<const renderer::IndexedSurface*>(raster.take_frame()), surface);  // the same every frame

  // The same size keeps the pixels and resets the clip; another size starts zeroed.
  raster.resize(4, 3);
  EXPECT_EQ(raster.clip(), (renderer::Rect{0, 0, 4, 3}));
  EXPECT_EQ(std::get<const renderer::IndexedSurface*>(raster.take_frame())->at(1, 1), 5);
  raster.resize(5, 3);
  // The surface is fetched anew after the resize instead of reusing the earlier pointer.
  const auto* resized = std::get<const renderer::IndexedSurface*>(raster.take_frame());
  EXPECT_EQ(resized->width(), 5);
  EXPECT_EQ(resized->at(1, 1), 0);
}

TEST(WorldRaster, AGpuRasterRecords) {
  WorldRaster raster(false, 6, 4);
  raster.put(1, 1, 5);
  EXPECT_EQ(raster.op_count(), 1u);
  raster.put(2, 1, 5);  // a new run after the count
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
  renderer::PictureDraw d;
  d.width = 2;
  d.height = 2;
  d.source = {2, 2, 2, bytes};
  ASSERT_TRUE(raster.draw(d));
  raster.draw_checkered(d, 1);
  EXPECT_TRUE(raster.copy({d.source, 0, 0, 2, 2, false}));
  // Resizing between recording and taking the frame must keep the operations recorded so far.
  raster.resize(8, 8);
  EXPECT_EQ(raster.clip(), (renderer::Rect{0, 0, 8, 8}));
  auto frame = std::get<renderer::gpu::Frame>(raster.take_frame());
  // Two puts, a draw, a checkered draw and a copy make five; the resize adds none.
  EXPECT_EQ(frame.ops.size(), 5u);
  // All three picture operations use the same source bytes, so these are uploaded once.
  EXPECT_EQ(frame.uploads.size(), 1u);
  raster.forget_pictures();
  // Forgetting the pictures reaches the back end with the next frame, which lists the one uploaded
  // picture as released.
  EXPECT_EQ(std::get<renderer::gpu::Frame>(raster.take_frame()).released, (std::vector<std::uint32_t>{1}));
}

TEST(WorldRaster, ResetSwitchesBackEndsAndAFailedResetLeavesNothing) {
  WorldRaster raster(false, 4, 4);
  raster.reset(true, 2, 2);
  EXPECT_TRUE(std::holds_alternative<const renderer::IndexedSurface*>(raster.take_frame()));
  raster.reset(false, 3, 3);
  EXPECT_EQ(raster.op_count(), 0u);
  // The negative width throws after the old raster is gone, so the variant holds neither back end.
  // The calls below throw until a later reset succeeds.
  EXPECT_THROW(raster.reset(true, -1, 2), std::length_error);
  EXPECT_THROW(raster.width(), std::bad_variant_access);
  EXPECT_THROW(raster.put(0, 0, 1), std::bad_variant_access);
  EXPECT_THROW(raster.op_count(), std::bad_variant_access);
  EXPECT_THROW(raster.take_frame(), std::bad_variant_access);
  EXPECT_THROW(raster.forget_pictures(), std::bad_variant_access);
  raster.reset(true, 1, 1);
  EXPECT_EQ(raster.width(), 1);
}

}  // namespace
}  // namespace pvr::game
