/// @file element_form.h Form controls: text fields (input and textarea)
/// with a caret, a selection and the editing keys, and range sliders.
#pragma once

#include "rml/element.h"

namespace Rml {

class ElementText;

/// A control whose value is its "value" attribute.
class ElementFormControl : public Element {
 public:
  explicit ElementFormControl(const String& tag);
  String GetName() const;
  virtual String GetValue() const;
  virtual void SetValue(const String& value);
  bool IsDisabled() const { return HasAttribute("disabled"); }
};

/// The editing state of a text field: the value, the caret and the
/// selection in bytes of UTF-8 (always at character boundaries).
struct TextEditing {
  String value;
  std::size_t caret = 0;
  std::size_t anchor = 0;  ///< the selection's other end
};

/// An input: "text" (the default) and "password" fields, and "range"
/// sliders with "min", "max" and "step".
class ElementFormControlInput : public ElementFormControl {
 public:
  explicit ElementFormControlInput(const String& tag);
  ~ElementFormControlInput() override;

  String GetValue() const override;
  void SetValue(const String& value) override;
  /// Selects characters [start, end) of a text field; both are clamped to
  /// the value, so a range past the end puts the caret at the end.
  void SetSelectionRange(int selection_start, int selection_end);
  /// The selection in characters and its text.
  void GetSelection(int* selection_start, int* selection_end, String* selected_text) const;

  bool is_text_field() const;
  bool is_range() const;
  /// Where the caret is drawn, relative to the content box, while the
  /// field has the focus; none otherwise.
  std::optional<Rectanglef> caret_box() const;
  /// The boxes of the selected text, one a line, relative to the content
  /// box, while the field has the focus.
  std::vector<Rectanglef> selection_boxes() const;

 protected:
  void OnAttributeChange(const String& name) override;
  void ProcessDefaultAction(Event& event) override;

 private:
  friend class ElementFormControlTextArea;
  void show_value();
  bool multi_line() const { return GetTagName() == "textarea"; }
  void edit_key(Event& event);
  void insert(String text);
  void erase_selection();
  void changed(bool line_break);
  void range_to(float x);
  void place_caret(float x);
  /// The caret moved or the focus changed: the caret is drawn again.
  void caret_moved();
  /// The left of a byte offset of the value in the shown text, and the
  /// top of its line.
  Vector2f position_of(std::size_t offset) const;
  void range_step(int steps);
  /// Sets a slider's value, kept within its ends; a change when it moved.
  void range_set(double value);

  TextEditing editing_;
  ElementText* shown_ = nullptr;
  bool syncing_ = false;
};

/// A multi-line text field; its markup's text is its starting value.
class ElementFormControlTextArea : public ElementFormControlInput {
 public:
  explicit ElementFormControlTextArea(const String& tag);
};

}  // namespace Rml
