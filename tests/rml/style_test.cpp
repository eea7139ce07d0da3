/// @file style_test.cpp Declarations, selectors and the cascade: what
/// elements compute from their sheets, their style attribute and their state.
#include <gtest/gtest.h>

#include "rml/style/property.h"
#include "rml/style/style_sheet.h"
#include "rml/toolkit_fixture.h"

namespace pvr::test {
namespace {

using Rml::Style::Declaration;
using Rml::Style::PropertyId;
using Unit = Rml::Style::Value::Unit;

// Each case goes through parse_declaration, which appends longhands to a vector. A shorthand is
// refused as a whole: "2px nonsense" starts with a good width, yet nothing of it may be left in
// the vector.
TEST(StyleDeclarations, ShorthandsExpandAndBadValuesAddNothing) {
  struct Case {
    std::string name;
    std::string value;
    // Units aren't compared, only the bare numbers, so "2em" is expected as 2 and "4dp" as 4. An
    // empty list marks a value that must be refused.
    std::vector<std::pair<PropertyId, float>> numbers;  // longhands and their numbers, in order
  };
  const Case cases[] = {
      {"margin", "1px 2px", {{PropertyId::MarginTop, 1}, {PropertyId::MarginRight, 2}, {PropertyId::MarginBottom, 1},
                             {PropertyId::MarginLeft, 2}}},
      {"padding", "1px 2px 3px", {{PropertyId::PaddingTop, 1}, {PropertyId::PaddingRight, 2},
                                  {PropertyId::PaddingBottom, 3}, {PropertyId::PaddingLeft, 2}}},
      {"flex", "2", {{PropertyId::FlexGrow, 2}, {PropertyId::FlexShrink, 1}, {PropertyId::FlexBasis, 0}}},
      {"flex", "1 0 30px", {{PropertyId::FlexGrow, 1}, {PropertyId::FlexShrink, 0}, {PropertyId::FlexBasis, 30}}},
      {"gap", "4dp 8dp", {{PropertyId::RowGap, 4}, {PropertyId::ColumnGap, 8}}},
      {"font-weight", "bold", {{PropertyId::FontWeight, 700}}},
      {"z-index", "-3", {{PropertyId::ZIndex, -3}}},
      {"border-top-width", "2em", {{PropertyId::BorderTopWidth, 2}}},
      {"margin", "1px 2px 3px 4px 5px", {}},
      {"width", "wide", {}},
      {"z-index", "1.5", {}},
      {"display", "grid", {}},
      {"flex", "1 2 3 4", {}},
      {"border", "2px nonsense", {}},
  };
  for (const auto& c : cases) {
    // A fresh vector for each case, as the parser adds to what is there and the size check below
    // counts everything in it.
    std::vector<Declaration> out;
    const auto result = Rml::Style::parse_declaration(c.name, c.value, out);
    // Ties the result to the list: Ok exactly when longhands are expected. Which of the other
    // results a bad value gives is left open here.
    EXPECT_EQ(result == Rml::Style::ParseResult::Ok, !c.numbers.empty()) << c.name << ": " << c.value;
    // Stops the test on a wrong count, since the loop below indexes both lists by the same number.
    ASSERT_EQ(out.size(), c.numbers.size()) << c.name << ": " << c.value;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].id, c.numbers[i].first) << c.name << ": " << c.value;
      EXPECT_EQ(out[i].value.number, c.numbers[i].second) << c.name << ": " << c.value;
    }
  }
  // A name the parser doesn't know has a result of its own, apart from that of a known name with a
  // bad value.
  std::vector<Declaration> out;
  EXPECT_EQ(Rml::Style::parse_declaration("colour", "red", out), Rml::Style::ParseResult::UnknownProperty);
}

