/// @file document_test.cpp Documents from markup: the tree, attributes,
/// queries, bad documents, and what a steady frame compiles.
#include <gtest/gtest.h>

#include "rml/element_state.h"
#include "rml/toolkit_fixture.h"

namespace pvr::test {
namespace {

TEST_F(ToolkitTest, BuildsTheTreeWithAttributesAndEntities) {
  auto* document = show(R"(<rml><head><title>Title &amp; more</title></head>
    <body open-focus="b"><div id="a" class="x y"><p>one&nbsp;two &middot; &#8734;</p><span action="go"/></div>
    <img src="picture:p"/><input type="text"/><textarea>x</textarea></body></rml>)");
  EXPECT_EQ(document->GetTitle(), "Title & more");
  // The document is itself the body element, so the body's attributes are read straight from it
  // and a selector such as "body p" can match with the document as the ancestor.
  EXPECT_EQ(document->GetTagName(), "body");
  ASSERT_NE(document->GetAttribute("open-focus"), nullptr);
  EXPECT_EQ(*document->GetAttribute("open-focus")->GetString(), "b");
  Rml::Element* a = document->GetElementById("a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsClassSet("x"));
  EXPECT_TRUE(a->IsClassSet("y"));
  // Entities come out as UTF-8: &nbsp; is C2 A0, &middot; is C2 B7, and &#8734; (U+221E) is E2 88
  // 9E.
  EXPECT_EQ(a->GetInnerText(), "one\xC2\xA0two \xC2\xB7 \xE2\x88\x9E");
  EXPECT_EQ(document->QuerySelector("[action]")->GetTagName(), "span");
  EXPECT_EQ(document->QuerySelector("div > p")->GetTagName(), "p");
  EXPECT_EQ(document->QuerySelector("body p"), document->QuerySelector("p"));
  // The span closes itself and follows the p as a sibling, so nothing is its child.
  EXPECT_EQ(document->QuerySelector("span > p"), nullptr);
  EXPECT_EQ(document->QuerySelector("#a.y")->GetId(), "a");
  Rml::ElementList inputs;
  document->QuerySelectorAll(inputs, "input, textarea");
  EXPECT_EQ(inputs.size(), 2u);
  EXPECT_EQ(document->GetElementById("none"), nullptr);
}

TEST_F(ToolkitTest, BadDocumentsLogAndShowWhatTheyCan) {
  struct Case {
    std::string rml;
    std::string logged;
    std::string kept_id;  // an element that must still be there
  };
  // Each case checks one logged message only. The style sheet case has further errors after the
  // unknown property, and they must not cost the body its paragraph.
  const Case cases[] = {
      {"<rml><body><div id='k'>text<p>unclosed</div></body></rml>", "mismatch", "k"},
      {"<rml><body><div id='k'>text", "[test] line 1", "k"},
      {"<rml><head><link type='text/rcss' href='missing.rcss'/></head><body><p id='k'>x</p></body></rml>",
       "the style sheet missing.rcss doesn't open", "k"},
      {"<rml><head><style>p { colour: red; width: wide; } @media x { p { } } p {</style></head>"
       "<body><p id='k'>x</p></body></rml>",
       "unknown property colour", "k"},
      {"<rml><body><img id='k' src='nowhere.png'/></body></rml>", "the picture nowhere.png doesn't load", "k"},
      {"<html><body><p id='k'/></body></html>", "not <rml>", "k"},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so a message left by an earlier document can't satisfy this one.
    system.lines.clear();
    auto* document = show(c.rml);
    // The frame runs before the log is checked, so messages that come only while the document is
    // laid out or drawn count too.
    frame();
    EXPECT_TRUE(system.logged(c.logged)) << c.rml;
    EXPECT_NE(document->GetElementById(c.kept_id), nullptr) << c.rml;
    document->Close();
  }
  // Nothing at all still gives a document.
  auto* empty = show("");
  EXPECT_EQ(empty->GetNumChildren(), 0);
  EXPECT_FALSE(system.problems.empty());
}

TEST_F(ToolkitTest, MarkupNestedTooDeepIsLeftOut) {
  std::string rml = "<rml><body>";
  for (int i = 0; i < 10000; ++i) rml += "<div id='d" + std::to_string(i) + "'>";
  rml += "deep";
  for (int i = 0; i < 10000; ++i) rml += "</div>";
  auto* document = show(rml + "<p id='after'>after</p></body></rml>");
  frame();
  // The ids start at 0, so the 128 divs that are kept are d0 to d127, and d128 is the first one
  // dropped.
  EXPECT_NE(document->GetElementById("d127"), nullptr);
  EXPECT_EQ(document->GetElementById("d128"), nullptr);
  // The paragraph follows all the closing tags, so dropping the deep elements must not end the
  // parse or swallow what comes after them.
  EXPECT_NE(document->GetElementById("after"), nullptr);
  EXPECT_TRUE(system.logged("[test]: elements nested more than 128 deep are left out"));
}

TEST_F(ToolkitTest, TextWithoutAnyStyleShows) {
  // Nothing set on the elements: their style equals the starting one.
  show("<rml><body><span>plain</span> text</body></rml>");
  frame();
  int textured = 0;
  for (const auto& draw : render.draws) textured += draw.texture != 0 ? 1 : 0;
  // One textured draw is for the span's text and one for the text after it.
  EXPECT_EQ(textured, 2);
}

TEST_F(ToolkitTest, AMissingFileGivesNoDocument) {
  EXPECT_EQ(context->LoadDocument("no/such/page.rml"), nullptr);
  EXPECT_TRUE(system.logged("the document no/such/page.rml doesn't open"));
}

TEST_F(ToolkitTest, ASteadyFrameCompilesNothing) {
  render.pictures["picture:p"] = {4, 4};
  show_body("body { font-family: Nunito; font-size: 16px; } div { background-color: #336; border: 2px #fff; "
            "border-radius: 4px; }",
            "<div>Some text <span>in a span</span></div><img src='picture:p'/>");
  frame();
  EXPECT_GT(render.counts.compiled, 0);
  EXPECT_GT(render.counts.rendered, 0);
  // Read before clear(), which sets the counts back to zero.
  const int drawn = render.counts.rendered;
  render.clear();
  frame();
  EXPECT_EQ(render.counts.compiled, 0);
  EXPECT_EQ(render.counts.generated, 0);
  EXPECT_EQ(render.counts.loaded, 0);
  // The same number of draws as before shows that the second frame reuses the compiled geometry,
  // where zero compiles alone would also fit a frame that draws nothing.
  EXPECT_EQ(render.counts.rendered, drawn);
}

TEST_F(ToolkitTest, AReleasedPictureLoadsAgainOnceOnly) {
  render.pictures["picture:map"] = {8, 8};
  show_body("", "<img src='picture:map'/><img src='picture:map'/>");
  frame();
  // Both images name the same source and share one texture, so one load, and later one release,
  // serves the two.
  EXPECT_EQ(render.counts.loaded, 1);
  render.clear();
  EXPECT_TRUE(Rml::ReleaseTexture("picture:map", &render));
  EXPECT_EQ(render.counts.released_textures, 1);
  frame();
  // The first frame after the release loads the picture again; the second must find it already
  // loaded, which keeps the count at 1.
  frame();
  EXPECT_EQ(render.counts.loaded, 1);
  EXPECT_EQ(render.loaded_sources, std::vector<std::string>{"picture:map"});
  EXPECT_FALSE(Rml::ReleaseTexture("picture:other", &render));
}

TEST_F(ToolkitTest, AReplacedPictureOfAnotherSizeMovesTheLayout) {
  render.pictures["picture:map"] = {10, 10};
  auto* document = show_body("", "<img id='i' src='picture:map'/>");
  frame();
  EXPECT_EQ(document->GetElementById("i")->GetBox().GetSize().x, 10.0f);
  render.pictures["picture:map"] = {20, 5};
  // Releasing the texture makes the next frame load the source again, and the new 20 by 5 size
  // then replaces the 10 by 10 box.
  Rml::ReleaseTexture("picture:map");
  frame();
  EXPECT_EQ(document->GetElementById("i")->GetBox().GetSize(), (Rml::Vector2f{20.0f, 5.0f}));
}

TEST_F(ToolkitTest, ObserversForgetElementsThatDie) {
  auto* document = show_body("", "<div id='a'><p id='b'/></div>");
  auto observer = document->GetElementById("b")->GetObserverPtr();
  auto document_observer = document->GetObserverPtr();
  EXPECT_TRUE(observer);
  document->Close();
  // Close() only schedules the end: the elements live until the context's Update(), so a pointer
  // to them is still good here. The observers don't keep them alive after that, neither the
  // document's own nor that of the nested p.
  EXPECT_TRUE(observer);  // gone at the next update
  context->Update();
  EXPECT_FALSE(observer);
  EXPECT_FALSE(document_observer);
  EXPECT_EQ(context->GetNumDocuments(), 0);
}

}  // namespace
}  // namespace pvr::test
