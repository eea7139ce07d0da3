/// @file weather_test.cpp The weather's record: its errors, the first debris,
/// the debris' fall and push, the ambient bubbles; and the wind bar's frame
/// and fill.
#include "renderer/match_view/effects/weather.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects_fixture.h"
#include "renderer/match_view/effects/effect_random.h"

namespace pvr::renderer::match_view {
namespace {

// Checks the weather record and the wind bar. Weather::make lays out the first debris and collects
// the wave colours; after that step moves the debris and now and then returns an ambient bubble,
// push blows the debris away from an explosion, and draw turns them into parallax sprites. The
// record's state is plain data, so some tests fill it by hand rather than through make. Random
// values come from the record's own generator, so a changed number of draws shifts all later
// values. The wind bar is painted into an indexed surface and then placed by one screen picture
// request.
TEST(Weather, MakeRefusesNoWaterAndLaysOutTheFirstDebris) {
  const auto none = Weather::make(true, false, 0, 1000 * kPixel, -256, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), WeatherError::no_water);
  EXPECT_EQ(static_cast<std::int32_t>(none.error()), 0);

  const std::vector<std::uint8_t> waves = {5, 5, 7, 5, 9};
  const auto made = Weather::make(true, false, 3 * kPixel + 0x8000, 1003 * kPixel + 0x8000, 500, waves);
  ASSERT_TRUE(made);
  const Weather& w = *made;
  EXPECT_TRUE(w.valid);
  EXPECT_EQ(w.debris_count, 200);
  // Repeated colours are dropped and the first occurrence keeps its place: 5, 5, 7, 5, 9 becomes
  // 5, 7, 9.
  EXPECT_EQ(w.wave_colour_count, 3);
  EXPECT_EQ((std::vector<std::int32_t>(w.wave_colours.begin(), w.wave_colours.begin() + 3)),
            (std::vector<std::int32_t>{5, 7, 9}));
  for (const std::int32_t i : {0, 1, 2, 199}) {
    EXPECT_EQ(w.debris[i].x, (3 + 5 * i) * kPixel) << i;  // i x 1000 / 200 from x-from's whole pixel
  }
  // 0x87654321 & 0xFFF = 801; 801 mod 756 = 45; 45 - 256.
  EXPECT_EQ(w.debris[0].y, -211 * kPixel);
  // y uses the generator's starting value itself; the first advance comes before the time step is
  // drawn.
  EXPECT_EQ(w.debris[0].time_step, effect_fraction(effect_next(0x87654321u)) / 200 + 262);
  // The factors are thirds of 1.0, rounded down: 1/3, 2/3 and 1 for the first three debris.
  EXPECT_EQ(w.debris[0].depth_factor, 21845);
  EXPECT_EQ(w.debris[1].depth_factor, 43690);
  EXPECT_EQ(w.debris[2].depth_factor, 65536);
  // The second flag cuts the 200 debris to a third, rounded down to 66.
  EXPECT_EQ(Weather::make(true, true, 0, 1000 * kPixel, 500, {})->debris_count, 66);
  const auto bare = Weather::make(false, false, 0, 1000 * kPixel, 500, waves);
  ASSERT_TRUE(bare);
  // With the first flag off, the given wave colours are ignored too and the generator is not
  // advanced, but the record still counts as valid.
  EXPECT_EQ(bare->debris_count, 0);
  EXPECT_EQ(bare->wave_colour_count, 0);
  EXPECT_EQ(bare->generator, 0x87654321u);
  EXPECT_TRUE(bare->valid);
}

TEST(Weather, AmbientBubblesEveryEighthStepOrTheirError) {
  Weather w = *Weather::make(false, false, 0, 1000 * kPixel, 500, {});
  const std::uint32_t g = w.generator;
  const auto first = w.step(0, 1000, 5, 500, 700, 0, 1000 * kPixel);
  ASSERT_TRUE(first);
  // The outer result tells whether the step failed, the inner one whether a bubble is due, so both
  // have to be looked at.
  ASSERT_TRUE(*first);
  const std::int32_t v = effect_fraction(g);
  // The width of 1000 plus 256 on either side gives 1512, so x runs from -256 to 1255. The
  // generator's value is used for x before it is advanced for the kind, which is 1 to 3.
  EXPECT_EQ(**first, (AmbientBubble{((v % 1512) - 256) * kPixel, 700 * kPixel,
                                    static_cast<std::int32_t>((effect_next(g) >> 16) % 3) + 1}));
  for (int i = 1; i < 8; ++i) EXPECT_FALSE(*w.step(0, 1000, 5, 500, 700, 0, 1000 * kPixel)) << i;
  EXPECT_TRUE(*w.step(0, 1000, 5, 500, 700, 0, 1000 * kPixel));

  Weather unset = *Weather::make(false, false, 0, 1000 * kPixel, 500, {});
  for (int i = 0; i < 17; ++i) {
    // A width of -512 makes the modulus -512 + 512 = 0, from which no x can be taken. The error
    // comes up just on the steps where a bubble is due: 0, 8 and 16.
    const auto stepped = unset.step(0, -512, 5, 500, 700, 0, 1000 * kPixel);
    if (i % 8 == 0) {
      ASSERT_FALSE(stepped) << i;
      EXPECT_EQ(stepped.error(), WeatherError::no_bubbles);
    } else {
      ASSERT_TRUE(stepped) << i;
      EXPECT_FALSE(*stepped) << i;
    }
  }
  // A failed step still counts: the counter and the wave phase have moved on 17 times, 17 x 1966 =
  // 33422, so a caller may carry on after the error.
  EXPECT_EQ(unset.step_counter, 17);
  EXPECT_EQ(unset.wave_phase, (17u * 1966u) & 0xFFFFu);
}

TEST(Weather, DebrisFallBackToTheTopAndWrapAcrossTheRange) {
  Weather w;
  w.valid = true;
  w.debris_count = 2;
  // The fields are x, y, vx, vy, depth factor, time and time step. This one falls from 99 to 101,
  // past the level of 100; the other drifts from 1 to -2, past the left end.
  w.debris[0] = {10 * kPixel, 99 * kPixel, 0, 2 * kPixel, kPixel, 0, 300};
  w.debris[1] = {1 * kPixel, 0, -3 * kPixel, 0, kPixel, 0, 300};
  const Weather before = w;
  // Below detail 4 the debris stand still.
  ASSERT_TRUE(w.step(0, 1000, 3, 100, 700, 0, 100 * kPixel));
  EXPECT_EQ(w.debris, before.debris);
  ASSERT_TRUE(w.step(0, 1000, 4, 100, 700, 0, 100 * kPixel));
  EXPECT_EQ(w.debris[0].y, -256 * kPixel);
  EXPECT_EQ(w.debris[0].time, 300);
  // The range is 100 pixels wide, so -2 + 100 = 98.
  EXPECT_EQ(w.debris[1].x, 98 * kPixel);  // -2 wraps to the right end
}

TEST(Weather, ExplosionsPushTheDebrisAway) {
  Weather w;
  w.debris_count = 2;
  w.debris[0] = {100 * kPixel, 0, 0, 0, kPixel, 0, 0};
  w.debris[1] = {200 * kPixel, 0, 0, 0, kPixel, 0, 0};
  // At a depth of -256.0 the blast's x is its own.
  ASSERT_TRUE(w.push(5, 90 * kPixel, 0, -256 * kPixel, 0, 0, 500));
  // Reach 50 pixels, 10 away: k = (40 / 50 x 5) = 3 (truncated), half of it along x.
  EXPECT_EQ(w.debris[0].vx, 3 * kPixel / 2);
  EXPECT_EQ(w.debris[0].vy, 0);
  EXPECT_EQ(w.debris[1].vx, 0);  // out of reach
  // One 1/65536 above -256.0 is already enough for the error, so this is the nearest failing
  // neighbour of the depth used above.
  const auto far = w.push(5, 0, 0, -(256 << 16) + 1, 0, 0, 500);
  ASSERT_FALSE(far);
  EXPECT_EQ(far.error(), WeatherError::depth_scale);
}

TEST(Weather, DebrisDrawAsParallaxSprites) {
  Weather w;
  w.debris_count = 2;
  w.debris[1] = {10 * kPixel, 20 * kPixel, 4 * kPixel, 2 * kPixel, kPixel / 2, 7, 100};
  DrawList list;
  w.draw(kPixel / 2, 5 * kPixel, false, list);
  w.draw(0, 60 * kPixel, true, list);
  const auto sprites = pushed<DepthSpriteRequest>(list);
  ASSERT_EQ(sprites.size(), 4u);
  // Half a step ahead, x is 10 + 4 x 0.5 x 0.5 = 11, as the sideways speed is scaled by the depth
  // factor; y is 20 + 2 x 0.5 = 21 without it, and time is 7 + 50 = 57. Each further debris lies
  // one layer lower, hence the E for index 1.
  EXPECT_EQ(sprites[1], (DepthSpriteRequest{0x19FFFE, 5, 11 * kPixel, 21 * kPixel, 5 * kPixel, 622, 57}));
  EXPECT_EQ(sprites[2].layer, 0x1AFFFF);
  EXPECT_EQ(sprites[2].sprite, 106u);
}

// Makes a picture in which each column has its own colour, base + x, so a pixel read back from the
// bar tells which column was copied there. The bases 100 and 150 with 40 columns keep the left and
// right pictures' colours apart.
std::vector<std::uint8_t> columns(std::int32_t w, std::int32_t h, std::uint8_t base) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h));
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) out[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(base + x);
  }
  return out;
}