// Short forms double each digit, so "#1234" has the alpha 0x44. The alpha of rgba may be a
// fraction, 0.5 * 255 = 127.5 rounded up to 128, or a plain byte, as 128 in the case after it.
// Text that is no colour gives an empty optional, not a default colour.
TEST(StyleDeclarations, Colours) {
  const std::pair<std::string, std::optional<Rml::Colourb>> cases[] = {
      {"#fff", Rml::Colourb{255, 255, 255, 255}},    {"#1234", Rml::Colourb{0x11, 0x22, 0x33, 0x44}},
      {"#102030", Rml::Colourb{16, 32, 48, 255}},    {"#10203040", Rml::Colourb{16, 32, 48, 64}},
      {"rgb(1, 2, 3)", Rml::Colourb{1, 2, 3, 255}},  {"rgba(1, 2, 3, 0.5)", Rml::Colourb{1, 2, 3, 128}},
      {"rgba(1,2,3,128)", Rml::Colourb{1, 2, 3, 128}}, {"transparent", Rml::Colourb{0, 0, 0, 0}},
      {"#12", std::nullopt},                         {"rgb(1, 2)", std::nullopt},
      {"#ggg", std::nullopt},                        {"blurple", std::nullopt},
  };
  for (const auto& [text, colour] : cases) EXPECT_EQ(Rml::Style::parse_colour(text), colour) << text;
}

TEST(StyleSelectors, ParseOrRefuse) {
  EXPECT_TRUE(Rml::Style::parse_selectors("div > p.a#b[action]:focus-visible, span *"));
  // One bad selector spoils the whole list: "p, " is refused for the empty place after its comma,
  // although "p" alone would parse.
  for (const char* bad : {"", "div >", "> p", "p..a", "a[b=c]", "#", "p, ", "a:"}) {
    EXPECT_FALSE(Rml::Style::parse_selectors(bad)) << bad;
  }
  // Looks at the first selector of the list only and dereferences the result unchecked, so it may
  // be given only text that parses.
  const auto specificity = [](const char* text) { return (*Rml::Style::parse_selectors(text))[0].specificity; };
  // Specificity compares by kind before count: one id outweighs a tag with three classes, and one
  // class outweighs two tags.
  EXPECT_GT(specificity("#a"), specificity("p.a.b.c"));
  EXPECT_GT(specificity("p.a"), specificity("div p"));
  // Classes, attributes and pseudo-classes weigh the same, so between them the place in the sheet
  // decides.
  EXPECT_EQ(specificity(".a"), specificity("[x]"));
  EXPECT_EQ(specificity(".a"), specificity(":focus"));
}

// The rules overlap on purpose: each paragraph is matched by several, and the expected value shows
// which one won.
TEST_F(ToolkitTest, TheCascadeOrdersBySpecificityThenPlace) {
  auto* document = show_body(
      "p { color: #010101; } .a { color: #020202; } p { background-color: #0a0a0a; } #x { color: #030303; } "
      ".a { color: #040404; } div p { width: 10px; } div > p { width: 20px; } body p { height: 5px; }",
      "<div><p id='x' class='a'/><p class='a' style='color: #050505; height: 7px'/><span><p/></span></div>");
  const auto& first = document->GetElementById("x")->GetComputedValues();
  // The id wins although a class rule for the same property comes later in the sheet.
  EXPECT_EQ(first.color, (Rml::Colourb{3, 3, 3, 255}));
  // The background is set by the weaker "p" rule alone. Losing on colour doesn't cost that rule
  // its other properties.
  EXPECT_EQ(first.background_color, (Rml::Colourb{10, 10, 10, 255}));
  // "div p" and "div > p" are equally specific and both match, so the later one gives 20.
  EXPECT_EQ(first.width, Rml::Style::Length::Pixels(20));
  Rml::ElementList paragraphs;
  document->QuerySelectorAll(paragraphs, "p");
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(paragraphs[1]->GetComputedValues().color, (Rml::Colourb{5, 5, 5, 255}));
  // The style attribute's 7px beats the 5px of "body p", though that rule matches too.
  EXPECT_EQ(paragraphs[1]->GetComputedValues().height, Rml::Style::Length::Pixels(7));
  // This paragraph sits in a span, so "div > p" doesn't reach it and the 10px of "div p" stands.
  EXPECT_EQ(paragraphs[2]->GetComputedValues().width, Rml::Style::Length::Pixels(10));
  // SetProperty wins over the sheet and the style attribute.
  ASSERT_TRUE(paragraphs[1]->SetProperty("color", "#060606"));
  // A value that doesn't parse is refused and leaves the earlier one in force, as the colour after
  // the update shows.
  EXPECT_FALSE(paragraphs[1]->SetProperty("color", "nope"));
  // Computed values are read only after an update, which is when a changed property takes effect.
  context->Update();
  EXPECT_EQ(paragraphs[1]->GetComputedValues().color, (Rml::Colourb{6, 6, 6, 255}));
  // Removing the property uncovers the style attribute's colour again, so setting it must not have
  // overwritten that attribute's value.
  paragraphs[1]->RemoveProperty("color");
  context->Update();
  EXPECT_EQ(paragraphs[1]->GetComputedValues().color, (Rml::Colourb{5, 5, 5, 255}));
}

