/// @file observer_log.h An observer for the simulation's tests: it keeps
/// every delivery, event and recorded input in order, and lets a test act
/// inside a delivery as a handler would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "sim/core/message.h"

namespace pvr::sim::test {

struct Seen {
  ObjectId receiver = 0;
  std::uint32_t type = 0;
  friend bool operator==(const Seen&, const Seen&) = default;
};

class ObserverLog : public MatchObserver {
 public:
  void on_message(ObjectId receiver, const Message& message) override {
    seen.push_back({receiver, message.type});
    order.push_back("message " + std::to_string(message.type));
    last = message;
    last_payload.assign(message.payload.begin(), message.payload.end());
    if (hook) {
      hook(receiver, message);
    }
  }
  void on_event(const Event& event) override {
    events.push_back(event);
    order.push_back("event " + std::to_string(event.index()));
  }
  void on_command(const InputMessage& input) override {
    commands.push_back(input);
    order.push_back("command " + std::to_string(input.kind));
  }

  /// The types delivered to one receiver, in order.
  std::vector<std::uint32_t> types_to(ObjectId receiver) const {
    std::vector<std::uint32_t> types;
    for (const Seen& s : seen) {
      if (s.receiver == receiver) {
        types.push_back(s.type);
      }
    }
    return types;
  }

  /// The events of one kind, in order.
  template <typename T>
  std::vector<T> events_of() const {
    std::vector<T> found;
    for (const Event& event : events) {
      if (const T* e = std::get_if<T>(&event)) {
        found.push_back(*e);
      }
    }
    return found;
  }

  std::vector<Seen> seen;
  std::vector<Event> events;
  std::vector<InputMessage> commands;
  /// Deliveries, events and commands as one sequence of short texts.
  std::vector<std::string> order;
  Message last;
  std::vector<std::uint32_t> last_payload;
  std::function<void(ObjectId, const Message&)> hook;
};

}  // namespace pvr::sim::test
