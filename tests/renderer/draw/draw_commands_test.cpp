/// @file draw_commands_test.cpp The depth scale, the projections, the sort
/// of a frame's requests against a reference copy of its steps, and the
/// commands of every kind.
#include "renderer/draw/draw_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace pvr::renderer {
namespace {

// Checks how a draw list becomes display commands: the perspective scale, the projections, the
// sort by layer and the command each request turns into. The sort is compared with reference_sort,
// which must stay independent of sort_by_key or the comparison proves nothing. Most command tests
// go through commands_of; those that need layers, codes or an error call make_commands themselves.
// Requests on equal layers come out in the sort's own order, so such tests look commands up by
// count or code instead of by place.
constexpr std::int32_t kOne = 65'536;

// A failed list is recorded as a test failure and gives an empty vector, so the caller's own
// checks go on without reading a missing value.
std::vector<DrawCommand> commands_of(const DrawList& list, const DrawView& view = {}) {
  auto made = make_commands(list, view, nullptr, nullptr);
  EXPECT_TRUE(made);
  return made ? *made : std::vector<DrawCommand>{};
}

// The outside game's sort written out again step by step, one label a step,
// kept apart from the program's own version.
std::vector<std::uint32_t> reference_sort(const std::vector<std::int32_t>& key) {
  const std::int64_t n = static_cast<std::int64_t>(key.size());
  std::vector<std::uint32_t> a(key.size());
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint32_t>(i);
  // Compares the items at two places of a, not two item numbers. The subtraction wraps on purpose:
  // INT32_MIN minus INT32_MAX comes out as 1, so the smaller key counts as the greater, and
  // far-apart keys have no true order.
  const auto cmp = [&](std::int64_t x, std::int64_t y) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(key[a[x]]) - static_cast<std::uint32_t>(key[a[y]]));
  };
  const auto swap = [&](std::int64_t x, std::int64_t y) { std::swap(a[x], a[y]); };
  std::vector<std::pair<std::int64_t, std::int64_t>> stack;
  // Declared ahead of the labels because a forward goto may not jump past an initialised variable
  // into its scope.
  std::int64_t lo = 0, hi = 0, size = 0, mid = 0, lg = 0, hg = 0;
  if (n < 2) return a;  // step 1
  lo = 0;
  hi = n - 1;
step2:
  size = hi - lo + 1;
  // Short ranges move their largest item to the end, again and again. Only a strictly greater key
  // replaces m, so the first of equal keys goes last: two items with keys 5 and 5 come out as 1,
  // 0.
  if (size <= 8) {  // step 3
    for (std::int64_t last = hi; last >= lo + 1; --last) {
      std::int64_t m = lo;
      for (std::int64_t j = lo + 1; j <= last; ++j) {
        if (cmp(j, m) > 0) m = j;
      }
      if (m != last) swap(m, last);
    }
    goto step8;
  }
  // Orders the first, middle and last items among themselves, which leaves the median of the three
  // at mid as the pivot.
  mid = lo + size / 2;  // step 4
  if (cmp(lo, mid) > 0) swap(lo, mid);
  if (cmp(lo, hi) > 0) swap(lo, hi);
  if (cmp(mid, hi) > 0) swap(mid, hi);
  lg = lo;  // step 5
  hg = hi;
  for (;;) {
    // Moves lg up past items not greater than the pivot. The first loop stops on reaching mid and
    // the second steps over it, so the pivot isn't compared with itself; lg can end at hi + 1.
    if (mid > lg) {
      do {
        lg = lg + 1;
      } while (lg < mid && cmp(lg, mid) <= 0);
    }
    if (mid <= lg) {
      do {
        lg = lg + 1;
      } while (lg <= hi && cmp(lg, mid) <= 0);
    }
    // Moves hg down past items greater than the pivot, going no further than mid by comparison.
    do {
      hg = hg - 1;
    } while (hg > mid && cmp(hg, mid) > 0);
    if (hg < lg) break;
    if (hg != lg) swap(lg, hg);
    // The swap may just have moved the pivot itself from hg to lg; mid has to follow it, or later
    // comparisons would use another key.
    if (mid == hg) mid = lg;
  }
  // Items equal to the pivot at the end of the left part are already in place, so hg steps back
  // over them. The first loop works down to mid, the second on below it.
  hg = hg + 1;  // step 6
  do {
    hg = hg - 1;
  } while (hg > mid && key[a[hg]] == key[a[mid]]);
  if (hg <= mid) {
    do {
      hg = hg - 1;
    } while (hg > lo && key[a[hg]] == key[a[mid]]);
  }
  // The larger part waits on the stack and the smaller goes first, which keeps the stack short.
  // Parts of one item are left out, as they are sorted already.
  if (hg - lo >= hi - lg) {  // step 7
    if (lo < hg) stack.push_back({lo, hg});
    if (lg < hi) {
      lo = lg;
      goto step2;
    }
    goto step8;
  }
  stack.push_back({lg, hi});
  if (lo < hg) {
    hi = hg;
    goto step2;
  }
