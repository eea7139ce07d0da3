/// @file recorder_test.cpp The GPU recorder: picture numbers, uploads, the
/// cache and its releases, the ops it records, and the picture its frames
/// give through the GPU oracle against the CPU raster's.
#include "renderer/gpu/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "renderer/cpu/surface_raster.h"
#include "support/gpu_oracle.h"
#include "support/random_draws.h"

namespace pvr::renderer::gpu {
namespace {

// Feeds draws to a recorder and checks the frames it hands out: numbered picture uploads, ops that
// name those numbers, and the numbers to release. A picture gets its number when it is first
// interned or drawn, and keeps it over later frames until it changes, lies idle too long or is
// forgotten. take_frame ends a frame and hands over what has gathered, so most tests draw, take
// the frame and compare its lists. The last tests replay frames through the oracle, which must
// hold each picture an op reads.
PictureView view_of(const std::vector<std::uint8_t>& bytes, std::int32_t width, std::int32_t height) {
  return {width, height, width, bytes};
}

std::vector<std::uint32_t> upload_ids(const Frame& frame) {
  std::vector<std::uint32_t> ids;
  for (const auto& upload : frame.uploads) ids.push_back(upload.id);
  return ids;
}

TEST(Recorder, NumbersNewAndChangedPictures) {
  Recorder recorder(8, 8);
  std::vector<std::uint8_t> a{1, 2, 3, 4};
  const std::vector<std::uint8_t> same_bytes_elsewhere{1, 2, 3, 4};
  EXPECT_EQ(recorder.intern(view_of(a, 2, 2)), 1u);
  EXPECT_EQ(recorder.intern(view_of(a, 2, 2)), 1u);  // one upload for two draws
  // Equal bytes at another address are another picture: the contents alone don't find a cached
  // number.
  EXPECT_EQ(recorder.intern(view_of(same_bytes_elsewhere, 2, 2)), 2u);
  EXPECT_EQ(recorder.intern(view_of(a, 4, 1)), 3u);  // another size is another picture
  a[0] = 9;  // changed in place
  // The address and size are known but the bytes differ, so the picture gets a new number and
  // number 1 is given up.
  EXPECT_EQ(recorder.intern(view_of(a, 2, 2)), 4u);
  const Frame frame = recorder.take_frame();
  EXPECT_EQ(upload_ids(frame), (std::vector<std::uint32_t>{1, 2, 3, 4}));
  // The upload still has the 1 that was there when the picture was interned: the recorder keeps
  // its own copy, and later changes to the caller's buffer don't reach it.
  EXPECT_EQ(frame.uploads[0].bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(frame.uploads[3].bytes, a);
  EXPECT_EQ(frame.uploads[2].width, 4);
  // Number 1 is uploaded and released by the same frame. A draw recorded before the change would
  // read it, so a release may only take effect after the frame's ops.
  EXPECT_EQ(frame.released, (std::vector<std::uint32_t>{1}));

  // Unchanged in the next frame: no upload. Forgetting releases every id,
  // and ids keep rising.
  EXPECT_EQ(recorder.intern(view_of(a, 2, 2)), 4u);
  recorder.forget_pictures();
  EXPECT_EQ(recorder.intern(view_of(a, 2, 2)), 5u);
  const Frame next = recorder.take_frame();
  EXPECT_EQ(upload_ids(next), (std::vector<std::uint32_t>{5}));
  // Sorted first, so that the test doesn't rest on the order of the releases.
  std::vector<std::uint32_t> released = next.released;
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, (std::vector<std::uint32_t>{2, 3, 4}));
}

TEST(Recorder, APictureIdleFor250FramesIsKeptAndReleasedAtThe251st) {
  const std::vector<std::uint8_t> bytes{1};
  for (const bool draw_again : {false, true}) {
    Recorder recorder(4, 4);
    recorder.intern(view_of(bytes, 1, 1));
    recorder.take_frame();
    // The frame before this loop used the picture; these are idle frames 1 to 250, and none may
    // release it.
    for (int i = 0; i < 250; ++i) ASSERT_TRUE(recorder.take_frame().released.empty()) << i;
    if (draw_again) {
      // Drawn in what would be the 251st idle frame, the picture keeps its number and needs no new
      // upload.
      EXPECT_EQ(recorder.intern(view_of(bytes, 1, 1)), 1u);
      EXPECT_TRUE(recorder.take_frame().uploads.empty());
    } else {
      EXPECT_EQ(recorder.take_frame().released, (std::vector<std::uint32_t>{1}));
      // A released number isn't given out again: the same bytes come back as picture 2 and would
      // be uploaded anew.
      EXPECT_EQ(recorder.intern(view_of(bytes, 1, 1)), 2u);
    }
  }
}

TEST(Recorder, PutsGatherIntoRunsBrokenByOpCount) {
  Recorder recorder(4, 4);
  recorder.set_clip({0, 0, 3, 3});
  // The clip's right and lower edges are exclusive: with x1 at 3, column 2 is the last that can be
  // drawn.
  recorder.put(3, 0, 1);  // at clip.x1
  recorder.put(0, 3, 1);  // at clip.y1
  EXPECT_EQ(recorder.op_count(), 0u);
  recorder.put(0, 0, 1);
  // Only the low byte of a colour is kept: 0x102 is recorded as 2.
  recorder.put(1, 0, 0x102);
  // Asking for the count also breaks the run, so the next put that is recorded starts a new op.
  // The count can thus mark a border between ops.
  EXPECT_EQ(recorder.op_count(), 1u);
  recorder.put(5, 5, 1);  // outside: leaves the break pending
  recorder.put(2, 2, 3);
  recorder.fill({0, 0, 1, 1}, 4);
  // The fill came between, so this put can't join the run of (2, 2): the ops are run, run, fill,
  // run.
  recorder.put(2, 1, 5);
  const Frame frame = recorder.take_frame();
  ASSERT_EQ(frame.ops.size(), 4u);
  EXPECT_EQ(std::get<PixelsOp>(frame.ops[0]).pixels, (std::vector<Pixel>{{0, 0, 1}, {1, 0, 2}}));
  EXPECT_EQ(std::get<PixelsOp>(frame.ops[1]).pixels, (std::vector<Pixel>{{2, 2, 3}}));
  EXPECT_EQ(std::get<PixelsOp>(frame.ops[3]).pixels, (std::vector<Pixel>{{2, 1, 5}}));
  // A frame's end clears a pending break.
  recorder.op_count();
  recorder.take_frame();
  recorder.put(0, 0, 1);
  recorder.put(1, 0, 1);
  EXPECT_EQ(recorder.take_frame().ops.size(), 1u);
}

TEST(Recorder, FillsAreRecordedUncut) {
  Recorder recorder(4, 4);
  recorder.set_clip({1, 1, 2, 2});
  // Empty, as its left and right edges are both 2, so no op is recorded.
  recorder.fill({2, 0, 2, 5}, 1);
  recorder.fill({-3, -3, 9, 9}, 0x107);
  const Frame frame = recorder.take_frame();
  ASSERT_EQ(frame.ops.size(), 1u);
  // The op keeps the corners as given, beyond the 4 by 4 picture on all sides, so whoever draws it
  // has to cut it. The colour 0x107 is stored as its low byte, 7.
  EXPECT_EQ(std::get<FillOp>(frame.ops[0]), (FillOp{{-3, -3, 9, 9}, 7}));
}

TEST(Recorder, DrawsRecordThePlan) {
  Recorder recorder(8, 8);
  recorder.set_clip({0, 0, 6, 6});
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9};
  PictureDraw d;
  d.x = 4;
  d.y = 1;
  d.width = 3;
  d.height = 3;
  d.source = view_of(bytes, 3, 3);
  d.mode = draw_mode(DrawMode::non_zero, 1);
  // Columns 4 to 6 are asked for, but the clip ends at 6, so two of three are drawn. Mirrored, the
  // lost right column is source column 0; the op therefore starts at source column 1 and draws 2 *
  // 3 = 6 pixels.
  ASSERT_TRUE(recorder.draw(d));
  // The overlap test draws nothing here; a mode past it neither.
  d.mode = draw_mode(DrawMode::overlap);
  ASSERT_TRUE(recorder.draw(d));
  d.mode = 7;
  ASSERT_TRUE(recorder.draw(d));
  // Short source: the blit stops where the plan does, and the draw fails.
  d.mode = draw_mode(DrawMode::opaque);
  // Seven of nine bytes: rows 0 and 1 are whole, but row 2 has one byte where two visible columns
  // need two. The op stops after two rows, at 4 pixels. The shorter view also counts as a new
  // picture, number 2.
  d.source.bytes = std::span(bytes).first(7);
  EXPECT_EQ(recorder.draw(d), std::unexpected(DrawError::missing_source));
  // Nothing before the first missing byte: no op, still a failure.
  d.source_y = -1;
  EXPECT_EQ(recorder.draw(d), std::unexpected(DrawError::missing_source));
  const Frame frame = recorder.take_frame();
  // Five draws give two ops: the overlap test, the unknown mode and the draw without a first row
  // record none.
  ASSERT_EQ(frame.ops.size(), 2u);
  const BlitOp mirrored{{4, 1, 6, 4}, 1, 1, 0, orientation_of(1), BlitKind::non_zero, std::nullopt, 6};
  EXPECT_EQ(std::get<BlitOp>(frame.ops[0]), mirrored);
  const BlitOp stopped{{4, 1, 6, 4}, 2, 0, 0, Orientation{}, BlitKind::opaque, std::nullopt, 4};
  EXPECT_EQ(std::get<BlitOp>(frame.ops[1]), stopped);
}

TEST(Recorder, TablesAreInternedOnlyForModeOne) {
  Recorder recorder(4, 4);
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
  ColourTable table{};
  PictureDraw d;
  d.width = 2;
  d.height = 2;
  d.source = view_of(bytes, 2, 2);
  d.table = &table;
  d.mode = draw_mode(DrawMode::non_zero);
  ASSERT_TRUE(recorder.draw(d));  // groups of four: picture 1, table 2
  d.mode = draw_mode(DrawMode::non_zero, 3);
  ASSERT_TRUE(recorder.draw(d));  // turned through the table
  d.mode = draw_mode(DrawMode::paint_over);
  ASSERT_TRUE(recorder.draw(d));  // no table
  table[5] = 1;
  d.mode = draw_mode(DrawMode::non_zero);
  ASSERT_TRUE(recorder.draw(d));  // the changed table is a new picture
  const Frame frame = recorder.take_frame();
  ASSERT_EQ(frame.ops.size(), 4u);
  const auto table_of = [&](std::size_t i) { return std::get<BlitOp>(frame.ops[i]).table; };
  EXPECT_EQ(table_of(0), 2u);
  // The same mode and table give two kinds of op: unturned, the draw goes by table groups; turned,
  // it is a plain non-zero blit that carries the table.
  EXPECT_EQ(std::get<BlitOp>(frame.ops[0]).kind, BlitKind::table_groups);
  EXPECT_EQ(table_of(1), 2u);
  EXPECT_EQ(std::get<BlitOp>(frame.ops[1]).kind, BlitKind::non_zero);
  EXPECT_EQ(table_of(2), std::nullopt);
  EXPECT_EQ(table_of(3), 3u);
  EXPECT_EQ(frame.uploads[1].width, 256);
  EXPECT_EQ(frame.uploads[1].stride, 256);
  // The table is uploaded as a picture of 256 by 256 bytes, second in the list because the draw's
  // own picture is interned before it.
  EXPECT_EQ(frame.uploads[1].bytes.size(), 65'536u);
  // Table 2 is read by the first two ops of this very frame, so here too the release has to wait
  // for the ops.
  EXPECT_EQ(frame.released, (std::vector<std::uint32_t>{2}));
}

TEST(Recorder, CheckeredDrawsAreCutToTheClip) {
  Recorder recorder(8, 8);
  recorder.set_clip({2, 1, 6, 6});
  const std::vector<std::uint8_t> bytes(16, 1);
  PictureDraw d;
  d.x = 0;
  d.y = 0;
  d.width = 4;
  d.height = 4;
  d.source = view_of(bytes, 4, 4);
  d.source_x = 1;
  d.table = nullptr;
  // The square from (0, 0) to (4, 4) meets the clip in (2, 1) to (4, 4). The source start moves by
  // the same cut: column 1 + 2 = 3, row 0 + 1 = 1.
  recorder.draw_checkered(d, 3);
  d.width = 0;
  recorder.draw_checkered(d, 0);
  // Columns 0 and 1 end just where the clip begins, at 2.
  d.width = 2;  // misses the clip
  recorder.draw_checkered(d, 0);
  const Frame frame = recorder.take_frame();
  ASSERT_EQ(frame.ops.size(), 1u);
  EXPECT_EQ(std::get<CheckeredOp>(frame.ops[0]), (CheckeredOp{{2, 1, 4, 4}, 1, 3, 1, 3}));
}

TEST(Recorder, RowCopiesStopAtTheFirstMissingRow) {
  Recorder recorder(8, 8);
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};  // 2 wide: two rows and a half
  const PictureView source = view_of(bytes, 2, 3);
  // The third row has one of its two bytes. The op keeps the full three-row rectangle and a limit
  // of 4 pixels stops it after two rows; the false result tells the caller that the copy is short.
  EXPECT_FALSE(recorder.copy({source, 1, 1, 2, 3, true}));
  // Nothing to draw is a success, not a failure, and records no op.
  EXPECT_TRUE(recorder.copy({source, 9, 0, 2, 3, false}));  // outside the clip
  EXPECT_TRUE(recorder.copy({source, 0, 0, 2, 2, false}));
  // One byte doesn't fill even the first row: a failure without an op.
  EXPECT_FALSE(recorder.copy({PictureView{2, 2, 2, std::span(bytes).first(1)}, 0, 0, 2, 2, false}));
  const Frame frame = recorder.take_frame();
  ASSERT_EQ(frame.ops.size(), 2u);
  EXPECT_EQ(std::get<BlitOp>(frame.ops[0]),
            (BlitOp{{1, 1, 3, 4}, 1, 0, 0, Orientation{}, BlitKind::non_zero, std::nullopt, 4}));
  EXPECT_EQ(std::get<BlitOp>(frame.ops[1]).pixel_limit, 4);
  EXPECT_EQ(std::get<BlitOp>(frame.ops[1]).kind, BlitKind::opaque);
}

TEST(Recorder, ResizingKeepsTheCacheAndEmptyFramesOnlyRelease) {
  Recorder recorder(4, 4);
  const std::vector<std::uint8_t> bytes{1};
  recorder.set_clip({1, 1, 2, 2});
  recorder.intern(view_of(bytes, 1, 1));
  // Resizing drops the narrower clip for one over the whole new size, while the picture interned
  // before keeps its number and its pending upload.
  recorder.resize(10, 6);
  EXPECT_EQ(recorder.clip(), (Rect{0, 0, 10, 6}));
  EXPECT_EQ(recorder.width(), 10);
  EXPECT_EQ(recorder.intern(view_of(bytes, 1, 1)), 1u);
  EXPECT_EQ(recorder.take_frame().uploads.size(), 1u);
  const Frame second = recorder.take_frame();
  EXPECT_TRUE(second.uploads.empty());
  EXPECT_TRUE(second.ops.empty());
  EXPECT_TRUE(second.released.empty());
}

// Random frames drawn on the CPU raster and on the recorder: the recorder's
// frames replayed through the oracle give the same bytes, the draws and
// copies report the same results, and no fragment reads past its buffers.
TEST(Recorder, ItsFramesDrawWhatTheCpuRasterDraws) {
  constexpr std::int32_t kWidth = 24;
  constexpr std::int32_t kHeight = 18;
  IndexedSurface cpu_surface(kWidth, kHeight);
  IndexedSurface gpu_surface(kWidth, kHeight);
  cpu::SurfaceRaster cpu(cpu_surface);
  Recorder recorder(kWidth, kHeight);
  // Kept over all the frames, as are the recorder and both surfaces: a frame may use pictures
  // uploaded by an earlier one, so a release that comes too early shows up as a refused op.
  test::FrameReplay replay;
  test::RandomDraws draws(99, kWidth, kHeight);
  for (int frame = 0; frame < 150; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    ASSERT_EQ(draws.frame(cpu, recorder, 24), "");
    ASSERT_TRUE(replay.run(recorder.take_frame(), gpu_surface));
    // Neither surface is cleared between frames, so each comparison also covers what earlier
    // frames left behind.
    ASSERT_TRUE(std::ranges::equal(cpu_surface.pixels(), gpu_surface.pixels()));
  }
  EXPECT_EQ(replay.reads_outside(), 0u);
}

TEST(FrameReplay, RefusesAnOpWhosePictureIsNotHeld) {
  Recorder recorder(4, 4);
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
  PictureDraw d;
  d.width = 2;
  d.height = 2;
  d.source = view_of(bytes, 2, 2);
  ASSERT_TRUE(recorder.draw(d));
  Frame frame = recorder.take_frame();
  // Without its upload the blit still names picture 1, which the replay has never been given.
  frame.uploads.clear();
  IndexedSurface target(4, 4);
  test::FrameReplay replay;
  EXPECT_EQ(replay.run(frame, target), std::unexpected(std::string("an op reads a texture the GPU does not hold")));
  EXPECT_EQ(replay.held_count(), 0u);
}

}  // namespace
}  // namespace pvr::renderer::gpu