TEST_F(ToolkitTest, RulesMatchWhateverPartOfTheSubjectTheyAreFiledBy) {
  // Filed by an id, by a first class the element holds second, by a tag
  // under a class and by nothing at all: each still matches, in its place.
  auto* document = show_body(
      "#x.a { width: 1px; } .b.a { height: 2px; } .a span { color: #010203; } * { padding-left: 3px; } "
      "[lit] { padding-right: 4px; } .c#x { width: 9px; }",
      "<div id='x' class='a b' lit=''><span id='s'>t</span></div>");
  const auto& div = document->GetElementById("x")->GetComputedValues();
  // The last rule names this element's id as well, but also a class it lacks. Its 9px must not
  // apply, so finding a rule by the id doesn't replace matching the rest of the selector.
  EXPECT_EQ(div.width, Rml::Style::Length::Pixels(1));
  // The selector lists the classes as b then a, the element as a then b; the order makes no
  // difference.
  EXPECT_EQ(div.height, Rml::Style::Length::Pixels(2));
  EXPECT_EQ(div.padding.left, Rml::Style::Length::Pixels(3));
  EXPECT_EQ(div.padding.right, Rml::Style::Length::Pixels(4));
  const auto& span = document->GetElementById("s")->GetComputedValues();
  EXPECT_EQ(span.color, (Rml::Colourb{1, 2, 3, 255}));
  // The rule for "*" matches the span itself. Padding isn't inherited, so the 3px can't have come
  // from the div.
  EXPECT_EQ(span.padding.left, Rml::Style::Length::Pixels(3));
}

// Sharing is judged by address: two documents with equal style text must hand out the same sheet
// object, not merely equal ones.
TEST_F(ToolkitTest, DocumentsWithTheSameSheetsShareThemAndAChangedSheetIsReadAgain) {
  auto* first = show_body("p { width: 5px; }", "<p id='p'/>");
  auto* second = show_body("p { width: 5px; }", "<p id='p'/>");
  // Differs by a single digit, and must get its own sheet while the other two documents are still
  // open.
  auto* changed = show_body("p { width: 6px; }", "<p id='p'/>");
  EXPECT_EQ(&first->GetStyleSheet(), &second->GetStyleSheet());
  EXPECT_NE(&first->GetStyleSheet(), &changed->GetStyleSheet());
  EXPECT_EQ(second->GetElementById("p")->GetComputedValues().width, Rml::Style::Length::Pixels(5));
  EXPECT_EQ(changed->GetElementById("p")->GetComputedValues().width, Rml::Style::Length::Pixels(6));
}

