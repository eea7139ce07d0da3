/// @file text_overflow_test.cpp Lines cut with an ellipsis inside a box that
/// clips: what is drawn ends inside the box, the text itself stays whole.
#include <gtest/gtest.h>

#include <cmath>

#include "rml/element_state.h"
#include "rml/toolkit_fixture.h"

namespace pvr::test {
namespace {

struct Drawn {
  std::size_t glyph_vertices = 0;
  float right = 0.0f;  ///< where the text's fragments end, absolute
  float box_right = 0.0f;
  bool cut = false;
  bool ellipsis = false;
};

class TextOverflow : public ToolkitTest {
 protected:
  /// Shows a 100-pixel box of the given style holding the text, and what
  /// its text draws.
  Drawn draw(const std::string& style, const std::string& text) {
    auto* document = show_body("body { font-family: Nunito; font-size: 20px; } div { width: 100px; height: 60px; " +
                                   style + " }",
                               "<div id='box'>" + text + "</div>");
    frame();
    Rml::Element* box = document->GetElementById("box");
    Rml::Element* content = box->GetChild(0);
    EXPECT_EQ(static_cast<Rml::ElementText*>(content)->GetText(), text);
    Drawn drawn;
    drawn.box_right = box->GetAbsoluteOffset(Rml::BoxArea::Content).x + box->GetBox().GetSize().x;
    const Rml::Vector2f at = content->GetAbsoluteOffset(Rml::BoxArea::Border);
    for (const auto& f : content->state().node.fragments) {
      drawn.right = std::max(drawn.right, at.x + f.position.x + f.size.x);
      drawn.cut = drawn.cut || std::isfinite(f.cut);
      drawn.ellipsis = drawn.ellipsis || f.ellipsis;
    }
    for (const auto& part : content->state().geometry) {
      for (const auto& d : render.draws) {
        if (d.geometry == part.handle) drawn.glyph_vertices += d.vertices;
      }
    }
    return drawn;
  }
};

const std::string kLong = "WWWWWWWWWWWWWWWWWWWW";  // 20 glyphs, far wider than the box

TEST_F(TextOverflow, ALineTooLongIsCutWithAnEllipsisInsideItsBox) {
  const Drawn clipped = draw("overflow: hidden; white-space: nowrap;", kLong);
  EXPECT_FALSE(clipped.cut);
  EXPECT_EQ(clipped.glyph_vertices, 4u * kLong.size());  // every glyph, the scissor cuts them
  EXPECT_GT(clipped.right, clipped.box_right);

  const Drawn cut = draw("overflow: hidden; white-space: nowrap; text-overflow: ellipsis;", kLong);
  EXPECT_TRUE(cut.cut);
  EXPECT_TRUE(cut.ellipsis);
  EXPECT_LE(cut.right, cut.box_right + 0.01f);
  // Some whole glyphs and the ellipsis.
  EXPECT_GE(cut.glyph_vertices, 4u * 2u);
  EXPECT_LT(cut.glyph_vertices, 4u * 10u);
  EXPECT_EQ(cut.glyph_vertices % 4u, 0u);
}

TEST_F(TextOverflow, OnlyLinesThatOverflowABoxThatClipsAreCut) {
  struct Case {
    const char* style;
    std::string text;
    bool cut;
  };
  const Case cases[] = {
      {"overflow: hidden; white-space: nowrap; text-overflow: ellipsis;", "WW", false},  // it fits
      {"white-space: nowrap; text-overflow: ellipsis;", kLong, false},                    // the box doesn't clip
      {"overflow: hidden; text-overflow: ellipsis;", "WW WW WW WW WW", false},           // it wraps and fits
      {"overflow: hidden; text-overflow: ellipsis;", "WW " + kLong, true},               // a word wider than the box
      {"overflow: hidden; white-space: nowrap; text-overflow: ellipsis;", "WW WW WW WW WW WW", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " " + c.text);
    const Drawn drawn = draw(c.style, c.text);
    EXPECT_EQ(drawn.cut, c.cut);
    EXPECT_EQ(drawn.ellipsis, c.cut);
    if (c.cut) {
      EXPECT_LE(drawn.right, drawn.box_right + 0.01f);
    }
    render.clear();
  }
}

TEST_F(TextOverflow, ACutInAnInlineBoxEndsItsTextAndHidesWhatFollows) {
  // The cut falls in a span: the text before it is drawn whole, the span's
  // text ends with the ellipsis, nothing after the cut is drawn.
  auto* document = show_body("body { font-family: Nunito; font-size: 20px; } div { width: 100px; overflow: hidden; "
                             "white-space: nowrap; text-overflow: ellipsis; } span { color: #ff0000; }",
                             "<div id='box'>W<span id='s'>WWWWWWWWWW</span>WWW</div>");
  frame();
  Rml::Element* box = document->GetElementById("box");
  Rml::Element* before = box->GetChild(0);
  Rml::Element* inside = document->GetElementById("s")->GetChild(0);
  Rml::Element* after = box->GetChild(2);
  ASSERT_EQ(before->state().node.fragments.size(), 1u);
  EXPECT_FALSE(before->state().node.fragments[0].ellipsis);
  ASSERT_EQ(inside->state().node.fragments.size(), 1u);
  EXPECT_TRUE(inside->state().node.fragments[0].ellipsis);
  ASSERT_EQ(after->state().node.fragments.size(), 1u);
  EXPECT_FALSE(after->state().node.fragments[0].ellipsis);
  EXPECT_EQ(after->state().node.fragments[0].size.x, 0.0f);  // nothing of it is drawn
  EXPECT_TRUE(after->state().geometry.empty());
}

}  // namespace
}  // namespace pvr::test
