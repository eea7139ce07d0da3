/// @file layout_test.cpp The layout module on trees built by hand: block
/// flow, inline lines, flexbox and positioning, with words of given widths.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "rml/layout/layout.h"
#include "rml/style/style_sheet.h"

namespace Rml::Layout {
namespace {

// A tree of nodes whose styles are written as declarations.
class Tree {
 public:
  Node& box(Node* parent, const std::string& style) {
    auto& values = styles_.emplace_back(Style::initial_values(parent != nullptr ? parent->style : nullptr));
    values.display_value = Style::Display::Block;
    const auto declarations = Style::parse_declarations(style, "[test]");
    std::vector<const Style::Declaration*> pointers;
    for (const auto& d : declarations) pointers.push_back(&d);
    Style::apply_declarations(values, pointers, {});
    Node& node = nodes_.emplace_back();
    node.style = &values;
    node.font = {8.0f, 2.0f};
    attach(parent, node);
    return node;
  }
  /// Text of words of the given widths, each followed by a space of 4.
  Node& text(Node* parent, std::vector<float> widths, bool last_space = true) {
    auto& words = words_.emplace_back();
    for (std::size_t i = 0; i < widths.size(); ++i) {
      words.push_back({widths[i], (i + 1 < widths.size() || last_space) ? 4.0f : 0.0f, false});
    }
    Node& node = nodes_.emplace_back();
    node.kind = Node::Kind::Text;
    node.style = parent->style;
    node.words = &words;
    node.font = {8.0f, 2.0f};
    attach(parent, node);
    return node;
  }

