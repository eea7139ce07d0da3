/// @file clock_texts_test.cpp The HUD's clock and number texts.
#include "renderer/match_view/hud/clock_texts.h"

#include <gtest/gtest.h>

namespace pvr::renderer::match_view {
namespace {

// Checks the functions that turn step counts, 16.16 fractions and plain numbers into the HUD's
// texts. They keep no state, so each case stands alone. Time runs at 50 steps a second and 3000 a
// minute, and what does not fill a shown unit is dropped: 2999 steps still read 00:00.
TEST(ClockTexts, RoundClocksCountHoursAndMinutesOfSteps) {
  EXPECT_EQ(clock_text(0), "00:00");
  EXPECT_EQ(clock_text(2999), "00:00");
  EXPECT_EQ(clock_text(3000 * 61), "01:01");
  // 1 h 2 min 3 s and 25 steps, half a step on: 25.5 steps of 50 is .5100.
  EXPECT_EQ(precise_clock_text(180000 + 2 * 3000 + 3 * 50 + 25, 0x8000), "01:02:03.5100");
  // 49 steps and 65535/65536 come to just under a second. The fraction is cut after four digits,
  // as rounding would give 1.0000 and need a carry into the seconds.
  EXPECT_EQ(precise_clock_text(49, 0xFFFF), "00:00:00.9999");
}

TEST(ClockTexts, SpeedFactorsRoundToTheirDecimalsAndEndWithTheTimesSign) {
  const struct {
    std::int32_t speed;
    bool precise;
    std::string text;
  } cases[] = {
      {0x18000, false, "1.500\xD7"},  {0x10000, true, "1.00000\xD7"},
      {-0x8000, false, "-0.500\xD7"}, {1, false, "0.000\xD7"},  // 1/65536 rounds away
      {0x5556, false, "0.333\xD7"},                             // 21846 / 65536 = 0.33334
      {0x5556, true, "0.33334\xD7"},
  };
  // Speeds are 16.16, so 0x18000 is 1.5; the flag chooses five decimals instead of three.
  for (const auto& c : cases) EXPECT_EQ(speed_text(c.speed, c.precise), c.text) << c.speed;
}

TEST(ClockTexts, ReplayCountdownsDashTheirLeadingZeros) {
  const struct {
    std::int32_t now, end;
    std::string text;
  } cases[] = {
      {0, 371, "--;-7.42"},                                                                            // 7.42 s
      {0, 871, "--;17.42"},   {0, 15371, "-5:07.42"}, {0, 30000, "10:00.00"}, {100, 100, "--;-0.00"},  // nothing left
      {200, 100, "--;-0.00"},                                                                          // past the end
      {75, 100, "--;-0.50"},                                                                           // 25 steps
  };
  // Digits before the first one that counts become dashes, but the seconds' last digit stays even
  // at zero. 371 steps are 7.42 s with the tens dashed, while 15371 steps are 5 minutes more and
  // keep the 0 in 07. An end already passed reads like nothing left.
  for (const auto& c : cases) EXPECT_EQ(replay_countdown_text(c.now, c.end), c.text) << c.end - c.now;
}

TEST(ClockTexts, DecimalsKeepTheirSign) {
  EXPECT_EQ(decimal_text(0), "0");
  EXPECT_EQ(decimal_text(-42), "-42");
  EXPECT_EQ(decimal_text(2147483647), "2147483647");
}

}  // namespace
}  // namespace pvr::renderer::match_view
