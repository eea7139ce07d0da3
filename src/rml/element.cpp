/// @file element.cpp The element tree and its attributes, classes and queries.
#include "rml/element.h"

#include <algorithm>

#include <fmt/format.h>

#include "rml/context.h"
#include "rml/core_state.h"
#include "rml/element_document.h"
#include "rml/element_state.h"
#include "rml/internal.h"

namespace Rml {

namespace {

// Keeps the element tree and turns changes to it into dirty flags for a later update to work off.
// Parents own their children, while parent_ and document_ are plain pointers back up, set when a
// subtree goes in and cleared when it comes out. SetAttribute reports to OnAttributeChange, which
// derives the id, the classes and the inline style and marks the style dirty. Selector queries run
// through this depth-first walk, which tests a child before its own children and leaves out text
// and the starting element. Positions are worked out on request from the box and the offsets and
// scroll positions in the state.
void collect_matches(Element& element, const std::vector<Style::Selector>& selectors, ElementList& out, bool first) {
  for (int i = 0; i < element.GetNumChildren(); ++i) {
    Element* child = element.GetChild(i);
    if (child->GetTagName() == "#text") continue;
    for (const auto& selector : selectors) {
      if (detail::matches(selector, *child)) {
        out.push_back(child);
        break;
      }
    }
    if (first && !out.empty()) return;
    collect_matches(*child, selectors, out, first);
    if (first && !out.empty()) return;
  }
}

}  // namespace

// Grows the content size outwards, from the padding down to the area asked for; for Content the
// loop doesn't run. With a content width of 100, paddings of 4 and borders of 1 on both sides,
// Padding gives 108 and Border 110.
Vector2f Box::GetSize(BoxArea area) const {
  Vector2f size = content;
  for (int a = static_cast<int>(BoxArea::Padding); a >= static_cast<int>(area); --a) {
    const auto& e = edges[static_cast<std::size_t>(a)];
    // Edges are stored top, right, bottom, left, so 1 and 3 widen the box and 0 and 2 make it
    // taller.
    size += Vector2f{e[1] + e[3], e[0] + e[2]};
  }
  return size;
}

float Box::GetEdge(BoxArea area, BoxEdge edge) const {
  // Content has no edges of its own, and its index 3 would lie past the end of the three stored
  // sets.
  if (area == BoxArea::Content) return 0.0f;
  return edges[static_cast<std::size_t>(area)][static_cast<std::size_t>(edge)];
}

// The border box's corner is the origin: the margin lies outside it, hence the negative values,
// and the inner areas lie inside by the left and top edges between. With a border of 1 and a
// padding of 4, Content starts at (5, 5).
Vector2f Box::GetPosition(BoxArea area) const {
  switch (area) {
    case BoxArea::Margin: return {-edges[0][3], -edges[0][0]};
    case BoxArea::Border: return {};
    case BoxArea::Padding: return {edges[1][3], edges[1][0]};
    case BoxArea::Content: return {edges[1][3] + edges[2][3], edges[1][0] + edges[2][0]};
  }
  return {};
}

Element::Element(const String& tag) : tag_(tag), state_(std::make_unique<detail::ElementState>()) {}

Element::~Element() {
  // Listeners are told while the element still has its state and children, since the pointer they
  // get is to this element.
  for (const auto& l : listeners_) l.listener->OnDetach(this);
  detail::release_geometry(*this);
  // Children go first, so that they can still see their parent's state.
  children_.clear();
}

Element* Element::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<std::size_t>(index)].get();
}

// Takes a child that must not be null and isn't in another parent's list. The raw pointer is read
// before the move, which leaves the owning one empty.
Element* Element::AppendChild(ElementPtr child) {
  Element* raw = child.get();
  raw->parent_ = this;
  children_.push_back(std::move(child));
  raw->set_document(document_);
  // This comes after set_document because the dirty mark reaches the document through the child's
  // own document_.
  raw->mark_style_dirty();
  if (document_ != nullptr) document_->mark_layout_dirty();
  return raw;
}

