/// @file context_input.cpp Input through a context: keys, text, the pointer
/// and the wheel; the focus, key navigation and hovering; scrolling.
#include <algorithm>
#include <cmath>
#include <limits>

#include "rml/context.h"
#include "rml/element_state.h"
#include "rml/internal.h"

namespace Rml {

namespace {

// An automatic z-index ranks as 0, so such an element sorts level with an explicit 0 and the
// stable sorts below leave the two in their original order.
int z_of(const Element& e) {
  const auto& s = e.GetComputedValues();
  return s.z_index.is_auto ? 0 : s.z_index.value;
}

// Text nodes are ruled out by tag before their computed values are read; they count as
// unpositioned.
bool positioned(const Element& e) {
  return e.GetTagName() != "#text" && e.GetComputedValues().position != Style::Position::Static;
}

// The left and top edges belong to the box, the right and bottom ones don't: with at.x 10 and
// size.x 5, x = 10 is inside and x = 15 is outside. Two boxes that touch therefore don't both
// claim the shared edge, and a box of no size holds no point.
bool inside(Vector2f p, Vector2f at, Vector2f size) {
  return p.x >= at.x && p.y >= at.y && p.x < at.x + size.x && p.y < at.y + size.y;
}

/// The element at a point in an element's subtree, front to back in the
/// order painting puts them.
Element* hit(Element& element, Vector2f parent_at, Vector2f p) {
  auto& state = element.state();
  if (!state.laid_out || element.GetTagName() == "#text") return nullptr;
  const auto& s = state.computed;
  const Vector2f at = parent_at + state.node.offset;
  const Layout::Node& node = state.node;
  // A clipping element hides what its children draw beyond its padding box, so a point outside
  // that box can't reach them. The border ring still belongs to the element itself, hence the
  // second test against the whole border box.
  if (s.clips()) {
    const Vector2f padding_at = at + Vector2f{node.border.left, node.border.top};
    const Vector2f padding_size = node.border_size() - Vector2f{node.border.horizontal(), node.border.vertical()};
    if (!inside(p, padding_at, padding_size)) {
      return s.pointer_events == Style::PointerEvents::Auto && s.visibility == Style::Visibility::Visible &&
                     inside(p, at, node.border_size())
                 ? &element
                 : nullptr;
    }
  }
  // Children are placed from the scrolled origin, the element itself from the unscrolled one. With
  // the element at y = 100 and scrolled by 30, a child at offset 50 is tested at y = 120.
  const Vector2f children_at = at - state.scroll;
  // Unpositioned children keep document order here; the positioned ones are sorted apart by
  // z-index, since they are tested before or after this group according to its sign.
  std::vector<Element*> order;
  for (int i = 0; i < element.GetNumChildren(); ++i) {
    if (!positioned(*element.GetChild(i))) order.push_back(element.GetChild(i));
  }
  std::vector<Element*> lifted;
  for (int i = 0; i < element.GetNumChildren(); ++i) {
    if (positioned(*element.GetChild(i))) lifted.push_back(element.GetChild(i));
  }
  // The sort has to be stable: among equal z-indexes the later child stays later, and the reverse
  // walks below then find it first, as the one on top.
  std::stable_sort(lifted.begin(), lifted.end(), [](const Element* a, const Element* b) { return z_of(*a) < z_of(*b); });
  // Front to back: positioned children from the highest z-index down to 0, then the unpositioned
  // ones, then the negative ones, and last the element's own box. The first hit ends the search,
  // so these steps must stay the exact reverse of painting.
  for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) {
    if (z_of(**it) < 0) continue;
    if (Element* found = hit(**it, children_at, p)) return found;
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (Element* found = hit(**it, children_at, p)) return found;
  }
  for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) {
    if (z_of(**it) >= 0) continue;
    if (Element* found = hit(**it, children_at, p)) return found;
  }
  // Checked after the children, not before: an element that takes no pointer itself can still have
  // a descendant that does.
  if (s.pointer_events != Style::PointerEvents::Auto || s.visibility != Style::Visibility::Visible) return nullptr;
  // An element laid out in fragments is hit on those pieces alone. A point between two of them
  // misses it, though it may lie within the bounds around them all.
  if (!node.fragments.empty()) {
    for (const auto& f : node.fragments) {
      if (inside(p, at + f.position, f.size)) return &element;
    }
    return nullptr;
  }
  return inside(p, at, node.border_size()) ? &element : nullptr;
}