// Follows one chain of sizes at ratio 2: the div's 10dp are 20 pixels, the paragraph's 150% of
// that are 30, and the span's 2em of those are 60. Em lengths other than the font size count from
// the element's own size, so the div's 2em of padding are 40.
TEST_F(ToolkitTest, InheritanceAndUnits) {
  context->SetDensityIndependentPixelRatio(2.0f);
  auto* document = show_body(
      "div { font-size: 10dp; color: #102030; background-color: #ffffff; line-height: 1.5; padding-left: 2em; "
      "tab-index: auto; nav-up: #top; nav-down: none; nav-left: auto; cursor: pointer; } "
      "p { font-size: 150%; margin-left: 1em; } span { font-size: 2em; line-height: 30px; }",
      "<div id='d'><p id='p'><span id='s'>x</span></p></div>");
  // These references are read again after the ratio changes, so the test also relies on an update
  // refreshing the values in place.
  const auto& div = document->GetElementById("d")->GetComputedValues();
  const auto& p = document->GetElementById("p")->GetComputedValues();
  const auto& span = document->GetElementById("s")->GetComputedValues();
  EXPECT_EQ(div.font_size, 20.0f);
  EXPECT_EQ(div.padding.left, Rml::Style::Length::Pixels(40));
  EXPECT_EQ(p.font_size, 30.0f);
  EXPECT_EQ(p.margin.left, Rml::Style::Length::Pixels(30));
  EXPECT_EQ(span.font_size, 60.0f);
  // Inherited: colour, the line-height factor (against each own size), the cursor.
  EXPECT_EQ(p.color, div.color);
  // What is inherited is the factor 1.5, not the div's finished 30 pixels, so the paragraph gets
  // 1.5 * 30 = 45.
  EXPECT_EQ(p.line_height_pixels(), 45.0f);
  // The span's own length replaces the inherited factor, which would have given 90.
  EXPECT_EQ(span.line_height_pixels(), 30.0f);
  EXPECT_EQ(p.cursor, "pointer");
  // Not inherited: the background, tab-index and navigation.
  EXPECT_EQ(p.background_color.alpha, 0);
  EXPECT_EQ(div.tab_index(), Rml::Style::TabIndex::Auto);
  EXPECT_EQ(p.tab_index(), Rml::Style::TabIndex::None);
  // The target is kept as the bare id, without its "#".
  EXPECT_EQ(div.nav_up(), (Rml::Style::Nav{Rml::Style::Nav::Type::Id, "top"}));
  EXPECT_EQ(div.nav_down().type, Rml::Style::Nav::Type::None);
  EXPECT_EQ(div.nav_left().type, Rml::Style::Nav::Type::Auto);
  EXPECT_EQ(p.nav_up().type, Rml::Style::Nav::Type::None);
  // A new ratio computes everything again.
  context->SetDensityIndependentPixelRatio(1.5f);
  context->Update();
  // Now 10 * 1.5 = 15 for the div, which carries down the chain: 22.5 for the paragraph and twice
  // that, 45, for the span.
  EXPECT_EQ(div.font_size, 15.0f);
  EXPECT_EQ(span.font_size, 45.0f);
}

TEST_F(ToolkitTest, PseudoClassesClassesAndAttributesRestyle) {
  auto* document = show_body(
      "button { display: block; } button:focus { color: #ff0000; } button:focus-visible { background-color: #00ff00; } "
      ".lit > span { color: #0000ff; } [disabled] { display: none; }",
      "<button id='b'><span id='s'>x</span></button>");
  Rml::Element* button = document->GetElementById("b");
  Rml::Element* span = document->GetElementById("s");
  button->SetPseudoClass("focus", true);
  context->Update();
  EXPECT_EQ(button->GetComputedValues().color, (Rml::Colourb{255, 0, 0, 255}));
  EXPECT_EQ(span->GetComputedValues().color, (Rml::Colourb{255, 0, 0, 255}));  // inherited
  // Focus alone doesn't bring focus-visible with it: the two are separate states, and each has to
  // be set by the caller.
  EXPECT_EQ(button->GetComputedValues().background_color.alpha, 0);
  button->SetPseudoClass("focus-visible", true);
  button->SetClass("lit", true);
  context->Update();
  EXPECT_EQ(button->GetComputedValues().background_color, (Rml::Colourb{0, 255, 0, 255}));
  // A rule that matches the span directly beats the red it would inherit from the button, which
  // still has focus.
  EXPECT_EQ(span->GetComputedValues().color, (Rml::Colourb{0, 0, 255, 255}));
  // SetClass keeps the class attribute in step, so selectors and readers of the attribute see the
  // same classes.
  EXPECT_EQ(*button->GetAttribute("class")->GetString(), "lit");
  // The selector "[disabled]" names no value, so having the attribute is enough to match.
  button->SetAttribute("disabled", Rml::String());
  context->Update();
  EXPECT_EQ(button->GetComputedValues().display(), Rml::Style::Display::None);
  // The span's own display is unchanged; only its parent is gone. With true the ancestors count
  // and it is hidden, with false it is judged by itself.
  EXPECT_FALSE(span->IsVisible(true));
  EXPECT_TRUE(span->IsVisible(false));
  button->RemoveAttribute("disabled");
  button->SetPseudoClass("focus", false);
  context->Update();
  // Both changes are undone in one update: display falls back to the plain button rule, and the
  // colour to black, as no rule sets it any more.
  EXPECT_EQ(button->GetComputedValues().display(), Rml::Style::Display::Block);
  EXPECT_EQ(button->GetComputedValues().color, (Rml::Colourb{0, 0, 0, 255}));
}