step8:
  if (stack.empty()) return a;
  std::tie(lo, hi) = stack.back();
  stack.pop_back();
  goto step2;
}

TEST(SortByKey, FollowsTheStepsOnRandomKeys) {
  std::mt19937 random(31);
  for (int round = 0; round < 3000; ++round) {
    // Sizes from 0 to 299 take in the empty list, the single item, short ranges and ones that are
    // split. At most 12 different keys in the usual rounds give many ties, where a deviation from
    // the steps shows.
    const std::size_t n = random() % 300;
    std::vector<std::int32_t> keys(n);
    const int spread = 1 + static_cast<int>(random() % 12);
    const bool wide = random() % 8 == 0;  // keys whose differences wrap
    for (auto& k : keys) {
      k = wide ? static_cast<std::int32_t>(random()) : static_cast<std::int32_t>(random() % spread) * kOne;
    }
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    sort_by_key(order, keys);
    ASSERT_EQ(order, reference_sort(keys)) << "round " << round;
    // Wrapped differences don't give a consistent order, so wide keys are held only to the
    // reference, not to being sorted.
    if (!wide) {
      ASSERT_TRUE(std::is_sorted(order.begin(), order.end(),
                                 [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; }));
    }
  }
  // Equal keys do not keep the order they came in.
  const std::vector<std::int32_t> ties{2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
  // Twenty items are more than eight, so the list is split before its short ranges are sorted.
  std::vector<std::uint32_t> order(ties.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t> stable = order;
  sort_by_key(order, ties);
  std::ranges::stable_sort(stable, [&](std::uint32_t a, std::uint32_t b) { return ties[a] < ties[b]; });
  EXPECT_NE(order, stable);
}

TEST(DepthScale, StrictAndLenient) {
  // The strict scale of a depth that doesn't overflow.
  const auto strict = [](std::int32_t depth) {
    // The result has two layers: an error for an overflow, and an empty optional for a point with
    // no scale. The fallback of -1 keeps a failure from passing for the empty one.
    const auto s = depth_scale(depth);
    EXPECT_TRUE(s) << depth;
    return s.value_or(std::optional<std::int32_t>(-1));
  };
  EXPECT_EQ(strict(0), kOne);
  EXPECT_EQ(strict(256 * kOne), kOne / 2);
  // The scale is 256 / (256 + depth): 256 / 356 of 65,536 is 47,127.
  EXPECT_EQ(strict(100 * kOne), 47'127);  // 0.719
  EXPECT_EQ(strict(-256 * kOne), std::nullopt);
  // Here d is 256.0 plus the depth in raw units, and the scale is 2^40 / d. 513 gives
  // 2,143,297,520, which fits; 512 gives 2^31, one more than an int32 holds.
  EXPECT_EQ(strict(-16'776'703), 2'143'297'520);  // d = 513
  const auto overflow = depth_scale(-16'776'704);  // d = 512
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error(), DisplayError::bad_geometry);
  EXPECT_EQ(depth_scale_or_none(-16'776'704), std::nullopt);
  EXPECT_EQ(depth_scale_or_none(-256 * kOne), std::nullopt);
  EXPECT_EQ(depth_scale_or_none(256 * kOne), kOne / 2);
}

TEST(MakeCommands, LargerLayersComeFirst) {
  DrawList empty;
  EXPECT_TRUE(commands_of(empty).empty());
  DrawList one;
  ASSERT_TRUE(one.push(DotRequest{0, 1, 2, 3 * kOne, 4 * kOne}));
  EXPECT_EQ(commands_of(one), (std::vector<DrawCommand>{DotCommand{3, 4, 1, 2}}));

  DrawList list;
  ASSERT_TRUE(list.push(SkyRequest{0, 5, true}));
  ASSERT_TRUE(list.push(LineStripRequest{3, {{0, 0, 0}, {kOne, kOne, 0}}}));
  ASSERT_TRUE(list.push(LandRequest{0, 0, 100}));
  const auto commands = commands_of(list);
  ASSERT_EQ(commands.size(), 3u);
  // index() is the command's place among the variant's alternatives, so reordering those changes
  // these numbers.
  EXPECT_EQ(commands[0].index(), 6u);  // sky
  EXPECT_EQ(commands[1].index(), 7u);  // land
  EXPECT_EQ(commands[2].index(), 3u);  // line
}

TEST(MakeCommands, EqualLayersFollowTheSortNotThePushOrder) {
  std::mt19937 random(8);
  DrawList list;
  std::vector<std::int32_t> layers;
  for (int i = 0; i < 40; ++i) {
    const std::int32_t layer = static_cast<std::int32_t>(random() % 3) * kOne;
    layers.push_back(layer);
    // The push number travels as the sprite's time, which shows afterwards which request each
    // command came from.
    ASSERT_TRUE(list.push(ScreenSpriteRequest{layer, 0, 0, 1, i}));
  }
  const auto commands = commands_of(list);
  auto expected = reference_sort(layers);
  // The sort runs upwards and commands start with the largest layer. Reading it backwards turns
  // round the ties as well, so a descending sort would not give the same order.
  std::reverse(expected.begin(), expected.end());
  ASSERT_EQ(commands.size(), expected.size());
  for (std::size_t k = 0; k < commands.size(); ++k) {
    EXPECT_EQ(static_cast<std::uint32_t>(std::get<SpriteCommand>(commands[k]).time), expected[k]);
  }
}

TEST(MakeCommands, FillsAreProjectedAndKeepTheirEdges) {
  const DrawView view{123 * kOne, -45 * kOne, 0, 0};
  DrawList list;
  // The outermost edges mean no limit and ignore the camera: moved by 123, the right edge would be
  // 32,644 instead of 32,767.
  ASSERT_TRUE(list.push(FillRequest{0, 7, INT32_MIN, INT32_MIN, 32'767 * kOne, 32'767 * kOne, 0}));
  ASSERT_TRUE(list.push(FillRequest{0, 8, 200 * kOne, 0, 300 * kOne, 100 * kOne, 256 * kOne}));
  ASSERT_TRUE(list.push(FillRequest{0, 9, 0, 0, kOne, kOne, -16'776'704}));  // too near: dropped
  ASSERT_TRUE(list.push(FillRequest{0, 9, 0, 0, kOne, kOne, -256 * kOne}));  // behind: dropped
  const auto commands = commands_of(list, view);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_TRUE(std::ranges::count(commands, DrawCommand{FillCommand{-32'768, -32'768, 32'767, 32'767, 7}}) == 1);
  // Half size at depth 256.0: (200 - 123) / 2 = 38.5 -> 38.
  EXPECT_TRUE(std::ranges::count(commands, DrawCommand{FillCommand{38, 22, 88, 72, 8}}) == 1);
}

TEST(MakeCommands, SpritesAndPicturesByTheirKind) {
  const DrawView view{40 * kOne + kOne / 4, 10 * kOne, 0, 0};
  DrawList list;
  ASSERT_TRUE(list.push(WorldSpriteRequest{0, 100 * kOne + kOne / 2, 10 * kOne, 1, 2}));
  ASSERT_TRUE(list.push(DepthSpriteRequest{0, 0, 100 * kOne + kOne / 2, 10 * kOne, 999 * kOne, 1, 3}));
  ASSERT_TRUE(list.push(ScreenSpriteRequest{0, 5 * kOne, 6 * kOne, 1, 4}));
  ASSERT_TRUE(list.push(ScreenPictureRequest{0, 5 * kOne, 6 * kOne, 11, 2, 30, 9, 0x100000}));
  ASSERT_TRUE(list.push(WorldPictureRequest{0, 50 * kOne, 20 * kOne, 12, 8, 7, 0x200000}));
  ASSERT_TRUE(list.push(LandRequest{45 * kOne, 15 * kOne, 80}));
  std::vector<std::int32_t> codes;
  const auto made = make_commands(list, view, nullptr, &codes);
  ASSERT_TRUE(made);
  // Each kind is pushed once, so its code names one command; codes runs parallel to the commands.
  // A code that is absent would index past the end.
  const auto command_of_code = [&](std::int32_t code) {
    const auto at = std::ranges::find(codes, code) - codes.begin();
    return (*made)[static_cast<std::size_t>(at)];
  };
  // World sprites at 100.5 with the camera at 40.25 land at 60.0, as do
  // sprites at a depth with axes 0.
  EXPECT_EQ(command_of_code(5), DrawCommand(SpriteCommand{60 * kOne, 0, 1, 2}));
  // With axes 0 the depth of 999.0 has no effect. Point and camera are cut to whole pixels before
  // the subtraction, so 100.5 - 40.25 gives 60, not 60.25.
  EXPECT_EQ(command_of_code(6), DrawCommand(SpriteCommand{60 * kOne, 0, 1, 3}));
  EXPECT_EQ(command_of_code(4), DrawCommand(SpriteCommand{5 * kOne, 6 * kOne, 1, 4}));
  EXPECT_EQ(command_of_code(1), DrawCommand(PictureCommand{5 * kOne, 6 * kOne, 11, 0, 2, 30, 9, 0x100000}));
  EXPECT_EQ(command_of_code(2), DrawCommand(PictureCommand{10 * kOne, 10 * kOne, 12, 0, 0, 8, 7, 0x200000}));
  EXPECT_EQ(command_of_code(14), DrawCommand(LandCommand{5 * kOne, 5 * kOne, 80, 1}));
}

TEST(MakeCommands, SpritesAtADepthScaleTheirAxes) {
  // Depth 256.0 halves: the camera sits 200 right of the anchor.
  const DrawView view{200 * kOne, 0, 0, 0};
  // Bit 1 of axes scales x and bit 2 scales y; the result is the sprite's place in whole pixels.
  const auto x_of = [&](std::uint32_t axes) {
    DrawList list;
    EXPECT_TRUE(list.push(DepthSpriteRequest{0, axes, 300 * kOne, 40 * kOne, 256 * kOne, 1, 0}));
    const auto commands = commands_of(list, view);
    EXPECT_EQ(commands.size(), 1u);
    const auto sprite = std::get<SpriteCommand>(commands.at(0));
    return std::pair{sprite.x / kOne, sprite.y / kOne};
  };
  // (300 - 200) / 2 is 50 and 40 / 2 is 20. An axis without its bit keeps its plain difference,
  // 100 or 40.
  EXPECT_EQ(x_of(3), (std::pair{50, 20}));
  EXPECT_EQ(x_of(1), (std::pair{50, 40}));
  EXPECT_EQ(x_of(2), (std::pair{100, 20}));
  EXPECT_EQ(x_of(7), (std::pair{200, 40}));  // the camera's offset halved to 100, the sprite unscaled
  // Too near the viewer: dropped, not a failure.
  DrawList near;
  ASSERT_TRUE(near.push(DepthSpriteRequest{0, 1, 0, 0, -16'776'704, 1, 0}));
  EXPECT_TRUE(commands_of(near).empty());
}

TEST(MakeCommands, LineStripsEndAtAPointBehindTheViewer) {
  DrawList list;
  // Only the first segment is made: the third point lies behind the viewer, and the fourth doesn't
  // start the strip again.
  ASSERT_TRUE(list.push(OutlinedStripRequest{1, 2, {{0, 0, 0}, {10 * kOne, 0, 0}, {0, 0, -300 * kOne}, {5, 5, 0}}}));
  ASSERT_TRUE(list.push(LineStripRequest{3, {{0, 0, 0}, {kOne, kOne, 256 * kOne}, {2 * kOne, 0, 0}, {0, 0, 0}}}));
  ASSERT_TRUE(list.push(SkyRequest{-256 * kOne, 4, false}));  // behind: no command
  // The 99s must be gone afterwards: both vectors are replaced, not added to.
  std::vector<std::int32_t> layers{99};
  std::vector<std::int32_t> codes{99};
  const auto made = make_commands(list, {}, &layers, &codes);
  ASSERT_TRUE(made);
  // One outlined segment and three plain ones; the sky at -256.0 adds nothing.
  ASSERT_EQ(made->size(), 4u);
  EXPECT_EQ(layers, std::vector<std::int32_t>(4, 14 * kOne));
  EXPECT_EQ(std::ranges::count(codes, 9), 1);
  EXPECT_EQ(std::ranges::count(codes, 8), 3);
  EXPECT_TRUE(std::ranges::count(*made, DrawCommand{OutlinedLineCommand{0, 0, 10 * kOne, 0, 1, 2}}) == 1);
  EXPECT_TRUE(std::ranges::count(*made, DrawCommand{LineCommand{0, 0, kOne / 2, kOne / 2, 3}}) == 1);
}

TEST(MakeCommands, TheSkyAndLinesTooNearTheViewerFailTheList) {
  const DrawView view{300 * kOne, 0, 0, 0};
  DrawList sky;
  ASSERT_TRUE(sky.push(SkyRequest{256 * kOne, 4, false}));
  ASSERT_TRUE(sky.push(SkyRequest{0, 5, true}));
  std::vector<std::int32_t> codes;
  const auto made = make_commands(sky, view, nullptr, &codes);
  ASSERT_TRUE(made);
  // Half of -300 and of -256; a fixed sky stays at x 0.
  EXPECT_TRUE(std::ranges::count(*made, DrawCommand{SkyCommand{-150, -128, 4}}) == 1);
  EXPECT_TRUE(std::ranges::count(*made, DrawCommand{SkyCommand{0, -256, 5}}) == 1);

  // The same depth that merely drops a fill or a sprite is an error here, and the good dot beside
  // it gives no commands either.
  for (const DrawRequest& too_near : {DrawRequest{SkyRequest{-16'776'704, 4, false}},
                                      DrawRequest{LineStripRequest{1, {{0, 0, 0}, {0, 0, -16'776'704}}}}}) {
    DrawList list;
    ASSERT_TRUE(list.push(DotRequest{}));
    ASSERT_TRUE(list.push(too_near));
    EXPECT_EQ(make_commands(list, view, nullptr, nullptr), std::unexpected(DisplayError::bad_geometry));
  }
}

TEST(Project, DifferencesSaturateInsteadOfWrapping) {
  const DrawView view{INT32_MAX, INT32_MIN, 0, 0};
  // Far right of a camera far left, and the other way round.
  EXPECT_EQ(project(view, INT32_MIN, INT32_MAX, kOne), (ScreenPoint{INT32_MIN, INT32_MAX}));
  const ScreenPoint p = project({10 * kOne + 5, 0, 0, 0}, 20 * kOne + 7, 0, kOne);
  EXPECT_EQ(p, (ScreenPoint{10 * kOne, 0}));  // both cut to whole pixels first
  // The anchored projection keeps the point's fractions.
  EXPECT_EQ(project_anchored({100 * kOne, 0, 0, 0}, 300 * kOne + 5, 0, kOne / 2), (ScreenPoint{250 * kOne + 5, 0}));
}

}  // namespace
}  // namespace pvr::renderer
