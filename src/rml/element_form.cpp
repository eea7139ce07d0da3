/// @file element_form.cpp Text fields and range sliders.
#include "rml/element_form.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "rml/base/interfaces.h"
#include "rml/context.h"
#include "rml/core_state.h"
#include "rml/element_state.h"

namespace Rml {

namespace {

// Edits text fields and moves range sliders in answer to events. Caret and anchor are byte offsets
// into the UTF-8 value, kept at the start of a character by the helpers here, which skip
// continuation bytes; the selection lies between them. Keys, typing and pasting change the editing
// state, and changed then mirrors it to the "value" attribute, renews the shown text and sends
// "change". A value set from outside comes the other way, through OnAttributeChange, and sends no
// event. Sliders keep their value in the attribute alone.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts the bytes that start a character, so a two-byte letter counts once.
std::size_t count_characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !continuation(c); }));
}

/// The byte offset of a character index, clamped to the end.
std::size_t offset_of(std::string_view text, std::size_t characters) {
  // Steps over a leading byte and its continuation bytes for each character. In "aéb", where é
  // takes two bytes, index 2 gives offset 3; index 9 gives the length, 4.
  std::size_t at = 0;
  while (at < text.size() && characters > 0) {
    ++at;
    while (at < text.size() && continuation(text[at])) ++at;
    --characters;
  }
  return at;
}

// At the end it stays at the end, so a loop over the text needs its own stop.
std::size_t next_character(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  ++at;
  while (at < text.size() && continuation(text[at])) ++at;
  return at;
}

// Goes back one byte and on to the start of that character: from 3 in "aé" it lands on 1.
std::size_t previous_character(std::string_view text, std::size_t at) {
  if (at == 0) return 0;
  --at;
  while (at > 0 && continuation(text[at])) --at;
  return at;
}

// The shortest text that reads back as the same number; equal numbers give equal texts, which
// range_set relies on.
String number_text(double value) { return fmt::format("{}", value); }

float shaped_width(const Text::ShapedText& shaped) {
  float width = 0.0f;
  // The space after the last word counts too, so that a caret behind a trailing space stands past
  // it.
  for (const auto& word : shaped.words) width += word.width + word.space;
  return width;
}

}  // namespace

ElementFormControl::ElementFormControl(const String& tag) : Element(tag) {}

String ElementFormControl::GetName() const {
  // The cast is there because GetAttribute isn't const; nothing is changed through it.
  return const_cast<ElementFormControl*>(this)->GetAttribute<String>("name", String());
}

String ElementFormControl::GetValue() const {
  return const_cast<ElementFormControl*>(this)->GetAttribute<String>("value", String());
}

void ElementFormControl::SetValue(const String& value) { SetAttribute("value", value); }

ElementFormControlInput::ElementFormControlInput(const String& tag) : ElementFormControl(tag) {}
ElementFormControlInput::~ElementFormControlInput() = default;

bool ElementFormControlInput::is_range() const {
  return !multi_line() && const_cast<ElementFormControlInput*>(this)->GetAttribute<String>("type", "") == "range";
}

// Names the types that aren't text, so a missing or unlisted type, such as "password", is edited
// as text.
bool ElementFormControlInput::is_text_field() const {
  if (multi_line()) return true;
  const String type = const_cast<ElementFormControlInput*>(this)->GetAttribute<String>("type", "text");
  return type != "radio" && type != "checkbox" && type != "range" && type != "submit" && type != "button";
}

String ElementFormControlInput::GetValue() const {
  // The editing state decides, as it may differ from the attribute: "abcdef" set with a maxlength
  // of 3 reads as "abc", while the attribute keeps all six letters.
  if (is_text_field()) return editing_.value;
  return ElementFormControl::GetValue();
}

void ElementFormControlInput::SetValue(const String& value) { SetAttribute("value", value); }