// A null adjacent_element matches no child, so the new one then goes to the end.
Element* Element::InsertBefore(ElementPtr child, Element* adjacent_element) {
  const auto at = std::find_if(children_.begin(), children_.end(),
                               [&](const ElementPtr& c) { return c.get() == adjacent_element; });
  if (at == children_.end()) return AppendChild(std::move(child));
  Element* raw = child.get();
  raw->parent_ = this;
  children_.insert(at, std::move(child));
  raw->set_document(document_);
  raw->mark_style_dirty();
  if (document_ != nullptr) document_->mark_layout_dirty();
  return raw;
}

// Hands the ownership back to the caller, so dropping the result destroys the whole subtree. The
// document pointer is cleared throughout the subtree, and changes made to it while detached mark
// no document dirty.
ElementPtr Element::RemoveChild(Element* child) {
  const auto found = std::find_if(children_.begin(), children_.end(), [&](const ElementPtr& c) { return c.get() == child; });
  if (found == children_.end()) return nullptr;
  ElementPtr taken = std::move(*found);
  children_.erase(found);
  taken->parent_ = nullptr;
  taken->set_document(nullptr);
  if (document_ != nullptr) document_->mark_layout_dirty();
  return taken;
}

// Goes down the whole subtree, since each element holds its own copy of the pointer.
void Element::set_document(ElementDocument* document) {
  document_ = document;
  for (auto& child : children_) child->set_document(document);
}

// Detached elements have no document and so no context; callers have to expect null.
Context* Element::GetContext() const { return document_ != nullptr ? document_->GetDocumentContext() : nullptr; }

// The pointer leads into the attribute vector, so adding or removing an attribute can make it
// stale. Writing through it bypasses OnAttributeChange and leaves what is derived from the
// attribute as it was.
Variant* Element::GetAttribute(const String& name) {
  for (auto& [key, value] : attributes_) {
    if (key == name) return &value;
  }
  return nullptr;
}

bool Element::HasAttribute(const String& name) const {
  return std::any_of(attributes_.begin(), attributes_.end(), [&](const auto& a) { return a.first == name; });
}

void Element::SetAttribute(const String& name, const Variant& value) {
  if (Variant* existing = GetAttribute(name)) {
    // Setting an equal value does nothing: no call to OnAttributeChange and no new style pass.
    if (*existing == value) return;
    *existing = value;
  } else {
    attributes_.emplace_back(name, value);
  }
  // The value is stored first, because OnAttributeChange gets the name alone and reads the
  // attribute back.
  OnAttributeChange(name);
}

void Element::RemoveAttribute(const String& name) {
  const auto before = attributes_.size();
  std::erase_if(attributes_, [&](const auto& a) { return a.first == name; });
  if (attributes_.size() != before) OnAttributeChange(name);
}

// Runs after both setting and removing, so a null from GetAttribute means removed and resets what
// was derived. Overrides need to call this version, or the id, classes and style stop following.
void Element::OnAttributeChange(const String& name) {
  if (name == "id") {
    const Variant* value = GetAttribute("id");
    id_ = value != nullptr ? value->Get<String>() : String();
  } else if (name == "class") {
    const Variant* value = GetAttribute("class");
    classes_.clear();
    const String names = value != nullptr ? value->Get<String>() : String();
    std::size_t at = 0;
    while (at < names.size()) {
      // The search gives npos after the last name, which min turns into the text's length. For "a
      // b" the ends are 1, 2 and 4: the second is empty and skipped, leaving "a" and "b".
      const auto end = std::min(names.find_first_of(" \t\n", at), names.size());
      if (end > at) classes_.push_back(names.substr(at, end - at));
      at = end + 1;
    }
  } else if (name == "style") {
    const Variant* value = GetAttribute("style");
    // The style attribute has its own list, replaced as a whole here, so that declarations made by
    // SetProperty outlive a change of the attribute.
    state_->own_declarations = value == nullptr ? std::vector<Style::Declaration>()
                                                : Style::parse_declarations(value->Get<String>(),
                                                                            fmt::format("the style of <{}>", tag_));
  }
  // Attribute selectors may match differently now.
  mark_style_dirty();
}

std::optional<Vector2f> Element::GetIntrinsicSize() { return std::nullopt; }

