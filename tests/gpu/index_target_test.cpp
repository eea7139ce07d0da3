/// @file index_target_test.cpp The index target: batches, upload sizes, its
/// errors, and frames replayed on the GPU against the CPU raster's picture,
/// byte for byte.
#include "gpu/index_target.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gpu/gpu_fixture.h"
#include "renderer/cpu/surface_raster.h"
#include "renderer/gpu/recorder.h"
#include "support/gpu_oracle.h"
#include "support/random_draws.h"

namespace pvr::gpu {
namespace {

using renderer::BlitKind;
using renderer::DrawMode;
using renderer::IndexedSurface;
using renderer::PictureDraw;
using renderer::PictureView;
using renderer::Rect;
using renderer::draw_mode;
using renderer::gpu::BlitOp;
using renderer::gpu::FillOp;
using renderer::gpu::Frame;
using renderer::gpu::Op;
using renderer::gpu::Recorder;

// Gives a blit that has to read the pixels beneath it, as paint-over does. The limit of 1'000 is
// far above the 64 pixels of the largest rectangle used with it here, so it cuts nothing off;
// callers change the kind, table or picture as their case needs.
BlitOp reading_blit(Rect dest) {
  BlitOp op;
  op.dest = dest;
  op.kind = BlitKind::paint_over;
  op.pixel_limit = 1'000;
  return op;
}

TEST(SplitBatches, BeginABatchWhereAReadingBlitMeetsFreshDrawing) {
  // These two blits differ in nothing but the table, so whether a batch appears for them depends
  // on the table alone. Without one, a non-zero copy tests just the source and needs nothing from
  // the target.
  BlitOp with_table = reading_blit({0, 0, 4, 4});
  with_table.kind = BlitKind::non_zero;
  with_table.table = 2;
  BlitOp without_table = with_table;
  without_table.table.reset();
  // The gap of 32 columns keeps the two areas apart: drawing in one must not count as fresh
  // drawing in the other, which the second case checks by expecting a single batch for both.
  const Rect left{0, 0, 8, 8};
  const Rect right{40, 0, 48, 8};
  // A batch is written as the index of the op it begins at, then the areas its reading blits
  // cover. Ops that don't read add no area, and a list with no reading blit has no batches.
  struct Case {
    const char* what;
    std::vector<Op> ops;
    std::vector<Batch> batches;
  };
  // In the fourth case op 1 opens a batch at 1. The fill at op 2 covers just pixel (9, 9), outside
  // the blit's columns and rows 0 to 7, yet op 3 must open a new batch: fresh drawing is tracked
  // by tile and not by pixel, so sharing a tile is enough.
  const std::vector<Case> cases{
      {"the first reading blit", {reading_blit(left)}, {{0, {left}}}},
      {"two over an untouched area", {reading_blit(left), reading_blit(right)}, {{0, {left, right}}}},
      {"a fill between them over that area",
       {reading_blit(left), FillOp{right, 3}, reading_blit(right)},
       {{0, {left}}, {2, {right}}}},
      {"a fill in the same tile, beside it",
       {FillOp{{10, 10, 12, 12}, 3}, reading_blit(left), FillOp{{9, 9, 10, 10}, 1}, reading_blit(left)},
       {{1, {left}}, {3, {left}}}},
      {"a reading blit over an earlier one", {reading_blit(left), reading_blit(left)}, {{0, {left}}, {1, {left}}}},
      {"blits that don't read", {without_table, reading_blit({0, 0, 0, 5})}, {}},
      {"a table turns non-zero copies into reads", {with_table}, {{0, {{0, 0, 4, 4}}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_batches(c.ops, 64, 32), c.batches) << c.what;
}

TEST(PaddedUploadSize, RoundsToWholeWordsOfAtLeastOne) {
  // Sizes go up to the next multiple of 4, so 5 bytes take 8 while 4 and 65'536 stay as they are.
  // A count of 0 still gives 4, because an upload is never empty.
  const std::vector<std::pair<std::size_t, std::uint32_t>> cases{{0, 4}, {1, 4}, {4, 4}, {5, 8}, {65'536, 65'536}};
  for (const auto& [count, size] : cases) EXPECT_EQ(padded_upload_size(count), size) << count;
}

using IndexTargetTest = GpuTest;

TEST_F(IndexTargetTest, NeedsASizeAndKeepsItWhenAResizeFails) {
  // Asked for ahead of the skip, since a missing size is to be reported whatever the device can
  // draw into.
  EXPECT_EQ(make_index_target(device(), 0, 100).error(), "an index target needs a width and a height");
  PVR_INDEX_TARGET_OR_SKIP(target, 8, 4);
  // The handle is kept to tell a resize that does nothing from one that makes an equal texture
  // anew.
  SDL_GPUTexture* indices = target->indices();
  EXPECT_TRUE(target->resize(device(), 8, 4));
  EXPECT_EQ(target->indices(), indices);  // the same size does nothing
  // A refused size must leave the old target usable, so the width is still 8 afterwards.
  EXPECT_EQ(target->resize(device(), 0, 100).error(), "an index target needs a width and a height");
  EXPECT_EQ(target->width(), 8);
  ASSERT_TRUE(target->resize(device(), 5, 3));
  EXPECT_EQ(target->width(), 5);
  // A real change of size starts again from index 0 in all 5 x 3 = 15 pixels.
  EXPECT_EQ(read(target->indices(), 5, 3), std::vector<std::uint8_t>(15, 0));
}

TEST_F(IndexTargetTest, AnUnknownPictureFailsTheFrameAndDropsEveryPicture) {
  PVR_INDEX_TARGET_OR_SKIP(target, 8, 8);
  Recorder recorder(8, 8);
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
  PictureDraw d;
  d.width = 2;
  d.height = 2;
  d.source = PictureView{2, 2, 2, bytes};
  ASSERT_TRUE(recorder.draw(d));
  // This first frame carries the picture's bytes to the GPU, where it stays held under number 1.
  // The failing frame below needs something held for the drop to be visible.
  ASSERT_TRUE(run(*target, recorder.take_frame()));
  EXPECT_TRUE(target->holds(1));

  // A valid fill comes before the bad op, so a frame that was drawn up to the point of failure
  // would leave 9 in the last pixel, number 63 at (7, 7).
  recorder.fill({0, 0, 8, 8}, 9);
  Frame frame = recorder.take_frame();
  BlitOp unknown = reading_blit({0, 0, 2, 2});
  unknown.picture = 77;
  frame.ops.push_back(unknown);
  // The failing frame brings an upload as well. A held count of 0 afterwards therefore covers both
  // the picture kept from the frame before and the one arriving now.
  frame.uploads.push_back({5, 1, 1, 1, {1}});
  EXPECT_EQ(run(*target, frame).error(), "an op reads a texture the GPU does not hold");
  EXPECT_EQ(target->held_count(), 0u);
  // Nothing was drawn, not even the fill.
  EXPECT_EQ(read(target->indices(), 8, 8)[63], 0);
}

TEST_F(IndexTargetTest, AnEmptyFrameKeepsThePictureAndClearsTheCasts) {
  PVR_INDEX_TARGET_OR_SKIP(target, 4, 4);
  Frame fill;
  fill.ops.push_back(FillOp{{0, 0, 4, 4}, 6});
  // The band begins at op 0 with layer 1. A layer other than 0 casts, so the layers and the casts
  // both read 1 in all 16 pixels.
  const BandMark casting[] = {{0, 1}};
  ASSERT_TRUE(run(*target, fill, casting));
  EXPECT_EQ(read(target->casts(), 4, 4), std::vector<std::uint8_t>(16, 1));
  // With no ops nothing overwrites the indices and layers, which carry over from frame to frame.
  // The casts belong to one frame alone and have to be cleared even when there is nothing to draw.
  ASSERT_TRUE(run(*target, Frame{}));
  EXPECT_EQ(read(target->indices(), 4, 4), std::vector<std::uint8_t>(16, 6));
  EXPECT_EQ(read(target->layers(), 4, 4), std::vector<std::uint8_t>(16, 1));
  EXPECT_EQ(read(target->casts(), 4, 4), std::vector<std::uint8_t>(16, 0));
}

TEST_F(IndexTargetTest, BandMarksPickTheLayerAndTheCastingPipelines) {
  PVR_INDEX_TARGET_OR_SKIP(target, 4, 1);
  Recorder recorder(4, 1);
  // One fill for each column makes the op's index equal to x, so the marks below can be read as
  // columns.
  for (std::int32_t x = 0; x < 4; ++x) recorder.fill({x, 0, x + 1, 1}, static_cast<std::uint32_t>(x + 1));
  // Ops 0 to 2 get layer 0 and don't cast; op 3 gets layer 2 and does. The cast is stored as 1
  // whatever the layer's number.
  const BandMark marks[] = {{0, 0}, {3, 2}};
  ASSERT_TRUE(run(*target, recorder.take_frame(), marks));
  EXPECT_EQ(read(target->indices(), 4, 1), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(read(target->layers(), 4, 1), (std::vector<std::uint8_t>{0, 0, 0, 2}));
  EXPECT_EQ(read(target->casts(), 4, 1), (std::vector<std::uint8_t>{0, 0, 0, 1}));
}

// Draws the same operations on the CPU raster and the recorder, runs the
// recorder's frame on the GPU and compares the pictures.
class AgainstTheCpu : public GpuTest {
 protected:
  static constexpr std::int32_t kWidth = 16;
  static constexpr std::int32_t kHeight = 12;

  // The callback runs twice, first on the CPU raster and then on the recorder, so it must issue
  // the same operations both times and keep no state between the calls.
  void expect_same(const char* what, const std::function<void(renderer::Raster&)>& draw) {
    SCOPED_TRACE(what);
    IndexedSurface surface(kWidth, kHeight);
    renderer::cpu::SurfaceRaster cpu(surface);
    Recorder recorder(kWidth, kHeight);
    for (renderer::Raster* raster : {static_cast<renderer::Raster*>(&cpu), static_cast<renderer::Raster*>(&recorder)}) {
      // A background of zero and non-zero pixels for the blits that read it.
      for (std::int32_t y = 0; y < kHeight; ++y) {
        // The values run from 0 to 4: (0, 0) and (1, 1) give 0, (1, 0) gives 2. Every pixel is
        // written, which also wipes what an earlier case left on the shared index target.
        for (std::int32_t x = 0; x < kWidth; ++x) raster->put(x, y, static_cast<std::uint32_t>((x * 7 + y * 3) % 5));
      }
      draw(*raster);
    }
    // The target is made at the first case and reused by the later ones. A null one fails here
    // instead of skipping, so each test probes the device with a 1 x 1 target before it calls
    // this.
    if (target_ == nullptr) target_ = index_target(kWidth, kHeight);
    ASSERT_NE(target_, nullptr);
    ASSERT_TRUE(run(*target_, recorder.take_frame()));
    EXPECT_EQ(read(target_->indices(), kWidth, kHeight),
              std::vector<std::uint8_t>(surface.pixels().begin(), surface.pixels().end()));
  }

  std::unique_ptr<IndexTarget> target_;
};

TEST_F(AgainstTheCpu, EveryBlitKindOrientationAndTable) {
  PVR_INDEX_TARGET_OR_SKIP(probe, 1, 1);
  // 5 x 4 with zeros in it, a stride of 6.
  const std::vector<std::uint8_t> bytes{0, 7, 0, 3, 4, 9, 1, 0, 2, 0, 5, 9, 0, 0, 0, 0, 0, 9, 8, 6, 0, 1, 2, 9};
  renderer::ColourTable table{};
  // Entries lie between 1 and 251, so a looked-up colour is never mistaken for zero. The i / 256
  // term shifts each run of 256 entries: entry 0 is 1, and entry 256 is (3328 + 1) % 251 + 1 = 67.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>((i * 13 + i / 256) % 251 + 1);
  for (const auto mode : {DrawMode::opaque, DrawMode::non_zero, DrawMode::paint_over, DrawMode::paint_under,
                          DrawMode::cut_out}) {
    // Codes 0 to 7 are the orientations; with five modes, each with and without a table, that
    // makes 80 cases.
    for (std::uint32_t code = 0; code < 8; ++code) {
      for (const bool with_table : {false, true}) {
        const std::string what = "mode " + std::to_string(static_cast<int>(mode)) + " code " + std::to_string(code) +
                                 (with_table ? " with a table" : "");
        expect_same(what.c_str(), [&](renderer::Raster& r) {
          PictureDraw d;
          d.x = 3;
          d.y = 2;
          d.width = code >= 4 ? 4 : 5;  // quarter turns swap the sides
          d.height = code >= 4 ? 5 : 4;
          // The sixth byte of each source row is 9, a value found nowhere else in it, so a blit
          // that ignored the stride would pick up a wrong colour.
          d.source = PictureView{5, 4, 6, bytes};
          d.mode = draw_mode(mode, code);
          d.table = with_table ? &table : nullptr;
          (void)r.draw(d);
        });
      }
    }
  }
  // Groups of four, six wide: columns 0 to 3 are one group, 4 and 5 alone.
  expect_same("groups of four", [&](renderer::Raster& r) {
    // The first row has a mixed group, 0 0 0 5, and then 0 and 6 on their own; the second row is
    // all zeros. Both a group with something in it and an empty one are thus looked up.
    const std::vector<std::uint8_t> row{0, 0, 0, 5, 0, 6, 0, 0, 0, 0, 0, 0};
    PictureDraw d;
    d.x = 1;
    d.y = 1;
    d.width = 6;
    d.height = 2;
    d.source = PictureView{6, 2, 6, row};
    d.mode = draw_mode(DrawMode::non_zero);
    d.table = &table;
    (void)r.draw(d);
  });
}

TEST_F(AgainstTheCpu, CheckeredPhasesPixelLimitsAndRowCopies) {
  PVR_INDEX_TARGET_OR_SKIP(probe, 1, 1);
  const std::vector<std::uint8_t> bytes(40, 4);
  for (const std::int32_t phase : {0, 1, 2, -1, 301}) {
    expect_same(("checkered phase " + std::to_string(phase)).c_str(), [&](renderer::Raster& r) {
      PictureDraw d;
      // The first column falls outside the surface, so the checker pattern has to stay in step
      // after clipping. Phases -1 and 301 check that both sides fold values other than 0 and 1
      // alike.
      d.x = -1;
      d.y = 1;
      d.width = 9;
      d.height = 5;
      d.source = PictureView{8, 5, 8, bytes};
      r.draw_checkered(d, phase);
    });
  }
  // The source ends part-way: the blit stops at the pixel limit.
  for (const std::size_t count : {0u, 1u, 13u, 39u, 40u}) {
    expect_same(("a source of " + std::to_string(count) + " bytes").c_str(), [&](renderer::Raster& r) {
      PictureDraw d;
      d.x = 2;
      d.y = 2;
      d.width = 8;
      d.height = 5;
      // The view still claims 8 x 5 pixels while its bytes run short. With 13 bytes the first row
      // is whole and the second ends after 5 pixels; 39 lacks just the last pixel, and 0 has none.
      d.source = PictureView{8, 5, 8, std::span(bytes).first(count)};
      d.mode = draw_mode(DrawMode::opaque);
      (void)r.draw(d);
      (void)r.copy({d.source, 0, 8, 8, 3, true});
    });
  }
}

TEST_F(AgainstTheCpu, BlitsReadWhatTheOpsBeforeThemDrewInTheSameFrame) {
  PVR_INDEX_TARGET_OR_SKIP(probe, 1, 1);
  const std::vector<std::uint8_t> bytes(16, 3);
  expect_same("fills under paint-over and paint-under blits", [&](renderer::Raster& r) {
    PictureDraw d;
    d.width = 4;
    d.height = 4;
    d.source = PictureView{4, 4, 4, bytes};
    // Each blit covers two columns of the fill just before it and reaches into the next step's
    // area. For i = 1 the fill takes columns 3 to 5 and the blit 4 to 7, so an op that read the
    // target too early would see old pixels.
    for (std::int32_t i = 0; i < 4; ++i) {
      r.fill({i * 3, i * 2, i * 3 + 3, i * 2 + 3}, static_cast<std::uint32_t>(i % 2));
      d.x = i * 3 + 1;
      d.y = i * 2;
      d.mode = draw_mode(i % 2 == 0 ? DrawMode::paint_under : DrawMode::paint_over);
      (void)r.draw(d);
    }
  });
}

// The recorder's random frames (every operation, clips, pictures changing in
// place, idle releases) give the CPU raster's bytes on the GPU, frame after
// frame on one index target.
TEST_F(AgainstTheCpu, RandomFramesGiveTheCpuRastersBytes) {
  constexpr std::int32_t kRandomWidth = 24;
  constexpr std::int32_t kRandomHeight = 18;
  PVR_INDEX_TARGET_OR_SKIP(target, kRandomWidth, kRandomHeight);
  IndexedSurface surface(kRandomWidth, kRandomHeight);
  renderer::cpu::SurfaceRaster cpu(surface);
  Recorder recorder(kRandomWidth, kRandomHeight);
  test::RandomDraws draws(99, kRandomWidth, kRandomHeight);
  // Surface, recorder and index target all live through the 150 frames, so each picture builds on
  // the last. The checks assert, since one wrong frame would spoil those after it.
  for (int frame = 0; frame < 150; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    ASSERT_EQ(draws.frame(cpu, recorder, 24), "");
    ASSERT_TRUE(run(*target, recorder.take_frame()));
    ASSERT_EQ(read(target->indices(), kRandomWidth, kRandomHeight),
              std::vector<std::uint8_t>(surface.pixels().begin(), surface.pixels().end()));
  }
}

}  // namespace
}  // namespace pvr::gpu
