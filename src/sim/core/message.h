/// @file message.h Messages between the objects of a round, the observer
/// that sees every delivery, and the context through which a handler reaches
/// the state.
///
/// Delivery is synchronous and depth-first: a receiver's handler runs to its
/// end before the sender goes on. A message does not own its words; they
/// live with the sender for the duration of the delivery.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/core/event.h"
#include "sim/core/input_message.h"
#include "sim/core/object_tree.h"

namespace pvr::sim {

class MatchState;

struct Message {
  std::uint32_t type = 0;
  ObjectId sender = 0;
  std::span<const std::uint32_t> payload;
  /// The payload's length in bytes; may be less than four times its words.
  std::int32_t length = 0;
  /// Copied along unread (message 53 carries the team number here).
  std::int32_t spare = 0;
  /// Words the receiver may write; empty unless the sender provides them.
  std::span<std::uint32_t> reply;

  /// Words 0, 0 and 1, 0 to 3 of the payload; missing words read 0.
  std::uint32_t first_word() const;
  std::array<std::uint32_t, 2> two_words() const;
  std::array<std::uint32_t, 4> four_words() const;
};

/// Everything the simulation reports. Called on the stepping thread; an
/// observer must not change the state.
class MatchObserver {
 public:
  virtual ~MatchObserver() = default;
  /// Before the receiver's handler runs.
  virtual void on_message(ObjectId receiver, const Message& message) = 0;
  virtual void on_event(const Event& event) = 0;
  /// Each input the step records, before it is logged.
  virtual void on_command(const InputMessage& input) = 0;
};

/// The world of one step as its handlers reach it.
struct StepContext {
  StepContext(MatchState& match_state, MatchObserver* match_observer);

  ObjectTree& tree;
  MatchState& state;
  /// May be null.
  MatchObserver* observer;

  /// Finds the node; an absent or dead node receives nothing. Otherwise the
  /// observer is told first, then the handler of the node's kind runs.
  void deliver_message(ObjectId id, const Message& message);
  /// Tells the observer an event when there is one.
  void emit(const Event& event) const;
};

/// The receiving object as every handler receives it.
class ObjectRef {
 public:
  ObjectRef(StepContext& context, ObjectId id) : context_(&context), id_(id) {}

  StepContext& context() const { return *context_; }
  MatchState& state() const { return context_->state; }
  ObjectTree& tree() const { return context_->tree; }
  MatchObserver* observer() const { return context_->observer; }
  ObjectId id() const { return id_; }
  /// Its own node, looked up afresh; throws std::out_of_range when gone.
  ObjectTree::Node& node() const { return context_->tree.at(id_); }

  /// Delivers the message to children[0], children[1], ... looking its own
  /// node up again for each, up to the list's current length: children
  /// added meanwhile are reached, removed ones (0 entries) skipped. Returns
  /// the length at which it stopped.
  std::size_t broadcast_to_children(const Message& message) const;

  /// Event 10 with the team, then message 53 to the root: a 258-word
  /// buffer with the team in word 0, the given byte length, the team in the
  /// spare field, and the same buffer as the reply.
  void post_message_53(std::int32_t team, std::int32_t length) const;

  /// Stores the value (9 or 14) in the camera focus word, clears the camera
  /// reasons and the set box, and tells event 48.
  void focus_camera(std::int32_t value) const;

 private:
  StepContext* context_;
  ObjectId id_;
};

/// Runs the handler of the body's kind, without the observer and without
/// the dead test.
void dispatch_message(ObjectBody& body, const Message& message, ObjectRef self);

/// From logic version 77: message 117 with no payload to the root, sent by
/// the root.
void post_message_117(MatchState& state, MatchObserver* observer);

/// Words in a message to the root that carries the zeroed payload.
inline constexpr std::size_t kRootPayloadWords = 258;

}  // namespace pvr::sim
