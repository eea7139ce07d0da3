/*
 * Checks the drifting sky clouds at two levels: the pure functions that lay out a list of items
 * and advance one item by a frame, and the object tree that drives them by message. The first
 * tests work on plain DecorItem values with fixed-point limits. The later ones build a Sky, send
 * messages to its root and compare the clouds with items made or advanced by hand. That comparison
 * holds because both sides use the same limits, height and border setting.
 */
#include "sim/core/decor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <variant>
#include <vector>

#include "sim/core/message.h"
#include "sim/core/message_kinds.h"

namespace pvr::sim {
namespace {

// Whole pixels to 16.16 fixed point. The shift is done unsigned so that negative pixels keep their
// bit pattern: px(-1) is -0x10000.
constexpr std::int32_t px(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16); }

TEST(DecorItems, FollowTheSkyGenerator) {
  // The land limits of a 1920-wide land without a border.
  const std::int32_t left = static_cast<std::int32_t>(0xF8020000u);
  // The limits lie 2046 pixels outside the land on both sides, so the range is 6012 pixels and the
  // first x is 22136 % 6012 - 2046 = 2054.
  const std::int32_t right = px(1920) + 0x7FE0000;
  const std::vector<DecorItem> items = make_decor_items(left, right, 696, 0);
  ASSERT_EQ(items.size(), 32u);
  const std::int32_t range = (right - left) >> 16;
  EXPECT_EQ(items[0].x, px(0x5678 % range - 2046));
  EXPECT_EQ(items[0].y, px(-256 + 696 / 16));
  EXPECT_EQ(items[0].depth, 0x190000);
  EXPECT_EQ(items[0].sprite, 618);
  EXPECT_EQ(items[0].rate, 204);
  // y steps down by a tenth of the height over the list; sizes by thirds.
  EXPECT_EQ(items[31].y, px(69 * 31 / 32 - 256 + 43));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DecorItem& item = items[i];
    // The size class is i * 3 / count in whole numbers, so 32 items split into 11, 11 and 10.
    const std::int32_t third = i <= 10 ? 618 : i <= 21 ? 617 : 616;
    EXPECT_EQ(item.sprite, third) << i;
    EXPECT_EQ(item.rate, third == 618 ? 204 : third == 617 ? 358 : 512) << i;
    EXPECT_EQ(item.depth, 0x190000 - static_cast<std::int32_t>(i));
    EXPECT_GE(std::abs(item.drift), 0x8000);
    EXPECT_LE(std::abs(item.drift), 0x8000 + 0xFFFF);
    // The OR is zero just when all three are zero: an item starts at rest in phase and wind.
    EXPECT_EQ(item.phase | item.wind | item.target_wind, 0);
  }
  // Some drift each way.
  EXPECT_TRUE(std::ranges::any_of(items, [](const DecorItem& i) { return i.drift < 0; }));
  EXPECT_TRUE(std::ranges::any_of(items, [](const DecorItem& i) { return i.drift > 0; }));
}

TEST(DecorItems, ABorderedSkyHasTenAndTheMenuFormItsOwnLimits) {
  // With a border the 256-pixel lift above the land is gone, so the first y is 480 / 16 = 30. Ten
  // items split by thirds into 4, 3 and 3.
  const std::vector<DecorItem> bordered = make_decor_items(0, px(640), 480, 1);
  ASSERT_EQ(bordered.size(), 10u);
  EXPECT_EQ(bordered[0].x, px(0x5678 % 640));
  EXPECT_EQ(bordered[0].y, px(480 / 16));
  EXPECT_EQ(bordered[3].sprite, 618);
  EXPECT_EQ(bordered[4].sprite, 617);
  EXPECT_EQ(bordered[6].sprite, 617);
  EXPECT_EQ(bordered[7].sprite, 616);
  // The menu's sky: -128 to width + 128 pixels over 696, without a border.
  const std::vector<DecorItem> menu = make_decor_items(px(-128), px(800 + 128), 696, 0);
  ASSERT_EQ(menu.size(), 32u);
  EXPECT_EQ(menu[0].x, px(0x5678 % 1056 - 128));
  for (const DecorItem& item : menu) {
    EXPECT_GE(item.x, px(-128));
    // The upper limit is excluded because x is a remainder of the range added to the left limit.
    EXPECT_LT(item.x, px(928));
  }
  // The items don't depend on the limits but for x.
  EXPECT_EQ(menu[5].drift, make_decor_items(0, px(9000), 696, 0)[5].drift);
}

