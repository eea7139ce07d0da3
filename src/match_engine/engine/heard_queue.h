/// @file heard_queue.h A recording's input messages cut into steps, as the
/// engine's heard mode plays them: what a step doesn't consume comes again
/// first, and a recording whose frames are implied has its frame ticks made
/// up as the round's frame counter asks for them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "match_engine/engine/simulation.h"
#include "protocol/message_codec.h"
#include "sim/core/input_message.h"
#include "sim/core/match_state.h"

namespace pvr::match_engine {

/// One message of a step, with what the queue knows of it.
struct HeardItem {
  pvr::protocol::wagame::RecordedMessage message;
  /// A step didn't consume it, and it comes again.
  bool put_back = false;
  /// The queue made it (a frame tick, a pending input); it is not in the
  /// recording.
  bool made_up = false;
};

class HeardQueue {
 public:
  /// Steps the queue may run, in a row, before a step hands the simulation a
  /// message of the recording that it consumes: half an hour of play. A
  /// recording that asks for more (a sync point a billion frames ahead, a
  /// command the simulation never takes) has run out.
  static constexpr std::uint64_t kMaxStepsWithoutRecording = 90'000;
  /// Over the whole recording, steps that consume none of its messages are
  /// also bounded: the recording starts with kMaxStepsWithoutRecording of
  /// them and earns this many more with each step that consumes one of its
  /// messages. So a body of n messages plays at most
  /// (kMadeUpStepsPerRecordedStep + 1) * n + kMaxStepsWithoutRecording
  /// steps, however far apart its sync points are, while a recording that
  /// implies its frames keeps playing as long as it takes a message every
  /// 20 seconds of play on average.
  static constexpr std::uint64_t kMadeUpStepsPerRecordedStep = 1024;
  /// Messages one step holds at most. A frame of the outside game carries a
  /// few inputs per player; a crafted recording of millions of commands
  /// without a tick is cut into steps of this size, so that a step's items
  /// stay small whatever the body holds.
  static constexpr std::size_t kMaxStepMessages = 4096;
  /// Empty steps run after the recording ran out while the round goes on.
  static constexpr std::uint64_t kMaxEmptySteps = 3000;

  /// The decoded body stays the caller's and must outlive the queue. With
  /// tick_reader set, a step also ends at a message 108 and the frame ticks
  /// of the round are made up where the recording implies them.
  HeardQueue(const pvr::protocol::wagame::RecordedBody& body, bool tick_reader);

  /// True once the recording has no more steps: past its last frame tick,
  /// 108 or 8 message with the tick reader, past its last message without.
  bool ran_out() const;
  /// The next step's messages, or none when the recording has none left.
  std::optional<std::span<const pvr::sim::InputMessage>> take_step_items(Simulation& simulation,
                                                                         pvr::sim::MatchState& state);
  /// The items of the current step after the first `consumed` come again,
  /// in their order and marked, before anything else.
  void put_back(std::uint64_t consumed);

  /// The current step's items; empty when the step has none.
  std::span<const HeardItem> step_items() const { return step_items_; }
  bool tick_reader() const { return tick_reader_; }
  bool exhausted() const { return exhausted_; }
  std::uint64_t cursor() const { return cursor_; }
  std::uint64_t empty_steps() const { return empty_steps_; }
  /// Counts one more empty step while the round is not ending; false at the
  /// bound.
  bool count_empty_step();

 private:
  /// Items in reused slots, so that a step's items are neither allocated
  /// nor cleared one by one: writing an item into a slot clears only what
  /// the slot's last item used beyond the new one.
  class Slots {
   public:
    bool empty() const { return head_ == end_; }
    std::size_t size() const { return end_ - head_; }
    const HeardItem& front() const { return items_[head_]; }
    const HeardItem& back() const { return items_[end_ - 1]; }
    std::span<const HeardItem> items() const { return {items_.data() + head_, end_ - head_}; }
    void pop_front();
    /// A slot at the back, holding an old item for the caller to overwrite.
    HeardItem& add();
    /// The items at the front, in their order, marked as put back.
    void push_front_marked(std::span<const HeardItem> items);
    void clear() { head_ = end_ = 0; }

   private:
    std::vector<HeardItem> items_;
    std::size_t head_ = 0;
    std::size_t end_ = 0;
  };

  /// The one way to the recording's messages: the message at the cursor,
  /// read in place (valid while the cursor is before the end).
  pvr::protocol::wagame::MessageView current() const { return *at_cursor_; }
  std::uint64_t message_count() const { return body_->size(); }
  void advance() {
    ++cursor_;
    ++at_cursor_;
  }

  /// Writes the message at the cursor into a slot, a message 12 that names
  /// a player rewritten as 119.
  void read_at_cursor(HeardItem& item, Simulation& simulation, pvr::sim::MatchState& state) const;
  void add_made_up(std::uint8_t kind);
  bool read_plain(Simulation& simulation, pvr::sim::MatchState& state);
  bool read_ticks(Simulation& simulation, pvr::sim::MatchState& state);
  void scan_with_players(Simulation& simulation, pvr::sim::MatchState& state);
  void scan_without_players(Simulation& simulation, pvr::sim::MatchState& state);
  /// Moves items from the front of the pending ones into the step until one
  /// of the given ending kinds has been moved.
  void take_pending(bool ends_at_108);

  const pvr::protocol::wagame::RecordedBody* body_;
  bool tick_reader_ = false;
  std::uint64_t cursor_ = 0;
  pvr::protocol::wagame::RecordedBody::Iterator at_cursor_;
  std::uint64_t complete_end_ = 0;
  bool exhausted_ = false;
  /// Taken before the recording's messages: put-back items at the front,
  /// made-up ones at the back.
  Slots pending_;
  Slots taken_;
  std::int32_t last_frame_ = 0;
  std::span<const HeardItem> step_items_;
  std::uint64_t empty_steps_ = 0;
  std::vector<pvr::sim::InputMessage> step_messages_;
  /// The message a scan looks at before it decides where it goes.
  HeardItem scratch_;
  /// Steps in a row whose consumed items were all made up.
  std::uint64_t steps_without_recording_ = 0;
  /// Steps consuming no recorded message that the recording may still take.
  std::uint64_t made_up_allowance_ = kMaxStepsWithoutRecording;
  bool gave_up_ = false;
};

}  // namespace pvr::match_engine
