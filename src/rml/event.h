/// @file event.h Events: what input and the toolkit dispatch through an
/// element's ancestors (capture, target, bubble), the listeners that take
/// them, and the key identifiers and modifiers they carry.
#pragma once

#include <cstdint>
#include <map>

#include "rml/base/observer_ptr.h"
#include "rml/base/variant.h"

namespace Rml {

class Element;

namespace Input {

/// The keys the context's key calls take.
enum KeyIdentifier : std::uint8_t {
  KI_UNKNOWN = 0,
  KI_SPACE = 1,
  KI_0 = 2, KI_1, KI_2, KI_3, KI_4, KI_5, KI_6, KI_7, KI_8, KI_9,
  KI_A = 12, KI_B, KI_C, KI_D, KI_E, KI_F, KI_G, KI_H, KI_I, KI_J, KI_K, KI_L, KI_M,
  KI_N, KI_O, KI_P, KI_Q, KI_R, KI_S, KI_T, KI_U, KI_V, KI_W, KI_X, KI_Y, KI_Z,
  KI_BACK = 69,
  KI_TAB = 70,
  KI_RETURN = 72,
  KI_ESCAPE = 81,
  KI_PRIOR = 86,
  KI_NEXT = 87,
  KI_END = 88,
  KI_HOME = 89,
  KI_LEFT = 90,
  KI_UP = 91,
  KI_RIGHT = 92,
  KI_DOWN = 93,
  KI_INSERT = 98,
  KI_DELETE = 99,
  KI_NUMPADENTER = 122,
  KI_F1 = 124, KI_F2, KI_F3, KI_F4, KI_F5, KI_F6, KI_F7, KI_F8, KI_F9, KI_F10, KI_F11, KI_F12,
};

/// The modifier bits of key and pointer calls.
enum KeyModifier : int { KM_CTRL = 1, KM_SHIFT = 2, KM_ALT = 4 };

}  // namespace Input

using Dictionary = std::map<String, Variant, std::less<>>;

enum class EventPhase : std::uint8_t { None = 0, Capture = 1, Target = 2, Bubble = 4 };

class Event {
 public:
  Event(Element* target, String type, Dictionary parameters, bool bubbles);

  const String& GetType() const { return type_; }
  EventPhase GetPhase() const { return phase_; }
  Element* GetTargetElement() const { return target_.get(); }
  /// The element whose listeners are being called.
  Element* GetCurrentElement() const { return current_.get(); }
  const Dictionary& GetParameters() const { return parameters_; }
  /// The parameter converted to T; the default when it is absent.
  template <typename T>
  T GetParameter(const String& name, const T& default_value) const {
    const auto found = parameters_.find(name);
    return found == parameters_.end() ? default_value : found->second.Get<T>(default_value);
  }
  /// No further element sees the event, and the toolkit's own handling of
  /// it (focus moves, clicks, editing) is skipped.
  void StopPropagation() { propagating_ = false; }
  /// As StopPropagation, and the current element's other listeners are
  /// skipped too.
  void StopImmediatePropagation() { propagating_ = immediate_ = false; }
  bool IsPropagating() const { return propagating_; }

  // For the dispatcher.
  void set_phase(EventPhase phase, Element* current);
  bool immediate() const { return immediate_; }
  bool bubbles() const { return bubbles_; }

 private:
  ObserverPtr<Element> target_;
  ObserverPtr<Element> current_;
  String type_;
  Dictionary parameters_;
  EventPhase phase_ = EventPhase::None;
  bool bubbles_;
  bool propagating_ = true;
  bool immediate_ = true;
};

class EventListener {
 public:
  virtual ~EventListener();
  virtual void ProcessEvent(Event& event) = 0;
  /// Called when the listener is added to an element and removed from it.
  virtual void OnAttach(Element* element);
  virtual void OnDetach(Element* element);
};

}  // namespace Rml
