/// @file listeners.cpp Listener objects.
#include "sim/core/listeners.h"

#include <variant>

namespace pvr::sim {

// Listener bodies are built here with a table of flags indexed by message type and then added to
// the object tree, the setup functions hanging theirs under the root.
ObjectId create_listener(MatchState& state, ObjectId parent, std::uint8_t class_id,
                         std::initializer_list<std::uint32_t> passes) {
  Listener body;
  body.tag = BodyTag{0, class_id};
  for (const std::uint32_t type : passes) {
    // A type past the table throws here, before anything is added to the tree.
    body.passes.at(type) = 1;
  }
  return state.objects.add_child(parent, body);
}

}  // namespace pvr::sim

namespace pvr::sim::setup {

ObjectId make_listener_25(MatchState& state) {
  const ObjectId id = create_listener(state, state.objects.root_id(), 25, {75, 28, 1, 2, 3, 5, 44, 45, 46, 4});
  // The body is already in the tree, so the remaining flags are set on the stored object, not on a
  // local one.
  auto& listener = std::get<Listener>(state.objects.at(id).body);
  listener.passes[21] = 1;
  listener.passes[23] = 1;
  if (state.settings.logic_version() < -1) {
    listener.passes[14] = 1;
  }
  return id;
}

ObjectId make_listener_24(MatchState& state) {
  return create_listener(state, state.objects.root_id(), 24, {1, 2, 3, 5});
}

ObjectId make_listener_23(MatchState& state) {
  return create_listener(state, state.objects.root_id(), 23, {28, 1, 2, 3, 5, 21, 24});
}

}  // namespace pvr::sim::setup
