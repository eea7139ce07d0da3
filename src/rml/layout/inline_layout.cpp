/// @file inline_layout.cpp Lines of text, inline boxes and inline blocks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "rml/layout/layout_internal.h"

namespace Rml::Layout::detail {

namespace {

struct Item {
  enum class Kind : std::uint8_t { Word, Open, Close, Atomic };
  Kind kind;
  Node* node;
  int word = 0;
  float width = 0.0f;  // advance of the item itself
  float space = 0.0f;  // collapsible space after it
  bool line_break = false;
  bool break_before = false;  // a line may break before it
  bool content = false;       // makes a line count (not only spaces)
};

struct Placed {
  std::size_t item;
  float x;
};

struct Line {
  std::vector<Placed> placed;
  float width = 0.0f;
  float above = 0.0f;
  float below = 0.0f;
  float y = 0.0f;
};

void half_leading(const Node& node, float& above, float& below) {
  const float line_height = node.style->line_height_pixels();
  const float glyphs = node.font.ascent + node.font.descent;
  const float a = node.font.ascent + (line_height - glyphs) / 2.0f;
  above = std::max(above, a);
  below = std::max(below, line_height - a);
}

class Flattener {
 public:
  Flattener(std::vector<Item>& items, float width, std::optional<float> content_height,
            std::vector<Absolute>& absolutes)
      : items_(items), width_(width), content_height_(content_height), absolutes_(absolutes) {}

  void add(Node& node) {
    // A box may be laid out more than once in a pass (a flex item stretched).
    node.fragments.clear();
    if (node.kind == Node::Kind::Text) {
      add_text(node);
    } else if (out_of_flow(node)) {
      absolutes_.push_back({&node, node.parent, {}});
    } else if (atomic_inline(node)) {
      BoxRequest request;
      request.containing_width = width_;
      request.containing_height = content_height_;
      request.shrink_to_fit = true;
      layout_box(node, request, &absolutes_);
      items_.push_back({Item::Kind::Atomic, &node, 0, node.border_size().x + node.margin.horizontal(), 0.0f, false,
                        true, true});
      last_space_ = false;
    } else {
      resolve_edges(node, width_);
      items_.push_back({Item::Kind::Open, &node, 0, node.margin.left + node.border.left + node.padding.left});
      for (Node* child : node.children) add(*child);
      items_.push_back({Item::Kind::Close, &node, 0, node.padding.right + node.border.right + node.margin.right});
    }
  }

 private:
  void add_text(Node& node) {
    const bool keep = keeps_spaces(*node.style);
    const bool wrap = wraps(*node.style);
    const auto& words = *node.words;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const Word& w = words[i];
      // A space at a word's start that follows a space collapses into it.
      if (!keep && w.width == 0.0f && !w.line_break && (last_space_ || at_start())) continue;
      Item item{Item::Kind::Word, &node, static_cast<int>(i), w.width, w.space, w.line_break};
      item.break_before = wrap && last_space_;
      item.content = w.width > 0.0f || (keep && (w.space > 0.0f || w.line_break));
      items_.push_back(item);
      last_space_ = w.space > 0.0f || w.line_break;
    }
  }

  bool at_start() const {
    return std::none_of(items_.begin(), items_.end(), [](const Item& i) { return i.content; });
  }

  std::vector<Item>& items_;
  float width_;
  std::optional<float> content_height_;
  std::vector<Absolute>& absolutes_;
  bool last_space_ = false;
};

}  // namespace

