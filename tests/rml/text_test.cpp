/// @file text_test.cpp Whitespace, shaping into words, and what a face
/// without a glyph draws.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "rml/support/test_fonts.h"
#include "rml/text/font_engine.h"

namespace pvr::test {
namespace {

using Rml::Style::WhiteSpace;

// Checks the text layer without a started toolkit: first whitespace processing, then a font engine
// that each test builds for itself from font files read into memory. The shaping tests load faces,
// ask for a font by family, weight and size, and inspect the words and glyphs that come back.
// Glyph number 0 is the font's missing-glyph shape, so comparing with it tells whether a face
// really has a character.
TEST(TextWhitespace, EachModeKeepsWhatItShould) {
  const std::string text = "  a \t b\n\n c  ";
  EXPECT_EQ(Rml::Text::process_whitespace(text, WhiteSpace::Normal), " a b c ");
  EXPECT_EQ(Rml::Text::process_whitespace(text, WhiteSpace::Nowrap), " a b c ");
  // Newlines are kept and the spaces next to them go, while other runs shrink to one space.
  EXPECT_EQ(Rml::Text::process_whitespace(text, WhiteSpace::Preline), " a b\n\nc ");
  // The tab becomes a space, so space, tab, space between a and b turns into three spaces.
  EXPECT_EQ(Rml::Text::process_whitespace(text, WhiteSpace::Pre), "  a   b\n\n c  ");
  EXPECT_EQ(Rml::Text::process_whitespace(text, WhiteSpace::Prewrap), "  a   b\n\n c  ");
}

class Fonts : public ::testing::Test {
 protected:
  // A file that can't be opened gives an empty vector, which the callers check for.
  std::vector<unsigned char> read(const char* name) {
    std::ifstream in(TestFonts::folder() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void SetUp() override {
    nunito = read("Nunito-Bold.ttf");
    lilita = read("LilitaOne-Regular.ttf");
    // A fatal failure in SetUp keeps the test body from running with empty fonts.
    ASSERT_FALSE(nunito.empty() || lilita.empty()) << "the fonts are missing (run scripts/setup.sh)";
  }
  std::vector<unsigned char> nunito;
  std::vector<unsigned char> lilita;
};

TEST_F(Fonts, WordsSplitAfterSpacesAndAtNewlines) {
  Rml::Text::FontEngine engine;
  ASSERT_TRUE(engine.load_face(nunito, "", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Auto, false));
  const int font = engine.font_for("Nunito", Rml::Style::FontWeight::Bold, 16);
  ASSERT_GE(font, 0);
  const auto shaped = engine.shape(font, " ab  cd\nef");
  // The words are an empty one holding the leading space, "ab" with two spaces after it, "cd"
  // ended by the newline, and "ef".
  ASSERT_EQ(shaped.words.size(), 4u);
  EXPECT_EQ(shaped.words[0].width, 0.0f);  // the leading space
  EXPECT_GT(shaped.words[0].space, 0.0f);
  EXPECT_GT(shaped.words[1].width, 0.0f);
  EXPECT_NEAR(shaped.words[1].space, 2 * shaped.words[0].space, 0.01f);
  EXPECT_TRUE(shaped.words[2].line_break);
  EXPECT_EQ(shaped.words[2].glyph_count, 2u);
  EXPECT_FALSE(shaped.words[3].line_break);
  // Only the six letters make glyphs; spaces count solely as the width after a word.
  EXPECT_EQ(shaped.glyphs.size(), 6u);
  EXPECT_GT(engine.metrics(font).ascent, 0.0f);
}

// The weapons page draws its tiles' texts, "∞" for infinite ammo among
// them, in JetBrains Mono with no fallback face.
TEST_F(Fonts, TheWeaponTilesFaceHasTheInfinitySign) {
  // SetUp doesn't read this face, so the test has to check for it itself.
  const std::vector<unsigned char> mono = read("JetBrainsMono-Bold.ttf");
  ASSERT_FALSE(mono.empty()) << "the fonts are missing (run scripts/setup.sh)";
  Rml::Text::FontEngine engine;
  ASSERT_TRUE(engine.load_face(mono, "", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Auto, false));
  const int font = engine.font_for("JetBrains Mono", Rml::Style::FontWeight::Bold, 13);
  // The three bytes are the UTF-8 form of U+221E, one character and so one glyph.
  const auto shaped = engine.shape(font, "\xE2\x88\x9E");
  ASSERT_EQ(shaped.glyphs.size(), 1u);
  EXPECT_EQ(shaped.glyphs[0].font, font);
  EXPECT_NE(shaped.glyphs[0].glyph, 0u);
}

TEST_F(Fonts, AMissingGlyphDrawsTheFacesOwnShapeUnlessAFallbackHasIt) {
  const std::string infinity = "\xE2\x88\x9E";
  {
    // The inner scope has its own engine, so the faces loaded here play no part in the second
    // half.
    Rml::Text::FontEngine engine;
    ASSERT_TRUE(engine.load_face(lilita, "", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Auto, false));
    // The last argument is false, so this face isn't a fallback: it is loaded, yet the infinity
    // sign isn't taken from it.
    ASSERT_TRUE(engine.load_face(nunito, "", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Auto, false));
    const int font = engine.font_for("Lilita One", Rml::Style::FontWeight::Normal, 20);
    // A middle dot and an ellipsis follow the infinity sign; the face has both, so only the first
    // glyph is 0.
    const auto shaped = engine.shape(font, infinity + "\xC2\xB7\xE2\x80\xA6");
    ASSERT_EQ(shaped.glyphs.size(), 3u);
    EXPECT_EQ(shaped.glyphs[0].glyph, 0u);  // the face's missing-glyph shape
    EXPECT_EQ(shaped.glyphs[0].font, font);
    EXPECT_NE(shaped.glyphs[1].glyph, 0u);
    EXPECT_NE(shaped.glyphs[2].glyph, 0u);
  }
  Rml::Text::FontEngine engine;
  ASSERT_TRUE(engine.load_face(lilita, "", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Auto, false));
  // The same face loaded as a fallback now supplies the sign, while "a" still comes from the font
  // asked for. Each glyph therefore carries its own font.
  ASSERT_TRUE(engine.load_face(nunito, "", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Auto, true));
  const int font = engine.font_for("Lilita One", Rml::Style::FontWeight::Normal, 20);
  const auto shaped = engine.shape(font, "a" + infinity);
  ASSERT_EQ(shaped.glyphs.size(), 2u);
  EXPECT_EQ(shaped.glyphs[0].font, font);
  EXPECT_NE(shaped.glyphs[1].font, font);
  EXPECT_NE(shaped.glyphs[1].glyph, 0u);
}

TEST_F(Fonts, FamiliesAndWeightsChooseFaces) {
  Rml::Text::FontEngine engine;
  EXPECT_EQ(engine.font_for("Nunito", Rml::Style::FontWeight::Normal, 12), -1);  // nothing loaded
  const std::vector<unsigned char> junk{1, 2, 3, 4};
  // Data that isn't a font is refused and leaves no face behind, so Nunito below counts as the
  // first one.
  EXPECT_FALSE(engine.load_face(junk, "", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Auto, false));
  ASSERT_TRUE(engine.load_face(nunito, "", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Auto, false));
  ASSERT_TRUE(engine.load_face(lilita, "", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Auto, false));
  // The family is a list: unknown names are passed over, either kind of quote is accepted and case
  // doesn't matter.
  const int lilita_font = engine.font_for("'Nope', \"lilita one\"", Rml::Style::FontWeight::Bold, 12);
  // Size 12.4 shares the font of size 12, and Normal finds the same font as Bold since the family
  // has a single face here. Size 13 is a font of its own.
  EXPECT_EQ(engine.font_for("Lilita One", Rml::Style::FontWeight::Normal, 12.4f), lilita_font);
  EXPECT_NE(engine.font_for("Lilita One", Rml::Style::FontWeight::Normal, 13), lilita_font);
  // An unknown family falls back on the first face.
  EXPECT_EQ(engine.font_for("Nope", Rml::Style::FontWeight::Normal, 12),
            engine.font_for("Nunito", Rml::Style::FontWeight::Bold, 12));
}

}  // namespace
}  // namespace pvr::test
