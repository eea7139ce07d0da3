/// @file context.h A context: a set of documents in a window-sized area,
/// updated, laid out and rendered together.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "rml/element_document.h"

namespace Rml {

class RenderInterface;
class DataModel;
class DataModelConstructor;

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

  /// The focused element; null when none.
  Element* GetFocusElement() const { return focus_.get(); }
  /// The element under the pointer; null when none.
  Element* GetHoverElement() const { return hover_.get(); }
  /// The topmost element at a point that takes pointer events.
  Element* GetElementAtPoint(Vector2f point) const;

  // Input. Each call gives true when the event was left unused: no element
  // stopped it (and, for the wheel, nothing scrolled).
  bool ProcessKeyDown(Input::KeyIdentifier key, int key_modifier_state);
  bool ProcessKeyUp(Input::KeyIdentifier key, int key_modifier_state);
  bool ProcessTextInput(const String& text);
  bool ProcessMouseMove(int x, int y, int key_modifier_state);
  /// Buttons: 0 left, 1 right, 2 middle, 3 back, 4 forward.
  bool ProcessMouseButtonDown(int button_index, int key_modifier_state);
  bool ProcessMouseButtonUp(int button_index, int key_modifier_state);
  /// The delta in lines; positive y scrolls down.
  bool ProcessMouseWheel(Vector2f wheel_delta, int key_modifier_state);
  bool ProcessMouseLeave();

  // Data models, which documents loaded later bind to by name.
  /// A constructor for a new model; an invalid one when the name is taken.
  DataModelConstructor CreateDataModel(const String& name);
  /// The model's constructor; an invalid one when there is none.
  DataModelConstructor GetDataModel(const String& name);
  bool RemoveDataModel(const String& name);

  // For the toolkit itself.
  void texture_released(const String& source);
  void textures_released();
  bool focus(Element& element, bool visible);
  void focus_nothing();
  /// Key navigation from an element: Tab order, spatial navigation, clicks
  /// by Enter and Space.
  void key_default(Element& target, int key, bool ctrl, bool shift);
  /// Styles and lays out a document now when it changed.
  void update_document(ElementDocument& document);
  /// The document closes or hides: the focus and the pointer leave it.
  void document_hidden(ElementDocument& document);
  DataModel* data_model(const String& name) const;

 private:
  String name_;
  Vector2i dimensions_;
  float dp_ratio_ = 1.0f;
  RenderInterface* render_;
  std::vector<std::unique_ptr<ElementDocument>> documents_;
  ObserverPtr<Element> focus_;
  ObserverPtr<Element> hover_;
  ObserverPtr<Element> pressed_;  ///< where the left button went down
  Vector2i mouse_;
  int modifiers_ = 0;
  String cursor_;
  std::map<String, std::unique_ptr<DataModel>, std::less<>> data_models_;
  void bind_data(Element& element);

  Dictionary key_parameters(int key, int modifiers) const;
  Dictionary mouse_parameters(int button) const;
  void set_hover(Element* element);
};

}  // namespace Rml
