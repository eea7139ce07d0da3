/// @file text_picture_test.cpp Text pictures: the cache, font indices, the
/// framed one- and two-line layouts and the dissolve.
#include "renderer/match_view/text/text_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_fixture.h"

namespace pvr::renderer::match_view {
namespace {

using text_test::CountingDriver;
using text_test::FontSlots;
using text_test::rows_of;

// Checks when a text picture draws again, what its pixels look like and which of its two images it
// hands out. Tests render a style, made of text, font index, background, frame colour and dissolve
// level, through a driver that counts draws, so an unchanged count shows that the cached picture
// was used. A RenderedText holds the image number, width and height; the picture's last two
// constructor arguments are the numbers of the main picture and of its dissolved copy. State
// carries over between renders of one picture, so the order of the calls within a test matters.
constexpr std::int32_t kFrame = 5;

// The order of the members matters: font_driver is made from the slots of fonts, and driver keeps
// a reference to font_driver. A copied fixture would still refer to the original's members.
struct PictureFixture {
  FontSlots fonts;
  FontTextDriver font_driver = fonts.driver();
  CountingDriver driver{font_driver};
};

// Copies the bytes out, since a later render changes what the view shows.
std::vector<std::uint8_t> bytes_of(const PictureView& view) { return {view.bytes.begin(), view.bytes.end()}; }

TEST(TextPicture, TheSameStyleAgainTouchesNothingEvenPastItsFirst256Bytes) {
  PictureFixture f;
  TextPicture picture(40, 12, 1, 7, 8);
  std::string text(300, 'a');
  const auto first = picture.render({text, 0, 0, 0, 0x10000}, f.driver);
  ASSERT_TRUE(first.has_value());
  // Only 13 of the 300 fit: the last starts at 36 and needs 36 + 2 + 2 = 40 columns. They advance
  // 39, and the picture's size adds 1 each way.
  EXPECT_EQ(*first, (RenderedText{7, 40, 9}));
  text[280] = 'b';
  // Byte 280 lies past the part of the text that is compared, so the changed text still counts as
  // the same style.
  EXPECT_EQ(picture.render({text, 0, 0, 0, 0x10000}, f.driver), first);
  EXPECT_EQ(f.driver.draws, 1);
  // A NUL ends the text: what follows it doesn't count either.
  EXPECT_EQ(picture.render({std::string("ab\0W", 4), 0, 0, 0, 0x10000}, f.driver)->width, 8);
  EXPECT_EQ(picture.render({std::string("ab\0a", 4), 0, 0, 0, 0x10000}, f.driver)->width, 8);
  EXPECT_EQ(f.driver.draws, 2);
  EXPECT_EQ(picture.render({"ab", 1, 0, 0, 0x10000}, f.driver)->width, 8);
  EXPECT_EQ(f.driver.draws, 3);
}

TEST(TextPicture, FontIndexOutsideTheTableOrWithoutAFontFails) {
  PictureFixture f;
  TextPicture digital(40, 12, 4, 1, 2);
  // An index outside the table is refused before the driver is asked to draw, while index 9 of the
  // standard set below is in the table but leads to no font.
  EXPECT_EQ(digital.render({"1", 10, 0, 0, 0x10000}, f.driver).error(), TextRenderError::bad_font_index);
  EXPECT_EQ(f.driver.draws, 0);
  TextPicture standard(40, 12, 1, 1, 2);
  ASSERT_TRUE(standard.render({"ab", 0, 0, 0, 0x10000}, f.driver).has_value());
  EXPECT_EQ(standard.render({"ab", 9, 0, 0, 0x10000}, f.driver).error(), TextRenderError::not_drawn);
  EXPECT_EQ(standard.render({"ab", -11, 0, 0, 0x10000}, f.driver).error(), TextRenderError::bad_font_index);
  // A failure keeps the last style: asking for it again draws nothing.
  const int draws = f.driver.draws;
  EXPECT_EQ(standard.render({"ab", 0, 0, 0, 0x10000}, f.driver)->image_id, 1);
  EXPECT_EQ(f.driver.draws, draws);
}

TEST(TextPicture, BackgroundFillsTheWholePictureAndUnframedTextSitsAtTheCorner) {
  PictureFixture f;
  TextPicture picture(12, 10, 1, 1, 2);
  // The text takes 8 x 9, yet row 9 below it has the background too. The next render, with
  // background 0, must clear all of it again.
  EXPECT_EQ(picture.render({"ab", 0, 7, 0, 0x10000}, f.driver), (RenderedText{1, 8, 9}));
  EXPECT_EQ(rows_of(picture.view(), 12, 10)[9], "oooooooooooo");
  EXPECT_EQ(rows_of(picture.view(), 12, 10)[0], "##o###oooooo");
  ASSERT_TRUE(picture.render({"a", 0, 0, 0, 0x10000}, f.driver).has_value());
  EXPECT_EQ(rows_of(picture.view(), 12, 10)[9], "............");
}

TEST(TextPicture, FramedTextThatFitsHasCutCorners) {
  PictureFixture f;
  TextPicture picture(40, 12, 1, 1, 2);
  // The frame adds 7 columns to the text's 7, and the text starts at column 4. The rows are read
  // one column and one row past the frame to show that nothing lands outside it.
  EXPECT_EQ(picture.render({"ab", 0, 0, kFrame, 0x10000}, f.driver), (RenderedText{1, 14, 9}));
  const auto rows = rows_of(picture.view(), 15, 10);
  EXPECT_EQ(rows[0], ".ffffffffffff..");
  EXPECT_EQ(rows[1], "ff..##.###..ff.");
  EXPECT_EQ(rows[4], "f...##.###...f.");
  EXPECT_EQ(rows[7], "ff..##.###..ff.");
  EXPECT_EQ(rows[8], ".ffffffffffff..");
  EXPECT_EQ(rows[9], "...............");
}

TEST(TextPicture, FramedTextBreaksAtTheSpaceBeforeTheWordThatDoesntFit) {
  PictureFixture f;
  TextPicture picture(20, 17, 1, 1, 2);
  // The second b would need 17 + 3 + 2 = 22 of the 20 columns, so the break goes back to the
  // space, which is on neither line. The wider line sets the width, 3 * 4 + 7 = 19, and two lines
  // the height, 2 * 8 + 1 = 17.
  EXPECT_EQ(picture.render({"aa bbb", 0, 0, kFrame, 0x10000}, f.driver), (RenderedText{1, 19, 17}));
  const auto rows = rows_of(picture.view(), 20, 17);
  // Line 1 keeps "aa" alone: the b the first layout placed is gone.
  EXPECT_EQ(rows[3], "f...##.##.........f.");
  EXPECT_EQ(rows[10], "f...###.###.###...f.");
  EXPECT_EQ(rows[16], ".fffffffffffffffff..");
}

TEST(TextPicture, FramedTextWithoutASpaceBreaksWhereTheFontStopped) {
  PictureFixture f;
  TextPicture word(16, 17, 1, 1, 2);
  // Starting at column 4, three a's fit, the third needing 10 + 2 + 2 = 14 columns; a fourth would
  // need 17 of the 16.
  EXPECT_EQ(word.render({"aaaaaa", 0, 0, kFrame, 0x10000}, f.driver), (RenderedText{1, 16, 17}));
  const auto rows = rows_of(word.view(), 16, 17);
  EXPECT_EQ(rows[3], "f...##.##.##...f");
  EXPECT_EQ(rows[11], "f...##.##.##...f");

  // Nothing fits on line 1: line 2 starts at the first byte (and fits no
  // better), so the frame holds two empty lines.
  TextPicture narrow(11, 20, 1, 1, 2);
  // The W would need 4 + 6 + 2 = 12 of the 11 columns. The width of 7 is the frame's share alone.
  EXPECT_EQ(narrow.render({"Wa", 0, 0, kFrame, 0x10000}, f.driver), (RenderedText{1, 7, 17}));

  // A glyph-less byte in the walk back can't be measured.
  TextPicture unknown(16, 17, 1, 1, 2);
  EXPECT_EQ(unknown.render({"a a?aaa", 0, 0, kFrame, 0x10000}, f.driver).error(), TextRenderError::not_drawn);
}

TEST(TextPicture, DissolveKeepsTheLevelsShareButNeverLessThanAFifth) {
  PictureFixture f;
  TextPicture picture(40, 12, 1, 1, 2);
  EXPECT_FALSE(picture.copy_view().has_value());
  // Level 0x8000 is half of 0x10000, so about half of the 192 ink pixels should stay. The bounds
  // are loose because the test fixes the share and not the pattern.
  const auto half = picture.render({"WWWW", 0, 0, 0, 0x8000}, f.driver);
  EXPECT_EQ(half, (RenderedText{2, 29, 9}));
  ASSERT_TRUE(picture.copy_view().has_value());
  const std::int32_t ink = text_test::count_non_zero(picture.view(), 29, 9);
  const std::int32_t kept = text_test::count_non_zero(*picture.copy_view(), 29, 9);
  EXPECT_EQ(ink, 4 * 6 * 8);
  EXPECT_GT(kept, ink * 4 / 10);
  EXPECT_LT(kept, ink * 6 / 10);

  // The same again is the cached copy; a new text at the same level shows
  // the main picture.
  EXPECT_EQ(picture.render({"WWWW", 0, 0, 0, 0x8000}, f.driver), half);
  EXPECT_EQ(f.driver.draws, 1);
  EXPECT_EQ(picture.render({"WWW", 0, 0, 0, 0x8000}, f.driver)->image_id, 1);

  // The level changes along with the text here, so the copy is shown again. Level 0 still keeps
  // about a fifth of the ink, some 38 pixels, instead of none.
  ASSERT_EQ(picture.render({"WWWW", 0, 0, 0, 0}, f.driver)->image_id, 2);
  const std::int32_t fifth = text_test::count_non_zero(*picture.copy_view(), 29, 9);
  EXPECT_GT(fifth, ink / 10);
  EXPECT_LT(fifth, ink * 3 / 10);
}

TEST(TextPicture, ForgetDrawsAgainAndRestartsTheDissolvePattern) {
  PictureFixture f;
  TextPicture picture(40, 12, 1, 1, 2);
  ASSERT_TRUE(picture.render({"WWWW", 0, 0, 0, 0x8000}, f.driver).has_value());
  const auto first_pattern = bytes_of(*picture.copy_view());
  // The level in between is needed: asking for 0x8000 twice running would give the cached copy.
  // The pattern runs on from one dissolve to the next, so the same level then keeps other pixels.
  ASSERT_TRUE(picture.render({"WWWW", 0, 0, 0, 0x9000}, f.driver).has_value());
  ASSERT_TRUE(picture.render({"WWWW", 0, 0, 0, 0x8000}, f.driver).has_value());
  EXPECT_NE(bytes_of(*picture.copy_view()), first_pattern);

  picture.forget();
  const int draws = f.driver.draws;
  // Forgetting drops the cached style, which costs one more draw, and puts the pattern back to its
  // start, so the copy matches the very first one byte for byte.
  EXPECT_EQ(picture.render({"WWWW", 0, 0, 0, 0x8000}, f.driver), (RenderedText{2, 29, 9}));
  EXPECT_EQ(f.driver.draws, draws + 1);
  EXPECT_EQ(bytes_of(*picture.copy_view()), first_pattern);
}

}  // namespace
}  // namespace pvr::renderer::match_view
