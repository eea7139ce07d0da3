/// @file recording_check.cpp Comparing a recording's sync messages with the
/// replay's own checksums, message by message.
#include "match_engine/engine/recording_check.h"

#include <fmt/format.h>

#include "match_engine/engine/engine_messages.h"

namespace pvr::match_engine {

namespace {

std::uint32_t word(const HeardItem& item, std::size_t index) {
  return pvr::protocol::wagame::load_word_le(item.message.payload, index);
}

/// Commands that may come between a sync point and its recorded one.
bool allowed_before_sync(pvr::sim::MessageKind kind) {
  // kSyncPoint and kStartChecksum are listed so that they reach check_sync and check_start with
  // the expectation still standing.
  switch (kind) {
    case kinds::kPlayerLeft: case kinds::kSyncPoint: case kinds::kStartChecksum: case kinds::kSessionCommand:
    case kinds::kPlayerValue: case kinds::kPlayerQuit: case kinds::kChat: case kinds::kTeamOut:
    case kinds::kPauseClocks: case kinds::kResumeClocks: case kinds::kRecordedPair: case kinds::kRecordedPairV11:
    case kinds::kUndecodableBody: case kinds::kChecksumDiffers: case kinds::kPlayerState: case kinds::kRawPacket:
    case kinds::kUnknownKind: case kinds::kReport: case kinds::kSequenceGap: case kinds::kQuitRequest:
      return true;
    default:
      return false;
  }
}

}  // namespace

RecordingCheck::RecordingCheck(Simulation& simulation, std::function<std::uint32_t()> bias,
                               std::int32_t start_checksum)
    : simulation_(&simulation), bias_(std::move(bias)) {
  // The sum is unsigned so that it wraps: 0x7FFFFFFF with a bias of 1 becomes 0x80000000. this->
  // is needed because the constructor's parameter hides the method, and it has been moved from by
  // now.
  expected_start_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(start_checksum) + this->bias());
}

// Versions 9 to 12 take the start check whatever the header flag; from 13 on a flag other than 0
// turns it off.
bool RecordingCheck::start_check_applies(const SettingsFacts& facts) const {
  return facts.file_version >= 9 && !(facts.header_flag != 0 && facts.file_version >= 13);
}

bool RecordingCheck::check_step(const pvr::sim::MatchState& state, std::span<const HeardItem> items) {
  if (parted_) return false;
  const SettingsFacts facts = simulation_->settings_facts(state);
  // Arms the wait for the start checksum at most once per step number, so a second call before
  // after_step doesn't bring back an expectation already used up. start_armed_ tells step 0 from
  // the initial armed_step_ of 0.
  if (start_check_applies(facts) && state.frame_block.frame == 0 && state.status.sync_replaying == 0 &&
      !(start_armed_ && armed_step_ == steps_)) {
    armed_step_ = steps_;
    start_armed_ = true;
    expect_sync_ = true;
  }
  for (const HeardItem& item : items) {
    if (!check_item(state, facts, item)) return false;
    // A put-back item has its place in the order checked above, but its checksum is neither
    // compared nor counted here.
    if (item.put_back) continue;
    switch (item.message.kind) {
      case kinds::kStartChecksum:
        check_start(state, item);
        break;
      case kinds::kChecksumDiffers:
        // Only check_start can have set parted_ by here, since the other partings leave the loop
        // at once. parting_ keeps its old values after the clearing, so parted() has to be asked
        // first.
        if (parted_ && static_cast<std::int32_t>(word(item, 0)) == expected_start_) {
          parted_ = false;
          cleared_by_107_ = true;
        }
        break;
      case kinds::kSyncPoint:
        if (!check_sync(state, facts, item)) return false;
        break;
      default:
        break;
    }
  }
  return !parted_;
}

bool RecordingCheck::check_item(const pvr::sim::MatchState& state, const SettingsFacts& facts,
                                const HeardItem& item) {
  if (!expect_sync_) return true;
  const pvr::sim::MessageKind kind = item.message.kind;
  // At frame 0 with the start check on, these stricter rules replace allowed_before_sync: even a
  // sync point parts the match here.
  if (state.frame_block.frame == 0 && start_check_applies(facts)) {
    bool passes = kind == kinds::kStartChecksum || kind == kinds::kSessionCommand;
    if (facts.frame_zero_rule != 0) {
      passes = passes || (kind == kinds::kChat && facts.player_count <= 1) ||
               (kind == kinds::kReport && facts.player_count >= 2 && item.message.payload[8] == std::byte{1});
    } else {
      const std::uint32_t w1 = word(item, 1);
      passes = passes || kind == kinds::kChat || kind == kinds::kPlayerLeft ||
               (kind == kinds::kPlayerQuit && (w1 == 1 || w1 == 0xFFFFFFFFu || w1 == 2 || w1 == 5));
    }
    if (passes) return true;
    expect_sync_ = false;
    record_parting(PartingKind::before_start, kind, expected_start_, item);
    return false;
  }
  if (allowed_before_sync(kind)) return true;
  // The wait ends even where no parting follows: in a version 8 file with header flag 0 the
  // command passes, and a sync point message for the same frame after it counts as unexpected
  // instead of being compared.
  expect_sync_ = false;
  if (facts.file_version >= 9 && (facts.header_flag == 0 || state.status.active_with_player > 0)) {
    record_parting(PartingKind::point_not_checked, kind, own_checksum_, item);
    return false;
  }
  return true;
}