bool takes_tab(const Element& e) {
  return e.state().laid_out && e.GetTagName() != "#text" &&
         e.GetComputedValues().tab_index() == Style::TabIndex::Auto && e.IsVisible(true);
}

// Collects in document order, parents before their children, which becomes the Tab order. An
// element that isn't laid out is skipped with its whole subtree; one that is laid out but is no
// stop itself is still searched for stops inside.
void collect_tab_stops(Element& element, std::vector<Element*>& out) {
  if (!element.state().laid_out) return;
  if (takes_tab(element)) out.push_back(&element);
  for (int i = 0; i < element.GetNumChildren(); ++i) collect_tab_stops(*element.GetChild(i), out);
}

// The closest element from e upwards, e included, whose tab-index is auto; null when the chain has
// none. Unlike takes_tab it doesn't ask for layout or visibility, so the result may be absent from
// the list collect_tab_stops makes.
Element* navigation_stop(Element* e) {
  for (; e != nullptr; e = e->GetParentNode()) {
    if (e->GetComputedValues().tab_index() == Style::TabIndex::Auto) return e;
  }
  return nullptr;
}

Rectanglef border_rect(const Element& e) {
  return Rectanglef::FromPositionSize(e.GetAbsoluteOffset(BoxArea::Border), e.GetBox().GetSize(BoxArea::Border));
}

/// The stop nearest in a direction (0 up, 1 right, 2 down, 3 left): one
/// whose box lies past the centre of the box navigated from, scored by the
/// gap along the direction and twice the offset across it. A box that lies
/// across from the one navigated from (their spans across the direction
/// overlap) counts no offset: a narrow field below a wide row is straight
/// below it, wherever it stands in the row's width; between boxes of the
/// same score the smaller offset goes first.
Element* nearest_in_direction(Element& from, const std::vector<Element*>& stops, int direction) {
  const Rectanglef a = border_rect(from);
  const Vector2f ac{(a.Left() + a.Right()) / 2, (a.Top() + a.Bottom()) / 2};
  Element* best = nullptr;
  float best_score = std::numeric_limits<float>::max();
  float best_offset = std::numeric_limits<float>::max();
  for (Element* e : stops) {
    if (e == &from) continue;
    const Rectanglef b = border_rect(*e);
    const Vector2f bc{(b.Left() + b.Right()) / 2, (b.Top() + b.Bottom()) / 2};
    float gap = 0.0f;
    float across = 0.0f;
    bool lined_up = false;
    switch (direction) {
      // The test compares the candidate's near edge with the centre of the starting box, not with
      // its edge, so boxes that overlap a little still count as lying in that direction. Their gap
      // is then negative, and the score takes it as 0.
      case 0: if (!(b.Bottom() <= ac.y)) continue; gap = a.Top() - b.Bottom(); across = bc.x - ac.x; break;
      case 1: if (!(b.Left() >= ac.x)) continue; gap = b.Left() - a.Right(); across = bc.y - ac.y; break;
      case 2: if (!(b.Top() >= ac.y)) continue; gap = b.Top() - a.Bottom(); across = bc.x - ac.x; break;
      default: if (!(b.Right() <= ac.x)) continue; gap = a.Left() - b.Right(); across = bc.y - ac.y; break;
    }
    if (direction == 0 || direction == 2) {
      lined_up = b.Left() < a.Right() && a.Left() < b.Right();
    } else {
      lined_up = b.Top() < a.Bottom() && a.Top() < b.Bottom();
    }
    const float offset = std::abs(across);
    // For example, going down from a box with x 0 to 100 and y 0 to 20: a stop at x 200 to 240, y
    // 30 has a gap of 10 and an offset of 170, so it scores 10 + 340 = 350. A stop at x 0 to 40, y
    // 100 overlaps the span and scores its gap of 80, so it wins although it is further down.
    const float score = std::max(gap, 0.0f) + (lined_up ? 0.0f : 2.0f * offset);
    if (score < best_score || (score == best_score && offset < best_offset)) {
      best_score = score;
      best_offset = offset;
      best = e;
    }
  }
  return best;
}

