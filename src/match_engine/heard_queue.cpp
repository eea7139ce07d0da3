/// @file heard_queue.cpp Cutting a recording into steps: the plain reader,
/// which ends a step at each frame tick, and the tick reader, which also ends
/// one at message 108 and makes up the ticks of recordings that imply them.
#include "match_engine/heard_queue.h"

#include <algorithm>
#include <limits>

namespace pvr::match_engine {

using pvr::protocol::wagame::RecordedMessage;

namespace {

constexpr std::uint8_t kTick = 2;
constexpr std::uint8_t kSync = 8;
constexpr std::uint8_t kPlayerMessage = 12;
constexpr std::uint8_t kLogMark = 103;
constexpr std::uint8_t kExtraTick = 108;
constexpr std::uint8_t kPlayerCommand = 119;
/// Dead items kept at the front of the pending queue before it is compacted.
constexpr std::size_t kCompactAt = 64;

/// 2 for the kinds that end a step (2 and 108), else the kind.
std::uint8_t class_of(std::uint8_t kind) { return kind == kTick || kind == kExtraTick ? kTick : kind; }

// The plain reader passes false, so for it a 108 is an ordinary message inside a step. The tick
// reader passes true and cuts a step there as well.
bool step_ends_at(std::uint8_t kind, bool ends_at_108) {
  return kind == kTick || (ends_at_108 && kind == kExtraTick);
}

/// The classes the scan without players hands on before a sync point.
bool passes_without_players(std::uint8_t cls) {
  // Class 2 isn't in this list, so a recorded 2 or 108 stops the scan without players. read_ticks
  // adds its own tick after that scan.
  switch (cls) {
    case 0: case 6: case 9: case 10: case 13: case 15: case 99: case 102: case 107: case 109: case 110: case 111:
    case 112: case 116: case 119:
      return true;
    default:
      return false;
  }
}

std::uint32_t first_word(const RecordedMessage& message) {
  return pvr::protocol::wagame::load_word_le(message.payload, 0);
}

}  // namespace

// The queue must not be empty. The item is moved out and its slot stays behind as a dead one in
// front of head_. Taking the last item clears the vector, so head_ goes back to 0 without any
// shifting.
HeardItem HeardQueue::Pending::take_front() {
  HeardItem item = std::move(items_[head_]);
  ++head_;
  if (head_ == items_.size()) clear();
  return item;
}

void HeardQueue::Pending::push_back(HeardItem item) {
  // Items taken from the front stay in the vector until it is compacted, so
  // that a queue that never quite drains doesn't keep growing.
  if (head_ >= kCompactAt && head_ * 2 >= items_.size()) {
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  items_.push_back(std::move(item));
}

// A dead slot in front of head_ is reused when there is one, which is the usual case for items
// that were just taken from the front. Otherwise the whole vector shifts by one.
void HeardQueue::Pending::push_front(HeardItem item) {
  if (head_ > 0) {
    --head_;
    items_[head_] = std::move(item);
  } else {
    items_.insert(items_.begin(), std::move(item));
  }
}

void HeardQueue::Pending::clear() {
  items_.clear();
  head_ = 0;
}

HeardQueue::HeardQueue(std::span<const RecordedMessage> messages, bool tick_reader)
    : messages_(messages), tick_reader_(tick_reader) {
  // Searches backwards for the last message of kind 2, 108 or 8 and keeps the index just past it.
  // For the kinds 0, 2, 119 complete_end_ becomes 2, so the tick reader counts as run out although
  // the 119 is still unread.
  for (std::uint64_t i = message_count(); i > 0; --i) {
    const std::uint8_t kind = message_at(i - 1).kind;
    if (kind == kTick || kind == kExtraTick || kind == kSync) {
      complete_end_ = i;
      break;
    }
  }
}

// Looks at the read position and not at pending_, so items may still be waiting when this is true.
bool HeardQueue::ran_out() const {
  if (gave_up_) return true;
  return tick_reader_ ? cursor_ >= complete_end_ : cursor_ >= message_count();
}

// Counts up to kMaxEmptySteps and then refuses: with a limit of 3 it would return true three times
// and false from then on.
bool HeardQueue::count_empty_step() {
  if (empty_steps_ >= kMaxEmptySteps) return false;
  ++empty_steps_;
  return true;
}

// Builds the item from a copy of the message and leaves cursor_ alone. The scans rely on this:
// they can look at a message, decide to stop, and meet the same message again on the next call.
HeardItem HeardQueue::item_at_cursor(Simulation& simulation, pvr::sim::MatchState& state) const {
  HeardItem item{message_at(cursor_), false, false};
  RecordedMessage& message = item.message;
  if (message.kind == kPlayerMessage) {
    const std::uint32_t first = first_word(message);
    const auto player =
        simulation.player_of_message(state, first, pvr::protocol::wagame::load_word_le(message.payload, 1));
    // A message 12 that belongs to a player is rewritten as command 119, with the player in word 0
    // and the low 24 bits of the old first word in word 1. A first word of 0x05001234 leaves
    // 0x00001234. If no player is found, the message goes on as kind 12.
    if (player) {
      message.kind = kPlayerCommand;
      // The old first word was read into a local before this wipe. Clearing the whole payload
      // keeps leftovers of message 12 out of the bytes behind the two new words.
      message.payload.fill(std::byte{0});
      pvr::protocol::wagame::store_word_le(message.payload, 0, *player);
      pvr::protocol::wagame::store_word_le(message.payload, 1, first & 0x00FFFFFFu);
      message.length = 8;
    }
  }
  return item;
}

HeardItem HeardQueue::made_up(std::uint8_t kind) const {
  HeardItem item;
  // A made-up item borrows the offset of the next unread message, so a parting recorded at it
  // still points to a place in the recording. Past the end there is no such place, and the largest
  // value stands for that.
  item.message.body_offset =
      cursor_ < message_count() ? message_at(cursor_).body_offset : std::numeric_limits<std::uint64_t>::max();
  item.message.kind = kind;
  item.made_up = true;
  return item;
}

// Returns one step's messages, or nullopt when there is nothing more to give. taken_ and
// step_messages_ run in parallel, index for index, and put_back later counts its consumed messages
// against taken_. The returned span points into step_messages_, so the next call overwrites what
// it shows.
std::optional<std::span<const pvr::sim::InputMessage>> HeardQueue::take_step_items(Simulation& simulation,
                                                                                   pvr::sim::MatchState& state) {
  step_items_ = {};
  // Items that were put back are still handed out after the recording is exhausted.
  if (exhausted_ && pending_.empty()) return std::nullopt;
  const bool got = tick_reader_ ? read_ticks(simulation, state) : read_plain(simulation, state);
  if (!got) return std::nullopt;
  step_items_ = taken_;
  step_messages_.resize(taken_.size());
  for (std::size_t i = 0; i < taken_.size(); ++i) {
    step_messages_[i] = pvr::protocol::wagame::to_input_message(taken_[i].message);
  }
  return std::span<const pvr::sim::InputMessage>(step_messages_);
}

void HeardQueue::take_pending(bool ends_at_108) {
  taken_.clear();
  // Takes items up to and including the first one that ends a step; what lies behind it waits for
  // the next step. If nothing ends a step, the queue is emptied.
  while (!pending_.empty()) {
    taken_.push_back(pending_.take_front());
    if (step_ends_at(taken_.back().message.kind, ends_at_108)) break;
  }
}

bool HeardQueue::read_plain(Simulation& simulation, pvr::sim::MatchState& state) {
  // Items put back from an earlier step make up this step by themselves, even if they have no
  // tick. The recording isn't read in the same call, which keeps the order of the messages.
  if (!pending_.empty()) {
    take_pending(false);
    return true;
  }
  taken_.clear();
  while (cursor_ < message_count() && taken_.size() < kMaxStepMessages) {
    taken_.push_back(item_at_cursor(simulation, state));
    ++cursor_;
    if (taken_.back().message.kind == kTick) return true;
  }
  // A last step without a tick is still handed out here. A later call then finds exhausted_ set
  // and an empty queue.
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
    const bool at_sync = cursor_ < message_count() && message_at(cursor_).kind == kSync;
    // With the round over, an empty queue and a scan that moved nothing, made-up ticks would go on
    // forever. A sync message at the cursor is the exception: it may be waiting for a later frame,
    // and more ticks are needed to get there.
    if (cursor_ == start && pending_.empty() && simulation.round_status(state).round_over && !at_sync) {
      exhausted_ = true;
      return false;
    }
    // The simulation's pending inputs go in ahead of the made-up tick, since take_pending stops at
    // the tick and would leave them for the following step.
    for (const auto& input : simulation.pending_inputs(state, Presence{})) {
      pending_.push_back(made_up(static_cast<std::uint8_t>(input.kind)));
    }
    pending_.push_back(made_up(kTick));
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
    HeardItem item = item_at_cursor(simulation, state);
    // A message shorter than four bytes has no whole first word, so last_frame_ keeps the value of
    // an earlier one.
    if (item.message.length >= 4) last_frame_ = static_cast<std::int32_t>(first_word(item.message));
    const std::uint8_t cls = class_of(item.message.kind);
    if (passed_zero) {
      // The message after a frame start: ticks up to its frame.
      const std::int64_t d = std::int64_t{last_frame_} - frame;
      if (d >= 1) pending_.push_back(made_up(kTick));
      if (cls == kSync && (d == 0 || d == 1)) {
        pending_.push_back(std::move(item));
        ++cursor_;
      }
      if (d == 0) pending_.push_back(made_up(kTick));
      pending_.push_back(made_up(0));
      return;
    }
    // The recorded 0 itself isn't queued. The message after it decides where the ticks go, and a
    // made-up 0 follows them.
    if (cls == 0) {
      ++cursor_;
      passed_zero = true;
      continue;
    }
    if (item.message.kind == kLogMark) {
      ++cursor_;
      continue;
    }
    pending_.push_back(std::move(item));
    ++cursor_;
    if (cls == kTick) return;
  }
}

void HeardQueue::scan_without_players(Simulation& simulation, pvr::sim::MatchState& state) {
  const std::int64_t frame = state.frame_block.frame;
  while (cursor_ < message_count() && pending_.size() < kMaxStepMessages) {
    HeardItem item = item_at_cursor(simulation, state);
    if (item.message.length >= 4) last_frame_ = static_cast<std::int32_t>(first_word(item.message));
    const std::uint8_t cls = class_of(item.message.kind);
    if (cls == kSync) {
      // A sync point waits for its frame.
      if (last_frame_ > frame) return;
      pending_.push_back(std::move(item));
      ++cursor_;
      continue;
    }
    if (item.message.kind == kLogMark) {
      ++cursor_;
      continue;
    }
    if (!passes_without_players(cls)) return;
    pending_.push_back(std::move(item));
    ++cursor_;
  }
}

// Called with the number of messages the step really used. The others return to the queue for the
// next step, and the steps that used nothing from the recording are counted.
void HeardQueue::put_back(std::uint64_t consumed) {
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(consumed, taken_.size()));
  // Made-up items don't count as progress, and neither does a step that consumed nothing. Without
  // this distinction, made-up ticks could keep a stalled recording going.
  const bool from_recording =
      std::any_of(taken_.begin(), taken_.begin() + static_cast<std::ptrdiff_t>(kept),
                  [](const HeardItem& item) { return !item.made_up; });
  // Runs backwards because each item goes to the very front. With a, b, c taken and one consumed,
  // c goes in first and then b, so the queue starts with b, c again.
  for (std::size_t i = taken_.size(); i > kept; --i) {
    HeardItem item = taken_[i - 1];
    // RecordingCheck has already acted on this item once. The flag makes it skip the start and
    // sync comparison the second time.
    item.put_back = true;
    pending_.push_front(std::move(item));
  }
  if (from_recording) {
    steps_without_recording_ = 0;
  } else if (++steps_without_recording_ >= kMaxStepsWithoutRecording) {
    // The recording no longer feeds its round: it has run out.
    gave_up_ = true;
    exhausted_ = true;
    // Emptied along with setting exhausted_, because take_step_items would otherwise go on handing
    // out what is left.
    pending_.clear();
  }
}

}  // namespace pvr::match_engine
