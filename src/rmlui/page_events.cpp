/// @file page_events.cpp Page events, hint keys and the focus bookkeeping.
#include "rmlui/page_events.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "rml/context.h"
#include "rml/element_document.h"
#include "rml/element_form.h"

namespace pvr::rmlui {

namespace {

using Rml::Input::KeyIdentifier;

/// The attribute when the element carries it as a text.
const std::string* text_attribute(Rml::Element* element, const char* name) {
  // Null is accepted so that callers can pass the result of navigation_stop, or a focus that may
  // be absent, without a test of their own.
  if (element == nullptr) return nullptr;
  const Rml::Variant* value = element->GetAttribute(name);
  return value == nullptr ? nullptr : value->GetString();
}

/// "focus-shows" and "blur-shows" count only when not empty.
const std::string* shows_attribute(Rml::Element* element, const char* name) {
  const std::string* text = text_attribute(element, name);
  return text != nullptr && !text->empty() ? text : nullptr;
}

bool is_range_slider(Rml::Element* element) {
  if (element == nullptr || element->GetTagName() != "input") return false;
  const std::string* type = text_attribute(element, "type");
  return type != nullptr && *type == "range";
}

Rml::Element* focused_of(Rml::Element* element) {
  Rml::Context* context = element != nullptr ? element->GetContext() : nullptr;
  return context != nullptr ? context->GetFocusElement() : nullptr;
}

/// Focuses an element (the focus not made visible) unless it has it.
void focus_quietly(Rml::Element* element) {
  if (element != nullptr && focused_of(element) != element) element->Focus(false);
}

// The observer pointer turns empty once its element is destroyed, so the owner is asked of a
// living element; one that belongs to another page fails the comparison.
bool lives_on(const Rml::ObserverPtr<Rml::Element>& element, const Rml::Element* document) {
  return element && element->GetOwnerDocument() == document;
}

/// The row a click lands in that steps a value both ways (it carries
/// "step-left" and "step-right"), or none.
Rml::Element* stepping_row(Rml::Element* target) {
  // The climb starts at the target itself. Both attributes must be present, though either may be
  // empty; an element with just one of them is passed over and the search goes on above it.
  for (Rml::Element* e = target; e != nullptr; e = e->GetParentNode()) {
    if (text_attribute(e, "step-left") != nullptr && text_attribute(e, "step-right") != nullptr) return e;
  }
  return nullptr;
}

/// Whether an element inside the row carries an action of its own: the
/// arrows a stepped value shows on its two sides.
bool has_arrows(Rml::Element* row) {
  // Searches the whole subtree depth first. The row's own action doesn't count, as the search
  // starts with its children.
  for (int i = 0; i < row->GetNumChildren(); ++i) {
    Rml::Element* child = row->GetChild(i);
    if (text_attribute(child, "action") != nullptr || has_arrows(child)) return true;
  }
  return false;
}

/// A stepping row that shows its value with no arrows beside it: a switch
/// between two states, which a click anywhere on it turns.
bool is_switch(Rml::Element* row) { return row->QuerySelector(".value") != nullptr && !has_arrows(row); }

/// Where a pointer's click landed across the page, in pixels; none for a
/// click the keys made.
std::optional<float> click_x(const Rml::Event& event) {
  // Presence is tested first because the default of 0 would otherwise pass for a click at the
  // page's left edge.
  const auto& parameters = event.GetParameters();
  if (parameters.find("mouse_x") == parameters.end()) return std::nullopt;
  return static_cast<float>(event.GetParameter<int>("mouse_x", 0));
}

/// A number rounded to the nearest whole one, as a text.
std::string whole_text(double value) {
  const double rounded = std::round(value);
  // The cast is undefined for a NaN, an infinity or a number beyond long long, so those take the
  // floating format below. Halves round away from zero: 2.5 gives "3". The cast also drops the
  // sign of a negative zero, so -0.4 gives "0".
  if (std::isfinite(rounded) && std::abs(rounded) < 9e15) return fmt::format("{}", static_cast<long long>(rounded));
  return fmt::format("{}", rounded);
}

}  // namespace

std::optional<sound::UiSound> sound_named(std::string_view name) {
  if (name == "click") return sound::UiSound::click;
  if (name == "refused") return sound::UiSound::refused;
  if (name == "yes") return sound::UiSound::yes;
  if (name == "no") return sound::UiSound::no;
  return std::nullopt;
}

bool is_text_field(const Rml::Element* element) {
  if (element == nullptr) return false;
  if (element->GetTagName() == "textarea") return true;
  if (element->GetTagName() != "input") return false;
  // The cast is there to fit text_attribute's parameter; the element is just read.
  const std::string* type = text_attribute(const_cast<Rml::Element*>(element), "type");
  if (type == nullptr) return true;
  return *type != "radio" && *type != "checkbox" && *type != "range" && *type != "submit" && *type != "button";
}

Rml::Element* navigation_stop(Rml::Element* element) {
  for (; element != nullptr; element = element->GetParentNode()) {
    // The element itself is tested first, and the handlers rely on that: navigation_stop(x) == x
    // is how they ask whether x is a stop of its own.
    if (element->GetComputedValues().tab_index() == Rml::Style::TabIndex::Auto) return element;
  }
  return nullptr;
}

// The nearest element with the attribute ends the search even when its name is unknown. That case
// warns, queues nothing and still returns true, so the caller adds no plain click in its place.
bool PageEvents::sound_from(Rml::Element* element) {
  for (; element != nullptr; element = element->GetParentNode()) {
    const std::string* name = text_attribute(element, "sound");
    if (name == nullptr) continue;
    if (const auto sound = sound_named(*name)) {
      sounds_.push_back(*sound);
    } else {
      spdlog::warn("a page names the sound {}, which is none", *name);
    }
    return true;
  }
  return false;
}

// Queues the sound of a press and no action. Text fields and sliders stay silent, a named sound
// from the target upwards comes next, and the plain click is the fallback, given just when the
// press landed in a navigation stop.
void PageEvents::activate(Rml::Element* target) {
  Rml::Element* stop = navigation_stop(target);
  if (stop != nullptr && (is_text_field(stop) || is_range_slider(stop))) return;
  if (sound_from(target)) return;
  if (stop != nullptr) sounds_.push_back(sound::UiSound::click);
}

void PageEvents::attribute_action(Rml::Element* target, const char* attribute, bool with_sound_lookup) {
  Rml::Element* stop = navigation_stop(target);
  const std::string* action = text_attribute(stop, attribute);
  if (action == nullptr) return;
  // Copied before the focus moves: focusing dispatches blur and focus events, while the pointer
  // leads into the element's own attribute.
  const std::string text = *action;
  focus_quietly(stop);
  // An empty attribute queues no action, but the element has still taken the focus and still gets
  // its sound.
  if (!text.empty()) actions_.push_back(text);
  if (with_sound_lookup && sound_from(stop)) return;
  sounds_.push_back(sound::UiSound::click);
}

void PageEvents::ProcessEvent(Rml::Event& event) {
  Rml::Element* target = event.GetTargetElement();
  if (target == nullptr) return;
  const std::string& type = event.GetType();
  if (type == "mousedown") {
    on_mousedown(event, target);
  } else if (type == "keydown") {
    on_keydown(event, target);
  } else if (type == "click") {
    on_click(target, click_x(event));
  } else if (type == "change") {
    // armed_ holds between arm and disarm, so a change event that arrives outside an input queues
    // nothing.
    if (armed_) on_change(event, target);
  } else if (type == "focus") {
    if (const std::string* shows = shows_attribute(target, "focus-shows")) {
      pending_shows_.push_back(*shows);
      // Owner and text are noted so that check_focus_shows doesn't queue the same text a second
      // time for this focus.
      shows_owner_ = target->GetObserverPtr();
      shows_text_ = *shows;
    }
    if (is_text_field(target)) caret_ = target->GetObserverPtr();
  } else if (type == "blur") {
    if (const std::string* shows = shows_attribute(target, "blur-shows")) pending_shows_.push_back(*shows);
  } else if (pointer_still_ && (type == "mouseover" || type == "mouseout")) {
    // A pointer that didn't move moves no focus, whatever moved under it.
  } else if (type == "mouseover") {
    // Hovering a text field doesn't focus it, so passing over one leaves the focus where it was.
    Rml::Element* stop = navigation_stop(target);
    if (stop != nullptr && !is_text_field(stop)) focus_quietly(stop);
  } else if (type == "mouseout") {
    // Leaving a focused stop hands the focus to its document. A text field keeps it, so typing can
    // go on with the pointer elsewhere. The element is remembered in pointer_left_ once the
    // document has accepted the focus, and on_keydown and on_click give it back from there.
    if (focused_of(target) == target && navigation_stop(target) == target && !is_text_field(target)) {
      Rml::ElementDocument* document = target->GetOwnerDocument();
      if (document != nullptr && document->Focus(false)) pointer_left_ = target->GetObserverPtr();
    }
  }
}

void PageEvents::on_mousedown(Rml::Event& event, Rml::Element* target) {
  // A press inside the remembered field drops the request, so a later caret_step doesn't move the
  // caret to the end because of it.
  if (caret_ && navigation_stop(target) == caret_.get()) caret_.reset();
  switch (event.GetParameter<int>("button", -1)) {
    case 0:
      // The left button gives focus and sound here; its action is queued by on_click when the
      // click event follows.
      focus_quietly(navigation_stop(target));
      activate(target);
      break;
    case 1: attribute_action(target, "alternate-action", true); break;
    case 2:
      // No sound lookup: a middle press that finds its attribute gives the plain click whatever
      // sound the element names. The event is stopped whether or not there was an action.
      attribute_action(target, "middle-action", false);
      event.StopPropagation();
      break;
    default: break;
  }
}

void PageEvents::on_keydown(Rml::Event& event, Rml::Element* target) {
  const int key = event.GetParameter<int>("key_identifier", 0);
  const bool arrow = key == Rml::Input::KI_LEFT || key == Rml::Input::KI_UP || key == Rml::Input::KI_RIGHT ||
                     key == Rml::Input::KI_DOWN;
  // An arrow on the document brings back the focus the pointer took away.
  if (target == target->GetOwnerDocument() && arrow && lives_on(pointer_left_, target) &&
      pointer_left_->Focus(true)) {
    // The press is spent on bringing the focus back; stopping it here keeps the same arrow from
    // moving the focus on as well.
    event.StopPropagation();
    return;
  }
  const bool own_stop = navigation_stop(target) == target;
  if ((key == Rml::Input::KI_LEFT || key == Rml::Input::KI_RIGHT) && own_stop) {
    // The presence of the attribute claims the key. With step-right="" at the end of a range,
    // Right queues neither action nor sound, yet the event stops and the focus stays; without the
    // attribute the key goes on to the toolkit.
    if (const std::string* step = text_attribute(target, key == Rml::Input::KI_LEFT ? "step-left" : "step-right")) {
      if (!step->empty()) {
        actions_.push_back(*step);
        sounds_.push_back(sound::UiSound::click);
      }
      event.StopPropagation();
      return;
    }
  }
  if ((key == Rml::Input::KI_RETURN || key == Rml::Input::KI_NUMPADENTER || key == Rml::Input::KI_SPACE) && own_stop) {
    // This gives the sound alone; the action comes through on_click, with the click that the key
    // makes.
    activate(target);
  }
}

bool PageEvents::hint_acts(Rml::Element* hint, Rml::Element* focused) {
  const std::string* on = text_attribute(hint, "acts-on");
  if (on == nullptr || on->empty()) return true;
  // The class is looked for on the focus's navigation stop, so a focus on something inside a
  // control counts as that control.
  Rml::Element* stop = navigation_stop(focused);
  return stop != nullptr && stop->IsClassSet(*on);
}

bool PageEvents::show_acting_hints(Rml::Element& document, Rml::Element* focused) {
  // A focus in another document counts as none here, which hides this document's step hints and
  // its "acts-on" hints.
  if (focused != nullptr && focused->GetOwnerDocument() != &document) focused = nullptr;
  // As on_keydown: Left and Right step a value on a stop of its own that
  // names a step their way, and move a slider; elsewhere they move the
  // focus or do nothing.
  const auto steps = [focused](const char* side) {
    const std::string* step = text_attribute(focused, side);
    return step != nullptr && !step->empty();
  };
  const bool stepping = focused != nullptr && navigation_stop(focused) == focused &&
                        (steps("step-left") || steps("step-right") || is_range_slider(focused));
  bool changed = false;
  const auto show = [&changed](Rml::Element* hint, bool acts) {
    // Nothing to do when the class already matches. For a hint that acts and isn't "unused" both
    // sides are false, so it returns and the result doesn't report a change.
    if (hint->IsClassSet("unused") == !acts) return;
    hint->SetClass("unused", !acts);
    changed = true;
  };
  Rml::ElementList hints;
  document.QuerySelectorAll(hints, "[step-hint]");
  for (Rml::Element* hint : hints) show(hint, stepping);
  hints.clear();
  document.QuerySelectorAll(hints, "[acts-on]");
  // The null test is needed because hint_acts says yes to an empty "acts-on" even without a focus.
  // An element carrying both attributes ends as this second pass decides.
  for (Rml::Element* hint : hints) show(hint, focused != nullptr && hint_acts(hint, focused));
  return changed;
}

void PageEvents::on_click(Rml::Element* target, std::optional<float> pointer_x) {
  for (Rml::Element* e = target; e != nullptr; e = e->GetParentNode()) {
    // Sliders and text fields report through on_change as "action:value"; going on here would
    // queue their bare action at each click.
    if (is_range_slider(e)) return;
  }
  if (is_text_field(navigation_stop(target))) return;
  Rml::Element* with_action = target;
  // Stops at the nearest element that has the attribute, even an empty one, so an empty action
  // shields a click from the actions further out.
  while (with_action != nullptr && text_attribute(with_action, "action") == nullptr) {
    with_action = with_action->GetParentNode();
  }
  // This comes before the choice of sides, so a stepping row answers clicks just where an action
  // is found from the target upwards.
  if (with_action == nullptr) return;
  std::string action = *text_attribute(with_action, "action");
  // A row that steps a value both ways takes a pointer's click by its two
  // sides of the value's middle: left of it steps as the left arrow does,
  // right of it as the right one, wherever on that side the click lands. A
  // switch has no sides: a click anywhere on it takes its action.
  if (Rml::Element* row = stepping_row(target); row != nullptr && pointer_x && !is_switch(row)) {
    Rml::Element* value = row->QuerySelector(".value");
    const Rml::Element* middle_of = value != nullptr ? value : row;
    // With a left edge of 400 and a border width of 120 the middle is 460: a click at 459 steps
    // left and one at 460 steps right. A row without a ".value" is halved itself.
    const float middle = middle_of->GetAbsoluteLeft() + middle_of->GetBox().GetSize(Rml::BoxArea::Border).x / 2;
    // The side's text replaces the action even when it is empty; such a click then queues nothing.
    action = *text_attribute(row, *pointer_x < middle ? "step-left" : "step-right");
  }
  const bool hint = with_action->HasAttribute("extra") || with_action->HasAttribute("alternate") ||
                    with_action->HasAttribute("menu");
  // On its way to a hint button the pointer may have left the control it was on, with the focus
  // gone to the document. It is given back before the action is queued, so the control is focused
  // again when the action is taken.
  if (hint && navigation_stop(focused_of(with_action)) == nullptr &&
      lives_on(pointer_left_, with_action->GetOwnerDocument())) {
    pointer_left_->Focus(true);
  }
  if (!action.empty()) actions_.push_back(action);
}

void PageEvents::on_change(Rml::Event& event, Rml::Element* target) {
  if (is_range_slider(target)) {
    const std::string* action = text_attribute(target, "action");
    if (action == nullptr) return;
    // Both values are compared as whole numbers, so a drag doesn't queue an action for each
    // fraction. Against an attribute of 3, an event value of 3.4 gives "3" and queues nothing,
    // while 3.6 queues the action with ":4".
    const std::string now = whole_text(event.GetParameter<double>("value", 0.0));
    const std::string before = whole_text(target->GetAttribute<double>("value", 0.0));
    if (now != before) actions_.push_back(fmt::format("{}:{}", *action, now));
    return;
  }
  auto* control = dynamic_cast<Rml::ElementFormControl*>(target);
  if (control == nullptr || !is_text_field(target)) return;
  const bool line_break = event.GetParameter<bool>("linebreak", false);
  // A line break sends and any other change reports the text so far, each through its own
  // attribute; a field lacking the one asked for queues nothing.
  const std::string* action = text_attribute(target, line_break ? "send-action" : "action");
  if (action == nullptr) return;
  const std::string value = control->GetValue();
  if (line_break && value.empty()) return;
  actions_.push_back(fmt::format("{}:{}", *action, value));
  // The text was copied and queued above, so clearing the field loses nothing.
  if (line_break && !target->HasAttribute("send-keeps")) control->SetValue("");
}

void PageEvents::arm(Rml::Element* focused) {
  // Held as an observer because the input may destroy the element; disarm then reads null and
  // treats whatever stop has the focus as new.
  armed_focus_ = focused != nullptr ? focused->GetObserverPtr() : Rml::ObserverPtr<Rml::Element>();
  armed_sounds_ = sounds_.size();
  armed_ = true;
}

void PageEvents::disarm(Rml::Element* focused) {
  armed_ = false;
  const Rml::Element* before = armed_focus_.get();
  armed_focus_.reset();
  if (focused != nullptr && focused != before && navigation_stop(focused) == focused && !is_text_field(focused)) {
    // The soft click goes in at the count arm noted: with 2 sounds then and 3 now it becomes the
    // third, ahead of the input's own. The minimum keeps the position inside the queue if
    // take_sounds emptied it meanwhile.
    const auto at = static_cast<std::ptrdiff_t>(std::min(armed_sounds_, sounds_.size()));
    sounds_.insert(sounds_.begin() + at, sound::UiSound::soft_click);
  }
}

bool PageEvents::check_focus_shows(Rml::Element* focused) {
  if (focused == nullptr) return false;
  // For a new owner the remembered text is cleared, so its current text counts as not yet applied.
  // For the same owner just a text that changed under the focus is queued, and once.
  if (shows_owner_.get() != focused) {
    shows_owner_ = focused->GetObserverPtr();
    shows_text_.clear();
  }
  const std::string* shows = shows_attribute(focused, "focus-shows");
  if (shows == nullptr || *shows == shows_text_) return false;
  shows_text_ = *shows;
  pending_shows_.push_back(*shows);
  return true;
}

void PageEvents::follow_up(Rml::Element* focused, Models& models, std::vector<ShownValue>& log) {
  std::vector<Rml::ObserverPtr<Rml::Element>> lit;
  if (focused != nullptr) {
    // The walk starts at the parent, so a "focus-lights" on the focused element itself has no
    // effect.
    for (Rml::Element* e = focused->GetParentNode(); e != nullptr; e = e->GetParentNode()) {
      if (!e->HasAttribute("focus-lights")) continue;
      e->SetClass("lit", true);
      lit.push_back(e->GetObserverPtr());
    }
  }
  for (const auto& old : lit_) {
    // New ancestors are lit before old ones are put out, and those in both lists are left alone,
    // so a shared ancestor doesn't lose the class in between. Destroyed elements are skipped.
    if (old && std::find(lit.begin(), lit.end(), old) == lit.end()) old->SetClass("lit", false);
  }
  lit_ = std::move(lit);

  // The queue is emptied before the loop, so a text queued while the values are being set waits
  // for the next call and doesn't disturb this iteration.
  for (const std::string& text : std::exchange(pending_shows_, {})) {
    const auto dot = text.find('.');
    const auto equals = text.find('=');
    if (dot == std::string::npos || equals == std::string::npos || equals < dot) {
      spdlog::warn("a page's focus-shows {} names no model's value", text);
      continue;
    }
    // Splits at the first dot and the first equals sign, so the text may hold more of both:
    // "menu.help=a=b.c" sets the value "help" of the model "menu" to "a=b.c". In "a=b.c" the
    // equals sign comes first, and it is refused above.
    ShownValue shown{text.substr(0, dot), text.substr(dot + 1, equals - dot - 1), text.substr(equals + 1)};
    if (auto set = models.set(shown.model, shown.value, shown.text); !set) {
      spdlog::warn("a page's focus-shows {} sets nothing: {}", text, set.error());
      continue;
    }
    log.push_back(std::move(shown));
  }
}

void PageEvents::caret_step() {
  // Taking the pointer out makes the request good for one call, even when the element turns out to
  // be gone or a textarea, which is left as it is.
  Rml::Element* element = std::exchange(caret_, {}).get();
  if (element == nullptr || element->GetTagName() != "input") return;
  // Equal ends select nothing, and INT_MAX lies past the end of the text, so its length needn't be
  // known.
  if (auto* input = dynamic_cast<Rml::ElementFormControlInput*>(element)) input->SetSelectionRange(INT_MAX, INT_MAX);
}

void PageEvents::remember_caret(Rml::Element* focused) {
  // A null focus or another kind of element leaves an earlier request standing.
  if (is_text_field(focused)) caret_ = focused->GetObserverPtr();
}

void HintKeys::ProcessEvent(Rml::Event& event) {
  Rml::Element* target = event.GetTargetElement();
  if (target == nullptr || target->GetOwnerDocument() == nullptr) return;
  const char* hint = nullptr;
  switch (event.GetParameter<int>("key_identifier", 0)) {
    case Rml::Input::KI_F5: hint = "[extra]"; break;
    case Rml::Input::KI_F6: hint = "[alternate]"; break;
    case Rml::Input::KI_F7: hint = "[menu]"; break;
    default: return;
  }
  Rml::Element* button = target->GetOwnerDocument()->QuerySelector(hint);
  // Just the first match is considered: if it is hidden, itself or through an ancestor, the key
  // does nothing here even when a later element carries the same attribute.
  if (button == nullptr || !button->IsVisible(true)) return;
  if (is_text_field(target) && !button->HasAttribute("in-field")) return;
  if (!PageEvents::hint_acts(button, target)) return;
  const std::string* action = text_attribute(button, "action");
  if (action == nullptr || action->empty()) return;
  events_.queue_action(*action);
  if (!events_.sound_from(button)) events_.queue_sound(sound::UiSound::click);
  // Reached when an action was queued; each earlier return lets the key travel on to the page.
  event.StopPropagation();
}

}  // namespace pvr::rmlui
