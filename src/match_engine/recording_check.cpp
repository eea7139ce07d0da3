/// @file recording_check.cpp Comparing a recording's sync messages with the
/// replay's own checksums, message by message.
#include "match_engine/recording_check.h"

#include <fmt/format.h>

namespace pvr::match_engine {

namespace {

constexpr std::uint8_t kStart = 9;
constexpr std::uint8_t kSync = 8;
constexpr std::uint8_t kStartAgain = 107;

std::uint32_t word(const HeardItem& item, std::size_t index) {
  return pvr::protocol::wagame::load_word_le(item.message.payload, index);
}

/// Commands that may come between a sync point and its message 8.
bool allowed_before_sync(std::uint8_t kind) {
  // Kind 8 has to be in this list, since check_item sees the sync message before check_sync does.
  // Kinds 0, 2 and 108 are not, so a frame start or a tick ends the wait for a sync.
  switch (kind) {
    case 6: case 8: case 9: case 10: case 12: case 13: case 15: case 43: case 96: case 97: case 99: case 102:
    case 103: case 107: case 109: case 110: case 111: case 112: case 116: case 119:
      return true;
    default:
      return false;
  }
}

}  // namespace

RecordingCheck::RecordingCheck(Simulation& simulation, std::function<std::uint32_t()> bias,
                               std::int32_t start_checksum)
    : simulation_(&simulation), bias_(std::move(bias)) {
  // The parameter hides the method of the same name and has already been moved from, hence this->.
  // The sum is unsigned so that it wraps: a checksum of -1 with a bias of 2 gives 1.
  expected_start_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(start_checksum) + this->bias());
}

bool RecordingCheck::start_check_applies(const SettingsFacts& facts) const {
  // Versions 9 to 12 are checked whatever the header flag is, and from 13 on only when the flag is
  // 0. A version 12 header with the flag set is checked, a version 13 one isn't.
  return facts.file_version >= 9 && !(facts.header_flag != 0 && facts.file_version >= 13);
}