TEST(DecorItem, WindEasesInStepsAndMovesTheCloudBeforeTheChange) {
  DecorItem item{.depth = 0, .phase = 0, .rate = 204, .sprite = 618, .x = 0, .y = 0, .drift = 0x8000,
                 .wind = 0, .target_wind = 1000};
  std::vector<std::int32_t> winds;
  std::vector<std::int32_t> steps;
  for (int k = 0; k < 5; ++k) {
    const std::int32_t x = item.x;
    DecorItem::advance(item, px(-1000), px(1000));
    winds.push_back(item.wind);
    steps.push_back(item.x - x);
  }
  // Wind moves by at most 327 a frame and stops at its target instead of passing it: 981 goes to
  // 1000, not 1308.
  EXPECT_EQ(winds, (std::vector<std::int32_t>{327, 654, 981, 1000, 1000}));
  // Each step is the drift plus ten times the wind held before that frame's easing, so the first
  // frame moves by the drift alone.
  EXPECT_EQ(steps, (std::vector<std::int32_t>{0x8000, 0x8000 + 3270, 0x8000 + 6540, 0x8000 + 9810, 0x8000 + 10000}));
  EXPECT_EQ(item.phase, 5 * 204);
  item.target_wind = -1000;
  DecorItem::advance(item, px(-1000), px(1000));
  EXPECT_EQ(item.wind, 1000 - 327);
}

TEST(DecorItem, WrapsOnlyPastTheLimits) {
  const std::int32_t low = px(0);
  const std::int32_t high = px(100);
  // Ending a frame exactly on a limit stays there.
  DecorItem at_low{.x = px(-128) + 0x8000, .drift = -0x8000};
  DecorItem::advance(at_low, low, high);
  EXPECT_EQ(at_low.x, px(-128));
  DecorItem at_high{.x = px(228) - 0x8000, .drift = 0x8000};
  DecorItem::advance(at_high, low, high);
  EXPECT_EQ(at_high.x, px(228));
  // One unit further wraps to the other side.
  DecorItem::advance(at_low, low, high);
  // The item is put on the opposite edge itself; the half pixel of overshoot is not carried over.
  EXPECT_EQ(at_low.x, px(228));
  DecorItem::advance(at_high, low, high);
  EXPECT_EQ(at_high.x, px(-128));
}

// A small match with a decor listener under its root. The land must be set up before add_decor,
// which lays out the clouds from it.
struct Sky {
  Sky() {
    state.land.left_limit = px(-50);
    state.land.right_limit = px(350);
    state.land.width = 300;
    state.land.height = 200;
    root = state.objects.add_root(Manager{});
    listener = setup::add_decor(state, root);
  }
  void send(std::uint32_t type, std::vector<std::uint32_t> words = {}) {
    StepContext context(state, nullptr);
    Message message;
    message.type = type;
    message.payload = words;
    // The length is in bytes, four for each payload word.
    message.length = static_cast<std::int32_t>(4 * words.size());
    context.deliver_message(root, message);
  }
  // Relies on the clouds' ids following the listener's without a gap, in item order. std::get
  // throws if the object there is not a Decor.
  Decor& cloud(std::size_t i) { return std::get<Decor>(state.objects.at(listener + 1 + i).body); }
  MatchState state;
  ObjectId root = 0;
  ObjectId listener = 0;
};

TEST(AddDecor, MakesTheListenerAndItsCloudsInItemOrder) {
  Sky sky;
  const ObjectTree::Node& listener = sky.state.objects.at(sky.listener);
  const auto& passes = std::get<Listener>(listener.body);
  EXPECT_EQ(passes.tag, (BodyTag{0, kClassDecorListener}));
  // Walks the whole mask, so a type passed by mistake fails as surely as a missing one.
  for (std::uint32_t type = 0; type < Listener::kMaskSize; ++type) {
    const bool passed = type == kinds::kBeforeFrame || type == kinds::kFrameTick || type == kinds::kPassedOn ||
                        type == kinds::kWind;
    EXPECT_EQ(passes.passes[type], passed ? 1 : 0) << type;
  }
  const std::vector<DecorItem> items = make_decor_items(px(-50), px(350), 200, 0);
  ASSERT_EQ(listener.children.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(listener.children[i], sky.listener + 1 + i);
    EXPECT_EQ(sky.cloud(i).item, items[i]);
    EXPECT_EQ(sky.cloud(i).tag, BodyTag{});
  }
}

TEST(AddDecor, CloudsFollowTheFrameAndTheAnnouncedWind) {
  Sky sky;
  // The wind through the root's broadcast... the manager passes it down.
  sky.send(kinds::kWind, {1000});
  EXPECT_EQ(sky.cloud(0).item.target_wind, 1000);
  // Copied after the wind message, so the copy already has the target of 1000 and one advance by
  // hand must match one frame tick.
  DecorItem expected = sky.cloud(7).item;
  sky.send(kinds::kFrameTick);
  DecorItem::advance(expected, px(-50), px(350));
  EXPECT_EQ(sky.cloud(7).item, expected);
  EXPECT_EQ(sky.cloud(7).item.wind, 327);
  // A wind without payload words is 0; other messages change nothing.
  sky.send(kinds::kWind);
  EXPECT_EQ(sky.cloud(3).item.target_wind, 0);
  const DecorItem before = sky.cloud(3).item;
  // The listener lets this type through, so the unchanged item shows that the cloud itself ignores
  // it.
  sky.send(kinds::kBeforeFrame);
  EXPECT_EQ(sky.cloud(3).item, before);
}

}  // namespace
}  // namespace pvr::sim
