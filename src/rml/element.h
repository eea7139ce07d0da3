/// @file element.h Elements of a document: the tree, attributes, classes,
/// pseudo-classes, style, queries and the laid-out box.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "rml/base/observer_ptr.h"
#include "rml/base/variant.h"
#include "rml/event.h"
#include "rml/style/computed_values.h"

namespace Rml {

class Context;
class Element;
class ElementDocument;
namespace detail {
struct ElementState;
}

using ElementPtr = std::unique_ptr<Element>;
using ElementList = std::vector<Element*>;

/// Where ScrollIntoView puts an element in each scrolled ancestor: at the
/// start, the centre or the end, at the nearest edge when not wholly in view,
/// or centred when not wholly in view.
enum class ScrollAlignment : std::uint8_t { Start, Center, End, Nearest, CenterIfNeeded };
enum class ScrollBehavior : std::uint8_t { Auto, Smooth, Instant };
/// Every scrolled ancestor, or only the closest.
enum class ScrollParentage : std::uint8_t { All, Closest };
struct ScrollIntoViewOptions {
  ScrollAlignment vertical = ScrollAlignment::Start;
  ScrollAlignment horizontal = ScrollAlignment::Nearest;
  ScrollBehavior behavior = ScrollBehavior::Instant;
  ScrollParentage parentage = ScrollParentage::All;
};

enum class BoxArea : std::uint8_t { Margin, Border, Padding, Content };
enum class BoxEdge : std::uint8_t { Top, Right, Bottom, Left };

/// An element's laid-out box: the content size and the padding, border and
/// margin edges, in pixels.
class Box {
 public:
  Vector2f GetSize(BoxArea area = BoxArea::Content) const;
  float GetEdge(BoxArea area, BoxEdge edge) const;
  /// Where an area's top-left corner lies relative to the border box's.
  Vector2f GetPosition(BoxArea area = BoxArea::Content) const;

  Vector2f content;
  std::array<std::array<float, 4>, 3> edges{};  ///< margin, border, padding; top, right, bottom, left
};

class Element : public EnableObserverPtr<Element> {
 public:
  explicit Element(const String& tag);
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  // The tree.
  const String& GetTagName() const { return tag_; }
  Element* GetParentNode() const { return parent_; }
  int GetNumChildren() const { return static_cast<int>(children_.size()); }
  Element* GetChild(int index) const;
  /// Appends a child (taking it); gives it back as a pointer.
  Element* AppendChild(ElementPtr child);
  /// Inserts a child before another (at the end when that isn't a child).
  Element* InsertBefore(ElementPtr child, Element* adjacent_element);
  /// Takes a child out of the tree; null when it isn't a child.
  ElementPtr RemoveChild(Element* child);
  ElementDocument* GetOwnerDocument() const { return document_; }
  Context* GetContext() const;

  // Attributes: as markup gives them, texts.
  const String& GetId() const { return id_; }
  void SetId(const String& id) { SetAttribute("id", id); }
  /// The attribute's value, or null when the element has none of that name.
  Variant* GetAttribute(const String& name);
  template <typename T>
  T GetAttribute(const String& name, T default_value) {
    const Variant* value = GetAttribute(name);
    return value == nullptr ? default_value : value->Get<T>(default_value);
  }
  bool HasAttribute(const String& name) const;
  void SetAttribute(const String& name, const Variant& value);
  void RemoveAttribute(const String& name);
  const std::vector<std::pair<String, Variant>>& GetAttributes() const { return attributes_; }

  // Classes and pseudo-classes (such as "focus" and "focus-visible").
  void SetClass(const String& name, bool activate);
  bool IsClassSet(const String& name) const;
  /// The classes as one text, separated by spaces.
  String GetClassNames() const;
  void SetClassNames(const String& names);
  void SetPseudoClass(const String& name, bool activate);
  bool IsPseudoClassSet(const String& name) const;

  // Style.
  /// Sets a property on the element itself, over its style sheets; false
  /// (and a log line) when the declaration doesn't read.
  bool SetProperty(const String& name, const String& value);
  void RemoveProperty(const String& name);
  /// The style as of the last update.
  const Style::ComputedValues& GetComputedValues() const;