void RecordingCheck::check_start(const pvr::sim::MatchState& state, const HeardItem& item) {
  const std::uint32_t value = word(item, 0);
  const bool expected = expect_sync_;
  // Used up whatever the outcome: a start checksum that comes after a sync point at frame 500
  // counts as off-frame, and the sync point message behind it can then no longer count as agreed.
  expect_sync_ = false;
  if (!expected) {
    ++unexpected_;
  } else if (state.frame_block.frame != 0) {
    ++off_frame_expected_;
  } else if (static_cast<std::int32_t>(value) == expected_start_) {
    start_agreed_ = true;
  } else {
    // The step still goes on: a kChecksumDiffers later in it may take this
    // back.
    record_parting(PartingKind::start_checksum, static_cast<std::int32_t>(value), expected_start_, item);
  }
}

bool RecordingCheck::check_sync(const pvr::sim::MatchState& state, const SettingsFacts& facts,
                                const HeardItem& item) {
  const bool expected = expect_sync_;
  expect_sync_ = false;
  if (facts.header_flag != 0 && state.status.active_with_player == 0) return true;
  const std::uint32_t frame = state.frame_block.frame;
  const auto checksum = static_cast<std::int32_t>(word(item, 1));
  if (word(item, 0) != frame) {
    ++(expected ? off_frame_expected_ : unexpected_);
    return true;
  }
  if (expected) {
    if (checksum == own_checksum_) {
      ++agreed_;
      return true;
    }
    record_parting(PartingKind::sync_checksum, checksum, own_checksum_, item);
    return false;
  }
  // A point was taken at this frame, so the message is a repeat or came after the wait had ended;
  // it is counted, not compared. own_taken_ keeps the initial own_frame_ of 0 from passing for a
  // point at frame 0.
  if (own_taken_ && static_cast<std::uint32_t>(own_frame_) == frame) {
    ++unexpected_;
    return true;
  }
  record_parting(PartingKind::point_not_reached, checksum, 0, item);
  return false;
}

void RecordingCheck::record_parting(PartingKind kind, std::int32_t recorded, std::int32_t own,
                                    const HeardItem& item) {
  // The first parting is the one kept: a later fault in the same step is a
  // consequence of it.
  if (parted_) return;
  // steps_ counts the steps already taken, so the step under check is stored from 0: a parting
  // before the first step has step 0, which take_parting_line prints as 1.
  parting_ = {kind, steps_, recorded, own, item.message.body_offset};
  parted_ = true;
}

void RecordingCheck::after_step(const pvr::sim::MatchState& state, const TakenStep& step) {
  ++steps_;
  // A step that left messages over takes no sync point. Otherwise the bias is asked for afresh,
  // and the expectation set here is for the items of the next check_step.
  if (step.consumed == step.messages.size() && simulation_->sync_snapshot_due(state)) {
    own_checksum_ = static_cast<std::int32_t>(bias() + simulation_->state_checksum(state));
    own_frame_ = static_cast<std::int32_t>(state.frame_block.frame);
    own_taken_ = true;
    expect_sync_ = true;
  }
}

std::string RecordingCheck::describe_parting() const {
  // Unsigned, so that the hex shows the bit pattern: -1 prints as FFFFFFFF, not with a minus sign.
  const auto own = static_cast<std::uint32_t>(parting_.own);
  const auto recorded = static_cast<std::uint32_t>(parting_.recorded);
  switch (parting_.kind) {
    case PartingKind::start_checksum:
      return fmt::format("it sets up with checksum {:08X}, the recording's is {:08X}", own, recorded);
    case PartingKind::sync_checksum:
      return fmt::format("its checksum is {:08X}, the recording's is {:08X}", own, recorded);
    case PartingKind::point_not_reached:
      return "the recording checks a point the match didn't reach";
    case PartingKind::before_start:
      return fmt::format("the recording plays command {} before its start is checked", parting_.recorded);
    case PartingKind::point_not_checked:
      return fmt::format("the match took a sync point the recording doesn't check (command {} came first)",
                         parting_.recorded);
  }
  return {};
}

std::optional<std::string> RecordingCheck::take_parting_line() {
  // A start difference taken back in its own step leaves parted_ false, so it doesn't use up the
  // single line.
  if (!parted_ || line_taken_) return std::nullopt;
  line_taken_ = true;
  return fmt::format("the match parts from its recording at step {}: {}; from here on it may not show what was played",
                     parting_.step + 1, describe_parting());
}

}  // namespace pvr::match_engine
