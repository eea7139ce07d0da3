/// @file document_layout.cpp From elements to layout nodes and back.
#include "rml/core_state.h"
#include "rml/element_state.h"
#include "rml/internal.h"

namespace Rml::detail {

namespace {

// Lays out a document by building a tree of nodes from its elements, running the layout on it and
// copying the resulting boxes back. The nodes live in the elements' states and point to the styles
// and words there, so the three steps must run in this order on an unchanged tree. Text is shaped
// while building, and only when its content, font or white-space mode has changed.
void shape_text(ElementText& text, ElementState& state, Text::FontEngine& fonts) {
  const auto white_space = state.computed.white_space;
  if (!state.text_dirty && state.shaped_font == state.font && state.shaped_white_space == white_space) return;
  state.shaped = fonts.shape(state.font, Text::process_whitespace(text.GetText(), white_space));
  state.words.clear();
  state.words.reserve(state.shaped.words.size());
  for (const auto& w : state.shaped.words) state.words.push_back({w.width, w.space, w.line_break});
  state.shaped_font = state.font;
  state.shaped_white_space = white_space;
  state.text_dirty = false;
  state.geometry_dirty = true;
}

void hide(Element& element) {
  auto& state = element.state();
  state.laid_out = false;
  // build doesn't enter a hidden subtree, so without this descent the elements below would keep
  // the mark of an earlier layout.
  for (int i = 0; i < element.GetNumChildren(); ++i) hide(*element.GetChild(i));
}

Layout::Node* build(Element& element, Layout::Node* parent, Text::FontEngine* fonts) {
  auto& state = element.state();
  if (element.GetTagName() != "#text" && state.computed.display() == Style::Display::None) {
    hide(element);
    return nullptr;
  }
  Layout::Node& node = state.node;
  node.parent = parent;
  // The node is reused between layouts, so the children of the last one must go first.
  node.children.clear();
  node.style = &state.computed;
  const auto metrics = fonts != nullptr ? fonts->metrics(state.font) : Text::FontMetrics{};
  node.font = {metrics.ascent, metrics.descent};
  state.laid_out = true;
  if (auto* text = dynamic_cast<ElementText*>(&element)) {
    node.kind = Layout::Node::Kind::Text;
    if (fonts != nullptr) {
      node.font.ellipsis = fonts->ellipsis_width(state.font);
      shape_text(*text, state, *fonts);
    } else {
      state.words.clear();
    }
    node.words = &state.words;
    return &node;
  }
  if (const auto size = ElementState::intrinsic_size(element)) {
    node.kind = Layout::Node::Kind::Replaced;
    node.intrinsic_size = *size;
  } else {
    node.kind = Layout::Node::Kind::Box;
  }
  for (int i = 0; i < element.GetNumChildren(); ++i) {
    // Hidden children return null and take no part in the layout.
    if (Layout::Node* child = build(*element.GetChild(i), &node, fonts)) node.children.push_back(child);
  }
  return &node;
}

void take_results(Element& element) {
  auto& state = element.state();
  // A hidden element has no fresh results; its old box is left as it is.
  if (!state.laid_out) return;
  const Layout::Node& node = state.node;
  Box& box = ElementState::box(element);
  box.content = node.content_size;
  const auto sides = [](const Layout::EdgeSizes& e) { return std::array<float, 4>{e.top, e.right, e.bottom, e.left}; };
  box.edges = {sides(node.margin), sides(node.border), sides(node.padding)};
  const Vector2f size = node.border_size();
  // Only a new border size or new fragments call for new geometry; a change of margin alone
  // doesn't.
  if (size != state.built_size || node.fragments != state.built_fragments) {
    state.built_size = size;
    state.built_fragments = node.fragments;
    state.geometry_dirty = true;
  }
  for (int i = 0; i < element.GetNumChildren(); ++i) take_results(*element.GetChild(i));
}

}  // namespace

void layout_document(ElementDocument& document, Vector2i dimensions) {
  auto* c = core();
  // Without font faces the layout still runs, with zero font metrics and no words.
  Text::FontEngine* fonts = c != nullptr && c->fonts.has_faces() ? &c->fonts : nullptr;
  Layout::Node* root = build(document, nullptr, fonts);
  if (root == nullptr) return;
  Layout::layout_root(*root, {static_cast<float>(dimensions.x), static_cast<float>(dimensions.y)});
  take_results(document);
}

}  // namespace Rml::detail
