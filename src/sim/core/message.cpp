/// @file message.cpp Message delivery along the object tree.
#include "sim/core/message.h"

#include <algorithm>
#include <variant>

#include "sim/core/match_state.h"

namespace pvr::sim {

namespace {

// Copies at most N words and leaves the rest at their initial zero, so a payload of {7} read as
// two words gives {7, 0}. The bound is the span's word count; Message::length is not consulted.
template <std::size_t N>
std::array<std::uint32_t, N> leading_words(std::span<const std::uint32_t> payload) {
  std::array<std::uint32_t, N> words{};
  std::copy_n(payload.begin(), std::min(payload.size(), N), words.begin());
  return words;
}

}  // namespace

std::uint32_t Message::first_word() const {
  return leading_words<1>(payload)[0];
}

std::array<std::uint32_t, 2> Message::two_words() const {
  return leading_words<2>(payload);
}

std::array<std::uint32_t, 4> Message::four_words() const {
  return leading_words<4>(payload);
}

std::array<std::uint32_t, 5> Message::five_words() const {
  return leading_words<5>(payload);
}

StepContext::StepContext(MatchState& match_state, MatchObserver* match_observer, const KindRules* kind_rules)
    : tree(match_state.objects), state(match_state), observer(match_observer), rules(kind_rules) {}

void StepContext::deliver_message(ObjectId id, const Message& message) {
  ObjectTree::Node* node = tree.find(id);
  if (node == nullptr || node->dead != 0) {
    return;
  }
  if (observer != nullptr) {
    observer->on_message(id, message);
  }
  dispatch_message(node->body, message, ObjectRef{*this, id});
}

void StepContext::emit(const Event& event) const {
  if (observer != nullptr) {
    observer->on_event(event);
  }
}

std::size_t ObjectRef::broadcast_to_children(const Message& message) const {
  for (std::size_t i = 0;; ++i) {
    // Handlers may add nodes and children, so neither the node nor the
    // list is held across a delivery.
    const IdList& children = node().children;
    // The size is read again on each pass, so a child appended by a handler is still reached. Zero
    // entries count in the result: {5, 0, 9} delivers to 5 and 9 and returns 3.
    if (i >= children.size()) {
      return i;
    }
    const ObjectId child = children[i];
    if (child != 0) {
      context_->deliver_message(child, message);
    }
  }
}

void ObjectRef::post_message_53(std::int32_t team, std::int32_t length) const {
  context_->emit(events::TeamReaction{team});
  std::array<std::uint32_t, kRootPayloadWords> buffer{};
  buffer[0] = static_cast<std::uint32_t>(team);
  Message message;
  message.type = kinds::kTeamReaction;
  message.sender = id_;
  message.payload = buffer;
  message.length = length;
  message.spare = team;
  // Payload and reply view the same words, so what a receiver writes shows in later reads of the
  // payload, team word included. The buffer ends with this call, so no receiver may keep either
  // span.
  message.reply = buffer;
  context_->deliver_message(context_->tree.root_id(), message);
}

// The alternative held by the variant picks the static receive at compile time, so a new body kind
// must provide one with this signature.
void dispatch_message(ObjectBody& body, const Message& message, ObjectRef self) {
  std::visit([&](auto& b) { std::remove_cvref_t<decltype(b)>::receive(b, message, self); }, body);
}

void post_message_117(MatchState& state, MatchObserver* observer, const KindRules* rules) {
  // Version 76 sends nothing; 77 is the first that delivers.
  if (state.settings.logic_version() < 77) {
    return;
  }
  StepContext context(state, observer, rules);
  Message message;
  message.type = kinds::kLateVersionTick;
  message.sender = state.objects.root_id();
  context.deliver_message(message.sender, message);
}

}  // namespace pvr::sim
