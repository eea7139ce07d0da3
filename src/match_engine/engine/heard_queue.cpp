/// @file heard_queue.cpp Cutting a recording into steps: the plain reader,
/// which ends a step at each frame tick, and the tick reader, which also ends
/// one at a recorded tick and makes up the ticks of recordings that imply
/// them.
#include "match_engine/engine/heard_queue.h"

#include <algorithm>
#include <limits>

#include "match_engine/engine/engine_messages.h"

namespace pvr::match_engine {

using pvr::protocol::wagame::MessageView;
using pvr::protocol::wagame::RecordedMessage;

namespace {

/// Dead items kept at the front of the pending queue before it is compacted.
constexpr std::size_t kCompactAt = 64;

/// The frame tick for the kinds that end a step (it and the recorded
/// tick), else the kind.
pvr::sim::MessageKind class_of(pvr::sim::MessageKind kind) {
  return kind == kinds::kFrameTick || kind == kinds::kRecordedTick ? kinds::kFrameTick : kind;
}

bool step_ends_at(pvr::sim::MessageKind kind, bool ends_at_108) {
  return kind == kinds::kFrameTick || (ends_at_108 && kind == kinds::kRecordedTick);
}

/// The classes the scan without players hands on before a sync point.
bool passes_without_players(pvr::sim::MessageKind cls) {
  switch (cls) {
    case kinds::kFrameMark: case kinds::kPlayerLeft: case kinds::kStartChecksum: case kinds::kSessionCommand:
    case kinds::kPlayerQuit: case kinds::kChat: case kinds::kRecordedPair: case kinds::kRecordedPairV11:
    case kinds::kChecksumDiffers: case kinds::kPlayerState: case kinds::kRawPacket: case kinds::kUnknownKind:
    case kinds::kReport: case kinds::kSequenceGap: case kinds::kQuitRequest:
      return true;
    default:
      return false;
  }
}

std::uint32_t first_word(const RecordedMessage& message) {
  return pvr::protocol::wagame::load_word_le(message.payload, 0);
}

constexpr std::uint64_t kNoOffset = std::numeric_limits<std::uint64_t>::max();

/// Overwrites an item with a message: copies the payload's bytes below its
/// length and clears those of the old item past it, so that every byte past
/// an item's length stays 0, as in a decoded message.
void set_message(HeardItem& item, std::uint64_t body_offset, std::uint8_t kind, pvr::utils::ByteView payload) {
  RecordedMessage& to = item.message;
  const std::size_t old_length = std::min<std::size_t>(to.length, pvr::protocol::wagame::kPayloadBytes);
  const std::size_t length = std::min(payload.size(), pvr::protocol::wagame::kPayloadBytes);
  std::copy_n(payload.begin(), length, to.payload.begin());
  if (old_length > length) std::fill(to.payload.begin() + length, to.payload.begin() + old_length, std::byte{0});
  to.body_offset = body_offset;
  to.kind = kind;
  to.length = static_cast<std::uint32_t>(length);
}

void set_item(HeardItem& to, const HeardItem& from) {
  const RecordedMessage& message = from.message;
  set_message(
      to, message.body_offset, message.kind,
      pvr::utils::ByteView(message.payload).first(std::min<std::size_t>(message.length, message.payload.size())));
  to.put_back = from.put_back;
  to.made_up = from.made_up;
}

}  // namespace

void HeardQueue::Slots::pop_front() {
  ++head_;
  if (head_ == end_) clear();
}

HeardItem& HeardQueue::Slots::add() {
  // Slots taken from the front are reused once they are half the vector,
  // so that a queue that never quite drains doesn't keep growing.
  if (head_ >= kCompactAt && head_ * 2 >= end_) {
    for (std::size_t i = head_; i < end_; ++i) set_item(items_[i - head_], items_[i]);
    end_ -= head_;
    head_ = 0;
  }
  if (end_ == items_.size()) items_.emplace_back();
  return items_[end_++];
}

void HeardQueue::Slots::push_front_marked(std::span<const HeardItem> items) {
  const std::size_t count = items.size();
  if (head_ < count) {
    // Moves the live items back to make room, within the vector's slots.
    const std::size_t shift = count - head_;
    while (items_.size() < end_ + shift) items_.emplace_back();
    for (std::size_t i = end_; i > head_; --i) set_item(items_[i - 1 + shift], items_[i - 1]);
    head_ += shift;
    end_ += shift;
  }
  head_ -= count;
  for (std::size_t i = 0; i < count; ++i) {
    set_item(items_[head_ + i], items[i]);
    items_[head_ + i].put_back = true;
  }
}

HeardQueue::HeardQueue(const pvr::protocol::wagame::RecordedBody& body, bool tick_reader)
    : body_(&body), tick_reader_(tick_reader), at_cursor_(body.begin()) {
  std::uint64_t index = 0;
  for (const MessageView message : body) {
    ++index;
    if (message.kind == kinds::kFrameTick || message.kind == kinds::kRecordedTick || message.kind == kinds::kSyncPoint) {
      complete_end_ = index;
    }
  }
}

bool HeardQueue::ran_out() const {
  if (gave_up_) return true;
  return tick_reader_ ? cursor_ >= complete_end_ : cursor_ >= message_count();
}

bool HeardQueue::count_empty_step() {
  if (empty_steps_ >= kMaxEmptySteps) return false;
  ++empty_steps_;
  return true;
}

void HeardQueue::read_at_cursor(HeardItem& item, Simulation& simulation, pvr::sim::MatchState& state) const {
  const MessageView message_here = current();
  set_message(item, message_here.body_offset, message_here.kind, message_here.payload);
  item.put_back = false;
  item.made_up = false;
  RecordedMessage& message = item.message;
  if (message.kind != kinds::kPlayerValue) return;
  const std::uint32_t first = first_word(message);
  const auto player =
      simulation.player_of_message(state, first, pvr::protocol::wagame::load_word_le(message.payload, 1));
  if (!player) return;
  pvr::utils::ByteWriter words;
  words.u32(*player).u32(first & 0x00FFFFFFu);
  set_message(item, message.body_offset, kinds::kQuitRequest, words.bytes());
}

void HeardQueue::add_made_up(std::uint8_t kind) {
  HeardItem& item = pending_.add();
  set_message(item, cursor_ < message_count() ? current().body_offset : kNoOffset, kind, {});
  item.put_back = false;
  item.made_up = true;
}

std::optional<std::span<const pvr::sim::InputMessage>> HeardQueue::take_step_items(Simulation& simulation,
                                                                                   pvr::sim::MatchState& state) {
  step_items_ = {};
  if (exhausted_ && pending_.empty()) return std::nullopt;
  const bool got = tick_reader_ ? read_ticks(simulation, state) : read_plain(simulation, state);
  if (!got) return std::nullopt;
  step_items_ = taken_.items();
  step_messages_.resize(step_items_.size());
  for (std::size_t i = 0; i < step_items_.size(); ++i) {
    pvr::protocol::wagame::to_input_message(step_items_[i].message, step_messages_[i]);
  }
  return std::span<const pvr::sim::InputMessage>(step_messages_);
}

void HeardQueue::take_pending(bool ends_at_108) {
  taken_.clear();
  while (!pending_.empty()) {
    HeardItem& item = taken_.add();
    set_item(item, pending_.front());
    pending_.pop_front();
    if (step_ends_at(item.message.kind, ends_at_108)) break;
  }
}

bool HeardQueue::read_plain(Simulation& simulation, pvr::sim::MatchState& state) {
  if (!pending_.empty()) {
    take_pending(false);
    return true;
  }
  taken_.clear();
  while (cursor_ < message_count() && taken_.size() < kMaxStepMessages) {
    HeardItem& item = taken_.add();
    read_at_cursor(item, simulation, state);
    advance();
    if (item.message.kind == kinds::kFrameTick) return true;
  }
  if (cursor_ >= message_count()) exhausted_ = true;
  return !taken_.empty();
}

bool HeardQueue::read_ticks(Simulation& simulation, pvr::sim::MatchState& state) {
  const std::uint64_t start = cursor_;
  if (cursor_ >= message_count() && pending_.empty()) {
    exhausted_ = true;
    return false;
  }
  if (state.status.active_with_player >= 1) {
    scan_with_players(simulation, state);
  } else {
    scan_without_players(simulation, state);
    const bool at_sync = cursor_ < message_count() && current().kind == kinds::kSyncPoint;
    if (cursor_ == start && pending_.empty() && simulation.round_status(state).round_over && !at_sync) {
      exhausted_ = true;
      return false;
    }
    for (const auto& input : simulation.pending_inputs(state, pvr::sim::SessionPresence{})) {
      add_made_up(static_cast<std::uint8_t>(input.kind));
    }
    add_made_up(kinds::kFrameTick);
  }
  take_pending(true);
  if (taken_.empty()) {
    exhausted_ = true;
    return false;
  }
  return true;
}

void HeardQueue::scan_with_players(Simulation& simulation, pvr::sim::MatchState& state) {
  const std::int64_t frame = state.frame_block.frame;
  bool passed_zero = false;
  while (cursor_ < message_count() && pending_.size() < kMaxStepMessages) {
    read_at_cursor(scratch_, simulation, state);
    if (scratch_.message.length >= 4) last_frame_ = static_cast<std::int32_t>(first_word(scratch_.message));
    const pvr::sim::MessageKind cls = class_of(scratch_.message.kind);
    if (passed_zero) {
      // The message after a frame start: ticks up to its frame.
      const std::int64_t d = std::int64_t{last_frame_} - frame;
      if (d >= 1) add_made_up(kinds::kFrameTick);
      if (cls == kinds::kSyncPoint && (d == 0 || d == 1)) {
        set_item(pending_.add(), scratch_);
        advance();
      }
      if (d == 0) add_made_up(kinds::kFrameTick);
      add_made_up(kinds::kFrameMark);
      return;
    }
    if (cls == kinds::kFrameMark) {
      advance();
      passed_zero = true;
      continue;
    }
    if (scratch_.message.kind == kinds::kUndecodableBody) {
      advance();
      continue;
    }
    set_item(pending_.add(), scratch_);
    advance();
    if (cls == kinds::kFrameTick) return;
  }
}

void HeardQueue::scan_without_players(Simulation& simulation, pvr::sim::MatchState& state) {
  const std::int64_t frame = state.frame_block.frame;
  while (cursor_ < message_count() && pending_.size() < kMaxStepMessages) {
    read_at_cursor(scratch_, simulation, state);
    if (scratch_.message.length >= 4) last_frame_ = static_cast<std::int32_t>(first_word(scratch_.message));
    const pvr::sim::MessageKind cls = class_of(scratch_.message.kind);
    if (cls == kinds::kSyncPoint) {
      // A sync point waits for its frame.
      if (last_frame_ > frame) return;
      set_item(pending_.add(), scratch_);
      advance();
      continue;
    }
    if (scratch_.message.kind == kinds::kUndecodableBody) {
      advance();
      continue;
    }
    if (!passes_without_players(cls)) return;
    set_item(pending_.add(), scratch_);
    advance();
  }
}

void HeardQueue::put_back(std::uint64_t consumed) {
  const auto items = taken_.items();
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(consumed, items.size()));
  const bool from_recording =
      std::any_of(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(kept),
                  [](const HeardItem& item) { return !item.made_up; });
  pending_.push_front_marked(items.subspan(kept));
  if (from_recording) {
    steps_without_recording_ = 0;
    made_up_allowance_ += kMadeUpStepsPerRecordedStep;
    return;
  }
  ++steps_without_recording_;
  if (made_up_allowance_ > 0) --made_up_allowance_;
  if (steps_without_recording_ >= kMaxStepsWithoutRecording || made_up_allowance_ == 0) {
    // The recording no longer feeds its round (a long stall, or short
    // recorded steps spread over far more frames than any round plays): it
    // has run out.
    gave_up_ = true;
    exhausted_ = true;
    pending_.clear();
  }
}

}  // namespace pvr::match_engine
