/// @file element_document.h A document: the body element of a loaded page,
/// with its style sheet and its place in the context.
#pragma once

#include <memory>

#include "rml/element.h"

namespace Rml {

namespace Style {
class StyleSheet;
}

enum class ModalFlag : std::uint8_t { None, Modal, Keep };
enum class FocusFlag : std::uint8_t { None, Document, Keep, Auto };
enum class ScrollFlag : std::uint8_t { None, Auto };

class ElementDocument : public Element {
 public:
  ElementDocument(Context* context, String source_url);
  ~ElementDocument() override;

  Context* GetDocumentContext() const { return context_; }
  const String& GetSourceURL() const { return source_url_; }
  const String& GetTitle() const { return title_; }
  void SetTitle(const String& title) { title_ = title; }

  /// Shows the document. The flags say whether it is modal, where the focus
  /// goes and whether it scrolls to the focus.
  void Show(ModalFlag modal = ModalFlag::None, FocusFlag focus = FocusFlag::Auto, ScrollFlag scroll = ScrollFlag::Auto);
  void Hide();
  /// Closes the document: it is hidden at once and removed from its context
  /// (and destroyed) at the context's next update.
  void Close();
  bool IsModal() const { return modal_; }
  bool IsShown() const { return shown_; }
  bool IsClosed() const { return closed_; }

  /// The sheet of the document's head, after the toolkit's defaults.
  const Style::StyleSheet& GetStyleSheet() const { return *style_sheet_; }
  void SetStyleSheet(std::shared_ptr<const Style::StyleSheet> sheet);

  // Work the context does on update; see context.cpp.
  bool needs_style() const { return style_dirty_; }
  bool needs_layout() const { return layout_dirty_; }
  void mark_style_dirty() { style_dirty_ = true; }
  /// Every element's style is computed again (units changed).
  void mark_all_dirty() { style_dirty_ = restyle_all_ = true; }
  bool restyle_all() const { return restyle_all_; }
  void mark_layout_dirty() { layout_dirty_ = true; }
  void clear_dirty() { style_dirty_ = layout_dirty_ = restyle_all_ = false; }

 private:
  Context* context_;
  String source_url_;
  String title_;
  std::shared_ptr<const Style::StyleSheet> style_sheet_;
  ObserverPtr<Element> kept_focus_;  ///< the focus when last hidden, for FocusFlag::Keep
  bool shown_ = false;
  bool modal_ = false;
  bool closed_ = false;
  bool style_dirty_ = true;
  bool layout_dirty_ = true;
  bool restyle_all_ = true;
};

}  // namespace Rml