 private:
  static void attach(Node* parent, Node& node) {
    node.parent = parent;
    if (parent != nullptr) parent->children.push_back(&node);
  }
  std::deque<Style::ComputedValues> styles_;
  std::deque<Node> nodes_;
  std::deque<std::vector<Word>> words_;
};

Vector2f at(const Node& node) {
  Vector2f p;
  for (const Node* n = &node; n != nullptr; n = n->parent) p += n->offset;
  return p;
}

TEST(Layout, BlocksStackWithTheirEdges) {
  Tree tree;
  Node& root = tree.box(nullptr, "padding: 10px; line-height: 12px");
  Node& a = tree.box(&root, "height: 20px; margin: 5px; border-width: 1px; padding: 2px");
  Node& b = tree.box(&root, "width: 50%; height: 10px; margin-left: auto; margin-right: auto");
  Node& c = tree.box(&root, "width: 100px; height: 10px; box-sizing: border-box; padding: 0 10px; min-height: 30px");
  layout_root(root, {200, 100});
  EXPECT_EQ(root.content_size, (Vector2f{180, 5 + 26 + 5 + 10 + 30}));
  EXPECT_EQ(at(a), (Vector2f{15, 15}));
  EXPECT_EQ(a.content_size, (Vector2f{180 - 10 - 6, 20}));
  EXPECT_EQ(at(b), (Vector2f{10 + 45, 10 + 36}));
  EXPECT_EQ(c.content_size, (Vector2f{80, 30}));
}

TEST(Layout, TextWrapsAtSpacesAndAligns) {
  struct Case {
    std::string style;
    float width;
    std::vector<float> words;
    std::vector<std::vector<float>> lines;  // x of each word, line by line
  };
  const Case cases[] = {
      {"", 100, {30, 30, 30, 30}, {{0, 34, 68}, {0}}},
      {"", 70, {30, 30, 30}, {{0, 34}, {0}}},
      {"text-align: right", 70, {30, 30, 30}, {{6, 40}, {40}}},
      {"text-align: center", 70, {30, 30, 30}, {{3, 37}, {20}}},
      {"white-space: nowrap", 70, {30, 30, 30}, {{0, 34, 68}}},
      {"", 20, {30, 30}, {{0}, {0}}},  // a word wider than the line stays whole
  };
  for (const auto& c : cases) {
    Tree tree;
    Node& root = tree.box(nullptr, "line-height: 10px; " + c.style);
    Node& text = tree.text(&root, c.words);
    layout_root(root, {c.width, 100});
    std::vector<std::vector<float>> lines;
    for (const auto& f : text.fragments) {
      std::vector<float> xs;
      float x = f.position.x;
      for (int w = f.first_word; w < f.first_word + f.word_count; ++w) {
        xs.push_back(x);
        x += c.words[static_cast<std::size_t>(w)] + 4;
      }
      lines.push_back(xs);
    }
    EXPECT_EQ(lines, c.lines) << c.style << " width " << c.width;
    EXPECT_EQ(root.content_size.y, 10.0f * static_cast<float>(c.lines.size())) << c.style;
  }
}

TEST(Layout, WordsRunOnAcrossInlineBoxesWithoutBreakingBetweenThem) {
  Tree tree;
  Node& root = tree.box(nullptr, "line-height: 10px");
  tree.text(&root, {30, 20}, false);  // "aaa bb" and then "<span>cc dd</span>", "cc" glued to "bb"
  Node& span = tree.box(&root, "display: inline; padding: 0 3px; border-left-width: 1px");
  Node& inner = tree.text(&span, {10, 30}, false);
  layout_root(root, {60, 100});
  // "bb" and "cc" can't part: both go to the second line, "dd" to the third.
  ASSERT_EQ(inner.fragments.size(), 2u);
  EXPECT_EQ(at(inner) + inner.fragments[0].position, (Vector2f{20 + 4, 10 + 8}));
  EXPECT_EQ(at(inner) + inner.fragments[1].position, (Vector2f{0, 20 + 8}));
  // One fragment of the span per line, its left edge only on the first.
  ASSERT_EQ(span.fragments.size(), 2u);
  EXPECT_EQ(at(span) + span.fragments[0].position, (Vector2f{20, 10}));
  EXPECT_EQ(span.fragments[0].size.x, 1 + 3 + 10);
  EXPECT_EQ(at(span) + span.fragments[1].position, (Vector2f{0, 20}));
  EXPECT_EQ(span.fragments[1].size.x, 30 + 3);
  EXPECT_EQ(root.content_size.y, 30);
}

TEST(Layout, ItemsDownAColumnKeepTheirContentUnlessTheyScroll) {
  Tree tree;
  Node& root = tree.box(nullptr, "display: flex; flex-direction: column; height: 50px; width: 100px; line-height: 10px");
  // Three lines of text each: 30 px tall, in a column only 50 px tall.
  Node& kept = tree.box(&root, "");
  tree.text(&kept, {90, 90, 90});
  Node& scrolled = tree.box(&root, "overflow-y: auto");
  tree.text(&scrolled, {90, 90, 90});
  layout_root(root, {1000, 1000});
  EXPECT_EQ(kept.border_size().y, 30);
  EXPECT_EQ(scrolled.border_size().y, 20);
}

TEST(Layout, SpacesBetweenInlineBoxesCountInTheWidestSize) {
  Tree tree;
  // "<span>aa</span> <span>bb</span> cc" in a box as wide as it needs.
  Node& root = tree.box(nullptr, "display: flex; line-height: 10px");
  Node& item = tree.box(&root, "");
  tree.text(&tree.box(&item, "display: inline"), {20}, false);
  tree.text(&item, {0}, true);
  tree.text(&tree.box(&item, "display: inline"), {20}, false);
  Node& last = tree.text(&item, {0, 20}, false);
  layout_root(root, {1000, 1000});
  EXPECT_EQ(item.border_size().x, 20 + 4 + 20 + 4 + 20);
  // Every word on the one line.
  ASSERT_EQ(last.fragments.size(), 1u);
  EXPECT_EQ(at(last).y + last.fragments[0].position.y, at(item).y + 8);
}

TEST(Layout, InlineBlocksSitOnTheBaseline) {
  Tree tree;
  Node& root = tree.box(nullptr, "line-height: 10px");
  tree.text(&root, {20});
  Node& block = tree.box(&root, "display: inline-block; width: 30px; height: 25px; margin: 2px");
  layout_root(root, {200, 100});
  EXPECT_EQ(at(block), (Vector2f{24 + 2, 2}));
  // The line is as tall as the block's margin box above the baseline and the
  // text's part below it.
  EXPECT_EQ(root.content_size.y, 29 + 2);
}

struct FlexCase {
  std::string container;
  std::vector<std::string> items;
  std::vector<Vector2f> positions;
  std::vector<Vector2f> sizes;
};

class FlexLayout : public ::testing::TestWithParam<FlexCase> {};

TEST_P(FlexLayout, PlacesItems) {
  const auto& c = GetParam();
  Tree tree;
  Node& root = tree.box(nullptr, "width: 300px; height: 200px; display: flex; " + c.container);
  std::vector<Node*> items;
  for (const auto& style : c.items) items.push_back(&tree.box(&root, style));
  layout_root(root, {1000, 1000});
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(at(*items[i]), c.positions[i]) << "item " << i;
    EXPECT_EQ(items[i]->border_size(), c.sizes[i]) << "item " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlexLayout,
    ::testing::Values(
        // Grow shares the free space by factor; stretch fills the cross size.
        FlexCase{"", {"width: 50px; flex-grow: 1", "width: 50px; flex-grow: 3"},
                 {{0, 0}, {100, 0}}, {{100, 200}, {200, 200}}},
        // Shrink by factor times base size; a min-width stops it.
        FlexCase{"", {"width: 200px", "width: 200px; min-width: 180px"}, {{0, 0}, {120, 0}}, {{120, 200}, {180, 200}}},
        // Max sizes hold, and the rest goes to the others.
        FlexCase{"", {"flex: 1; max-width: 50px", "flex: 1"}, {{0, 0}, {50, 0}}, {{50, 200}, {250, 200}}},
        // Wrapping with gaps, lines as tall as their tallest item.
        FlexCase{"flex-wrap: wrap; gap: 10px 20px; align-items: flex-start; align-content: flex-start",
                 {"width: 100px; height: 30px", "width: 100px; height: 40px", "width: 100px; height: 20px"},
                 {{0, 0}, {120, 0}, {0, 50}}, {{100, 30}, {100, 40}, {100, 20}}},
        // Justification and cross alignment.
        FlexCase{"justify-content: space-between; align-items: center",
                 {"width: 50px; height: 20px", "width: 50px; height: 40px; align-self: flex-end", "width: 50px; height: 20px"},
                 {{0, 90}, {125, 160}, {250, 90}}, {{50, 20}, {50, 40}, {50, 20}}},
        FlexCase{"justify-content: space-evenly", {"width: 60px", "width: 60px", "width: 60px"},
                 {{30, 0}, {120, 0}, {210, 0}}, {{60, 200}, {60, 200}, {60, 200}}},
        FlexCase{"justify-content: space-around", {"width: 60px", "width: 60px", "width: 60px"},
                 {{20, 0}, {120, 0}, {220, 0}}, {{60, 200}, {60, 200}, {60, 200}}},
        FlexCase{"justify-content: center; flex-direction: row-reverse", {"width: 50px", "width: 100px"},
                 {{175, 0}, {75, 0}}, {{50, 200}, {100, 200}}},
        // Columns: basis on the height, grow down the main axis.
        FlexCase{"flex-direction: column; align-items: flex-end",
                 {"height: 50px; width: 10px", "flex: 1 1 0px; width: 20px; margin: 5px"},
                 {{290, 0}, {275, 55}}, {{10, 50}, {20, 140}}}));

TEST(Layout, TextInAFlexContainerIsAnItemAndSpacesAreNone) {
  Tree tree;
  Node& root = tree.box(nullptr, "display: flex; width: 300px; justify-content: space-between; line-height: 10px");
  Node& first = tree.box(&root, "width: 50px; height: 20px");
  tree.text(&root, {0}, true);  // only a space between the boxes: no item
  Node& second = tree.box(&root, "width: 50px; height: 20px");
  Node& text = tree.text(&root, {30, 40});
  Node& span = tree.box(&root, "display: inline; width: 20px");
  tree.text(&span, {10});
  layout_root(root, {1000, 1000});
  // Four items: the boxes, the text's anonymous block 74 wide, the span as a box.
  EXPECT_EQ(at(first).x, 0);
  const float between = (300 - 194) / 3.0f;
  EXPECT_EQ(at(second).x, 50 + between);
  ASSERT_EQ(text.fragments.size(), 1u);
  EXPECT_EQ(at(text).x + text.fragments[0].position.x, 100 + 2 * between);
  EXPECT_EQ(at(span).x, 300 - 20);
  EXPECT_EQ(span.border_size().x, 20);
}

TEST(Layout, APositionedRootMovesByItsInsets) {
  Tree tree;
  Node& root = tree.box(nullptr, "position: absolute; right: 10px; bottom: 5%; width: 100px; height: 50px; "
                                 "margin: 2px");
  layout_root(root, {400, 200});
  EXPECT_EQ(root.offset, (Vector2f{400 - 10 - 2 - 100, 200 - 10 - 2 - 50}));
}

TEST(Layout, AbsoluteBoxesUseTheirContainingBlock) {
  Tree tree;
  Node& root = tree.box(nullptr, "width: 400px; height: 300px");
  Node& holder = tree.box(&root, "position: relative; margin-left: 50px; width: 200px; height: 100px; "
                                 "border-width: 2px; top: 10px");
  Node& wrapper = tree.box(&holder, "height: 30px");
  Node& corner = tree.box(&wrapper, "position: absolute; right: 0px; bottom: 0px; width: 20px; height: 10px");
  Node& stretched = tree.box(&wrapper, "position: absolute; left: 10px; right: 10px; top: 5px; bottom: 5px");
  Node& in_place = tree.box(&wrapper, "position: absolute; width: 5px; height: 5px");
  Node& outside = tree.box(&root, "position: absolute; left: 50%; top: 25%; width: 10%; height: 10px");
  layout_root(root, {400, 300});
  // Offsets count from the padding box of the nearest positioned ancestor,
  // which is itself shifted by its relative offset.
  EXPECT_EQ(at(corner), (Vector2f{50 + 2 + 200 - 20, 10 + 2 + 100 - 10}));
  EXPECT_EQ(stretched.border_size(), (Vector2f{180, 90}));
  EXPECT_EQ(at(stretched), (Vector2f{50 + 2 + 10, 10 + 2 + 5}));
  EXPECT_EQ(at(in_place), (Vector2f{52, 12}));
  EXPECT_EQ(at(outside), (Vector2f{200, 75}));
  EXPECT_EQ(outside.border_size().x, 40);
  // Absolute boxes take no room in the flow.
  EXPECT_EQ(wrapper.content_size.y, 30);
}

TEST(Layout, ShrinkToFitAndPercentHeights) {
  Tree tree;
  Node& root = tree.box(nullptr, "width: 400px; height: 300px");
  Node& half = tree.box(&root, "height: 50%");
  Node& auto_height = tree.box(&root, "");
  Node& inner = tree.box(&auto_height, "height: 50%");  // no definite height above: auto
  tree.text(&inner, {40, 40});
  Node& floating = tree.box(&root, "position: absolute; line-height: 10px");
  tree.text(&floating, {40, 40});
  layout_root(root, {400, 300});
  EXPECT_EQ(half.content_size.y, 150);
  EXPECT_EQ(inner.content_size.y, inner.style->line_height_pixels());
  EXPECT_EQ(floating.content_size.x, 84);
}

TEST(Layout, OverflowCountsWhatSticksOut) {
  Tree tree;
  Node& root = tree.box(nullptr, "width: 100px; height: 50px; padding: 5px; overflow: hidden");
  tree.box(&root, "height: 200px; width: 300px; margin-bottom: 10px");
  layout_root(root, {1000, 1000});
  EXPECT_EQ(root.overflow_size, (Vector2f{305, 215}));
}

// A box that scrolls lays out what it holds clear of its bar's strip, less
// what its right padding already leaves; one whose content fits keeps the
// whole width.
TEST(Layout, ABoxThatScrollsKeepsItsBarsStripClear) {
  struct Case {
    const char* style;
    float item_height;
    float item_width;
  };
  const Case cases[] = {
      {"overflow-y: auto", 200, 100 - kScrollMarkStrip},
      {"overflow-y: scroll", 200, 100 - kScrollMarkStrip},
      {"overflow-y: auto; padding-right: 3px", 200, 100 - (kScrollMarkStrip - 3)},
      {"overflow-y: auto; padding-right: 12px", 200, 100},
      {"overflow-y: auto", 40, 100},   // it fits: no bar
      {"overflow: hidden", 200, 100},  // it clips but doesn't scroll
  };
  for (const auto& c : cases) {
    Tree tree;
    Node& root = tree.box(nullptr, std::string("width: 100px; height: 50px; ") + c.style);
    Node& item = tree.box(&root, "height: " + std::to_string(static_cast<int>(c.item_height)) + "px");
    // A flex column's items are stretched to the width left to them.
    Node& column = tree.box(nullptr, std::string("display: flex; flex-direction: column; width: 100px; height: 50px; ") +
                                         c.style);
    Node& stretched = tree.box(&column, "height: " + std::to_string(static_cast<int>(c.item_height)) + "px; flex-shrink: 0");
    layout_root(root, {1000, 1000});
    layout_root(column, {1000, 1000});
    EXPECT_EQ(item.border_size().x, c.item_width) << c.style << ", " << c.item_height;
    EXPECT_EQ(stretched.border_size().x, c.item_width) << c.style << ", " << c.item_height << " in a column";
    EXPECT_EQ(root.border_size().x, 100 + root.padding.right) << c.style;
  }
}

}  // namespace
}  // namespace Rml::Layout
