/// @file flex_layout.cpp Flex containers: direction, wrapping, gaps, growing
/// and shrinking with min and max sizes, justification and alignment.
#include <algorithm>
#include <cmath>

#include "rml/layout/layout_internal.h"

namespace Rml::Layout::detail {

namespace {

using Style::AlignContent;
using Style::AlignItems;
using Style::AlignSelf;
using Style::FlexDirection;
using Style::JustifyContent;

// Lays out a flex container's children and returns the height of its content. layout_flex wraps
// bare text in anonymous blocks, gives each item a base size and limits, and breaks the items into
// lines. resolve_flexible then settles the main sizes, and a layout at those sizes yields the
// cross sizes, from which the lines are placed and the items stretched, aligned and offset. The
// order matters: each stage reads what earlier ones stored in FlexItem and FlexLine. Item sizes
// are border boxes, with margins kept apart.
struct FlexItem {
  Node* node;
  float base = 0.0f;        // flex base size, border box
  // The base held within min_main and max_main. Lines are broken by it, and a difference from base
  // tells resolve_flexible that a limit already applies.
  float hypothetical = 0.0f;
  float min_main = 0.0f;    // border box
  float max_main = 1e30f;
  float main = 0.0f;        // the resolved main size, border box
  float margin_main = 0.0f; // both main margins
  float cross = 0.0f;       // border box
  float margin_cross = 0.0f;
  bool frozen = false;
};

// Consecutive items, as a range of the items vector. cross includes the items' cross margins, and
// offset is measured from the content box's edge.
struct FlexLine {
  std::size_t first = 0;
  std::size_t count = 0;
  float cross = 0.0f;
  float offset = 0.0f;
};

AlignSelf alignment(const Node& container, const Node& item) {
  if (item.style->align_self != AlignSelf::Auto) return item.style->align_self;
  switch (container.style->align_items) {
    case AlignItems::FlexStart: return AlignSelf::FlexStart;
    case AlignItems::FlexEnd: return AlignSelf::FlexEnd;
    case AlignItems::Center: return AlignSelf::Center;
    case AlignItems::Stretch: return AlignSelf::Stretch;
  }
  return AlignSelf::Stretch;
}

// The lengths of a line's items once free space is shared out (the
// standard's loop: share, clamp, freeze the violators, share again).
void resolve_flexible(std::vector<FlexItem>& items, const FlexLine& line, float available, float gaps) {
  float used = gaps;
  for (std::size_t i = line.first; i < line.first + line.count; ++i) used += items[i].hypothetical + items[i].margin_main;
  const bool grow = used < available;
  for (std::size_t i = line.first; i < line.first + line.count; ++i) {
    auto& item = items[i];
    const float factor = grow ? item.node->style->flex_grow : item.node->style->flex_shrink;
    // An item takes no part if its factor is 0, or if a limit already holds it against the
    // direction: a base of 200 cut to 150 by a maximum must not grow from 200.
    item.frozen = factor == 0.0f || (grow && item.base > item.hypothetical) || (!grow && item.base < item.hypothetical);
    item.main = item.frozen ? item.hypothetical : item.base;
  }
  // Each round that goes on freezes at least one item, so count + 1 rounds are enough.
  for (std::size_t round = 0; round <= line.count; ++round) {
    float free = available - gaps;
    float factors = 0.0f;
    for (std::size_t i = line.first; i < line.first + line.count; ++i) {
      const auto& item = items[i];
      free -= (item.frozen ? item.main : item.base) + item.margin_main;
      if (!item.frozen) {
        // Shrinking is weighted by base size, so large items give up more: bases of 300 and 100
        // with equal factors in 300 lose 75 and 25, ending at 225 and 75.
        factors += grow ? item.node->style->flex_grow : item.node->style->flex_shrink * item.base;
      }
    }
    // Nothing is left to flex; leaving here also keeps the shares below from dividing by zero.
    if (factors == 0.0f) break;
    if (grow && factors < 1.0f) free *= factors;  // factors below one take only part of the space
    float violation = 0.0f;
    for (std::size_t i = line.first; i < line.first + line.count; ++i) {
      auto& item = items[i];
      if (item.frozen) continue;
      const auto& s = *item.node->style;
      const float share = grow ? s.flex_grow / factors : s.flex_shrink * item.base / factors;
      const float target = item.base + free * share;
      // The upper bound is raised to min_main because std::clamp needs ordered bounds; a minimum
      // above the maximum wins.
      item.main = std::clamp(target, item.min_main, std::max(item.min_main, item.max_main));
      violation += item.main - target;
    }
    bool any = false;
    for (std::size_t i = line.first; i < line.first + line.count; ++i) {
      auto& item = items[i];
      if (item.frozen) continue;
      // The sign of the summed corrections tells which side to freeze. With 300 available, two
      // bases of 50 and equal growth, both aim at 150; a maximum of 100 on the first gives -50, so
      // it freezes at 100 and the next round gives the second 200.
      const bool at_min = item.main <= item.min_main && violation > 0.0f;
      const bool at_max = item.main >= item.max_main && violation < 0.0f;
      if (violation == 0.0f || at_min || at_max) {
        item.frozen = true;
        any = true;
      }
    }
    if (violation == 0.0f || !any) break;
  }
}

// Offsets before the first item and between items for a kind of
// distribution of free space over count things.
void distribute(JustifyContent justify, float free, std::size_t count, float& lead, float& between) {
  lead = 0.0f;
  between = 0.0f;
  if (count == 0) return;
  switch (justify) {
    case JustifyContent::FlexStart: break;
    case JustifyContent::FlexEnd: lead = free; break;
    case JustifyContent::Center: lead = free / 2.0f; break;
    case JustifyContent::SpaceBetween:
      // A single item would divide by zero and an overflowing line would get negative spacing;
      // both stay packed at the start instead.
      if (count > 1 && free > 0.0f) between = free / static_cast<float>(count - 1);
      break;
    case JustifyContent::SpaceAround:
      if (free > 0.0f) {
        // Half a space goes at each end: 90 free over 3 items gives 30 between them and 15 before
        // the first.
        between = free / static_cast<float>(count);
        lead = between / 2.0f;
      } else {
        lead = free / 2.0f;
      }
      break;
    case JustifyContent::SpaceEvenly:
      if (free > 0.0f) {
        between = free / static_cast<float>(count + 1);
        lead = between;
      } else {
        lead = free / 2.0f;
      }
      break;
  }
}

}  // namespace

float layout_flex(Node& node, float content_width, std::optional<float> content_height,
                  std::vector<Absolute>& absolutes) {
  const auto& s = *node.style;
  const bool row = s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse;
  const bool reverse = s.flex_direction == FlexDirection::RowReverse || s.flex_direction == FlexDirection::ColumnReverse;
  // Empty for a column without a given height; then nothing wraps, grows or shrinks along the main
  // axis.
  const std::optional<float> main_available = row ? std::optional<float>(content_width) : content_height;
  const std::optional<float> cross_available = row ? content_height : std::optional<float>(content_width);
  const float main_gap = row ? s.column_gap : s.row_gap;
  const float cross_gap = row ? s.row_gap : s.column_gap;
  const Vector2f origin{node.border.left + node.padding.left, node.border.top + node.padding.top};

  // Runs of text become anonymous blocks; a run of nothing but collapsible
  // spaces is dropped.
  std::vector<Node*> flow;
  node.anonymous.clear();
  for (std::size_t i = 0; i < node.children.size();) {
    Node* child = node.children[i];
    if (out_of_flow(*child)) {
      absolutes.push_back({child, &node, origin});
      ++i;
      continue;
    }
    // Every child element is an item, whatever its display.
    if (child->kind != Node::Kind::Text) {
      flow.push_back(child);
      ++i;
      continue;
    }
    // Allocated on its own because node.style points into the box and flow keeps the node's
    // address; both must still hold once the owner moves into node.anonymous.
    auto box = std::make_unique<AnonymousBox>();
    box->style = Style::initial_values(node.style);
    box->style.display_value = Style::Display::Block;
    box->node.style = &box->style;
    box->node.font = node.font;
    box->node.parent = &node;
    bool visible = false;
    for (; i < node.children.size() && node.children[i]->kind == Node::Kind::Text; ++i) {
      Node* run_child = node.children[i];
      box->node.children.push_back(run_child);
      visible = visible || keeps_spaces(*run_child->style) ||
                std::any_of(run_child->words->begin(), run_child->words->end(),
                            [](const Word& w) { return w.width > 0.0f || w.line_break; });
    }
    if (!visible) continue;
    flow.push_back(&box->node);
    node.anonymous.push_back(std::move(box));
  }

  std::vector<FlexItem> items;
  for (Node* child : flow) {
    Node& c = *child;
    const auto& cs = *c.style;
    resolve_edges(c, content_width);
    FlexItem item{&c};
    const float extras = row ? extras_x(c) : extras_y(c);
    item.margin_main = row ? c.margin.horizontal() : c.margin.vertical();
    item.margin_cross = row ? c.margin.vertical() : c.margin.horizontal();
    // The item's main size from its content. A row only measures the width; a column has to lay
    // the item out, since its height depends on the width it gets.
    const auto content_main = [&]() {
      if (row) return intrinsic_width(c, false);
      BoxRequest request;
      request.containing_width = content_width;
      request.containing_height = content_height;
      const bool stretch = alignment(node, c) == AlignSelf::Stretch && cs.width.is_auto();
      if (stretch) {
        request.border_width = std::max(0.0f, content_width - c.margin.horizontal());
      } else if (cs.width.is_auto()) {
        request.shrink_to_fit = true;
        request.available_width = content_width - c.margin.horizontal();
      }
      layout_box(c, request, &absolutes);
      return c.border_size().y;
    };
    const auto& main_size = row ? cs.width : cs.height;
    // Saves a second trial layout when the automatic minimum needs the same height.
    bool content_height_known = false;
    // A percentage basis needs a known main size; without one the item's own size, then its
    // content, decides. With 10 of padding on each side and no border, a basis of 100 becomes 120
    // for a content box and stays 100 for a border box.
    if (!cs.flex_basis.is_auto() && (cs.flex_basis.type != Style::Length::Type::Percent || main_available)) {
      item.base = cs.flex_basis.resolve(main_available.value_or(0.0f));
      if (cs.box_sizing == Style::BoxSizing::ContentBox) item.base += extras;
    } else if (const auto specified = specified_content(main_size, main_available, c, row)) {
      item.base = *specified + extras;
    } else {
      item.base = content_main();
      content_height_known = true;
    }
    const auto& min = row ? cs.min_width : cs.min_height;
    const auto& max = row ? cs.max_width : cs.max_height;
    // Clipping and replaced items without a usable minimum of their own keep 0 and can shrink
    // away.
    if (const auto least = specified_content(min, main_available, c, row)) {
      item.min_main = *least + extras;
    } else if (!cs.clips() && c.kind != Node::Kind::Replaced) {
      // Automatic minimum: the content's least size, or a smaller given size.
      // Down a column that is its content's height at its width: an item
      // that neither scrolls nor clips never shrinks below its content.
      float content_least = row ? content_extent(c, true) : (content_height_known ? item.base : content_main());
      if (const auto specified = specified_content(main_size, main_available, c, row)) {
        // A given size caps the automatic minimum: content of 80 in an item given 50 may shrink to
        // 50.
        content_least = std::min(content_least, *specified + extras);
      }
      item.min_main = content_least;
    }
    if (const auto most = specified_content(max, main_available, c, row)) item.max_main = *most + extras;
    item.hypothetical = std::clamp(item.base, item.min_main, std::max(item.min_main, item.max_main));
    items.push_back(item);
  }

  // Lines.
  std::vector<FlexLine> lines;
  {
    FlexLine line;
    float used = 0.0f;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const float size = items[i].hypothetical + items[i].margin_main;
      const float gap = line.count > 0 ? main_gap : 0.0f;
      // A line takes at least one item, however large, and the 0.01 absorbs rounding. With 300
      // available, a gap of 10 and items of 100, the third would reach 320 and starts a new line.
      if (s.flex_wrap == Style::FlexWrap::Wrap && main_available && line.count > 0 &&
          used + gap + size > *main_available + 0.01f) {
        lines.push_back(line);
        line = FlexLine{i, 0};
        used = 0.0f;
      }
      used += (line.count > 0 ? main_gap : 0.0f) + size;
      ++line.count;
    }
    // A container without items still gets one empty line; the count of gaps, lines.size() - 1,
    // would otherwise wrap around.
    if (line.count > 0 || lines.empty()) lines.push_back(line);
  }