// How far to add to a scroll offset on one axis. start and end are the element's edges measured
// from the visible area's near edge, as scrolled now, and view is that area's length. With view
// 100 and an element from 120 to 150, End and Nearest give 50, Center gives 85 and Start gives
// 120. The result may lead out of the scroll range; set_scroll clamps it.
float scroll_delta(ScrollAlignment alignment, float start, float end, float view) {
  const float centre = (start + end) / 2 - view / 2;
  const bool in_view = start >= 0.0f && end <= view;
  switch (alignment) {
    case ScrollAlignment::Start: return start;
    case ScrollAlignment::Center: return centre;
    case ScrollAlignment::End: return end - view;
    case ScrollAlignment::Nearest:
      if (in_view) return 0.0f;
      // An element longer than the view can't fit, so its start is shown rather than its end.
      if (start < 0.0f || end - start > view) return start;
      return end - view;
    case ScrollAlignment::CenterIfNeeded: return in_view ? 0.0f : centre;
  }
  return 0.0f;
}

bool scrolls(const Element& e) { return e.GetTagName() != "#text" && e.GetComputedValues().clips(); }

// The furthest offset on each axis: content size less the padding box. Content smaller than the
// box gives 0 instead of a negative limit, which also keeps the bounds of std::clamp in set_scroll
// in order.
Vector2f max_scroll(const Element& e) {
  const Layout::Node& node = e.state().node;
  const Vector2f client = e.GetBox().GetSize(BoxArea::Padding);
  return {std::max(0.0f, node.overflow_size.x - client.x), std::max(0.0f, node.overflow_size.y - client.y)};
}

void set_scroll(Element& e, Vector2f to) {
  const Vector2f most = max_scroll(e);
  e.state().scroll = {std::clamp(to.x, 0.0f, most.x), std::clamp(to.y, 0.0f, most.y)};
}

}  // namespace

// --- Focus -----------------------------------------------------------------

bool Context::focus(Element& element, bool visible) {
  // Refused without any change for an element of another context or of no document, a text node, a
  // disabled element, or a document that is hidden or closed.
  ElementDocument* document = element.GetOwnerDocument();
  if (document == nullptr || document->GetDocumentContext() != this || element.GetTagName() == "#text") return false;
  if (!document->IsShown() || document->IsClosed() || element.HasAttribute("disabled")) return false;
  // Brings the document up to date first, so that the visibility test below doesn't judge by old
  // styles.
  update_document(*document);
  if (!element.IsVisible(true)) return false;
  Element* old = focus_.get();
  if (old != nullptr && old != &element) {
    ElementDocument* held = old->GetOwnerDocument();
    // A shown modal document that holds the focus doesn't yield it to another document; moving it
    // within the modal document stays possible.
    if (held != nullptr && held != document && held->IsModal() && held->IsShown()) return false;
  }
  // Focusing the focused element again updates how the focus shows, but sends neither blur nor
  // focus.
  if (old == &element) {
    element.SetPseudoClass("focus-visible", visible);
    return true;
  }
  // Set before the events go out, so a blur handler that asks for the focused element already gets
  // the new one.
  focus_ = element.GetObserverPtr();
  if (old != nullptr) {
    old->SetPseudoClass("focus", false);
    old->SetPseudoClass("focus-visible", false);
    old->DispatchEvent("blur");
  }
  element.SetPseudoClass("focus", true);
  element.SetPseudoClass("focus-visible", visible);
  element.DispatchEvent("focus", {{"focus_visible", visible}});
  return true;
}