void ElementFormControlInput::OnAttributeChange(const String& name) {
  ElementFormControl::OnAttributeChange(name);
  // syncing_ is set while changed writes the attribute, so that the field's own edit isn't read
  // back in. "type" and "maxlength" count as well, as both affect how the same value is taken and
  // shown.
  if (syncing_ || (name != "value" && name != "type" && name != "maxlength")) return;
  if (is_text_field()) {
    String value = ElementFormControl::GetValue();
    const int most = GetAttribute<int>("maxlength", -1);
    // The limit is in characters and the cut falls between two of them; a negative maxlength means
    // no limit.
    if (most >= 0) value.resize(offset_of(value, static_cast<std::size_t>(most)));
    if (!multi_line()) std::erase(value, '\n');
    editing_.value = std::move(value);
    // A shorter value may leave the caret or anchor past its end, where later edits would fail.
    editing_.caret = std::min(editing_.caret, editing_.value.size());
    editing_.anchor = std::min(editing_.anchor, editing_.value.size());
    // Never inside a character.
    while (editing_.caret > 0 && editing_.caret < editing_.value.size() && continuation(editing_.value[editing_.caret])) --editing_.caret;
    while (editing_.anchor > 0 && editing_.anchor < editing_.value.size() && continuation(editing_.value[editing_.anchor])) --editing_.anchor;
    caret_moved();  // the caret and selection are drawn anew where they now are
  }
  show_value();
}

void ElementFormControlInput::show_value() {
  String text;
  if (is_text_field()) {
    // One star for each character, not each byte, keeps the shown text and the value in step for
    // position_of and place_caret.
    text = GetAttribute<String>("type", "") == "password" ? String(count_characters(editing_.value), '*') : editing_.value;
  }
  if (shown_ == nullptr) {
    // The text child is made once there is something to show. From then on it stays and is emptied
    // when needed; the tree owns it, and shown_ just points to it.
    if (text.empty()) return;
    shown_ = static_cast<ElementText*>(AppendChild(std::make_unique<ElementText>(text)));
    return;
  }
  shown_->SetText(text);
}

// Takes character indices; negative ones count as 0 and large ones as the end. A start past the
// end leaves no selection: 5 and 2 put both caret and anchor at 2.
void ElementFormControlInput::SetSelectionRange(int selection_start, int selection_end) {
  if (!is_text_field()) return;
  const std::size_t start = offset_of(editing_.value, static_cast<std::size_t>(std::max(0, selection_start)));
  const std::size_t end = offset_of(editing_.value, static_cast<std::size_t>(std::max(0, selection_end)));
  editing_.anchor = std::min(start, end);
  editing_.caret = end;
  caret_moved();
}

// The caret and selection are part of the field's geometry, so moving them needs no layout.
void ElementFormControlInput::caret_moved() { detail::mark_geometry_dirty(*this); }

// Goes from a byte offset in the value to a place in the shown text by way of characters, as a
// password's stars differ in length from its letters. For offset 4 in "ab\ncd", the text before is
// "ab\nc": one line down, and as far right as "c" is wide.
Vector2f ElementFormControlInput::position_of(std::size_t offset) const {
  const float line = GetComputedValues().line_height_pixels();
  // The shown text up to the offset, on the offset's line.
  const std::string_view shown = shown_ != nullptr ? std::string_view(shown_->GetText()) : std::string_view();
  const std::size_t characters = count_characters(std::string_view(editing_.value).substr(0, offset));
  const std::string_view before = shown.substr(0, offset_of(shown, characters));
  const auto line_start = before.rfind('\n');
  const float top = line * static_cast<float>(std::count(before.begin(), before.end(), '\n'));
  const std::string_view on_line = line_start == std::string_view::npos ? before : before.substr(line_start + 1);
  float x = 0.0f;
  auto* core = detail::core();
  // Without a font or text before it on the line, the offset lies at the line's start.
  if (core != nullptr && shown_ != nullptr && shown_->state().font >= 0 && !on_line.empty()) {
    x = shaped_width(core->fonts.shape(shown_->state().font, on_line));
  }
  return Vector2f{x - GetScrollLeft(), top - GetScrollTop()};
}

std::optional<Rectanglef> ElementFormControlInput::caret_box() const {
  if (!is_text_field() || !IsPseudoClassSet("focus")) return std::nullopt;
  return Rectanglef::FromPositionSize(position_of(editing_.caret), {1.0f, GetComputedValues().line_height_pixels()});
}

// Gives one box for each line the selection touches. For bytes 1 to 4 of "ab\ncd" the first box
// covers "b" and the second "c"; a line without selected width gets none.
std::vector<Rectanglef> ElementFormControlInput::selection_boxes() const {
  std::vector<Rectanglef> boxes;
  if (!is_text_field() || !IsPseudoClassSet("focus") || editing_.caret == editing_.anchor) return boxes;
  const float line = GetComputedValues().line_height_pixels();
  const std::string_view value = editing_.value;
  std::size_t from = std::min(editing_.caret, editing_.anchor);
  const std::size_t to = std::max(editing_.caret, editing_.anchor);
  while (from < to) {
    const std::size_t end = std::min(value.find('\n', from), to);
    const Vector2f left = position_of(from);
    const Vector2f right = position_of(end);
    if (right.x > left.x) boxes.push_back(Rectanglef::FromPositionSize(left, {right.x - left.x, line}));
    // Steps over the line break; without the + 1 the loop would find the same one again and not
    // end.
    from = end + 1;
  }
  return boxes;
}

