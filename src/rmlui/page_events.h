/// @file page_events.h What pages tell the program through their elements'
/// attributes: presses, clicks, keys, value changes, focus and hover become
/// queued action texts, interface sounds and a few focus moves; the hint
/// keys F5, F6 and F7 use the page's hint buttons. Main thread only.
#pragma once

#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "rml/element.h"
#include "rmlui/models.h"
#include "sound/menu_sound.h"

namespace pvr::rmlui {

/// The sound a page names: "click", "refused", "yes" or "no"; none for any
/// other name.
std::optional<sound::UiSound> sound_named(std::string_view name);

/// A model value a page's "focus-shows" or "blur-shows" set.
struct ShownValue {
  std::string model;
  std::string value;
  std::string text;
  friend bool operator==(const ShownValue&, const ShownValue&) = default;
};

/// A text field: a textarea, or an input whose "type" is absent, not a text,
/// or none of "radio", "checkbox", "range", "submit" and "button".
bool is_text_field(const Rml::Element* element);
/// The element itself or its nearest ancestor whose tab-index is auto; null
/// when there is none.
Rml::Element* navigation_stop(Rml::Element* element);

/// The listener of every page's events and the holder of what they queue.
class PageEvents final : public Rml::EventListener {
 public:
  void ProcessEvent(Rml::Event& event) override;

  /// Before an input: the focused element and the sounds queued so far.
  void arm(Rml::Element* focused);
  /// After an input: a focus that moved to another navigation stop (not a
  /// text field) queues the soft click before the input's other sounds.
  void disarm(Rml::Element* focused);
  /// Whether the focused element brought a "focus-shows" not yet applied.
  bool check_focus_shows(Rml::Element* focused);
  /// Lights the focused element's ancestors that carry "focus-lights" (and
  /// no others) and applies the pending "focus-shows" and "blur-shows" to
  /// the models, noting each value set in the log.
  void follow_up(Rml::Element* focused, Models& models, std::vector<ShownValue>& log);
  /// While set, hovering moves no focus: the pointer stands where it stood,
  /// and what lies under it moved (the window changed its size or place).
  void set_pointer_still(bool still) { pointer_still_ = still; }
  /// Shows the document's hints only where their keys act on the focus: a
  /// "step-hint" (Left and Right change a value) while the focused control
  /// steps a value, read from the same "step-left" and "step-right" that
  /// carry the keys out; a hint with "acts-on" while the focused control
  /// carries that class (as the hint keys ask, hint_acts). The others take
  /// the class "unused". True when a hint was shown or hidden.
  static bool show_acting_hints(Rml::Element& document, Rml::Element* focused);
  /// Whether a hint's keys act on the focused element: a hint with
  /// "acts-on" only on a control of that class.
  static bool hint_acts(Rml::Element* hint, Rml::Element* focused);
  /// Moves a remembered text field's caret to the end of its text.
  void caret_step();
  void remember_caret(Rml::Element* focused);

  std::vector<std::string> take_actions() { return std::exchange(actions_, {}); }
  std::vector<sound::UiSound> take_sounds() { return std::exchange(sounds_, {}); }

  // For the hint keys.
  void queue_action(std::string action) { actions_.push_back(std::move(action)); }
  void queue_sound(sound::UiSound sound) { sounds_.push_back(sound); }
  /// Queues the sound of the first element from this one upwards that
  /// carries "sound"; false when none does.
  bool sound_from(Rml::Element* element);

 private:
  void activate(Rml::Element* target);
  void attribute_action(Rml::Element* target, const char* attribute, bool with_sound_lookup);
  void on_mousedown(Rml::Event& event, Rml::Element* target);
  void on_keydown(Rml::Event& event, Rml::Element* target);
  /// A click, with where across the page the pointer made it (none for a
  /// click the keys made).
  void on_click(Rml::Element* target, std::optional<float> pointer_x);
  void on_change(Rml::Event& event, Rml::Element* target);

  std::vector<std::string> actions_;
  std::vector<sound::UiSound> sounds_;
  std::vector<std::string> pending_shows_;
  Rml::ObserverPtr<Rml::Element> shows_owner_;
  std::string shows_text_;
  std::vector<Rml::ObserverPtr<Rml::Element>> lit_;
  Rml::ObserverPtr<Rml::Element> pointer_left_;
  Rml::ObserverPtr<Rml::Element> armed_focus_;
  std::size_t armed_sounds_ = 0;
  bool armed_ = false;
  bool pointer_still_ = false;
  Rml::ObserverPtr<Rml::Element> caret_;
};

/// F5, F6 and F7 (in the capture phase of "keydown") use the first element
/// of the page carrying "extra", "alternate" or "menu" as its hint button.
class HintKeys final : public Rml::EventListener {
 public:
  explicit HintKeys(PageEvents& events) : events_(events) {}
  void ProcessEvent(Rml::Event& event) override;

 private:
  PageEvents& events_;
};

}  // namespace pvr::rmlui
