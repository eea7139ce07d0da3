/// @file screen_chat_host_test.cpp The chat line's screen: its fonts and line
/// width by screen height, glyphs and widths in its two fonts, and resizing.
#include "game/chat/screen_chat_host.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "assets/pictures/palette.h"
#include "assets/text/font.h"
#include "support/font_writer.h"

namespace pvr::game {
namespace {

/// A font whose given characters are each `width` pixels wide, space 3.
assets::Font font_of(const std::vector<char>& characters, std::uint16_t width) {
  std::vector<std::pair<char, std::uint16_t>> widths;
  for (const char c : characters) widths.emplace_back(c, width);
  assets::Palette palette(1, 255);
  auto font = assets::read_fnt(test::write_fnt(test::simple_fnt(10, widths)), palette);
  EXPECT_TRUE(font.has_value());
  return font ? std::move(*font) : assets::Font{};
}

TEST(ScreenChatHost, TakesItsFontsAndLineFromTheScreenHeight) {
  struct Case {
    std::int32_t height;
    std::int32_t measure;
    std::int32_t glyph;
    std::int32_t line;
  };
  const std::array<const assets::Font*, 31> slots{};
  const renderer::match_view::FontTextDriver driver(slots);
  for (const Case c : {Case{719, 8, 7, 1000 - 143}, Case{720, 16, 15, 1000 - 303}, Case{480, 8, 7, 1000 - 143}}) {
    ScreenChatHost host(1000, c.height, driver);
    EXPECT_EQ(host.measure_font(), c.measure) << c.height;
    EXPECT_EQ(host.glyph_font(), c.glyph) << c.height;
    EXPECT_EQ(host.line_width(), c.line) << c.height;
  }
  // A resize keeps the fonts and the side room of the height it was made for.
  ScreenChatHost host(1000, 719, driver);
  host.set_view_width(1600);
  EXPECT_EQ(host.line_width(), 1600 - 143);
  EXPECT_EQ(host.measure_font(), 8);
}

TEST(ScreenChatHost, AsksTheGlyphFontWhatShowsAndTheMeasuringFontHowWide) {
  // The glyph font (7) has letters only; the measuring font (8) has digits
  // two pixels wide, so that a text's width shows which font measured it.
  const assets::Font letters = font_of({'a', 'b'}, 4);
  const assets::Font digits = font_of({'1', '2'}, 2);
  std::array<const assets::Font*, 31> slots{};
  slots[6] = &letters;
  slots[7] = &digits;
  const renderer::match_view::FontTextDriver driver(slots);
  ScreenChatHost host(640, 480, driver);
  EXPECT_TRUE(host.can_show('a'));
  EXPECT_FALSE(host.can_show('1'));
  EXPECT_FALSE(host.can_show('#'));
  EXPECT_EQ(host.text_width("12"), 6);
  EXPECT_EQ(host.text_width(""), 0);

  // Without its fonts nothing shows and nothing measures.
  slots.fill(nullptr);
  EXPECT_FALSE(host.can_show('a'));
  EXPECT_EQ(host.text_width("12"), 0);
}

}  // namespace
}  // namespace pvr::game