// The pointers may be null for what isn't wanted. Positions are in characters, the text is the
// real value even in a password field, so callers must check before passing it on.
void ElementFormControlInput::GetSelection(int* selection_start, int* selection_end, String* selected_text) const {
  const std::size_t lo = std::min(editing_.caret, editing_.anchor);
  const std::size_t hi = std::max(editing_.caret, editing_.anchor);
  const std::string_view value = editing_.value;
  if (selection_start != nullptr) *selection_start = static_cast<int>(count_characters(value.substr(0, lo)));
  if (selection_end != nullptr) *selection_end = static_cast<int>(count_characters(value.substr(0, hi)));
  if (selected_text != nullptr) *selected_text = String(value.substr(lo, hi - lo));
}

// Changes the editing state alone; callers follow with changed to update the attribute, the
// display and the listeners. Without a selection it removes nothing.
void ElementFormControlInput::erase_selection() {
  const std::size_t lo = std::min(editing_.caret, editing_.anchor);
  const std::size_t hi = std::max(editing_.caret, editing_.anchor);
  editing_.value.erase(lo, hi - lo);
  editing_.caret = editing_.anchor = lo;
}

void ElementFormControlInput::insert(String text) {
  if (!multi_line()) std::erase(text, '\n');
  const int most = GetAttribute<int>("maxlength", -1);
  const bool had_selection = editing_.caret != editing_.anchor;
  // The selection goes before the room is counted, so that the new text can use its place. With a
  // maxlength of 5 and "cd" selected in "abcde", pasting "xyz" leaves room for 2 and gives
  // "abxye".
  erase_selection();
  if (most >= 0) {
    // The inner min keeps the unsigned difference from wrapping when the value is already longer
    // than the limit.
    const std::size_t room = static_cast<std::size_t>(most) - std::min<std::size_t>(static_cast<std::size_t>(most),
                                                                                    count_characters(editing_.value));
    text.resize(offset_of(text, room));
  }
  // When nothing fits but a selection was removed, the value has still changed and must be
  // reported.
  if (text.empty() && !had_selection) return;
  editing_.value.insert(editing_.caret, text);
  editing_.caret += text.size();
  editing_.anchor = editing_.caret;
  changed(text.find('\n') != String::npos);
}

// The event comes last, so that listeners find the attribute and the shown text up to date. They
// may change the field again, so nothing after it should rely on the old state.
void ElementFormControlInput::changed(bool line_break) {
  caret_moved();
  syncing_ = true;
  SetAttribute("value", editing_.value);
  syncing_ = false;
  show_value();
  DispatchEvent("change", {{"value", editing_.value}, {"linebreak", line_break}});
}

