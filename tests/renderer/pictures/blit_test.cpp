/// @file blit_test.cpp Picture draws: the modes, the orientation codes,
/// cutting to the clip, short sources, and the plan's stop count against
/// what the draw really did.
#include "renderer/pictures/blit.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace pvr::renderer {
namespace {

// Owned source bytes with the view over them.
struct Source {
  std::vector<std::uint8_t> bytes;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  PictureView view() const { return {width, height, stride, bytes}; }
};

Source source_of(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> bytes) {
  return {std::move(bytes), width, height, width};
}

IndexedSurface surface_of(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& pixels) {
  IndexedSurface surface(width, height);
  std::copy(pixels.begin(), pixels.end(), surface.pixels().begin());
  return surface;
}

std::vector<std::uint8_t> pixels_of(const IndexedSurface& surface) {
  return {surface.pixels().begin(), surface.pixels().end()};
}

PictureDraw draw_at(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const Source& source,
                    std::uint32_t mode) {
  PictureDraw d;
  d.x = x;
  d.y = y;
  d.width = width;
  d.height = height;
  d.source = source.view();
  d.mode = mode;
  return d;
}

// A table whose every entry shows its row and column: row * 16 + column % 16,
// never 0 for a non-zero column below 16.
ColourTable marking_table() {
  ColourTable table{};
  for (int row = 0; row < 256; ++row) {
    for (int column = 0; column < 256; ++column) {
      table[static_cast<std::size_t>(row * 256 + column)] = static_cast<std::uint8_t>(row * 16 + column % 16);
    }
  }
  return table;
}

std::uint8_t marked(int destination, int source) { return static_cast<std::uint8_t>(destination * 16 + source); }

// The 3 x 2 picture 1 2 3 / 4 5 6 in each of the eight orientations, as the
// turns and mirrors they stand for; orientations 4 to 7 are 2 wide and 3 high.
const std::vector<std::vector<std::uint8_t>> kTurned = {
    {1, 2, 3, 4, 5, 6},  // upright
    {3, 2, 1, 6, 5, 4},  // mirrored left-right
    {4, 5, 6, 1, 2, 3},  // mirrored top-bottom
    {6, 5, 4, 3, 2, 1},  // half turn
    {3, 6, 2, 5, 1, 4},  // quarter turn anticlockwise
    {6, 3, 5, 2, 4, 1},  // mirrored about the anti-diagonal
    {1, 4, 2, 5, 3, 6},  // mirrored about the main diagonal
    {4, 1, 5, 2, 6, 3},  // quarter turn clockwise
};

// Orientation code -> orientation: 8 to 11 repeat 3 to 0, 12 to 15 repeat 7 to
// 4, and 16 and up are upright.
constexpr std::uint32_t kOrientationOfCode[] = {0, 1, 2, 3, 4, 5, 6, 7, 3, 2, 1, 0, 7, 6, 5, 4, 0, 0};

TEST(DrawPicture, EveryOrientationCodeTurnsAndMirrorsInModeOne) {
  const Source picture = source_of(3, 2, {1, 2, 3, 4, 5, 6});
  const ColourTable table = marking_table();
  for (std::uint32_t code = 0; code < 18; ++code) {
    const std::uint32_t orientation = kOrientationOfCode[code];
    const bool turned = orientation >= 4;
    for (const bool with_table : {false, true}) {
      SCOPED_TRACE(testing::Message() << "code " << code << (with_table ? " with a table" : ""));
      IndexedSurface surface(turned ? 2 : 3, turned ? 3 : 2);
      PictureDraw d = draw_at(0, 0, surface.width(), surface.height(), picture,
                              draw_mode(DrawMode::non_zero, code == 17 ? 0x7FFF : code));
      if (with_table) d.table = &table;
      ASSERT_TRUE(draw_picture(surface, d));
      std::vector<std::uint8_t> expected = kTurned[orientation];
      if (with_table) {
        for (auto& v : expected) v = marked(0, v);
      }
      EXPECT_EQ(pixels_of(surface), expected);
    }
  }
}

TEST(DrawPicture, NonZeroRowsOfEveryWidthFollowThePixelRule) {
  // Widths on both sides of the four and eight pixels taken at a time, cut
  // on the left by the clip: each non-zero source pixel over the
  // destination's, the zero ones leaving it.
  std::mt19937 random(12);
  for (std::int32_t width = 1; width <= 19; ++width) {
    for (const std::int32_t x : {-2, 0, 3}) {
      SCOPED_TRACE(testing::Message() << "width " << width << " at " << x);
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * 2);
      for (auto& b : bytes) b = random() % 3 == 0 ? 0 : static_cast<std::uint8_t>(1 + random() % 200);
      const Source picture = source_of(width, 2, bytes);
      IndexedSurface surface(24, 2);
      for (std::size_t k = 0; k < surface.pixels().size(); ++k) surface.pixels()[k] = static_cast<std::uint8_t>(100 + k);
      std::vector<std::uint8_t> expected = pixels_of(surface);
      ASSERT_TRUE(draw_picture(surface, draw_at(x, 0, width, 2, picture, draw_mode(DrawMode::non_zero))));
      for (std::int32_t i = 0; i < 2; ++i) {
        for (std::int32_t j = 0; j < width; ++j) {
          const std::uint8_t v = bytes[static_cast<std::size_t>(i * width + j)];
          if (x + j >= 0 && v != 0) expected[static_cast<std::size_t>(i * 24 + x + j)] = v;
        }
      }
      EXPECT_EQ(pixels_of(surface), expected);
    }
  }
}