// Changes the list first and then writes the attribute directly, without OnAttributeChange, so
// overrides of that method don't hear of it. Removing the last class leaves an empty "class"
// attribute rather than none.
void Element::SetClass(const String& name, bool activate) {
  const bool set = IsClassSet(name);
  if (set == activate) return;
  if (activate) {
    classes_.push_back(name);
  } else {
    // Markup may name a class twice, as the attribute's parser keeps duplicates; this takes out
    // every copy.
    std::erase(classes_, name);
  }
  // The attribute follows without reading the classes back.
  String joined = GetClassNames();
  if (Variant* existing = GetAttribute("class")) {
    *existing = joined;
  } else {
    attributes_.emplace_back("class", joined);
  }
  mark_style_dirty();
}

bool Element::IsClassSet(const String& name) const { return std::find(classes_.begin(), classes_.end(), name) != classes_.end(); }

String Element::GetClassNames() const {
  String names;
  for (const auto& c : classes_) {
    if (!names.empty()) names += ' ';
    names += c;
  }
  return names;
}

void Element::SetClassNames(const String& names) { SetAttribute("class", names); }

// Works like SetClass but has no attribute to keep in step, so clone_element doesn't carry these
// over.
void Element::SetPseudoClass(const String& name, bool activate) {
  if (IsPseudoClassSet(name) == activate) return;
  if (activate) {
    pseudo_classes_.push_back(name);
  } else {
    std::erase(pseudo_classes_, name);
  }
  mark_style_dirty();
}

bool Element::IsPseudoClassSet(const String& name) const {
  return std::find(pseudo_classes_.begin(), pseudo_classes_.end(), name) != pseudo_classes_.end();
}

// One name may stand for several declarations, so the parser fills a list. When it fails, the
// declarations already set stay untouched.
bool Element::SetProperty(const String& name, const String& value) {
  std::vector<Style::Declaration> parsed;
  const auto result = Style::parse_declaration(name, value, parsed);
  if (result != Style::ParseResult::Ok) {
    Log::Text(Log::LT_WARNING, result == Style::ParseResult::UnknownProperty
                                   ? fmt::format("<{}>: unknown property {}", tag_, name)
                                   : fmt::format("<{}>: '{}' is no value for {}", tag_, value, name));
    return false;
  }
  auto& own = state_->property_declarations;
  for (const auto& d : parsed) {
    // An older declaration with the same id goes before the new one is added, so the list holds
    // one per property and doesn't grow when a value is set repeatedly.
    std::erase_if(own, [&](const Style::Declaration& o) { return o.id == d.id; });
    own.push_back(d);
  }
  mark_style_dirty();
  return true;
}

void Element::RemoveProperty(const String& name) {
  // The longhands the name stands for: those a value of its kind sets.
  std::vector<Style::Declaration> parsed;
  // Only the ids of the parsed declarations are used, not the sample values. The samples are tried
  // in turn until the property accepts one.
  for (const char* sample : {"0", "auto", "none", "#000", "a"}) {
    if (Style::parse_declaration(name, sample, parsed) == Style::ParseResult::Ok) break;
  }
  auto& own = state_->property_declarations;
  const auto before = own.size();
  std::erase_if(own, [&](const Style::Declaration& d) {
    return std::any_of(parsed.begin(), parsed.end(), [&](const Style::Declaration& p) { return p.id == d.id; });
  });
  // Removing a property that wasn't set costs no style pass.
  if (own.size() != before) mark_style_dirty();
}

const Style::ComputedValues& Element::GetComputedValues() const { return state_->computed; }

Element* Element::GetElementById(const String& id) {
  for (auto& child : children_) {
    // The empty id is what elements without an id hold, so it must not count as a match.
    if (child->id_ == id && !id.empty()) return child.get();
    if (Element* found = child->GetElementById(id)) return found;
  }
  return nullptr;
}

Element* Element::QuerySelector(const String& selectors) {
  ElementList found;
  const auto parsed = Style::parse_selectors(selectors);
  if (!parsed) {
    Log::Text(Log::LT_WARNING, fmt::format("'{}' is no selector", selectors));
    return nullptr;
  }
  // With first set, the walk ends at the first match, so the list holds one element at most.
  collect_matches(*this, *parsed, found, true);
  return found.empty() ? nullptr : found.front();
}