float layout_inline(Node& container, std::span<Node* const> run, Vector2f origin, float width,
                    std::optional<float> content_height, std::vector<Absolute>& absolutes) {
  std::vector<Item> items;
  Flattener flattener(items, width, content_height, absolutes);
  for (Node* node : run) flattener.add(*node);
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i].kind == Item::Kind::Atomic || items[i - 1].kind == Item::Kind::Atomic) {
      items[i].break_before = items[i].break_before || wraps(*container.style);
    }
  }

  // Break into lines, going back to the last break opportunity of a line
  // that overflows.
  std::vector<Line> lines;
  std::size_t i = 0;
  while (i < items.size()) {
    Line line;
    float x = 0.0f;
    std::size_t last_break = 0;  // index into line.placed of the last opportunity
    bool has_content = false;
    std::size_t start = i;
    for (; i < items.size(); ++i) {
      const Item& item = items[i];
      const bool breaks = item.break_before && !line.placed.empty();
      if (breaks) last_break = line.placed.size();
      if (has_content && (item.kind == Item::Kind::Word || item.kind == Item::Kind::Atomic) &&
          x + item.width > width + 0.01f && last_break > 0) {
        // Back to the last opportunity: the current item, or an earlier one.
        if (last_break < line.placed.size()) {
          i = line.placed[last_break].item;
          line.placed.resize(last_break);
        }
        break;
      }
      line.placed.push_back({i, x});
      x += item.width;
      if (item.kind == Item::Kind::Word) x += item.space;
      has_content = has_content || item.content;
      if (item.line_break) {
        ++i;
        break;
      }
    }
    if (i == start) ++i;  // never loop without moving on
    // The line's width without its trailing space.
    float end = 0.0f;
    for (const auto& p : line.placed) {
      const Item& item = items[p.item];
      end = std::max(end, p.x + item.width);
    }
    line.width = end;
    bool counts = false;
    for (const auto& p : line.placed) counts = counts || items[p.item].content;
    if (counts) lines.push_back(std::move(line));
  }

  // Vertical placement.
  std::unordered_map<const Node*, Vector2f> in_container;  // inline boxes' first corner
  float y = 0.0f;
  const float align =
      container.style->text_align == Style::TextAlign::Center  ? 0.5f
      : container.style->text_align == Style::TextAlign::Right ? 1.0f
                                                               : 0.0f;
  for (auto& line : lines) {
    line.above = 0.0f;
    line.below = 0.0f;
    half_leading(container, line.above, line.below);
    for (const auto& p : line.placed) {
      const Item& item = items[p.item];
      if (item.kind == Item::Kind::Atomic) {
        line.above = std::max(line.above, item.node->border_size().y + item.node->margin.vertical());
      } else {
        half_leading(*item.node, line.above, line.below);
      }
    }
    line.y = y;
    y += line.above + line.below;
  }

  // Open boxes per line, for the fragments of inline boxes.
  struct OpenBox {
    Node* node;
    float x0;
  };
  std::vector<OpenBox> open;
  const bool ellipsis = container.style->text_overflow == Style::TextOverflow::Ellipsis &&
                        container.style->overflow_x != Style::Overflow::Visible;
  const float end_x = origin.x + width;
  for (auto& line : lines) {
    const float shift = std::max(0.0f, (width - line.width) * align);
    const float baseline = origin.y + line.y + line.above;
    // A line that overflows is cut before the first word that crosses the
    // place where that word's ellipsis would have to start to end inside.
    std::size_t cut_item = items.size();
    float cut = std::numeric_limits<float>::infinity();
    if (ellipsis && line.width > width + 0.01f) {
      for (const auto& p : line.placed) {
        const Item& item = items[p.item];
        const float at = width - item.node->font.ellipsis;
        if (item.kind == Item::Kind::Word && item.width > 0.0f && p.x + item.width > at + 0.01f) {
          cut_item = p.item;
          cut = origin.x + at;
          break;
        }
      }
    }
    // Boxes opened on an earlier line go on from this line's start.
    for (auto& o : open) o.x0 = 0.0f;
    const auto close_fragment = [&](Node& box, float x0, float x1) {
      const float top = baseline - box.font.ascent - box.padding.top - box.border.top;
      const float height = box.font.ascent + box.font.descent + extras_y(box);
      box.fragments.push_back({0, 0, {origin.x + shift + x0, top}, {std::max(0.0f, x1 - x0), height}});
    };
    for (const auto& p : line.placed) {
      const Item& item = items[p.item];
      const float x = origin.x + shift + p.x;
      switch (item.kind) {
        case Item::Kind::Word: {
          Node& text = *item.node;
          auto& fragments = text.fragments;
          if (!fragments.empty() && fragments.back().position.y == baseline &&
              fragments.back().first_word + fragments.back().word_count == item.word) {
            auto& last = fragments.back();
            ++last.word_count;
            last.size.x = x + item.width - last.position.x;
          } else {
            fragments.push_back({item.word, 1, {x, baseline}, {item.width, 0.0f}, cut});
          }
          auto& fragment = fragments.back();
          fragment.ellipsis = fragment.ellipsis || p.item == cut_item;
          // What a cut line draws ends inside the box, ellipsis included.
          if (cut < end_x) fragment.size.x = std::clamp(end_x - fragment.position.x, 0.0f, fragment.size.x);
          break;
        }
        case Item::Kind::Open:
          open.push_back({item.node, p.x + item.node->margin.left});
          break;
        case Item::Kind::Close: {
          const auto found = std::find_if(open.rbegin(), open.rend(), [&](const OpenBox& o) { return o.node == item.node; });
          const float x0 = found != open.rend() ? found->x0 : 0.0f;
          close_fragment(*item.node, x0, p.x + item.width - item.node->margin.right);
          if (found != open.rend()) open.erase(std::next(found).base());
          break;
        }
        case Item::Kind::Atomic: {
          Node& node = *item.node;
          const float top = baseline - node.border_size().y - node.margin.bottom;
          in_container[&node] = {x + node.margin.left, top};
          break;
        }
      }
    }
    // Boxes still open at the line's end go on with the next line.
    for (const auto& o : open) close_fragment(*o.node, o.x0, line.width);
  }

  // Inline boxes: their box is the bounding box of their fragments, and
  // fragments become relative to it.
  std::vector<Node*> boxes;
  for (const auto& item : items) {
    if (item.kind == Item::Kind::Open) boxes.push_back(item.node);
  }
  for (Node* box : boxes) {
    auto& fragments = box->fragments;
    if (fragments.empty()) {
      in_container[box] = origin;
      box->content_size = {};
      continue;
    }
    Vector2f p0 = fragments.front().position;
    Vector2f p1 = p0 + fragments.front().size;
    for (const auto& f : fragments) {
      p0 = {std::min(p0.x, f.position.x), std::min(p0.y, f.position.y)};
      p1 = {std::max(p1.x, f.position.x + f.size.x), std::max(p1.y, f.position.y + f.size.y)};
    }
    in_container[box] = p0;
    for (auto& f : fragments) f.position -= p0;
    box->content_size = {std::max(0.0f, p1.x - p0.x - extras_x(*box)), std::max(0.0f, p1.y - p0.y - extras_y(*box))};
    box->overflow_size = p1 - p0;
  }
  // Offsets relative to parents: a parent inside the run is an inline box.
  const auto parent_at = [&](const Node* node) {
    Vector2f at;
    for (const Node* p = node->parent; p != nullptr && p != &container; p = p->parent) {
      const auto found = in_container.find(p);
      if (found != in_container.end()) {
        at = found->second;
        break;
      }
    }
    return at;
  };
  for (const auto& item : items) {
    Node& node = *item.node;
    if (item.kind == Item::Kind::Word) {
      node.offset = Vector2f{} - parent_at(&node);
    } else if (item.kind == Item::Kind::Open || item.kind == Item::Kind::Atomic) {
      node.offset = in_container[&node] - parent_at(&node);
    }
  }
  // A text node without words on any line still gets its place.
  for (Node* node : run) {
    if (node->kind == Node::Kind::Text && node->fragments.empty()) node->offset = Vector2f{} - parent_at(node);
  }
  return y;
}

}  // namespace Rml::Layout::detail
