/// @file frame_ticker_test.cpp The 20 ms ticker: its first call, the
/// remainder carried between calls, long gaps, time going back and the
/// share of a tick.
#include "game/pacing/frame_ticker.h"

#include <gtest/gtest.h>

#include <vector>

namespace pvr::game {
namespace {

TEST(FrameTicker, CallsThirtyMsApartGiveOneTwoOneTicks) {
  FrameTicker ticker;
  EXPECT_EQ(ticker.tick(1'000), 0u);
  EXPECT_EQ(ticker.fraction(), 0);
  std::vector<std::uint64_t> ticks;
  std::vector<std::int32_t> fractions;
  for (std::uint64_t now = 1'030; now <= 1'120; now += 30) {
    ticks.push_back(ticker.tick(now));
    fractions.push_back(ticker.fraction());
    EXPECT_EQ(ticker.elapsed_ms(), 30u);
  }
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{1, 2, 1, 2}));
  // 10 ms, then 0, then 10, then 0 past the last whole tick.
  EXPECT_EQ(fractions, (std::vector<std::int32_t>{32'768, 0, 32'768, 0}));
  EXPECT_EQ(ticker.tick(1'139), 0u);
  EXPECT_EQ(ticker.fraction(), 19 * 65'536 / 20);
}

TEST(FrameTicker, AGapPastTheLongestRestartsWithoutTicks) {
  FrameTicker ticker;
  ticker.tick(0);
  EXPECT_EQ(ticker.tick(250), 12u);  // 250 ms is still counted
  ticker.tick(255);
  EXPECT_EQ(ticker.tick(555), 0u);   // 300 ms
  EXPECT_EQ(ticker.fraction(), 0);
  EXPECT_EQ(ticker.tick(575), 1u);   // counted from the restart
  // An hour's pause, and time going back, restart it too.
  EXPECT_EQ(ticker.tick(575 + 3'600'000), 0u);
  EXPECT_EQ(ticker.tick(575 + 3'600'020), 1u);
  EXPECT_EQ(ticker.tick(100), 0u);
  EXPECT_EQ(ticker.elapsed_ms(), 0u);
  EXPECT_EQ(ticker.tick(140), 2u);
}

}  // namespace
}  // namespace pvr::game