// The pointer is cleared before blur is sent, so a handler finds nothing focused. With nothing
// focused to begin with, no event goes out.
void Context::focus_nothing() {
  Element* old = focus_.get();
  focus_.reset();
  if (old == nullptr) return;
  old->SetPseudoClass("focus", false);
  old->SetPseudoClass("focus-visible", false);
  old->DispatchEvent("blur");
}

// Drops whatever the context still holds in this document: the focus, the hover and a pending
// press. The first two go through the usual functions and so send blur and mouseout; the press is
// forgotten silently. What belongs to other documents stays.
void Context::document_hidden(ElementDocument& document) {
  if (focus_ && focus_->GetOwnerDocument() == &document) focus_nothing();
  if (hover_ && hover_->GetOwnerDocument() == &document) set_hover(nullptr);
  if (pressed_ && pressed_->GetOwnerDocument() == &document) pressed_.reset();
}

// What a key does by default on its target: Tab steps through the stops in document order, the
// arrows follow the element's nav setting, and Return, numpad Enter and Space click. Other keys do
// nothing here.
void Context::key_default(Element& target, int key, bool, bool shift) {
  ElementDocument* document = target.GetOwnerDocument();
  if (document == nullptr) return;
  // Scrolling follows only when the focus was really taken, so a refused move leaves the page
  // where it stands. Null is allowed, as nearest_in_direction may find no stop.
  const auto move_to = [](Element* e) {
    if (e != nullptr && e->Focus(true)) e->ScrollIntoView(ScrollIntoViewOptions{ScrollAlignment::Nearest});
  };
  if (key == Input::KI_TAB) {
    // The stops are picked by layout and visibility, so the document is updated before they are
    // collected.
    update_document(*document);
    std::vector<Element*> stops;
    collect_tab_stops(*document, stops);
    if (stops.empty()) return;
    Element* from = navigation_stop(&target);
    const auto at = std::find(stops.begin(), stops.end(), from);
    std::size_t next = 0;
    // Reached when neither the target nor an ancestor is a stop, or when the one found isn't laid
    // out or visible. Tab then enters at the first stop and Shift+Tab at the last.
    if (at == stops.end()) {
      next = shift ? stops.size() - 1 : 0;
    } else {
      const auto i = static_cast<std::size_t>(at - stops.begin());
      // Wraps at both ends. The size is added before subtracting because i is unsigned: with 4
      // stops, Shift+Tab from index 0 gives (0 + 3) % 4 = 3, and Tab from index 3 gives 0.
      next = shift ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
    }
    move_to(stops[next]);
    return;
  }
  if (key == Input::KI_UP || key == Input::KI_RIGHT || key == Input::KI_DOWN || key == Input::KI_LEFT) {
    update_document(*document);
    // The numbers index the nav array and are the same ones nearest_in_direction takes, so both
    // must keep the order up, right, down, left.
    const int direction = key == Input::KI_UP ? 0 : key == Input::KI_RIGHT ? 1 : key == Input::KI_DOWN ? 2 : 3;
    const Style::Nav& nav = target.GetComputedValues().nav[static_cast<std::size_t>(direction)];
    if (nav.type == Style::Nav::Type::Id) {
      Element* to = document->GetElementById(nav.id);
      if (to == nullptr) {
        Log::Text(Log::LT_WARNING, "no element " + nav.id + " to navigate to");
        return;
      }
      move_to(to);
    } else if (nav.type == Style::Nav::Type::Auto) {
      std::vector<Element*> stops;
      collect_tab_stops(*document, stops);
      move_to(nearest_in_direction(target, stops, direction));
    }
    return;
  }
  if (key == Input::KI_RETURN || key == Input::KI_NUMPADENTER || key == Input::KI_SPACE) target.Click();
}

