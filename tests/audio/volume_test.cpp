/// @file volume_test.cpp The integer volume scales against their worked values.
#include "audio/volume.h"

#include <gtest/gtest.h>

namespace pvr::audio {
namespace {

// The input is in hundredths of a decibel and 32768 is full level. For example, -600 is -6 dB:
// 10^(-6/20) is 0.5012, times 32768 gives 16423. Anything above 0 counts as full, and -9999
// already rounds to 0.
TEST(DbToQ15, WorkedValuesAndEnds) {
  const struct {
    std::int32_t db;
    std::int32_t q15;
  } cases[] = {{0, 32768},    {1, 32768},     {-1, 32730},  {-50, 30935}, {-100, 29205},   {-600, 16423},
               {-1000, 10362}, {-2000, 3277}, {-3000, 1036}, {-6000, 33},  {-9999, 0},      {-10000, 0},
               {-20000, 0},   {INT32_MIN, 0}, {INT32_MAX, 32768}};
  for (const auto& c : cases) EXPECT_EQ(db_to_q15(c.db), c.q15) << c.db;
}

// Equal neighbours pass, since near the bottom many steps share one small integer. The assertion
// ends the loop at the first rise.
TEST(DbToQ15, FallsWithEveryHundredth) {
  // The three tables join without a step back anywhere on the scale.
  for (std::int32_t d = -1; d > -10000; --d) ASSERT_LE(db_to_q15(d), db_to_q15(d + 1)) << d;
}

// Halving the level costs 1000. The results follow steps of one sixty-fourth: 10 percent is 6.4 of
// them, cut to 6, and 1000 * log2(6/64) is -3415. One percent falls below the first step and is
// silent.
TEST(PercentToDb, WorkedValuesAndClamping) {
  const struct {
    std::int32_t percent;
    std::int32_t db;
  } cases[] = {{0, -10000}, {1, -10000}, {2, -6000}, {10, -3415}, {25, -2000}, {50, -1000},
               {75, -415},  {90, -167},  {99, -22},  {100, 0},    {101, 0},    {-5, -10000}};
  for (const auto& c : cases) EXPECT_EQ(percent_to_db(c.percent), c.db) << c.percent;
}

// A step is 1024 wide, so 0xFC00 and 0xFFFF both land on step 63 and give -22, while 1023 is still
// silence.
TEST(GainToDb, TableEntriesByTheTopBits) {
  const struct {
    std::int32_t gain;
    std::int32_t db;
  } cases[] = {{-1, -10000},   {0, -10000},      {1023, -10000}, {1024, -6000}, {0x8000, -1000},
               {0xC000, -415}, {0xFC00, -22},    {0xFFFF, -22},  {0x10000, 0},  {0x7FFFFFFF, 0},
               {0x4000, -2000}, {0x2000, -3000}, {0x1000, -4000}};
  for (const auto& c : cases) EXPECT_EQ(gain_to_db(c.gain), c.db) << c.gain;
}

// The pan grows as the far side fades: 0x4000 is a quarter of the range, three quarters remain,
// and that level of -415 becomes a pan of 415. INT32_MIN has no positive counterpart in 32 bits,
// so it checks that the magnitude is taken without overflow.
TEST(PanOfOffset, SidesAndRange) {
  const struct {
    std::int32_t offset;
    std::int32_t pan;
  } cases[] = {{0, 0},           {1023, 0},           {-1023, 0},        {1024, 22},
               {0x8000, 1000},   {-0x8000, -1000},    {0x10000, 10000},  {-0x10000, -10000},
               {0x7FFFFFFF, 10000}, {INT32_MIN, -10000}, {0x4000, 415}};
  for (const auto& c : cases) EXPECT_EQ(pan_of_offset(c.offset), c.pan) << c.offset;
}

// A pan lowers only the side it moves away from. With volume -400 and pan 600, the left channel
// drops to -1000 and the right stays at -400.
TEST(VoiceGains, VolumeAndPanPerChannel) {
  const struct {
    std::int32_t volume;
    std::int32_t pan;
    VoiceGains gains;
  } cases[] = {
      {0, 0, {32768, 32768}},
      {500, 0, {32768, 32768}},           // above full counts as full
      {-600, 0, {16423, 16423}},
      {0, 10000, {0, 32768}},             // right: the left channel goes
      {0, -10000, {32768, 0}},
      {0, 20000, {0, 32768}},             // pans are clamped
      {-400, 600, {db_to_q15(-1000), db_to_q15(-400)}},
      {-400, -600, {db_to_q15(-400), db_to_q15(-1000)}},
      {-10000, 0, {0, 0}},
      {-30000, -30000, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(voice_gains(c.volume, c.pan), c.gains) << c.volume << " " << c.pan;
}

}  // namespace
}  // namespace pvr::audio