TEST(DrawPicture, CuttingAnySideLeavesOutExactlyThatSide) {
  // Mode 1 turns with the orientation, so a cut draw shows the uncut picture
  // with the cut line missing, for every code and every side.
  const Source picture = source_of(3, 2, {1, 2, 3, 4, 5, 6});
  const ColourTable table = marking_table();
  for (std::uint32_t code = 0; code < 16; ++code) {
    const bool turned = kOrientationOfCode[code] >= 4;
    const std::int32_t w = turned ? 2 : 3;
    const std::int32_t h = turned ? 3 : 2;
    for (const bool with_table : {false, true}) {
      PictureDraw d = draw_at(1, 1, w, h, picture, draw_mode(DrawMode::non_zero, code));
      if (with_table) d.table = &table;
      IndexedSurface whole(5, 5);
      ASSERT_TRUE(draw_picture(whole, d));
      const std::vector<Rect> clips{{2, 0, 5, 5}, {0, 0, w, 5}, {0, 2, 5, 5}, {0, 0, 5, h}, {2, 2, w, 5}};
      for (const Rect& clip : clips) {
        SCOPED_TRACE(testing::Message() << "code " << code << " clip " << clip.x0 << "," << clip.y0 << ","
                                        << clip.x1 << "," << clip.y1 << (with_table ? " with a table" : ""));
        IndexedSurface cut(5, 5);
        cut.set_clip(clip);
        ASSERT_TRUE(draw_picture(cut, d));
        for (std::int32_t y = 0; y < 5; ++y) {
          for (std::int32_t x = 0; x < 5; ++x) {
            const bool inside = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
            EXPECT_EQ(cut.at(x, y), inside ? whole.at(x, y) : 0) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(DrawPicture, OtherModesOnlyMoveTheCornerByTheOrientation) {
  // Mirrored and cut by one column on its right: mode 1 mirrors and leaves
  // out the source's first column; mode 0 copies upright from column 1.
  const Source picture = source_of(3, 2, {1, 2, 3, 4, 5, 6});
  IndexedSurface mirrored(3, 2);
  mirrored.set_clip({0, 0, 2, 2});
  ASSERT_TRUE(draw_picture(mirrored, draw_at(0, 0, 3, 2, picture, draw_mode(DrawMode::non_zero, 1))));
  EXPECT_EQ(pixels_of(mirrored), (std::vector<std::uint8_t>{3, 2, 0, 6, 5, 0}));
  for (const DrawMode mode : {DrawMode::opaque, DrawMode::paint_under}) {
    IndexedSurface upright(3, 2);
    upright.set_clip({0, 0, 2, 2});
    ASSERT_TRUE(draw_picture(upright, draw_at(0, 0, 3, 2, picture, draw_mode(mode, 1))));
    EXPECT_EQ(pixels_of(upright), (std::vector<std::uint8_t>{2, 3, 0, 5, 6, 0}));
  }
  // A half turn cut by its top row reads from the source's first row.
  IndexedSurface half_turn(3, 2);
  half_turn.set_clip({0, 1, 3, 2});
  ASSERT_TRUE(draw_picture(half_turn, draw_at(0, 0, 3, 2, picture, draw_mode(DrawMode::opaque, 3))));
  EXPECT_EQ(pixels_of(half_turn), (std::vector<std::uint8_t>{0, 0, 0, 1, 2, 3}));
}

TEST(DrawPicture, EachModeHasItsOwnRule) {
  // Destination 0 0 9 9 under source 0 5 0 5: every pairing of zero and non-zero.
  const Source picture = source_of(4, 1, {0, 5, 0, 5});
  const ColourTable table = marking_table();
  struct Case {
    const char* name;
    std::uint32_t mode;
    bool with_table;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<Case> cases{
      {"opaque", draw_mode(DrawMode::opaque), false, {0, 5, 0, 5}},
      {"non-zero", draw_mode(DrawMode::non_zero), false, {0, 5, 9, 5}},
      {"non-zero mirrored", draw_mode(DrawMode::non_zero, 1), false, {5, 0, 5, 9}},
      {"groups through the table", draw_mode(DrawMode::non_zero), true,
       {marked(0, 0), marked(0, 5), marked(9, 0), marked(9, 5)}},
      {"code 11 takes groups too", draw_mode(DrawMode::non_zero, 11), true,
       {marked(0, 0), marked(0, 5), marked(9, 0), marked(9, 5)}},
      {"code 16 goes pixel by pixel", draw_mode(DrawMode::non_zero, 16), true, {0, marked(0, 5), 9, marked(9, 5)}},
      {"paint over", draw_mode(DrawMode::paint_over), false, {0, 0, 9, 5}},
      {"paint under", draw_mode(DrawMode::paint_under), false, {0, 5, 9, 9}},
      {"cut out", draw_mode(DrawMode::cut_out), false, {0, 0, 9, 0}},
      {"overlap test", draw_mode(DrawMode::overlap), false, {0, 0, 9, 9}},
      {"mode 6", 6, false, {0, 0, 9, 9}},
      {"the table is only for mode 1", draw_mode(DrawMode::opaque), true, {0, 5, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedSurface surface = surface_of(4, 1, {0, 0, 9, 9});
    PictureDraw d = draw_at(0, 0, 4, 1, picture, c.mode);
    if (c.with_table) d.table = &table;
    EXPECT_TRUE(draw_picture(surface, d));
    EXPECT_EQ(pixels_of(surface), c.expected);
  }
}

TEST(DrawPicture, GroupsOfFourThenSinglePixels) {
  const ColourTable table = marking_table();
  // Width 6: columns 0 to 3 are one group, 4 and 5 go one by one. A group
  // with any non-zero byte passes all four pixels through the table.
  const Source picture = source_of(6, 2, {0, 7, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0});
  IndexedSurface surface = surface_of(6, 2, {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2});
  PictureDraw d = draw_at(0, 0, 6, 2, picture, draw_mode(DrawMode::non_zero));
  d.table = &table;
  ASSERT_TRUE(draw_picture(surface, d));
  EXPECT_EQ(pixels_of(surface), (std::vector<std::uint8_t>{marked(1, 0), marked(1, 7), marked(1, 0), marked(1, 0), 1,
                                                           marked(1, 7), 2, 2, 2, 2, 2, 2}));
}

TEST(DrawPicture, NothingToDrawSucceedsWithoutAPlan) {
  const Source picture = source_of(2, 2, {1, 2, 3, 4});
  const Rect clip{0, 0, 4, 4};
  const std::vector<PictureDraw> draws{
      draw_at(0, 0, 0, 2, picture, 0),  draw_at(0, 0, 2, 0, picture, 0),  draw_at(4, 0, 2, 2, picture, 0),
      draw_at(-2, 0, 2, 2, picture, 0), draw_at(0, -2, 2, 2, picture, 0), draw_at(0, 4, 2, 2, picture, 0),
      draw_at(0, 0, 2, 2, picture, 5),  draw_at(0, 0, 2, 2, picture, 9),
  };
  for (const PictureDraw& d : draws) {
    IndexedSurface surface(4, 4);
    EXPECT_TRUE(draw_picture(surface, d));
    EXPECT_EQ(pixels_of(surface), std::vector<std::uint8_t>(16, 0));
    EXPECT_FALSE(plan_draw(clip, d));
  }
}

TEST(DrawPicture, ANegativeWidthFailsOnlyAnOpaqueDraw) {
  // The destination (3 - 2 = 1 .. 3) still meets the clip, so the cut width
  // comes out negative.
  const Source picture = source_of(2, 2, {1, 2, 3, 4});
  const Rect clip{0, 0, 4, 4};
  IndexedSurface surface(4, 4);
  const PictureDraw opaque = draw_at(3, 0, -2, 2, picture, draw_mode(DrawMode::opaque));
  EXPECT_EQ(draw_picture(surface, opaque), std::unexpected(DrawError::missing_source));
  ASSERT_TRUE(plan_draw(clip, opaque));
  EXPECT_EQ(plan_draw(clip, opaque)->stop, 0);
  const PictureDraw non_zero = draw_at(3, 0, -2, 2, picture, draw_mode(DrawMode::non_zero));
  EXPECT_TRUE(draw_picture(surface, non_zero));
  EXPECT_FALSE(plan_draw(clip, non_zero));
  EXPECT_EQ(pixels_of(surface), std::vector<std::uint8_t>(16, 0));

  // The opaque plan still has its corner, moved by the orientation's cuts
  // (1 row at the top, 2 at the bottom, none at the sides), with upright
  // flags.
  const struct {
    std::uint32_t code;
    std::int32_t sx;
    std::int32_t sy;
  } corners[] = {{0, 5, 8}, {2, 5, 9}, {4, 7, 7}, {7, 6, 7}};
  for (const auto& c : corners) {
    PictureDraw cut = draw_at(3, -1, -2, 7, picture, draw_mode(DrawMode::opaque, c.code));
    cut.source_x = 5;
    cut.source_y = 7;
    const auto plan = plan_draw(clip, cut);
    ASSERT_TRUE(plan) << c.code;
    EXPECT_EQ(plan->rect, (Rect{3, 0, 1, 4})) << c.code;
    EXPECT_EQ(std::pair(plan->source_x, plan->source_y), std::pair(c.sx, c.sy)) << c.code;
    EXPECT_EQ(plan->orientation, Orientation{}) << c.code;
    EXPECT_EQ(plan->stop, 0) << c.code;
  }
}

TEST(DrawPicture, ShortSourcesStopAtTheFirstMissingByte) {
  const ColourTable table = marking_table();
  struct Case {
    const char* name;
    std::uint32_t mode;
    bool with_table;
    std::int32_t width;
    std::int32_t height;
    std::int32_t source_y;
    std::vector<std::uint8_t> bytes;  // stride = width
    std::int64_t stop;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<Case> cases{
      {"opaque draws whole rows only", draw_mode(DrawMode::opaque), false, 3, 3, 0, {1, 2, 3, 4, 5, 6, 7}, 6,
       {1, 2, 3, 4, 5, 6, 0, 0, 0}},
      {"non-zero draws up to the byte", draw_mode(DrawMode::non_zero), false, 3, 2, 0, {1, 2, 3, 4, 5}, 5,
       {1, 2, 3, 4, 5, 0}},
      {"mirrored starts at the missing end", draw_mode(DrawMode::non_zero, 1), false, 3, 2, 0, {1, 2, 3, 4, 5}, 3,
       {3, 2, 1, 0, 0, 0}},
      {"a quarter turn reads down the source", draw_mode(DrawMode::non_zero, 6), false, 2, 2, 0, {1, 2, 3}, 3,
       {1, 3, 2, 0}},
      {"a group is written whole or not at all", draw_mode(DrawMode::non_zero), true, 6, 1, 0, {1, 1, 1}, 0,
       {0, 0, 0, 0, 0, 0}},
      {"single columns after the groups", draw_mode(DrawMode::non_zero), true, 6, 1, 0, {1, 1, 1, 1, 1}, 5,
       {marked(0, 1), marked(0, 1), marked(0, 1), marked(0, 1), marked(0, 1), 0}},
      {"bytes before the start are missing too", draw_mode(DrawMode::paint_under), false, 2, 2, -1, {1, 2, 3, 4}, 0,
       {0, 0, 0, 0}},
      {"cut out stops mid-row", draw_mode(DrawMode::cut_out), false, 2, 2, 0, {1, 0, 1}, 3, {0, 9, 0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Source picture{c.bytes, c.width, c.height, c.width};
    const std::uint8_t background = c.mode == draw_mode(DrawMode::cut_out) ? 9 : 0;
    IndexedSurface surface =
        surface_of(c.width, c.height, std::vector<std::uint8_t>(static_cast<std::size_t>(c.width * c.height), background));
    PictureDraw d = draw_at(0, 0, c.width, c.height, picture, c.mode);
    d.source_y = c.source_y;
    if (c.with_table) d.table = &table;
    EXPECT_EQ(draw_picture(surface, d), std::unexpected(DrawError::missing_source));
    EXPECT_EQ(pixels_of(surface), c.expected);
    const auto plan = plan_draw(surface.clip(), d);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->stop, c.stop);
  }
}

TEST(DrawPicture, TheOverlapTestReadsOnlyUnderNonZeroPixels) {
  // Bytes 0 and 1 of the source are missing (source y -1 on a stride of 2).
  const Source picture = source_of(2, 2, {0, 3});
  PictureDraw d = draw_at(0, 0, 2, 2, picture, draw_mode(DrawMode::overlap));
  d.source_y = -1;
  IndexedSurface clear_over_missing = surface_of(2, 2, {0, 0, 0, 4});
  EXPECT_TRUE(draw_picture(clear_over_missing, d));
  IndexedSurface over_missing = surface_of(2, 2, {0, 4, 0, 4});
  EXPECT_EQ(draw_picture(over_missing, d), std::unexpected(DrawError::missing_source));
  // The first overlap ends the walk before the missing row is reached.
  d.source_y = 0;
  IndexedSurface overlap_first = surface_of(2, 2, {0, 4, 4, 4});
  EXPECT_TRUE(draw_picture(overlap_first, d));
  EXPECT_EQ(pixels_of(overlap_first), (std::vector<std::uint8_t>{0, 4, 4, 4}));
}

// A random draw over a random window of a large random buffer: the same draw
// over the whole buffer (shifted by the window's start) never misses a byte,
// so the pixels the short draw processed are exactly those where the two
// agree. They must be the plan's stop count, row by row through its rectangle.
TEST(DrawPicture, ThePlansStopCountIsWhatTheDrawProcessed) {
  std::mt19937 random(2024);
  const ColourTable table = marking_table();
  const auto pick = [&](int lo, int hi) { return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)); };
  int planned = 0;
  int failed = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::int32_t sw = pick(1, 12);
    const std::int32_t sh = pick(1, 12);
    std::vector<std::uint8_t> start(static_cast<std::size_t>(sw * sh));
    for (auto& v : start) v = static_cast<std::uint8_t>(pick(0, 3));
    const std::int32_t x0 = pick(0, sw / 2);
    const std::int32_t y0 = pick(0, sh / 2);
    const Rect clip{x0, y0, pick(x0 + 1, sw), pick(y0 + 1, sh)};

    const std::int32_t stride = pick(1, 10);
    constexpr std::int32_t kRowsBefore = 6;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stride * (kRowsBefore + 60) + 60));
    for (auto& v : buffer) v = static_cast<std::uint8_t>(pick(0, 2) == 0 ? 0 : pick(1, 15));
    const std::size_t window_start = static_cast<std::size_t>(stride * kRowsBefore);
    const std::size_t window = static_cast<std::size_t>(pick(0, stride * 12));

    PictureDraw d;
    d.x = pick(clip.x0 - 4, clip.x1 - 1);
    d.y = pick(clip.y0 - 4, clip.y1 - 1);
    d.width = pick(-2, 10);
    d.height = pick(-2, 10);
    d.source = {pick(0, 10), pick(0, 10), stride, std::span(buffer).subspan(window_start, window)};
    d.source_x = pick(-3, 10);
    d.source_y = pick(-3, 10);
    // Mode 1 upright through a table (the groups of four) comes up often.
    const bool groups = pick(0, 3) == 0;
    d.mode = groups ? draw_mode(DrawMode::non_zero)
                    : draw_mode(static_cast<DrawMode>(pick(0, 4)), static_cast<std::uint32_t>(pick(0, 17)));
    if (groups || pick(0, 1) == 1) d.table = &table;
    PictureDraw whole = d;
    whole.source.bytes = buffer;
    whole.source_y += kRowsBefore;

    IndexedSurface drawn = surface_of(sw, sh, start);
    IndexedSurface reference = surface_of(sw, sh, start);
    drawn.set_clip(clip);
    reference.set_clip(clip);
    SCOPED_TRACE(testing::Message() << "round " << round);
    const auto result = draw_picture(drawn, d);
    const auto plan = plan_draw(clip, d);
    // Only an opaque draw of a negative width fails with every byte there.
    const bool reversed = plan && plan->rect.x1 < plan->rect.x0;
    ASSERT_EQ(draw_picture(reference, whole).has_value(), !reversed);
    if (!plan) {
      EXPECT_TRUE(result);
      EXPECT_EQ(pixels_of(drawn), start);
      continue;
    }
    ASSERT_EQ(plan->stop.has_value(), !result.has_value());
    ++planned;
    failed += result ? 0 : 1;
    const Rect& r = plan->rect;
    const std::int64_t w = r.x1 - r.x0;
    const std::int64_t processed = plan->stop.value_or(w * (r.y1 - r.y0));
    for (std::int32_t y = 0; y < sh; ++y) {
      for (std::int32_t x = 0; x < sw; ++x) {
        const bool inside = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
        const bool done = inside && (y - r.y0) * w + (x - r.x0) < processed;
        ASSERT_EQ(drawn.at(x, y), done ? reference.at(x, y) : start[static_cast<std::size_t>(y * sw + x)])
            << x << "," << y;
      }
    }
  }
  // Most draws drew something, and the short windows cut many of them.
  EXPECT_GT(planned, 1500);
  EXPECT_GT(failed, 1000);
}

TEST(DrawPicture, NeverWritesOutsideTheSurfaceWhateverTheClip) {
  // A 4 x 3 view with stride 6 in the middle of guarded bytes; the clip
  // reaches far past it on every side.
  std::vector<std::uint8_t> memory(64, 0xEE);
  constexpr std::size_t kStart = 20;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) memory[kStart + static_cast<std::size_t>(y * 6 + x)] = 0;
  }
  IndexedSurface surface(4, 3, 6, std::span(memory).subspan(kStart, 16));
  surface.set_clip({-100, -100, 100, 100});
  const Source picture = source_of(8, 8, std::vector<std::uint8_t>(64, 3));
  const ColourTable table = marking_table();
  for (std::uint32_t mode = 0; mode < 5; ++mode) {
    for (const std::uint32_t code : {0u, 1u, 4u, 7u}) {
      PictureDraw d = draw_at(-2, -2, 8, 8, picture, draw_mode(static_cast<DrawMode>(mode), code));
      d.table = mode == 1 && code == 0 ? &table : nullptr;
      EXPECT_TRUE(draw_picture(surface, d));
    }
  }
  surface.fill(-100, -100, 100, 100, 4);
  surface.hline(-100, 100, 1, 5);
  surface.vline(1, -100, 100, 5);
  surface.put(4, 0, 5);
  surface.put(-1, 0, 5);
  for (std::size_t i = 0; i < memory.size(); ++i) {
    const bool inside = i >= kStart && i < kStart + 16 && (i - kStart) % 6 < 4;
    if (!inside) {
      EXPECT_EQ(memory[i], 0xEE) << i;
    }
  }
}

}  // namespace
}  // namespace pvr::renderer