void ElementFormControlInput::edit_key(Event& event) {
  const int key = event.GetParameter<int>("key_identifier", 0);
  const bool ctrl = event.GetParameter<int>("ctrl_key", 0) != 0;
  const bool shift = event.GetParameter<int>("shift_key", 0) != 0;
  // This view is into the value itself and goes stale once the text is edited, so the branches
  // below read it before they change anything.
  const std::string_view value = editing_.value;
  const auto move = [&](std::size_t to) {
    editing_.caret = to;
    // With shift the anchor stays, which makes or extends a selection; otherwise it follows the
    // caret and ends one.
    if (!shift) editing_.anchor = to;
    caret_moved();
  };
  const bool password = GetAttribute<String>("type", "") == "password";
  String selected;
  GetSelection(nullptr, nullptr, &selected);
  // Cases that return are done with the key; those that break go on to the ctrl shortcuts and then
  // to the element's own handling, such as navigation.
  switch (key) {
    case Input::KI_LEFT:
      // Without shift, a selection is first collapsed to its left end instead of moving by a
      // character; the right key does the same with its right end.
      move(!shift && editing_.caret != editing_.anchor ? std::min(editing_.caret, editing_.anchor)
                                                      : previous_character(value, editing_.caret));
      return;
    case Input::KI_RIGHT:
      move(!shift && editing_.caret != editing_.anchor ? std::max(editing_.caret, editing_.anchor)
                                                      : next_character(value, editing_.caret));
      return;
    case Input::KI_UP:
    case Input::KI_DOWN: {
      // Lines of a multi-line field, keeping the column in characters; past
      // the first or the last line (and in a one-line field) the key navigates.
      if (!multi_line()) break;
      const auto line_start_of = [&](std::size_t at) {
        // The search starts one byte before, because a line break at the position itself ends this
        // line and doesn't start it.
        const std::size_t newline = at == 0 ? std::string_view::npos : value.rfind('\n', at - 1);
        return newline == std::string_view::npos ? std::size_t{0} : newline + 1;
      };
      const std::size_t line_start = line_start_of(editing_.caret);
      const std::size_t column = count_characters(value.substr(line_start, editing_.caret - line_start));
      std::size_t target_start = 0;
      if (key == Input::KI_UP) {
        if (line_start == 0) break;
        // line_start - 1 is the break that ends the line above, so its line start is that line's
        // first byte.
        target_start = line_start_of(line_start - 1);
      } else {
        const std::size_t end = value.find('\n', editing_.caret);
        if (end == std::string_view::npos) break;
        target_start = end + 1;
      }
      const std::size_t target_end = std::min(value.find('\n', target_start), value.size());
      // A line shorter than the column puts the caret at its end. Down from offset 4 in "abcd\nef"
      // goes to the line starting at 5, where column 4 is cut to 2, giving 7.
      move(target_start + offset_of(value.substr(target_start, target_end - target_start), column));
      return;
    }
    case Input::KI_HOME: move(0); return;
    case Input::KI_END: move(value.size()); return;
    case Input::KI_BACK:
    case Input::KI_DELETE:
      // Without a selection the neighbouring character is selected first, so both cases share the
      // same erasing.
      if (editing_.caret == editing_.anchor) {
        editing_.anchor = key == Input::KI_BACK ? previous_character(value, editing_.caret)
                                                : next_character(value, editing_.caret);
      }
      // At the start or end of the text there is no neighbour, and no event is sent.
      if (editing_.caret == editing_.anchor) return;
      erase_selection();
      changed(false);
      return;
    case Input::KI_RETURN:
    case Input::KI_NUMPADENTER:
      // A multi-line field types its line break as text input.
      if (!multi_line()) DispatchEvent("change", {{"value", editing_.value}, {"linebreak", true}});
      return;
    case Input::KI_SPACE: return;  // typed as text input, never a click
    default: break;
  }
  if (ctrl && key == Input::KI_A) {
    editing_.anchor = 0;
    editing_.caret = editing_.value.size();
  } else if (ctrl && (key == Input::KI_C || key == Input::KI_X)) {
    // A password must not reach the clipboard. Cutting ends here too, before the text is erased.
    if (selected.empty() || password) return;
    GetSystemInterface()->SetClipboardText(selected);
    if (key == Input::KI_X) {
      erase_selection();
      changed(false);
    }
  } else if (ctrl && key == Input::KI_V) {
    String text;
    GetSystemInterface()->GetClipboardText(text);
    // Pasting goes the way of typing, so the length limit and the removal of line breaks apply to
    // it.
    insert(std::move(text));
  } else {
    Element::ProcessDefaultAction(event);
  }
}

void ElementFormControlInput::range_to(float x) {
  const float left = GetAbsoluteOffset(BoxArea::Content).x;
  const float width = GetBox().GetSize().x;
  // Written as a negation so that a width that isn't a number is turned away as well, before the
  // division.
  if (!(width > 0.0f)) return;
  const double low = GetAttribute<double>("min", 0.0);
  const double high = GetAttribute<double>("max", 100.0);
  const double step = GetAttribute<double>("step", 1.0);
  // Pointers beyond either end of the slider count as at that end, which lets a drag leave the
  // box.
  double value = low + (high - low) * std::clamp(static_cast<double>((x - left) / width), 0.0, 1.0);
  // Steps count from the minimum. From 0 to 100 in steps of 5, a pointer 67 pixels into a width of
  // 200 gives 33.5, which is 6.7 steps, rounded to 7, so 35. A step of 0 or less leaves the value
  // as it is.
  if (step > 0.0) value = low + std::round((value - low) / step) * step;
  range_set(value);
}