  // Main sizes, then each item laid out at its main size for its cross size.
  float widest_line = 0.0f;
  for (auto& line : lines) {
    const float gaps = line.count > 1 ? main_gap * static_cast<float>(line.count - 1) : 0.0f;
    if (main_available) {
      resolve_flexible(items, line, *main_available, gaps);
    } else {
      for (std::size_t i = line.first; i < line.first + line.count; ++i) items[i].main = items[i].hypothetical;
    }
    float used = gaps;
    for (std::size_t i = line.first; i < line.first + line.count; ++i) {
      auto& item = items[i];
      Node& c = *item.node;
      BoxRequest request;
      request.containing_width = content_width;
      request.containing_height = content_height;
      if (row) {
        request.border_width = item.main;
      } else {
        request.border_height = item.main;
        // Column items get their stretched width here, before their cross size is read, so the
        // final pass stretches rows only.
        if (c.style->width.is_auto()) {
          if (alignment(node, c) == AlignSelf::Stretch) {
            request.border_width = std::max(0.0f, content_width - c.margin.horizontal());
          } else {
            request.shrink_to_fit = true;
            request.available_width = content_width - c.margin.horizontal();
          }
        }
      }
      layout_box(c, request, &absolutes);
      item.cross = row ? c.border_size().y : c.border_size().x;
      line.cross = std::max(line.cross, item.cross + item.margin_cross);
      used += item.main + item.margin_main;
    }
    widest_line = std::max(widest_line, used);
  }
  // The single line takes the container's known cross size even when its items are larger, so
  // alignment is measured against the container, not the largest item.
  if (lines.size() == 1 && cross_available && s.flex_wrap == Style::FlexWrap::Nowrap) lines[0].cross = *cross_available;

