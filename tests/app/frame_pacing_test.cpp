#include "app/frame_pacing.h"

#include <gtest/gtest.h>

namespace pvr::app {
namespace {

TEST(FramePeriod, RoundsTheRefreshRate) {
  EXPECT_EQ(frame_period_ns(60.0f), 16'666'667u);
  EXPECT_EQ(frame_period_ns(144.0f), 6'944'444u);
  EXPECT_EQ(frame_period_ns(std::nullopt), 16'666'667u);
  EXPECT_EQ(frame_period_ns(0.0f), 16'666'667u);
  EXPECT_EQ(frame_period_ns(-5.0f), 16'666'667u);
  // Halves round to the even neighbour.
  EXPECT_EQ(frame_period_ns(1024.0f), 976'562u);
  EXPECT_EQ(frame_period_ns(640'000.0f), 1'562u);
  EXPECT_EQ(frame_period_ns(80'000'000.0f), 12u);
}

TEST(FramePacer, AdvancesByWholePeriodsWithoutDriftOrCatchingUp) {
  FramePacer pacer;
  EXPECT_EQ(pacer.next(1000, 100), 1000u);
  // A frame that finished early sleeps to the next whole period.
  EXPECT_EQ(pacer.next(1030, 100), 1100u);
  EXPECT_EQ(pacer.next(1150, 100), 1200u);
  // A late frame is not made up: the deadline becomes now.
  EXPECT_EQ(pacer.next(1550, 100), 1550u);
  EXPECT_EQ(pacer.next(1560, 100), 1650u);
}

TEST(EventWait, OnlyAMinimisedWindowWaits) {
  EXPECT_FALSE(event_wait(false, true, 500).wait);
  EXPECT_FALSE(event_wait(false, false, 500).wait);
  const auto busy = event_wait(true, true, 500);
  EXPECT_TRUE(busy.wait);
  EXPECT_EQ(busy.until_ms, 520u);
  const auto idle = event_wait(true, false, 500);
  EXPECT_TRUE(idle.wait);
  EXPECT_EQ(idle.until_ms, std::nullopt);
}

}  // namespace
}  // namespace pvr::app