void ElementFormControlInput::range_set(double value) {
  const double low = GetAttribute<double>("min", 0.0);
  const double high = GetAttribute<double>("max", 100.0);
  // std::clamp needs its bounds in order, so min and max are sorted in case the markup has them
  // reversed.
  const String text = number_text(std::clamp(value, std::min(low, high), std::max(low, high)));
  // Small drags often end at the same step; they send no event.
  if (text == GetValue()) return;
  // Listeners see the new value in the event while the attribute still
  // holds the old one, so that they can tell what moved.
  const ObserverPtr<Element> self = GetObserverPtr();
  DispatchEvent("change", {{"value", text}});
  // A listener may have destroyed the element, so the observer is tested before anything of it is
  // touched.
  if (self) SetAttribute("value", text);
}

void ElementFormControlInput::range_step(int steps) {
  const double step = GetAttribute<double>("step", 1.0);
  // Without a value the steps start from the minimum. A step of 0 or less counts as 1 here, since
  // the keys would otherwise not move the slider or move it backwards.
  range_set(GetAttribute<double>("value", GetAttribute<double>("min", 0.0)) + steps * (step > 0.0 ? step : 1.0));
}

// Text fields keep their events to themselves and pass on just the keys that edit_key doesn't use.
// Sliders take left and right and the pointer; the rest, such as up and down, goes to the
// element's own handling.
void ElementFormControlInput::ProcessDefaultAction(Event& event) {
  const String& type = event.GetType();
  if (is_text_field()) {
    if (type == "keydown") {
      edit_key(event);
    } else if (type == "textinput") {
      insert(event.GetParameter<String>("text", String()));
    } else if (type == "focus") {
      // The caret and selection are drawn only with the focus, so gaining or losing it needs new
      // geometry even where the caret stays put.
      caret_moved();
      const auto& s = GetComputedValues();
      GetSystemInterface()->ActivateKeyboard(GetAbsoluteOffset(BoxArea::Content), s.line_height_pixels());
    } else if (type == "blur") {
      caret_moved();
      GetSystemInterface()->DeactivateKeyboard();
    } else if (type == "mousedown") {
      place_caret(static_cast<float>(event.GetParameter<int>("mouse_x", 0)));
    }
    return;
  }
  if (is_range()) {
    const int key = event.GetParameter<int>("key_identifier", 0);
    if (type == "keydown" && (key == Input::KI_LEFT || key == Input::KI_RIGHT)) {
      range_step(key == Input::KI_LEFT ? -1 : 1);
      return;
    }
    // The default of -1 keeps an event without a button from passing for button 0.
    if ((type == "mousedown" || type == "drag") && event.GetParameter<int>("button", -1) == 0) {
      range_to(static_cast<float>(event.GetParameter<int>("mouse_x", 0)));
      return;
    }
  }
  Element::ProcessDefaultAction(event);
}

void ElementFormControlInput::place_caret(float x) {
  // The character boundary nearest the pointer on the first line, measured
  // by shaping the text up to each boundary.
  std::size_t best = editing_.value.size();
  auto* core = detail::core();
  if (core != nullptr && shown_ != nullptr && shown_->state().font >= 0) {
    const std::string_view text = shown_->GetText();
    // Adding the scroll position turns the pointer's place in the box into one in the text, the
    // reverse of what position_of does.
    const float target = x - GetAbsoluteOffset(BoxArea::Content).x + GetScrollLeft();
    // The place before the first character is the first candidate, at a distance of |target|. With
    // boundaries at 0, 8 and 16 and a target of 11, the distances are 11, 3 and 5, so the caret
    // goes after the first character.
    float best_distance = std::abs(target);
    best = 0;
    std::size_t characters = 0;
    for (std::size_t at = next_character(text, 0); at <= text.size() && text.substr(0, at).find('\n') == std::string_view::npos;
         at = next_character(text, at)) {
      ++characters;
      const float distance = std::abs(target - shaped_width(core->fonts.shape(shown_->state().font, text.substr(0, at))));
      if (distance < best_distance) {
        best_distance = distance;
        // Boundaries are measured in the shown text, but the caret is an offset into the value;
        // the count of characters links the two when stars are shown.
        best = offset_of(editing_.value, characters);
      }
      // next_character stays at the end once there, so without this the loop would not finish.
      if (at == text.size()) break;
    }
  }
  editing_.caret = editing_.anchor = best;
  caret_moved();
}

ElementFormControlTextArea::ElementFormControlTextArea(const String& tag) : ElementFormControlInput(tag) {}

}  // namespace Rml
