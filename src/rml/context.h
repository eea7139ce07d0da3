/// @file context.h A context: a set of documents in a window-sized area,
/// updated, laid out and rendered together.
#pragma once

#include <memory>
#include <vector>

#include "rml/element_document.h"

namespace Rml {

class RenderInterface;

class Context {
 public:
  Context(String name, Vector2i dimensions, RenderInterface* render_interface);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  const String& GetName() const { return name_; }
  void SetDimensions(Vector2i dimensions);
  Vector2i GetDimensions() const { return dimensions_; }
  /// The number of pixels of one density-independent pixel ("dp").
  void SetDensityIndependentPixelRatio(float ratio);
  float GetDensityIndependentPixelRatio() const { return dp_ratio_; }
  RenderInterface* GetRenderInterface() const { return render_; }

  /// Loads a document from a file through the file interface; null (and a
  /// log line) when the file doesn't open. The document starts hidden.
  ElementDocument* LoadDocument(const String& path);
  /// Loads a document from markup; the source URL names it in messages and
  /// is the base of the paths it names.
  ElementDocument* LoadDocumentFromMemory(const String& rml, const String& source_url = "[from memory]");
  int GetNumDocuments() const { return static_cast<int>(documents_.size()); }
  ElementDocument* GetDocument(int index) const;
  /// Closes and removes every document at once.
  void UnloadAllDocuments();

  /// Styles and lays out what changed.
  bool Update();
  /// Renders the shown documents in z-index order through the render
  /// interface; geometry is compiled only for what changed.
  bool Render();

  /// The focused element (the second half of the toolkit moves it); null
  /// when none.
  Element* GetFocusElement() const { return focus_.get(); }

  // For the toolkit itself.
  void texture_released(const String& source);
  void textures_released();
  void set_focus_element(Element* element);

 private:
  String name_;
  Vector2i dimensions_;
  float dp_ratio_ = 1.0f;
  RenderInterface* render_;
  std::vector<std::unique_ptr<ElementDocument>> documents_;
  ObserverPtr<Element> focus_;
};

}  // namespace Rml