// Meant to run on a step's items before after_step counts that step. It returns false once the
// match has parted, and later calls then stop at the first line.
bool RecordingCheck::check_step(const pvr::sim::MatchState& state, std::span<const HeardItem> items) {
  if (parted_) return false;
  const SettingsFacts facts = simulation_->settings_facts(state);
  // At frame 0 a start message is expected. armed_step_ keeps this to one arming per value of
  // steps_: a second call before after_step must not expect a start that the first call has
  // already used up.
  if (start_check_applies(facts) && state.frame_block.frame == 0 && state.status.sync_replaying == 0 &&
      !(start_armed_ && armed_step_ == steps_)) {
    armed_step_ = steps_;
    start_armed_ = true;
    expect_sync_ = true;
  }
  for (const HeardItem& item : items) {
    // Items that were put back pass through this test too, but they skip the comparisons below,
    // which were made when they were first heard.
    if (!check_item(state, facts, item)) return false;
    if (item.put_back) continue;
    switch (item.message.kind) {
      case kStart:
        check_start(state, item);
        break;
      case kStartAgain:
        // Only a start checksum parting can be standing here, because the other kinds leave the
        // loop at once. A 107 in the same step that carries the expected value takes it back. In a
        // later step it would be too late, as check_step returns at its top.
        if (parted_ && static_cast<std::int32_t>(word(item, 0)) == expected_start_) {
          parted_ = false;
          cleared_by_107_ = true;
        }
        break;
      case kSync:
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
  // Order matters only while a start or sync message is awaited. A kind that passes leaves the
  // expectation in place for the messages after it.
  if (!expect_sync_) return true;
  const std::uint8_t kind = item.message.kind;
  if (state.frame_block.frame == 0 && start_check_applies(facts)) {
    bool passes = kind == kStart || kind == 10;
    // The rule value selects which extra kinds may come before the start. When it is set, kind 15
    // passes with at most one player, and kind 112 with two or more if payload byte 8 is 1. When
    // it is zero, 15 and 6 pass freely and 13 depends on its second word.
    if (facts.frame_zero_rule != 0) {
      passes = passes || (kind == 15 && facts.player_count <= 1) ||
               (kind == 112 && facts.player_count >= 2 && item.message.payload[8] == std::byte{1});
    } else {
      const std::uint32_t w1 = word(item, 1);
      passes =
          passes || kind == 15 || kind == 6 || (kind == 13 && (w1 == 1 || w1 == 0xFFFFFFFFu || w1 == 2 || w1 == 5));
    }
    if (passes) return true;
    expect_sync_ = false;
    record_parting(PartingKind::before_start, kind, expected_start_, item);
    return false;
  }
  if (allowed_before_sync(kind)) return true;
  expect_sync_ = false;
  // For file versions below 9, and for a set header flag with no active player, the wait lapses
  // without a parting.
  if (facts.file_version >= 9 && (facts.header_flag == 0 || state.status.active_with_player > 0)) {
    record_parting(PartingKind::point_not_checked, kind, own_checksum_, item);
    return false;
  }
  return true;
}

// Uses up the expectation whatever the outcome. The checksum is compared only if a start was
// expected and the match is still at frame 0; otherwise the message is just counted.
void RecordingCheck::check_start(const pvr::sim::MatchState& state, const HeardItem& item) {
  const std::uint32_t value = word(item, 0);
  const bool expected = expect_sync_;
  expect_sync_ = false;
  if (!expected) {
    ++unexpected_;
  } else if (state.frame_block.frame != 0) {
    ++off_frame_expected_;
  } else if (static_cast<std::int32_t>(value) == expected_start_) {
    start_agreed_ = true;
  } else {
    // The step still goes on: a message 107 later in it may take this back.
    record_parting(PartingKind::start_checksum, static_cast<std::int32_t>(value), expected_start_, item);
  }
}

bool RecordingCheck::check_sync(const pvr::sim::MatchState& state, const SettingsFacts& facts,
                                const HeardItem& item) {
  const bool expected = expect_sync_;
  expect_sync_ = false;
  // The expectation is already cleared at this point, so an ignored sync message still ends the
  // wait.
  if (facts.header_flag != 0 && state.status.active_with_player == 0) return true;
  const std::uint32_t frame = state.frame_block.frame;
  const auto checksum = static_cast<std::int32_t>(word(item, 1));
  // A sync message for another frame can't be compared with this state, so it is counted and
  // doesn't part the match.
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
  // This frame was already checked. With a snapshot at frame 50 and two sync messages for it, the
  // first is compared and the second ends up here. With no snapshot for the frame, the recording
  // checks a point the match didn't take.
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
  parting_ = {kind, steps_, recorded, own, item.message.body_offset};
  parted_ = true;
}

void RecordingCheck::after_step(const pvr::sim::MatchState& state, const TakenStep& step) {
  ++steps_;
  // A step that left messages unused is not finished, so no snapshot is taken after it. When one
  // is taken, the next messages are expected to bring its sync.
  if (step.consumed == step.messages.size() && simulation_->sync_snapshot_due(state)) {
    own_checksum_ = static_cast<std::int32_t>(bias() + simulation_->state_checksum(state));
    own_frame_ = static_cast<std::int32_t>(state.frame_block.frame);
    own_taken_ = true;
    expect_sync_ = true;
  }
}

std::string RecordingCheck::describe_parting() const {
  // Printed as unsigned so that the hex shows the bits: -1 reads FFFFFFFF. The two command
  // messages below print parting_.recorded in decimal, because there it holds a message kind and
  // not a checksum.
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
  // The line is given out once. A parting that a 107 took back leaves parted_ false and gives no
  // line.
  if (!parted_ || line_taken_) return std::nullopt;
  line_taken_ = true;
  // steps_ is raised after a step, so a parting found while it is 0 is reported as step 1.
  return fmt::format("the match parts from its recording at step {}: {}; from here on it may not show what was played",
                     parting_.step + 1, describe_parting());
}

}  // namespace pvr::match_engine