// --- Input calls -----------------------------------------------------------

Dictionary Context::key_parameters(int key, int modifiers) const {
  return {{"key_identifier", key},
          {"ctrl_key", (modifiers & Input::KM_CTRL) != 0 ? 1 : 0},
          {"shift_key", (modifiers & Input::KM_SHIFT) != 0 ? 1 : 0},
          {"alt_key", (modifiers & Input::KM_ALT) != 0 ? 1 : 0}};
}

// Takes the modifier flags from key_parameters with a dummy key and drops the key again. A
// negative button means the event concerns none, and the entry is left out.
Dictionary Context::mouse_parameters(int button) const {
  Dictionary p = key_parameters(0, modifiers_);
  p.erase("key_identifier");
  p.emplace("mouse_x", mouse_.x);
  p.emplace("mouse_y", mouse_.y);
  if (button >= 0) p.emplace("button", button);
  return p;
}

// Keys go to the focused element. The result is true when nothing is focused, otherwise what
// DispatchEvent returns. The modifiers are stored even without a target, because later mouse
// events report them.
bool Context::ProcessKeyDown(Input::KeyIdentifier key, int key_modifier_state) {
  modifiers_ = key_modifier_state;
  Element* target = focus_.get();
  return target == nullptr || target->DispatchEvent("keydown", key_parameters(key, key_modifier_state));
}

bool Context::ProcessKeyUp(Input::KeyIdentifier key, int key_modifier_state) {
  modifiers_ = key_modifier_state;
  Element* target = focus_.get();
  return target == nullptr || target->DispatchEvent("keyup", key_parameters(key, key_modifier_state));
}

// Empty text sends no event and returns true, the same as having no focus.
bool Context::ProcessTextInput(const String& text) {
  Element* target = focus_.get();
  return target == nullptr || text.empty() || target->DispatchEvent("textinput", {{"text", text}});
}

Element* Context::GetElementAtPoint(Vector2f point) const {
  std::vector<ElementDocument*> order;
  for (const auto& d : documents_) {
    if (d->IsShown() && !d->IsClosed()) order.push_back(d.get());
  }
  // Documents of the same z-index keep their order in the list, so the later one is on top and the
  // reverse walk asks it first.
  std::stable_sort(order.begin(), order.end(), [](const ElementDocument* a, const ElementDocument* b) {
    return z_of(*a) < z_of(*b);
  });
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (Element* found = hit(**it, {}, point)) return found;
    // Nothing below a modal document takes the pointer.
    if ((*it)->IsModal()) return nullptr;
  }
  return nullptr;
}

// Moves the hover to an element, or to nothing for null, and does nothing when it is there
// already. The hover class covers the whole chain of parents, while the events go to the two end
// elements.
void Context::set_hover(Element* element) {
  Element* old = hover_.get();
  if (old == element) return;
  std::vector<Element*> old_chain;
  for (Element* e = old; e != nullptr; e = e->GetParentNode()) old_chain.push_back(e);
  std::vector<Element*> new_chain;
  for (Element* e = element; e != nullptr; e = e->GetParentNode()) new_chain.push_back(e);
  for (Element* e : old_chain) {
    // Shared ancestors keep the class without a gap: going from one button to another in the same
    // row clears the first button, but not the row or the document.
    if (std::find(new_chain.begin(), new_chain.end(), e) == new_chain.end()) e->SetPseudoClass("hover", false);
  }
  for (Element* e : new_chain) e->SetPseudoClass("hover", true);
  hover_ = element != nullptr ? element->GetObserverPtr() : ObserverPtr<Element>();
  // The mouseout handler may move the hover or remove the element, so the new element is held by
  // its own observer pointer and looked up again before mouseover.
  const ObserverPtr<Element> keep_new = hover_;
  if (old != nullptr) old->DispatchEvent("mouseout", mouse_parameters(-1));
  if (Element* now = keep_new.get()) now->DispatchEvent("mouseover", mouse_parameters(-1));
  String cursor = element != nullptr ? element->GetComputedValues().cursor : String();
  if (cursor != cursor_) {
    cursor_ = cursor;
    GetSystemInterface()->SetMouseCursor(cursor_);
  }
}