  // Lines across the cross axis.
  float lines_cross = cross_gap * static_cast<float>(lines.size() - 1);
  for (const auto& line : lines) lines_cross += line.cross;
  const float cross_size = cross_available.value_or(lines_cross);
  {
    const float free = cross_size - lines_cross;
    float lead = 0.0f;
    float between = 0.0f;
    if (s.align_content == AlignContent::Stretch && free > 0.0f) {
      // Lines grow before items are stretched, so the items fill the enlarged lines; 60 spare over
      // 3 lines adds 20 to each.
      for (auto& line : lines) line.cross += free / static_cast<float>(lines.size());
    } else {
      // The cast needs both enums to number their shared values alike; Stretch, with no spare
      // space here, is passed as 0.
      const JustifyContent as_justify = static_cast<JustifyContent>(
          s.align_content == AlignContent::Stretch ? 0 : static_cast<int>(s.align_content));
      // Several overflowing lines start at the edge; a single one may still be shifted by a
      // negative lead.
      distribute(as_justify, std::max(free, lines.size() > 1 ? 0.0f : free), lines.size(), lead, between);
    }
    float at = lead;
    for (auto& line : lines) {
      line.offset = at;
      at += line.cross + cross_gap + between;
    }
  }

  // Stretch, align and place.
  const float main_size = main_available.value_or(widest_line);
  for (const auto& line : lines) {
    float used = line.count > 1 ? main_gap * static_cast<float>(line.count - 1) : 0.0f;
    for (std::size_t i = line.first; i < line.first + line.count; ++i) used += items[i].main + items[i].margin_main;
    float lead = 0.0f;
    float between = 0.0f;
    distribute(s.justify_content, main_size - used, line.count, lead, between);
    float at = lead;
    for (std::size_t k = 0; k < line.count; ++k) {
      auto& item = items[line.first + k];
      Node& c = *item.node;
      const AlignSelf align = alignment(node, c);
      const bool auto_cross = row ? c.style->height.is_auto() : c.style->width.is_auto();
      // An item whose height differs from its line's is laid out again to fill it: 70 in a line of
      // 80 with margins of 10. The cross size is read back so that alignment uses the result.
      if (align == AlignSelf::Stretch && auto_cross && row) {
        const float stretched = std::max(0.0f, line.cross - item.margin_cross);
        if (stretched != item.cross) {
          BoxRequest request;
          request.containing_width = content_width;
          request.containing_height = content_height;
          request.border_width = item.main;
          request.border_height = std::max(stretched, 0.0f);
          layout_box(c, request, &absolutes);
          item.cross = c.border_size().y;
        }
      }
      float cross_at = 0.0f;
      const float cross_free = line.cross - item.cross - item.margin_cross;
      if (align == AlignSelf::FlexEnd) cross_at = cross_free;
      if (align == AlignSelf::Center) cross_at = cross_free / 2.0f;
      // Reversal mirrors the position in the line and leaves the item order alone: in 300, an item
      // of 100 at 0 lands at 200.
      const float main_at = reverse ? main_size - at - item.main - item.margin_main : at;
      const Vector2f margin_start{c.margin.left, c.margin.top};
      if (row) {
        c.offset = origin + Vector2f{main_at, line.offset + cross_at} + margin_start;
      } else {
        c.offset = origin + Vector2f{line.offset + cross_at, main_at} + margin_start;
      }
      at += item.main + item.margin_main + main_gap + between;
    }
  }
  // What an anonymous block holds is placed relative to the container.
  for (const auto& box : node.anonymous) {
    // Runs once, after the blocks have their final offsets; a second pass would shift the text
    // again.
    for (Node* child : box->node.children) child->offset += box->node.offset;
  }
  return row ? cross_size : main_size;
}

}  // namespace Rml::Layout::detail
