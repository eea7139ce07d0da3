/// @file layout.cpp Block flow, boxes and absolute positioning.
#include "rml/layout/layout.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "rml/layout/layout_internal.h"

namespace Rml::Layout {

using Style::Display;
using Style::Length;
using Style::Position;

// Turns a tree of styled nodes into sizes and offsets, each offset being relative to the parent's
// border box. layout_root clears the cached widths and starts layout_box, which settles a node's
// width first, lays out its children through flex or block flow, and takes the height from them if
// the style gives none. Absolutely positioned nodes are only collected on the way, in a list that
// belongs to the nearest positioned ancestor, and placed once that ancestor's size is final.
// Relative shifts come last, in a walk of their own, so they change no size.
Node::Node() = default;
Node::~Node() = default;

bool wraps(const Style::ComputedValues& style) {
  return style.white_space != Style::WhiteSpace::Nowrap && style.white_space != Style::WhiteSpace::Pre;
}

// Independent of wraps(): Pre keeps spaces on unbroken lines, while Prewrap keeps them and still
// wraps.
bool keeps_spaces(const Style::ComputedValues& style) {
  return style.white_space == Style::WhiteSpace::Pre || style.white_space == Style::WhiteSpace::Prewrap;
}

namespace detail {

// Text is ruled out first, so a text node stays in the flow even when its style says Absolute.
bool out_of_flow(const Node& node) {
  return node.kind != Node::Kind::Text && node.style->position == Position::Absolute;
}

// The out_of_flow test comes before display, so an absolute box never joins an inline run, even
// with display Inline.
bool inline_level(const Node& node) {
  if (node.kind == Node::Kind::Text) return true;
  if (out_of_flow(node)) return false;
  const Display d = node.style->display();
  return d == Display::Inline || d == Display::InlineBlock;
}

// Looks at neither text nor position, so Flattener::add asks it only after ruling both out. A
// replaced node counts whatever its display is.
bool atomic_inline(const Node& node) {
  return node.kind == Node::Kind::Replaced || node.style->display() == Display::InlineBlock;
}

// Must run before extras_x, extras_y or specified_content are used, as they read the edges stored
// here. Percentages on all four sides, top and bottom included, resolve against the containing
// width: 10% of 200 is 20 for padding-top too. Padding is held at zero or more, while margins may
// stay negative.
void resolve_edges(Node& node, float containing_width) {
  const auto& s = *node.style;
  const auto side = [&](const Length& l) { return std::max(0.0f, l.resolve(containing_width)); };
  node.padding = {side(s.padding.top), side(s.padding.right), side(s.padding.bottom), side(s.padding.left)};
  node.border = {s.border_width[0], s.border_width[1], s.border_width[2], s.border_width[3]};
  const auto margin = [&](const Length& l) { return l.resolve(containing_width); };
  node.margin = {margin(s.margin.top), margin(s.margin.right), margin(s.margin.bottom), margin(s.margin.left)};
}

float extras_x(const Node& node) { return node.padding.horizontal() + node.border.horizontal(); }
float extras_y(const Node& node) { return node.padding.vertical() + node.border.vertical(); }

// Gives a content-box size, or nothing when the size is auto or a percentage without a base, so
// the caller falls back to another rule. With BorderBox the edges come off: width 100 with 10
// padding and 1 border on each side leaves 78. Edges larger than the size give 0.
std::optional<float> specified_content(const Length& size, std::optional<float> base, const Node& node,
                                       bool horizontal) {
  if (size.is_auto()) return std::nullopt;
  if (size.type == Length::Type::Percent && !base) return std::nullopt;
  float value = size.resolve(base.value_or(0.0f));
  if (node.style->box_sizing == Style::BoxSizing::BorderBox) value -= horizontal ? extras_x(node) : extras_y(node);
  return std::max(0.0f, value);
}

float clamp_content(float value, const Length& min, const Length& max, std::optional<float> base, const Node& node,
                    bool horizontal) {
  // The maximum is applied before the minimum, so the minimum wins a conflict: 300 with max 200
  // and min 250 becomes 200, then 250. A limit that is auto, or a percentage without a base, is
  // skipped.
  if (const auto most = specified_content(max, base, node, horizontal)) value = std::min(value, *most);
  if (const auto least = specified_content(min, base, node, horizontal)) value = std::max(value, *least);
  return std::max(0.0f, value);
}

// A replaced node's content size from its style and its own size, keeping
// its proportions when only one side is given.
Vector2f replaced_size(const Node& node, float containing_width, std::optional<float> containing_height) {
  const auto& s = *node.style;
  auto width = specified_content(s.width, containing_width, node, true);
  auto height = specified_content(s.height, containing_height, node, false);
  const Vector2f own = node.intrinsic_size;
  if (!width && !height) return own;
  // An own size of 200 by 100 with width 50 gets height 50 * 100 / 200 = 25. The test for zero
  // avoids a division by zero and falls back to the node's own height.
  if (width && !height) height = own.x > 0 ? *width * own.y / own.x : own.y;
  if (height && !width) width = own.y > 0 ? *height * own.x / own.y : own.x;
  return {*width, *height};
}

// Returns the narrowest width (least) or the widest useful one. For anything but text the result
// includes padding and border, which is why layout_box subtracts them again.
float intrinsic_width(Node& node, bool least) {
  float& cached = least ? node.min_content : node.max_content;
  // Negative means not measured yet, as set by reset_intrinsic, so a measured width of 0 is still
  // a valid cached value.
  if (cached >= 0.0f) return cached;
  float result = 0.0f;
  if (node.kind == Node::Kind::Text) {
    float line = 0.0f;
    for (const auto& word : *node.words) {
      if (least) {
        result = std::max(result, word.width);
      } else {
        // The space after a word counts only once another word follows. Words of 30 and 20 with a
        // space of 5 give 55 here, and 30 when least is asked for.
        result = std::max(result, line + word.width);
        line += word.width + word.space;
        if (word.line_break) line = 0.0f;
      }
    }
    // Text that can't wrap is as wide at its narrowest as at its widest. The inner call fills the
    // other cache field, so both are known afterwards.
    if (!wraps(*node.style) && least) result = intrinsic_width(node, false);
    cached = result;
    return result;
  }
  const auto& s = *node.style;
  // Percentages resolve against zero while measuring, so percentage padding adds nothing to an
  // intrinsic width.
  resolve_edges(node, 0.0f);
  const float extras = extras_x(node);
  if (node.kind == Node::Kind::Replaced) {
    result = replaced_size(node, 0.0f, std::nullopt).x + extras;
  } else if (const auto width = specified_content(s.width, std::nullopt, node, true)) {
    result = *width + extras;
  } else {
    result = content_extent(node, least);
  }
  cached = result;
  return result;
}

// Measures from the children and ignores the node's own width, though its min and max widths still
// apply. It leaves this node's cache alone, while the children's widths are cached by
// intrinsic_width.
float content_extent(Node& node, bool least) {
  const auto& s = *node.style;
  resolve_edges(node, 0.0f);
  const float extras = extras_x(node);
  float result = 0.0f;
  {
    const bool flex_row = s.display() == Display::Flex && (s.flex_direction == Style::FlexDirection::Row ||
                                                           s.flex_direction == Style::FlexDirection::RowReverse);
    // Width of the inline content gathered since the last block-level child, which stands for one
    // unbroken line.
    float inline_run = 0.0f;
    // A text's space at its end counts once more content follows on the line.
    float pending_space = 0.0f;
    std::size_t counted = 0;
    for (Node* child : node.children) {
      if (out_of_flow(*child)) continue;
      Node& c = *child;
      float w = intrinsic_width(c, least);
      float trailing = 0.0f;
      if (c.kind != Node::Kind::Text) {
        resolve_edges(c, 0.0f);
        // Margins that sum to less than zero don't make the child count as narrower.
        w += std::max(0.0f, c.margin.horizontal());
      } else if (!least && !c.words->empty() &&
                 std::none_of(c.words->begin(), c.words->end(), [](const Word& word) { return word.line_break; })) {
        w = 0.0f;
        for (const auto& word : *c.words) w += word.width + word.space;
        // The last space is held back until something follows it. Text of 30 with a space of 5,
        // then an inline box of 40, gives 30 + 5 + 40 = 75, but the text alone gives 30.
        trailing = c.words->back().space;
        w -= trailing;
      }
      if (flex_row) {
        // A row's items stand side by side, so their widths add up with a gap before each but the
        // first: 50 and 30 with a gap of 10 give 90. For the least width the widest item decides.
        result = least ? std::max(result, w) : result + w + (counted > 0 ? s.column_gap : 0.0f);
      } else if (inline_level(c) && s.display() != Display::Flex) {
        inline_run = least ? std::max(inline_run, w) : inline_run + pending_space + w;
        pending_space = trailing;
        result = std::max(result, inline_run);
      } else {
        // A block-level child or a column flex item takes a line to itself, so it ends the inline
        // run and competes by its own width.
        inline_run = 0.0f;
        pending_space = 0.0f;
        result = std::max(result, w);
      }
      ++counted;
    }
    result = clamp_content(result, s.min_width, s.max_width, std::nullopt, node, true) + extras;
  }
  return result;
}

// Where a node lies relative to an ancestor's border box.
Vector2f position_in(const Node* node, const Node* ancestor) {
  Vector2f at;
  // The ancestor's own offset is left out. If the ancestor isn't on the parent chain, the sum runs
  // up to the top of the tree.
  for (; node != nullptr && node != ancestor; node = node->parent) at += node->offset;
  return at;
}

// Needs the container's final content size and the offsets of the nodes between it and each
// absolute one. Insets are measured from the padding box, hence the origin inside the border.
void layout_absolutes(Node& container, std::vector<Absolute>& absolutes) {
  const Vector2f origin{container.border.left, container.border.top};
  const float cb_width = container.content_size.x + container.padding.horizontal();
  const float cb_height = container.content_size.y + container.padding.vertical();
  for (auto& item : absolutes) {
    Node& node = *item.node;
    const auto& s = *node.style;
    resolve_edges(node, cb_width);
    const auto inset = [](const Length& l, float base) -> std::optional<float> {
      if (l.is_auto()) return std::nullopt;
      return l.resolve(base);
    };
    const auto left = inset(s.inset.left, cb_width);
    const auto right = inset(s.inset.right, cb_width);
    const auto top = inset(s.inset.top, cb_height);
    const auto bottom = inset(s.inset.bottom, cb_height);
    BoxRequest request;
    request.containing_width = cb_width;
    request.containing_height = cb_height;
    if (s.width.is_auto() && left && right) {
      // Both insets given with an auto width stretch the box: a padding box of 300 with left 10,
      // right 20 and no margins gives 270.
      request.border_width = std::max(0.0f, cb_width - *left - *right - node.margin.horizontal());
    } else if (s.width.is_auto()) {
      request.shrink_to_fit = true;
      request.available_width = cb_width - left.value_or(0.0f) - right.value_or(0.0f) - node.margin.horizontal();
    }
    if (s.height.is_auto() && top && bottom) {
      request.border_height = std::max(0.0f, cb_height - *top - *bottom - node.margin.vertical());
    }
    // Without an outer list the node keeps its own absolute descendants, so nothing is appended to
    // the list this loop is walking.
    layout_box(node, request, nullptr);
    const Vector2f size = node.border_size();
    const Vector2f static_position = position_in(item.static_parent, &container) + item.static_offset;
    Vector2f at;
    // Left wins over right, and without either the box stays where the flow would have put it.
    // With right 20, width 50 and no margin in a padding box of 300, it starts 230 from the
    // origin.
    at.x = left    ? origin.x + *left + node.margin.left
           : right ? origin.x + cb_width - *right - node.margin.right - size.x
                   : static_position.x + node.margin.left;
    at.y = top      ? origin.y + *top + node.margin.top
           : bottom ? origin.y + cb_height - *bottom - node.margin.bottom - size.y
                    : static_position.y + node.margin.top;
    // The position is relative to the container but offsets are relative to the parent, which may
    // lie deeper, so the parent's position is taken off.
    node.offset = at - position_in(node.parent, &container);
  }
}

// The extent of what a node's padding box holds.
void measure_overflow(Node& node) {
  // Starts from the padding box, so the extent never falls below it. Only direct children are
  // looked at, and relative shifts aren't included because they happen later.
  Vector2f extent{node.content_size.x + node.padding.horizontal(), node.content_size.y + node.padding.vertical()};
  const Vector2f origin{node.border.left, node.border.top};
  for (const Node* child : node.children) {
    if (child->kind == Node::Kind::Text) continue;
    const Vector2f end = child->offset + child->border_size() - origin;
    extent.x = std::max(extent.x, end.x + std::max(0.0f, child->margin.right));
    extent.y = std::max(extent.y, end.y + std::max(0.0f, child->margin.bottom));
  }
  node.overflow_size = extent;
}

float layout_block_flow(Node& node, float content_width, std::optional<float> content_height,
                        std::vector<Absolute>& absolutes) {
  const Vector2f origin{node.border.left + node.padding.left, node.border.top + node.padding.top};
  float y = 0.0f;
  std::vector<Node*> run;
  // Neighbouring inline children are laid out together so they can share lines. This must run
  // before a block is placed and once after the loop, or the gathered run would be lost.
  const auto flush = [&] {
    if (run.empty()) return;
    y += layout_inline(node, run, {origin.x, origin.y + y}, content_width, content_height, absolutes);
    run.clear();
  };
  for (Node* child : node.children) {
    if (out_of_flow(*child)) {
      // Recorded without ending the run, so text on both sides still shares lines. Its static
      // position is the top of the run being gathered, since y hasn't moved past it yet.
      absolutes.push_back({child, &node, {origin.x, origin.y + y}});
      continue;
    }
    if (inline_level(*child)) {
      run.push_back(child);
      continue;
    }
    flush();
    Node& c = *child;
    BoxRequest request;
    request.containing_width = content_width;
    request.containing_height = content_height;
    layout_box(c, request, &absolutes);
    // Auto side margins of a block with a width centre it.
    float margin_left = c.margin.left;
    if (!c.style->width.is_auto()) {
      const float free = content_width - c.border_size().x - c.margin.horizontal();
      const bool auto_left = c.style->margin.left.is_auto();
      const bool auto_right = c.style->margin.right.is_auto();
      if (auto_left && auto_right) {
        // Free space of 200 puts 100 on the left. A box wider than its container stays at the left
        // edge instead of moving to a negative position.
        margin_left = std::max(0.0f, free / 2.0f);
      } else if (auto_left) {
        margin_left = std::max(0.0f, free + c.margin.left);
      }
    }
    c.offset = {origin.x + margin_left, origin.y + y + c.margin.top};
    // Vertical margins add up and don't collapse: a bottom margin of 20 followed by a top margin
    // of 10 leaves 30 between two blocks.
    y += c.margin.top + c.border_size().y + c.margin.bottom;
  }
  flush();
  return y;
}

// Border sizes in the request win over the style and skip its min and max limits. The caller sets
// the offset, as only sizes and descendants are settled here.
void layout_box(Node& node, const BoxRequest& request, std::vector<Absolute>* outer_absolutes) {
  const auto& s = *node.style;
  resolve_edges(node, request.containing_width);
  const float extras = extras_x(node);
  float content_width = 0.0f;
  std::optional<float> content_height;
  if (node.kind == Node::Kind::Replaced) {
    const Vector2f size = replaced_size(node, request.containing_width, request.containing_height);
    content_width = request.border_width ? *request.border_width - extras : size.x;
    content_height = request.border_height ? *request.border_height - extras_y(node) : size.y;
  } else if (request.border_width) {
    content_width = *request.border_width - extras;
  } else if (const auto width = specified_content(s.width, request.containing_width, node, true)) {
    content_width = *width;
  } else if (request.shrink_to_fit) {
    const float available = request.available_width.value_or(request.containing_width) - extras;
    // Takes the available width, but no less than the narrowest content and no more than the
    // widest. With 80 and 300 as those bounds, 200 available gives 200, 50 gives 80 and 400 gives
    // 300.
    content_width = std::min(std::max(intrinsic_width(node, true) - extras, available),
                             intrinsic_width(node, false) - extras);
  } else {
    content_width = request.containing_width - node.margin.horizontal() - extras;
  }
  if (!request.border_width) {
    content_width = clamp_content(content_width, s.min_width, s.max_width, request.containing_width, node, true);
  }
  content_width = std::max(0.0f, content_width);
  if (node.kind != Node::Kind::Replaced) {
    if (request.border_height) {
      content_height = std::max(0.0f, *request.border_height - extras_y(node));
    } else if (const auto height = specified_content(s.height, request.containing_height, node, false)) {
      content_height = clamp_content(*height, s.min_height, s.max_height, request.containing_height, node, false);
    }
  }

  // A static box passes its absolute descendants up to the caller's list. A positioned box, or one
  // without an outer list, must place them itself.
  const bool container = s.position != Position::Static || outer_absolutes == nullptr;
  std::vector<Absolute> own_absolutes;
  std::vector<Absolute>& absolutes = container ? own_absolutes : *outer_absolutes;
  const std::size_t absolutes_before = absolutes.size();
  const auto lay_children = [&](float width) {
    // Children may be laid out twice, so entries from the first pass are dropped to avoid
    // duplicates. Those that earlier siblings put on a shared list stay.
    absolutes.resize(absolutes_before);
    return s.display() == Display::Flex ? layout_flex(node, width, content_height, absolutes)
                                        : layout_block_flow(node, width, content_height, absolutes);
  };
  const auto height_of = [&](float used) {
    float h = content_height.value_or(used);
    if (!request.border_height && node.kind != Node::Kind::Replaced) {
      // Applies to heights taken from the content too, so min_height also stretches a box whose
      // height is auto.
      h = clamp_content(h, s.min_height, s.max_height, request.containing_height, node, false);
    }
    return h;
  };
  float used_height = 0.0f;
  if (node.kind != Node::Kind::Replaced) used_height = lay_children(content_width);
  float height = height_of(used_height);
  // A box that scrolls keeps its bar's strip clear: what it holds is laid
  // out again, narrower by what its right padding leaves of the strip.
  using Style::Overflow;
  const float reserve = std::max(0.0f, kScrollMarkStrip - node.padding.right);
  if (node.kind != Node::Kind::Replaced && (s.overflow_y == Overflow::Auto || s.overflow_y == Overflow::Scroll) &&
      reserve > 0.0f && content_width > reserve) {
    // measure_overflow reads content_size, so a provisional one is stored before the check.
    node.content_size = {content_width, std::max(0.0f, height)};
    measure_overflow(node);
    // The pixel of slack keeps tiny overflows from causing a second layout.
    if (node.overflow_size.y > node.content_size.y + node.padding.vertical() + 1.0f) {
      // Only the children get the narrower width, and the box itself keeps content_width.
      used_height = lay_children(content_width - reserve);
      height = height_of(used_height);
    }
  }
  node.content_size = {content_width, std::max(0.0f, height)};
  // Comes after the final size, which the insets depend on, and before the last measurement, so
  // that absolute children count as overflow.
  if (container) layout_absolutes(node, own_absolutes);
  measure_overflow(node);
}

// Runs once at the start of a pass. The cached widths then hold for the whole pass, however often
// a box is laid out.
void reset_intrinsic(Node& node) {
  node.min_content = -1.0f;
  node.max_content = -1.0f;
  node.fragments.clear();
  node.anonymous.clear();
  for (Node* child : node.children) reset_intrinsic(*child);
}

// Relative positioning moves a box after everything is laid out.
void shift_relative(Node& node) {
  for (Node* child : node.children) {
    if (child->kind != Node::Kind::Text && child->style->position == Position::Relative) {
      const auto& s = *child->style;
      // Percentages resolve against the parent's content size. Left wins over right and top over
      // bottom, and a right inset of 10 moves the box by -10. Descendants move along because their
      // offsets are relative to it.
      const float base_x = node.content_size.x;
      const float base_y = node.content_size.y;
      const float dx = !s.inset.left.is_auto()    ? s.inset.left.resolve(base_x)
                       : !s.inset.right.is_auto() ? -s.inset.right.resolve(base_x)
                                                  : 0.0f;
      const float dy = !s.inset.top.is_auto()      ? s.inset.top.resolve(base_y)
                       : !s.inset.bottom.is_auto() ? -s.inset.bottom.resolve(base_y)
                                                   : 0.0f;
      child->offset += Vector2f{dx, dy};
    }
    shift_relative(*child);
  }
}

}  // namespace detail

void layout_root(Node& root, Vector2f viewport) {
  detail::reset_intrinsic(root);
  detail::BoxRequest request;
  request.containing_width = viewport.x;
  request.containing_height = viewport.y;
  detail::layout_box(root, request, nullptr);
  // A positioned root (a document placed in the context) moves by its insets.
  const auto& s = *root.style;
  const Vector2f size = root.border_size();
  // A static root is placed by its margins alone. Otherwise left and top add to them, while right
  // and bottom count from the far edge: a root 200 wide in a viewport of 800 with right 10 and no
  // margin lands at 590.
  root.offset = {root.margin.left, root.margin.top};
  if (s.position != Position::Static) {
    if (!s.inset.left.is_auto()) {
      root.offset.x += s.inset.left.resolve(viewport.x);
    } else if (!s.inset.right.is_auto()) {
      root.offset.x = viewport.x - s.inset.right.resolve(viewport.x) - root.margin.right - size.x;
    }
    if (!s.inset.top.is_auto()) {
      root.offset.y += s.inset.top.resolve(viewport.y);
    } else if (!s.inset.bottom.is_auto()) {
      root.offset.y = viewport.y - s.inset.bottom.resolve(viewport.y) - root.margin.bottom - size.y;
    }
  }
  // Handles descendants only, as the root's own insets have been applied above.
  detail::shift_relative(root);
}

}  // namespace Rml::Layout