TEST(WindBar, FrameHasRoundedCornersAndACentreColumn) {
  IndexedSurface bar(10, 6);
  draw_wind_bar_frame(bar, 3, 9);
  // The corner pixel stays 0 and the line colour also fills (1, 1), the inner neighbour, which
  // gives the rounding.
  EXPECT_EQ(bar.at(0, 0), 0);
  EXPECT_EQ(bar.at(9, 5), 0);
  EXPECT_EQ(bar.at(1, 0), 9);
  EXPECT_EQ(bar.at(0, 1), 9);
  EXPECT_EQ(bar.at(1, 1), 9);
  EXPECT_EQ(bar.at(8, 4), 9);
  EXPECT_EQ(bar.at(2, 2), 3);
  EXPECT_EQ(bar.at(4, 0), 9);  // centre column (10 - 1) / 2
  EXPECT_EQ(bar.at(4, 5), 9);  // the bottom row
  EXPECT_EQ(bar.at(4, 3), 9);
}

TEST(WindBar, BarEndFollowsTheWind) {
  const auto left = columns(40, 13, 100);
  const auto right = columns(40, 13, 150);
  WindBar wind;
  wind.view_width = 640;
  wind.view_height = 480;
  wind.background = 1;
  wind.centre_line = 2;
  wind.left = {40, 13, 40, left};
  wind.right = {40, 13, 40, right};
  wind.image = 0x80000001;
  // m = 32; the bar's end at m + ((w - 4) x min(3 x wind, 1.0)) / 2.
  struct Case {
    std::int32_t wind;
    std::int32_t end;
  };
  // 0.5 x 3 is capped at 1.0, so the end is 32 + 60 / 2 = 62. For 6553, three times it is 19659,
  // and 60 x 19659 / 2 is 8.99 pixels, cut to 8: end 40. Negative wind mirrors this to 2, and 0
  // leaves the end at the centre.
  for (const Case c : {Case{kPixel / 2, 62}, Case{6553, 40}, Case{-kPixel / 2, 2}, Case{0, 32}}) {
    IndexedSurface bar(64, 18);
    wind.wind = c.wind;
    DrawList list;
    ASSERT_TRUE(draw_wind_bar(bar, wind, list)) << c.wind;
    EXPECT_EQ(bar.at(32, 0), 2) << c.wind;  // centre line
    if (c.end > 34) {
      // The right picture from column 0 ^ 7, up to the bar's end.
      EXPECT_EQ(bar.at(34, 5), 150 + 7) << c.wind;
      // The columns run on from 7 at x 34, so an end of 62 shows column 35.
      EXPECT_EQ(bar.at(c.end, 5), 150 + 7 + c.end - 34) << c.wind;
      EXPECT_EQ(bar.at(c.end, 2), 1) << c.wind;
      EXPECT_EQ(bar.at(c.end, 14), 1) << c.wind;
      // At the full end of 62 the next pixel belongs to the frame, so the background is looked for
      // just after shorter bars.
      if (c.end + 1 < 62) {
        EXPECT_EQ(bar.at(c.end + 1, 5), 1) << c.wind;
      }
    } else if (c.end < 31) {
      // The left picture from column 0, from the bar's end to m - 2.
      EXPECT_EQ(bar.at(c.end + 1, 5), 100 + 1) << c.wind;
      // The left picture is anchored to the bar's end, not to the centre: with the end at 2, x 30
      // shows column 28.
      EXPECT_EQ(bar.at(30, 5), 100 + 30 - c.end) << c.wind;
      EXPECT_EQ(bar.at(31, 5), 1) << c.wind;
      EXPECT_EQ(bar.at(c.end, 2), 1) << c.wind;
    } else {
      EXPECT_EQ(bar.at(33, 5), 1) << c.wind;
    }
    const auto pictures = pushed<ScreenPictureRequest>(list);
    ASSERT_EQ(pictures.size(), 1u);
    // The bar sits 18 pixels from the right and 6 from the bottom before halving: x = 558 / 2 =
    // 279 and y = 456 / 2 = 228.
    EXPECT_EQ(pictures[0], (ScreenPictureRequest{16, (640 - 64 - 18) * kPixel / 2, (480 - 18 - 6) * kPixel / 2,
                                                 0x80000001, 0, 64, 18, 0}));
  }
}

TEST(WindBar, SlidesDownAsItFadesAndFailsWithoutItsPicture) {
  WindBar wind;
  wind.view_width = 640;
  wind.view_height = 480;
  wind.show_level = 0;
  wind.wind = kPixel;
  IndexedSurface bar(64, 18);
  DrawList list;
  // The picture is needed only when there is a bar to fill. The failure leaves the list empty, and
  // with the wind at 0 the same record succeeds without any picture.
  const auto failed = draw_wind_bar(bar, wind, list);  // no right picture
  EXPECT_FALSE(failed);
  EXPECT_TRUE(list.requests().empty());
  wind.wind = 0;
  ASSERT_TRUE(draw_wind_bar(bar, wind, list));
  // At show level 0 the bar lies 32 pixels below its usual place: 228 + 32 = 260.
  EXPECT_EQ(pushed<ScreenPictureRequest>(list).at(0).y, 32 * kPixel + (480 - 18 - 6) * kPixel / 2);
}

}  // namespace
}  // namespace pvr::renderer::match_view
