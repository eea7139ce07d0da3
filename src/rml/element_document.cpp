/// @file element_document.cpp Documents: showing, closing and loading from
/// markup.
#include "rml/element_document.h"

#include <algorithm>

#include <fmt/format.h>

#include "rml/context.h"
#include "rml/core_state.h"
#include "rml/element_form.h"
#include "rml/element_state.h"
#include "rml/internal.h"
#include "rml/markup/markup.h"

namespace Rml {

namespace {

// Turns markup into a document with its elements and style sheet, and shows, hides and closes it.
// build_document reads the sheets, takes a parsed set from the core state or makes one, and then
// has this function add the elements recursively. make_element picks the class for a tag, both
// here and in clone_element. A built document is hidden; Show makes it visible before it moves the
// focus, and Hide notes the focus so that a later Show can give it back.
void build_children(Element& parent, const Markup::Node& node) {
  for (const auto& child : node.children) {
    if (child.is_text()) {
      parent.AppendChild(std::make_unique<ElementText>(child.text));
      continue;
    }
    // The element joins the tree before it gets its attributes, so that OnAttributeChange already
    // finds the document and can mark its layout dirty.
    Element* element = parent.AppendChild(detail::make_element(child.tag));
    for (const auto& [name, value] : child.attributes) element->SetAttribute(name, value);
    if (child.tag == "textarea") {
      // A text area's markup is its value.
      String value;
      for (const auto& text : child.children) value += text.text;
      // This comes after the attributes, so the text between the tags wins over a "value"
      // attribute in the markup.
      element->SetAttribute("value", value);
      continue;
    }
    build_children(*element, child);
  }
}

}  // namespace

// A document is its own owner document, so its body and the elements added to it share one way to
// the dirty flags. The style sheet is null until SetStyleSheet, and GetStyleSheet must not be
// called before that.
ElementDocument::ElementDocument(Context* context, String source_url)
    : Element("body"), context_(context), source_url_(std::move(source_url)) {
  set_document(this);
}

ElementDocument::~ElementDocument() = default;

void ElementDocument::Show(ModalFlag modal, FocusFlag focus, ScrollFlag scroll) {
  // Keep leaves the document as modal or not as it was when last shown.
  if (modal != ModalFlag::Keep) modal_ = modal == ModalFlag::Modal;
  shown_ = true;
  SetProperty("visibility", "visible");
  switch (focus) {
    case FocusFlag::None: break;
    case FocusFlag::Document: Focus(); break;
    case FocusFlag::Keep:
      // The kept element may have been destroyed, moved to another document or become unable to
      // take the focus; in each case the document itself is asked instead.
      if (!(kept_focus_ && kept_focus_->GetOwnerDocument() == this && kept_focus_->Focus())) Focus();
      break;
    case FocusFlag::Auto: {
      ElementList marked;
      QuerySelectorAll(marked, "[autofocus]");
      // Focus acts as well as answers, and any_of stops at the first true, so the first marked
      // element in document order that takes the focus keeps it.
      const bool taken = std::any_of(marked.begin(), marked.end(), [](Element* e) { return e->Focus(); });
      if (!taken) Focus();
      break;
    }
  }
  Context* context = GetDocumentContext();
  // The focus may lie in another document, for instance with FocusFlag::None, and then nothing is
  // scrolled.
  if (scroll == ScrollFlag::Auto && context != nullptr && context->GetFocusElement() != nullptr &&
      context->GetFocusElement()->GetOwnerDocument() == this) {
    context->GetFocusElement()->ScrollIntoView(ScrollIntoViewOptions{ScrollAlignment::Nearest});
  }
}

void ElementDocument::Hide() {
  if (Context* context = GetDocumentContext()) {
    Element* focused = context->GetFocusElement();
    // Noted before the context hears of the hiding, which may move the focus. Focus held elsewhere
    // clears the note, so a later Show with Keep falls back to the document.
    kept_focus_ = focused != nullptr && focused->GetOwnerDocument() == this ? focused->GetObserverPtr()
                                                                             : ObserverPtr<Element>();
    context->document_hidden(*this);
  }
  shown_ = false;
  SetProperty("visibility", "hidden");
}

// Just hides and sets a flag, so the object outlives the call and a listener on one of its own
// elements may close it.
void ElementDocument::Close() {
  Hide();
  closed_ = true;
}

void ElementDocument::SetStyleSheet(std::shared_ptr<const Style::StyleSheet> sheet) {
  style_sheet_ = std::move(sheet);
  // Another sheet can change the style of any element, so marking single ones wouldn't do.
  mark_all_dirty();
}

namespace detail {

// A tag not named here gives a plain Element. "#text" isn't handled, so callers make an
// ElementText themselves.
ElementPtr make_element(const String& tag) {
  if (tag == "img") return std::make_unique<ElementImage>(tag);
  if (tag == "input") return std::make_unique<ElementFormControlInput>(tag);
  if (tag == "textarea") return std::make_unique<ElementFormControlTextArea>(tag);
  return std::make_unique<Element>(tag);
}

// Copies the attributes and, through them, the id, classes and inline style. Listeners,
// pseudo-classes and declarations made by SetProperty stay behind. The copy belongs to no document
// until it is appended.
ElementPtr clone_element(Element& element) {
  if (const auto* text = dynamic_cast<const ElementText*>(&element)) return std::make_unique<ElementText>(text->GetText());
  ElementPtr copy = make_element(element.GetTagName());
  for (const auto& [name, value] : element.GetAttributes()) copy->SetAttribute(name, value);
  // A form control makes its own children.
  if (dynamic_cast<ElementFormControl*>(&element) != nullptr) return copy;
  for (int i = 0; i < element.GetNumChildren(); ++i) copy->AppendChild(clone_element(*element.GetChild(i)));
  return copy;
}

std::unique_ptr<ElementDocument> build_document(Context* context, const String& rml, const String& source_url) {
  const Markup::Document markup = Markup::parse(rml, source_url);
  auto document = std::make_unique<ElementDocument>(context, source_url);
  document->SetTitle(markup.title);
  // The sheets' texts with their sources, read once for every document that
  // has the same ones.
  std::vector<std::pair<String, String>> parts;
  String key;
  for (const auto& style : markup.styles) {
    if (!style.linked) {
      parts.emplace_back(style.text, source_url);
    } else {
      String path;
      GetSystemInterface()->JoinPath(path, source_url, style.text);
      String text;
      // A sheet that doesn't open is logged and left out of the key too, so the document shares
      // the set of one that never linked it.
      if (!GetFileInterface()->LoadFile(path, text)) {
        Log::Text(Log::LT_ERROR, fmt::format("{}: the style sheet {} doesn't open", source_url, path));
        continue;
      }
      parts.emplace_back(std::move(text), path);
    }
    // The length keeps different lists of sheets from running together into the same key. The text
    // "p{}" from a.rml adds "a.rml", "3" and "p{}", one to a line. As the text is part of the key,
    // an edited file is parsed afresh.
    key += fmt::format("{}\n{}\n{}\n", parts.back().second, parts.back().first.size(), parts.back().first);
  }
  CoreState* state = core();
  std::shared_ptr<const Style::StyleSheet> shared;
  if (state != nullptr) {
    const auto found = std::find_if(state->sheets.begin(), state->sheets.end(),
                                    [&](const auto& entry) { return entry.first == key; });
    if (found != state->sheets.end()) shared = found->second;
  }
  if (shared == nullptr) {
    auto sheet = std::make_shared<Style::StyleSheet>();
    // The defaults go in first, so that the document's own rules follow them.
    if (state != nullptr) sheet->append(state->defaults);
    for (const auto& [text, source] : parts) sheet->parse(text, source);
    shared = sheet;
    if (state != nullptr) {
      // A few dozen sets of sheets at most: the pages of one program.
      constexpr std::size_t kKept = 64;
      // The set added first goes, however often it was used since. Documents that have it keep it
      // alive through their shared pointer.
      if (state->sheets.size() == kKept) state->sheets.erase(state->sheets.begin());
      state->sheets.emplace_back(std::move(key), shared);
    }
  }
  document->SetStyleSheet(std::move(shared));
  for (const auto& [name, value] : markup.body.attributes) document->SetAttribute(name, value);
  build_children(*document, markup.body);
  // A document starts hidden until it is shown.
  document->SetProperty("visibility", "hidden");
  return document;
}

}  // namespace detail

}  // namespace Rml