void Element::QuerySelectorAll(ElementList& elements, const String& selectors) {
  // Clearing comes before parsing, so that a selector that doesn't read leaves an empty list and
  // not the results of an earlier query.
  elements.clear();
  const auto parsed = Style::parse_selectors(selectors);
  if (!parsed) {
    Log::Text(Log::LT_WARNING, fmt::format("'{}' is no selector", selectors));
    return;
  }
  collect_matches(*this, *parsed, elements, false);
}

// Adds up the offsets from the element to the root and takes off the scroll positions of its
// ancestors. With an offset of 200 in a parent that lies at 50 and is scrolled by 30, y is 200 +
// 50 - 30 = 220, before the area's own position is added.
Vector2f Element::GetAbsoluteOffset(BoxArea area) const {
  Vector2f at;
  for (const Element* e = this; e != nullptr; e = e->parent_) {
    at += e->state_->node.offset;
    // An element's own scroll moves its contents and not its box, so it is left out for the
    // element itself.
    if (e != this) at -= e->state_->scroll;
  }
  return at + box_.GetPosition(area);
}

bool Element::IsVisible(bool include_ancestors) const {
  // Without include_ancestors the next step is null, so the loop looks at this element alone.
  for (const Element* e = this; e != nullptr; e = include_ancestors ? e->parent_ : nullptr) {
    const auto& c = e->state_->computed;
    if (c.display() == Style::Display::None || c.visibility == Style::Visibility::Hidden) return false;
  }
  return true;
}

// Text elements end the recursion with their own text; others join their children's in document
// order, with nothing put between.
String Element::GetInnerText() const {
  if (const auto* text = dynamic_cast<const ElementText*>(this)) return text->GetText();
  String all;
  for (const auto& child : children_) all += child->GetInnerText();
  return all;
}

// Sets two flags: the element's says whose style is out of date, the document's that there is work
// at all. A detached element keeps its flag, and AppendChild tells the new document.
void Element::mark_style_dirty() {
  state_->style_dirty = true;
  if (document_ != nullptr) document_->mark_style_dirty();
}

ElementText::ElementText(String text) : Element("#text"), text_(std::move(text)) {}

void ElementText::SetText(const String& text) {
  if (text == text_) return;
  text_ = text;
  // New text needs no new style, just shaping and layout, hence these two marks instead of
  // mark_style_dirty.
  state().text_dirty = true;
  if (GetOwnerDocument() != nullptr) GetOwnerDocument()->mark_layout_dirty();
}

ElementImage::ElementImage(const String& tag) : Element(tag) {}

void ElementImage::OnAttributeChange(const String& name) {
  Element::OnAttributeChange(name);
  if (name == "src") {
    const Variant* src = GetAttribute("src");
    state().image_source = src != nullptr ? src->Get<String>() : String();
    // Both marks are needed: the geometry shows the old picture, and a new one may have another
    // size.
    detail::mark_geometry_dirty(*this);
    if (GetOwnerDocument() != nullptr) GetOwnerDocument()->mark_layout_dirty();
  }
}

std::optional<Vector2f> ElementImage::GetIntrinsicSize() {
  auto* core = detail::core();
  Context* context = GetContext();
  if (core == nullptr || context == nullptr || context->GetRenderInterface() == nullptr ||
      state().image_source.empty()) {
    // A picture that can't be looked up yet gives a zero size, not nullopt, which would say that
    // the element has no size of its own.
    return Vector2f{};
  }
  const auto& entry = core->textures.get(*context->GetRenderInterface(), state().image_source);
  // Pictures are sized in density-independent pixels.
  const float ratio = context->GetDensityIndependentPixelRatio();
  // A picture of 64 by 32 at a ratio of 1.5 takes up 96 by 48 pixels.
  return Vector2f{static_cast<float>(entry.size.x) * ratio, static_cast<float>(entry.size.y) * ratio};
}

}  // namespace Rml
