/// @file text_driver_test.cpp The font driver's lookups, alignment, refusals,
/// measuring and the sizes of pictures for texts.
#include "renderer/match_view/text/text_driver.h"

#include <gtest/gtest.h>

#include "text_fixture.h"

namespace pvr::renderer::match_view {
namespace {

using text_test::FontSlots;
using text_test::rows_of;

// Pins down how the font driver finds, places, refuses and measures texts. The in-memory fonts
// have known glyph widths, so the expected columns can be worked out by hand. Each test fills the
// font slots, takes a driver from them and compares its answers, in several cases also with the
// pixels of a small surface. A DrawnText holds a count, the width laid out and the line height, in
// that order.
TEST(FontTextDriver, NumbersWithoutAFontGiveNothing) {
  FontSlots fonts;
  fonts.remove(12);
  const FontTextDriver driver = fonts.driver();
  IndexedSurface target(40, 10);
  // 0 lies before the first slot, 12 was emptied above, 29 is a slot the fixture leaves empty, and
  // 32 and 0x10000 lie past the 31 slots.
  for (const std::uint32_t number : {0u, 12u, 29u, 32u, 0x10000u}) {
    EXPECT_EQ(driver.font(number), nullptr) << number;
    EXPECT_FALSE(driver.draw(number, target, 0, 0, "ab").has_value()) << number;
    EXPECT_FALSE(driver.advance(number, 'a').has_value()) << number;
  }
  EXPECT_NE(driver.font(1), nullptr);
  EXPECT_NE(driver.font(28), nullptr);
  EXPECT_EQ(text_test::count_non_zero(target.view(), 40, 10), 0);
}

TEST(FontTextDriver, AdvanceTakesTheSpaceWidthForBothSpacesAndNothingForOtherGlyphlessBytes) {
  const FontSlots fonts;
  const FontTextDriver driver = fonts.driver();
  // A glyph advances by its width plus one column of gap, so the 2 wide a gives 3; the space width
  // of 3 is taken as it stands.
  EXPECT_EQ(driver.advance(9, 'a'), 3);
  EXPECT_EQ(driver.advance(9, 'W'), 7);
  EXPECT_EQ(driver.advance(9, ' '), 3);
  EXPECT_EQ(driver.advance(9, 160), 3);
  EXPECT_FALSE(driver.advance(9, 'z').has_value());
}

TEST(FontTextDriver, LeftAlignedGlyphNeedsTwoFreePixelsPastIt) {
  const FontSlots fonts;
  const FontTextDriver driver = fonts.driver();
  IndexedSurface narrow(12, 8);
  // b is 3 wide: the third needs 8 + 3 + 2 = 13 pixels.
  EXPECT_EQ(driver.draw(9, narrow, 0, 0, "bbb"), (DrawnText{2, 8, 8}));
  EXPECT_EQ(rows_of(narrow.view(), 12, 1)[0], "###.###.....");
  IndexedSurface wide(13, 8);
  EXPECT_EQ(driver.draw(9, wide, 0, 0, "bbb"), (DrawnText{3, 12, 8}));
  // A byte without a glyph is laid out as a space.
  IndexedSurface spaced(20, 8);
  EXPECT_EQ(driver.draw(9, spaced, 0, 0, "a?a"), (DrawnText{3, 9, 8}));
  EXPECT_EQ(rows_of(spaced.view(), 9, 1)[0], "##....##.");
}

TEST(FontTextDriver, RightAlignedTextEndsAtX) {
  const FontSlots fonts;
  const FontTextDriver driver = fonts.driver();
  IndexedSurface target(20, 8);
  // Right-aligned text is laid out from its last byte back, with the gap on the left of each
  // glyph: b fills columns 17 to 19, a 14 and 15. A count of -1 means that no byte was left over.
  EXPECT_EQ(driver.draw(9 | kRightAligned, target, 20, 0, "ab"), (DrawnText{-1, 7, 8}));
  EXPECT_EQ(rows_of(target.view(), 20, 1)[0], "..............##.###");
  // The a would start left of 0: the count is its index.
  IndexedSurface short_target(20, 8);
  EXPECT_EQ(driver.draw(9 | kRightAligned, short_target, 5, 0, "ab"), (DrawnText{0, 4, 8}));
}

TEST(FontTextDriver, RefusedPlacesDrawNothingAndGiveTheLineHeight) {
  const FontSlots fonts;
  const FontTextDriver driver = fonts.driver();
  IndexedSurface target(20, 10);
  EXPECT_EQ(driver.draw(9, target, 0, 10 - 8 + 1, "ab"), (DrawnText{0, 0, 8}));
  EXPECT_EQ(driver.draw(9, target, -1, 0, "ab"), (DrawnText{0, 0, 8}));
  EXPECT_EQ(driver.draw(9 | kRightAligned, target, 21, 0, "ab"), (DrawnText{0, 0, 8}));
  EXPECT_EQ(text_test::count_non_zero(target.view(), 20, 10), 0);
  EXPECT_EQ(driver.draw(9, target, 0, 2, "ab"), (DrawnText{2, 7, 8}));
}

TEST(MeasureText, StopsAtANulAndMeasuresGlyphlessBytesAsSpaces) {
  FontSlots fonts;
  fonts.remove(3);
  const FontTextDriver driver = fonts.driver();
  using namespace std::string_view_literals;
  // The sv literal keeps all four bytes; a plain literal would already end at the NUL and leave
  // nothing to test. The width is 3 + 4 = 7.
  EXPECT_EQ(measure_text(driver, 9, "ab\0W"sv), (TextSize{7, 8}));
  EXPECT_EQ(measure_text(driver, 9, "a?b"), (TextSize{10, 8}));
  EXPECT_EQ(measure_text(driver, 24, "12"), (TextSize{12, 12}));
  EXPECT_FALSE(measure_text(driver, 3, "ab").has_value());
  EXPECT_FALSE(measure_text(driver, -1, "ab").has_value());
}

TEST(TextPictureSize, SizesCharactersOrPixelsAndWrapsPastTheWidth) {
  FontSlots fonts;
  const FontTextDriver driver = fonts.driver();
  // A positive n counts characters, each as wide as the set's widest advance, plus 7 columns; a
  // negative n is a width in pixels, taken without the 7. The height is the lines' plus 1: 16
  // characters need 119 columns, which at a limit of 50 makes three lines and 3 * 8 + 1 = 25 rows.
  struct Case {
    std::int32_t n, set, max_width;
    TextSize size;
  };
  // The standard set's widest advance is 7, its lines 8 high; the large
  // numbers' 6 and 12.
  const Case cases[] = {
      {16, 1, 1280, {16 * 7 + 7, 9}}, {16, 1, 50, {50, 3 * 8 + 1}},   {-1280, 2, 1920, {1280, 9}},
      {-1280, 2, 1000, {1000, 17}},   {3, 3, 640, {3 * 6 + 7, 13}},    {0, 4, 640, {7, 11}},
  };
  for (const Case& c : cases) {
    const auto size = text_picture_size(driver, c.n, c.set, c.max_width);
    ASSERT_TRUE(size.has_value()) << c.n << " " << c.set;
    EXPECT_EQ(*size, c.size) << c.n << " " << c.set << " " << c.max_width;
  }
  EXPECT_EQ(text_picture_size(driver, 4, 5, 640).error(), TextSizeError::no_font_set);
  EXPECT_EQ(text_picture_size(driver, 4, -1, 640).error(), TextSizeError::no_font_set);
  EXPECT_EQ(text_picture_size(driver, 4, 1, 0).error(), TextSizeError::no_width);
  fonts.remove(9);
  const FontTextDriver without = fonts.driver();
  // The font is looked up before the width is checked: the same width of 0 gave no_width while
  // font 9 was there.
  EXPECT_EQ(text_picture_size(without, 4, 1, 0).error(), TextSizeError::no_font);
  // Only the set's first font counts.
  fonts.remove(10);
  EXPECT_TRUE(text_picture_size(fonts.driver(), 4, 0, 640).has_value());
}

}  // namespace
}  // namespace pvr::renderer::match_view