// The added class changes only the background's colour, so one piece of geometry is compiled and
// the old one released. Higher counts would mean that the siblings or the text were rebuilt too.
TEST_F(ToolkitTest, AColourChangeRebuildsOnlyThatElement) {
  auto* document = show_body("div { height: 10px; background-color: #111111; } .on { background-color: #222222; }",
                             "<div id='a'/><div/><div/><p>text</p>");
  // The first frame builds the geometry of the whole page. Clearing the counts after it leaves
  // only the work caused by the class change.
  frame();
  render.clear();
  document->GetElementById("a")->SetClass("on", true);
  frame();
  EXPECT_EQ(render.counts.compiled, 1);
  EXPECT_EQ(render.counts.released_geometry, 1);
}

// The body's padding of 10 plus the margins of 7 and 5 puts the border box at (17, 15). The border
// of 2 and padding of 3 move the content 5 further in, to (22, 20).
TEST_F(ToolkitTest, ContentBoxesAreAbsolute) {
  auto* document = show_body("body { padding: 10px; } div { margin: 5px 0 0 7px; border: 2px #fff; padding: 3px; "
                             "width: 50px; height: 20px; }",
                             "<div id='a'/>");
  const Rml::Element* a = document->GetElementById("a");
  EXPECT_EQ(a->GetAbsoluteOffset(Rml::BoxArea::Border), (Rml::Vector2f{17, 15}));
  EXPECT_EQ(a->GetAbsoluteOffset(Rml::BoxArea::Content), (Rml::Vector2f{22, 20}));
  // Without an argument the size is that of the content box. The border box adds 5 on each side,
  // making 60 by 30, and the margin box adds only the left 7 and top 5, making 67 by 35.
  EXPECT_EQ(a->GetBox().GetSize(), (Rml::Vector2f{50, 20}));
  EXPECT_EQ(a->GetBox().GetSize(Rml::BoxArea::Border), (Rml::Vector2f{60, 30}));
  EXPECT_EQ(a->GetBox().GetSize(Rml::BoxArea::Margin), (Rml::Vector2f{67, 35}));
}

// Both boxes hold a paragraph of 40px in a height of 20px, but only the one with hidden overflow
// may set a scissor region.
TEST_F(ToolkitTest, ScissorFollowsOverflowOnly) {
  show_body("div { width: 50px; height: 20px; } .clip { overflow: hidden; position: absolute; left: 10px; top: 5px; } "
            "p { background-color: #fff; height: 40px; }",
            "<div class='clip'><p/></div><div><p/></div>");
  frame();
  ASSERT_EQ(render.regions.size(), 1u);
  // The region is given by its corners, not by corner and size: (10, 5) plus 50 by 20 ends at (60,
  // 25).
  EXPECT_EQ(render.regions[0], (Rml::Rectanglei{{10, 5}, {60, 25}}));
  EXPECT_EQ(render.counts.scissor_switches, 2);  // on for the box, off after it
}

}  // namespace
}  // namespace pvr::test