bool Context::ProcessMouseMove(int x, int y, int key_modifier_state) {
  mouse_ = {x, y};
  modifiers_ = key_modifier_state;
  // The hover is settled before the drag and mousemove events, so both are sent with the pointer's
  // new position and the new hover in place.
  set_hover(GetElementAtPoint({static_cast<float>(x), static_cast<float>(y)}));
  // The drag goes to the element the press began on, wherever the pointer is now. Its result is
  // dropped; the call returns what mousemove gives.
  if (Element* pressed = pressed_.get()) pressed->DispatchEvent("drag", mouse_parameters(0));
  Element* target = hover_.get();
  return target == nullptr || target->DispatchEvent("mousemove", mouse_parameters(-1));
}

// Works on the element hovered since the last move, without a new hit test. Button 0 also
// remembers the press for drag and click and moves the focus, all before mousedown is sent.
bool Context::ProcessMouseButtonDown(int button_index, int key_modifier_state) {
  modifiers_ = key_modifier_state;
  Element* target = hover_.get();
  if (target == nullptr) return true;
  const ObserverPtr<Element> keep = hover_;
  if (button_index == 0) {
    pressed_ = hover_;
    Element* to = navigation_stop(target);
    // A press beside the stops (on a picture, a title, the ground) keeps
    // a stop of the same document focused: the keys go on from there.
    if (to == nullptr && focus_ && focus_->GetOwnerDocument() == target->GetOwnerDocument() &&
        focus_.get() != focus_->GetOwnerDocument()) {
      to = focus_.get();
    }
    if (to == nullptr) to = target->GetOwnerDocument();
    // Pressing what is focused already makes no Focus call, so its focus-visible state stays as it
    // was.
    if (to != nullptr && to != focus_.get()) to->Focus();
  }
  // The blur and focus handlers run inside Focus and may have removed the pressed element, so the
  // observer is tested again before the event.
  if (!keep) return true;
  return keep->DispatchEvent("mousedown", mouse_parameters(button_index));
}

bool Context::ProcessMouseButtonUp(int button_index, int key_modifier_state) {
  modifiers_ = key_modifier_state;
  const ObserverPtr<Element> pressed = button_index == 0 ? pressed_ : ObserverPtr<Element>();
  // Cleared before any event and before the check for a target: releasing over nothing also ends
  // the press, and later moves send no more drags.
  if (button_index == 0) pressed_.reset();
  const ObserverPtr<Element> target = hover_;
  if (!target) return true;
  bool unused = target->DispatchEvent("mouseup", mouse_parameters(button_index));
  // A click needs press and release on the very same element; releasing on a child or a neighbour
  // gives mouseup alone. The target is tested again because the mouseup handler may have removed
  // it.
  if (button_index == 0 && target && pressed == target.get()) {
    // The dispatch stands left of the && so that the click is sent even when mouseup already
    // returned false. The result is true only if both were.
    unused = target->DispatchEvent("click", mouse_parameters(0)) && unused;
  }
  return unused;
}

