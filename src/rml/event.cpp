/// @file event.cpp Events and their dispatch through an element's ancestors.
#include "rml/event.h"

#include <algorithm>

#include "rml/context.h"
#include "rml/element.h"

namespace Rml {

namespace {

// Carries an event through the element tree and manages the listeners it calls. DispatchEvent
// walks from the outermost ancestor down to the target, then back up for types that bubble, and
// runs call_listeners at each stop. A listener can end the walk through the event's propagation
// flags; if none does, the target's ProcessDefaultAction runs last. The path is held in observer
// pointers, since a listener may destroy elements on it.
bool bubbles(const String& type) {
  return type != "focus" && type != "blur" && type != "show" && type != "hide" && type != "load" && type != "unload";
}

}  // namespace

Event::Event(Element* target, String type, Dictionary parameters, bool bubbles)
    : target_(target != nullptr ? target->GetObserverPtr() : ObserverPtr<Element>()),
      type_(std::move(type)),
      parameters_(std::move(parameters)),
      bubbles_(bubbles) {}

void Event::set_phase(EventPhase phase, Element* current) {
  phase_ = phase;
  current_ = current != nullptr ? current->GetObserverPtr() : ObserverPtr<Element>();
  // A plain StopPropagation leaves immediate_ set, so the current element's other listeners still
  // run; the dispatcher checks IsPropagating before it moves on.
  immediate_ = propagating_;
}

EventListener::~EventListener() = default;
void EventListener::OnAttach(Element*) {}
void EventListener::OnDetach(Element*) {}

void Element::AddEventListener(const String& event, EventListener* listener, bool in_capture_phase) {
  if (listener == nullptr) return;
  // Duplicates are kept: a listener added twice for the same type and phase is called twice and
  // needs two removals.
  listeners_.push_back({event, listener, in_capture_phase});
  listener->OnAttach(this);
}

void Element::RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase) {
  const auto found = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.listener == listener && l.capture == in_capture_phase && l.type == event;
  });
  if (found == listeners_.end()) return;
  listeners_.erase(found);
  listener->OnDetach(this);
}

void Element::call_listeners(Event& event, bool capture_only, bool bubble_only) {
  // A copy: a listener may add or remove listeners.
  std::vector<Listener> listeners;
  for (const auto& l : listeners_) {
    if (l.type != event.GetType() || (capture_only && !l.capture) || (bubble_only && l.capture)) continue;
    listeners.push_back(l);
  }
  // A listener may destroy this element, so self is checked before each call. The copy also fixes
  // the set for this pass: one added meanwhile waits for the next event.
  const ObserverPtr<Element> self = GetObserverPtr();
  for (const auto& l : listeners) {
    if (!self || !event.immediate()) return;
    l.listener->ProcessEvent(event);
  }
}

bool Element::DispatchEvent(const String& type, const Dictionary& parameters) {
  Event event(this, type, parameters, bubbles(type));
  std::vector<ObserverPtr<Element>> path;
  for (Element* e = parent_; e != nullptr; e = e->parent_) path.push_back(e->GetObserverPtr());
  const ObserverPtr<Element> self = GetObserverPtr();
  for (auto it = path.rbegin(); it != path.rend() && event.IsPropagating(); ++it) {
    if (Element* e = it->get()) {
      event.set_phase(EventPhase::Capture, e);
      e->call_listeners(event, true, false);
    }
  }
  // Capture and bubble listeners both run at the target, in the order they were added.
  if (event.IsPropagating() && self) {
    event.set_phase(EventPhase::Target, this);
    call_listeners(event, false, false);
  }
  if (event.bubbles()) {
    for (auto it = path.begin(); it != path.end() && event.IsPropagating(); ++it) {
      if (Element* e = it->get()) {
        event.set_phase(EventPhase::Bubble, e);
        e->call_listeners(event, false, true);
      }
    }
  }
  if (!event.IsPropagating()) return false;
  // The phase goes back to Target so that the default action sees this element as current, not the
  // last ancestor. The action can itself stop the event, hence the flag is read again for the
  // result.
  if (self) {
    event.set_phase(EventPhase::Target, this);
    ProcessDefaultAction(event);
  }
  return event.IsPropagating();
}

void Element::ProcessDefaultAction(Event& event) {
  if (event.GetType() != "keydown") return;
  if (Context* context = GetContext()) {
    context->key_default(*this, event.GetParameter<int>("key_identifier", 0), event.GetParameter<int>("ctrl_key", 0) != 0,
                         event.GetParameter<int>("shift_key", 0) != 0);
  }
}

void Element::Click() { DispatchEvent("click", {{"button", 0}}); }

bool Element::Focus(bool focus_visible) {
  Context* context = GetContext();
  return context != nullptr && context->focus(*this, focus_visible);
}

void Element::Blur() {
  Context* context = GetContext();
  // Focus held by a descendant is left alone.
  if (context != nullptr && context->GetFocusElement() == this) context->focus_nothing();
}

}  // namespace Rml
