/// @file event_recorder.h A listener that writes down the events it sees.
#pragma once

#include <string>
#include <vector>

#include "rml/core.h"

namespace pvr::test {

class EventRecorder : public Rml::EventListener {
 public:
  /// Stops every event of this type it sees.
  std::string stops;

  void ProcessEvent(Rml::Event& event) override {
    std::string line = event.GetType();
    if (Rml::Element* target = event.GetTargetElement(); target != nullptr && !target->GetId().empty()) {
      line += " " + target->GetId();
    }
    seen.push_back(line);
    events.push_back({event.GetType(), event.GetParameters()});
    if (event.GetType() == stops) event.StopPropagation();
  }
  void listen(Rml::Element* element, std::initializer_list<const char*> types, bool capture = false) {
    for (const char* type : types) element->AddEventListener(type, this, capture);
  }

  struct Seen {
    std::string type;
    Rml::Dictionary parameters;
  };
  std::vector<std::string> seen;  ///< type and target id
  std::vector<Seen> events;
};

}  // namespace pvr::test