// Handlers get the wheel first, and a false result stops the scrolling. Otherwise the nearest
// ancestor that can still move takes the step.
bool Context::ProcessMouseWheel(Vector2f wheel_delta, int key_modifier_state) {
  modifiers_ = key_modifier_state;
  Element* target = hover_.get();
  if (target == nullptr) return true;
  Dictionary p = mouse_parameters(-1);
  p.emplace("wheel_delta_x", wheel_delta.x);
  p.emplace("wheel_delta_y", wheel_delta.y);
  if (!target->DispatchEvent("mousescroll", p)) return false;
  for (Element* e = hover_.get(); e != nullptr; e = e->GetParentNode()) {
    const auto& s = e->GetComputedValues();
    const bool y_scrolls = s.overflow_y == Style::Overflow::Auto || s.overflow_y == Style::Overflow::Scroll;
    const bool x_scrolls = s.overflow_x == Style::Overflow::Auto || s.overflow_x == Style::Overflow::Scroll;
    if (!y_scrolls && !x_scrolls) continue;
    // Three lines a step.
    const float line = 3.0f * s.line_height_pixels();
    const Vector2f before = e->state().scroll;
    // An axis that isn't auto or scroll gets 0 and stays put. With a line height of 20 pixels, a
    // delta of 1 moves 3 × 20 = 60 pixels, or less where set_scroll meets the end of the range.
    set_scroll(*e, before + Vector2f{x_scrolls ? wheel_delta.x * line : 0.0f, y_scrolls ? wheel_delta.y * line : 0.0f});
    // A box already at its end doesn't change, so the loop goes on and the wheel passes to the
    // next scrolling ancestor. When none moves, the call returns true.
    if (e->state().scroll != before) {
      // What lies under the pointer moved: the hover follows it, as if the
      // pointer had moved there.
      set_hover(GetElementAtPoint({static_cast<float>(mouse_.x), static_cast<float>(mouse_.y)}));
      return false;
    }
  }
  return true;
}

// Ends the hover but leaves a press in place, so the pressed element gets drags again once the
// pointer moves.
bool Context::ProcessMouseLeave() {
  set_hover(nullptr);
  return true;
}

// --- Scrolling -------------------------------------------------------------

float Element::GetScrollLeft() const { return state_->scroll.x; }
float Element::GetScrollTop() const { return state_->scroll.y; }
// Limited by the content size of the last layout; unlike ScrollIntoView, this doesn't update the
// document first.
void Element::SetScrollLeft(float left) { set_scroll(*this, {left, state_->scroll.y}); }
void Element::SetScrollTop(float top) { set_scroll(*this, {state_->scroll.x, top}); }
// At least the client width, so content narrower than the box still reports the box's width.
float Element::GetScrollWidth() const { return std::max(state_->node.overflow_size.x, GetClientWidth()); }
float Element::GetScrollHeight() const { return std::max(state_->node.overflow_size.y, GetClientHeight()); }
float Element::GetClientWidth() const { return box_.GetSize(BoxArea::Padding).x; }
float Element::GetClientHeight() const { return box_.GetSize(BoxArea::Padding).y; }

// Walks outwards from the parent and scrolls each clipping ancestor just as far as the alignment
// asks. It does nothing for an element that isn't laid out.
void Element::ScrollIntoView(ScrollIntoViewOptions options) {
  if (Context* context = GetContext(); context != nullptr && document_ != nullptr) context->update_document(*document_);
  if (!state_->laid_out) return;
  const Vector2f size = box_.GetSize(BoxArea::Border);
  for (Element* a = parent_; a != nullptr; a = a->parent_) {
    if (!scrolls(*a)) continue;
    // Read afresh at each ancestor: scrolling an inner box has moved this element within the outer
    // ones. The offset is taken from the ancestor's padding edge, so 0 means flush with the start
    // of its visible area.
    const Vector2f rel = GetAbsoluteOffset(BoxArea::Border) - a->GetAbsoluteOffset(BoxArea::Padding);
    const Vector2f view = a->box_.GetSize(BoxArea::Padding);
    const Vector2f delta{scroll_delta(options.horizontal, rel.x, rel.x + size.x, view.x),
                         scroll_delta(options.vertical, rel.y, rel.y + size.y, view.y)};
    set_scroll(*a, a->state_->scroll + delta);
    // Closest stops at the first clipping ancestor, even if that one had no need to move.
    if (options.parentage == ScrollParentage::Closest) return;
  }
}

void Element::ScrollIntoView(bool align_with_top) {
  ScrollIntoView(ScrollIntoViewOptions{align_with_top ? ScrollAlignment::Start : ScrollAlignment::End});
}

}  // namespace Rml
