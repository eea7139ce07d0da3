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
#include <string_view>

#include "sim/core/event.h"
#include "sim/core/input_message.h"
#include "sim/core/message_kinds.h"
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
  /// Words 0 to 4; missing words read 0.
  std::array<std::uint32_t, 5> five_words() const;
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

class ObjectRef;

/// The handlers of the kinds whose rules stand on the object kinds' library,
/// above the core: a step's context carries them, and a kind without one
/// answers no message.
struct KindRules {
  void (*worm)(Worm& body, const Message& message, ObjectRef self) = nullptr;
  /// The physics pass the root runs after passing message 1 on.
  void (*physics_pass)(ObjectRef root) = nullptr;
  void (*projectile)(Projectile& body, const Message& message, ObjectRef self) = nullptr;
  void (*landscape)(Landscape& body, const Message& message, ObjectRef self) = nullptr;
  /// The Manager's first message table (Manager::handle_message).
  void (*manager)(Manager& body, const Message& message, ObjectRef self) = nullptr;
  /// The Team's handler (Team::handle_message).
  void (*team)(Team& body, const Message& message, ObjectRef self) = nullptr;
  /// The Manager's crate drop every 250 frames (Manager::periodic_crate_drop).
  void (*periodic_crate_drop)(Manager& body, ObjectRef self) = nullptr;
  /// The Manager's weapon rain, once a frame (Manager::step_weapon_rain).
  void (*weapon_rain)(Manager& body, ObjectRef self) = nullptr;
  /// A live shot's flight sound told again after a restore
  /// (reannounce_objects).
  void (*flight_sound)(ObjectId id, const Projectile& shot, MatchObserver& observer) = nullptr;
  // The weapons' own kinds.
  void (*arrow)(Arrow& body, const Message& message, ObjectRef self) = nullptr;
  void (*gas_cloud)(GasCloud& body, const Message& message, ObjectRef self) = nullptr;
  void (*strike)(Strike& body, const Message& message, ObjectRef self) = nullptr;
  void (*dragon_ball)(DragonBall& body, const Message& message, ObjectRef self) = nullptr;
  void (*timed_charge)(TimedCharge& body, const Message& message, ObjectRef self) = nullptr;
  void (*strike_worm)(StrikeWorm& body, const Message& message, ObjectRef self) = nullptr;
  void (*mine)(Mine& body, const Message& message, ObjectRef self) = nullptr;
  void (*oil_drum)(OilDrum& body, const Message& message, ObjectRef self) = nullptr;
  void (*fire)(Fire& body, const Message& message, ObjectRef self) = nullptr;
  void (*crate)(Crate& body, const Message& message, ObjectRef self) = nullptr;
  void (*gravestone)(Gravestone& body, const Message& message, ObjectRef self) = nullptr;
};

/// The world of one step as its handlers reach it.
struct StepContext {
  StepContext(MatchState& match_state, MatchObserver* match_observer, const KindRules* kind_rules = nullptr);

  ObjectTree& tree;
  MatchState& state;
  /// May be null.
  MatchObserver* observer;
  /// May be null: then the kinds above the core answer nothing.
  const KindRules* rules;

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

  // Board lines: message 85 to the root, which queues the line.
  /// Words 0 to 4 {0, 0, drop, 0, colour} and words 5 to 18 of the
  /// description, sent as a 258-word payload with the length field 20.
  void post_board_line(std::int32_t colour, std::uint32_t drop, const BoardLineRecord& description) const;
  /// Draws main_random once; a text line with its low byte, or an empty
  /// line for text 0.
  void post_board_random(std::int32_t colour, std::uint32_t text) const;
  /// Draws main_random once (r). The drop word is the key when it is not
  /// negative; a negative key drops nothing, unless the name starts with
  /// '!' and plain texts are off: then the key's variant list gives it,
  /// picked with r's low byte, which is also the line's random byte.
  void post_board_text(std::int32_t key, std::int32_t colour, std::string_view name, std::uint32_t text,
                       std::uint32_t value) const;

  /// The wind of a turn whose worm stands at x (16.16): the fixed wind, or
  /// a random one biased by the worm's side of the map that differs from
  /// the last by a tenth or more where ten draws allow; told as event 15
  /// and sent to the root. Nothing but a note on a map without width.
  void draw_wind(std::int32_t x) const;

  // Sounds, told to the observer only.
  /// Event 35: the key's sound id (low 16 bits) and kind (next byte).
  void play_sound(std::uint32_t key, std::int32_t channel, std::int32_t rate, std::int32_t volume) const;
  /// Event 35: the team's speech line on channel 8 at rate and volume 1.0.
  void speak(std::int32_t team, std::int32_t line) const;
  /// Event 36: the refusal sound 120 at a place, word 8, volume 1.0, bound
  /// to no object.
  void refuse_at(const EventPlace& place) const;
  /// Event 35: sound 93, lower by a twentieth for each second s.
  void play_countdown_tick(std::int32_t s) const;
  /// Event 37 twice: the level of kind 4 on channel a, then of kind 5 on
  /// channel b, both on the root's channels.
  void tell_effect_level(std::int32_t level, std::int32_t channel_a, std::int32_t channel_b) const;

 private:
  StepContext* context_;
  ObjectId id_;
};

/// Runs the handler of the body's kind, without the observer and without
/// the dead test.
void dispatch_message(ObjectBody& body, const Message& message, ObjectRef self);

/// From logic version 77: message 117 with no payload to the root, sent by
/// the root.
void post_message_117(MatchState& state, MatchObserver* observer, const KindRules* rules = nullptr);

/// Words in a message to the root that carries the zeroed payload.
inline constexpr std::size_t kRootPayloadWords = 258;

}  // namespace pvr::sim