  // Queries over the element's descendants.
  Element* GetElementById(const String& id);
  /// The first descendant that one of the selectors matches, in document order.
  Element* QuerySelector(const String& selectors);
  void QuerySelectorAll(ElementList& elements, const String& selectors);

  // The box, as of the last update.
  const Box& GetBox() const { return box_; }
  /// The top-left corner of one of the box's areas in the context.
  Vector2f GetAbsoluteOffset(BoxArea area = BoxArea::Content) const;
  float GetAbsoluteLeft() const { return GetAbsoluteOffset(BoxArea::Border).x; }
  float GetAbsoluteTop() const { return GetAbsoluteOffset(BoxArea::Border).y; }
  /// Displayed (display other than none, visibility visible), with every
  /// ancestor when asked.
  bool IsVisible(bool include_ancestors = false) const;

  /// The element's text and that of its descendants.
  String GetInnerText() const;

  // Events.
  void AddEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
  void RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
  /// Sends an event from the document down to the element (capture), to it
  /// (target) and, for events that bubble, back up (bubble); then, unless a
  /// listener stopped it, the toolkit's own handling. True when nothing
  /// stopped its propagation.
  bool DispatchEvent(const String& type, const Dictionary& parameters = {});

  // Focus.
  /// Gives the element the focus (marked visible when asked); false when it
  /// can't take it: not displayed, not shown, disabled, or outside a modal
  /// document that holds the focus.
  bool Focus(bool focus_visible = false);
  /// Gives up the focus when the element has it.
  void Blur();
  /// Sends the element a click.
  void Click();

  // Scrolling of an element whose overflow isn't visible.
  float GetScrollLeft() const;
  float GetScrollTop() const;
  void SetScrollLeft(float left);
  void SetScrollTop(float top);
  /// The size of what the padding box holds, and of the padding box.
  float GetScrollWidth() const;
  float GetScrollHeight() const;
  float GetClientWidth() const;
  float GetClientHeight() const;
  /// Scrolls the element's ancestors to bring it into view.
  void ScrollIntoView(ScrollIntoViewOptions options);
  void ScrollIntoView(bool align_with_top = true);

  detail::ElementState& state() const { return *state_; }
  /// The classes set, in the order they were set.
  const StringList& classes() const { return classes_; }

 protected:
  /// Called after an attribute changed (or was removed).
  virtual void OnAttributeChange(const String& name);
  /// A replaced element's own size in pixels (a picture's); none for others.
  virtual std::optional<Vector2f> GetIntrinsicSize();
  /// The toolkit's own handling of an event that reached the element as its
  /// target and that no listener stopped: key navigation, clicks by key.
  virtual void ProcessDefaultAction(Event& event);

 private:
  friend class ElementDocument;
  friend class Context;
  friend struct detail::ElementState;
  struct Listener {
    String type;
    EventListener* listener;
    bool capture;
  };
  void call_listeners(Event& event, bool capture_only, bool bubble_only);
  void set_document(ElementDocument* document);
  void mark_style_dirty();

  String tag_;
  String id_;
  Element* parent_ = nullptr;
  ElementDocument* document_ = nullptr;
  std::vector<ElementPtr> children_;
  std::vector<std::pair<String, Variant>> attributes_;
  std::vector<Listener> listeners_;
  StringList classes_;
  StringList pseudo_classes_;
  Box box_;
  std::unique_ptr<detail::ElementState> state_;
};

/// A run of text between elements (tag "#text").
class ElementText : public Element {
 public:
  explicit ElementText(String text);
  const String& GetText() const { return text_; }
  void SetText(const String& text);

 private:
  String text_;
};

/// A picture from its "src" attribute, loaded through the render interface
/// (tag "img"). Sources such as "picture:NAME" are handed on as they are.
class ElementImage : public Element {
 public:
  explicit ElementImage(const String& tag);

 protected:
  void OnAttributeChange(const String& name) override;
  std::optional<Vector2f> GetIntrinsicSize() override;
};

}  // namespace Rml
