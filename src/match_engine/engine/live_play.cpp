/// @file live_play.cpp Live play: the messages the engine makes for each
/// step (sync, menu, clock, keys, pending inputs, tick), the first step's
/// start checksum, the instant replay from the last sync snapshot with its
/// fade and catch-up, the display-frame count and the chat of a live match.
#include <algorithm>
#include <iterator>
#include <utility>

#include "match_engine/engine/engine.h"
#include "match_engine/engine/engine_messages.h"

namespace pvr::match_engine {

using pvr::sim::InputMessage;
using pvr::sim::StepOptions;

namespace {

/// The tag of the engine's clock message (kPlayerValue).
constexpr std::uint32_t kClockTag = 30;
/// A clock message reports time in steps of 32 64ths of a second.
constexpr std::int64_t kClockSpan = 32;
/// The byte pattern a clock message's first word starts from.
constexpr std::uint32_t kClockBase = 0x02020202;
/// Catch-up steps of an instant replay in one display frame, past its own.
constexpr std::uint64_t kMaxCatchUpSteps = 50;
constexpr std::size_t kMaxReportBytes = 1024;
/// Chat messages whose third word is in this range are notes every
/// recording keeps.
constexpr std::uint32_t kFirstNoteRecipient = 16;
constexpr std::uint32_t kLastNoteRecipient = 21;

}  // namespace

bool step_fade(ReplayFade& fade) {
  if (fade.direction == -1) {
    fade.value = std::min(fade.value + ReplayFade::kFrameStep, ReplayFade::kFull);
  } else {
    fade.value = std::max(fade.value - ReplayFade::kFrameStep, 0);
  }
  if ((fade.direction == -1 && fade.value == ReplayFade::kFull) || (fade.direction == 1 && fade.value == 0)) {
    fade.direction = 0;
  }
  return fade.direction != 0;
}

StepsTaken Engine::step_live(LiveInput& input) {
  if (round_end_.phase() == 5) return {0, 2};
  std::uint64_t steps = 0;
  // While the replay's fade moves, or after a player ended the round, no
  // step is taken and the end is not checked.
  if (round_end_.allows_steps() && replay_fade_.direction == 0) {
    if (replay_pending_) {
      replay_pending_ = false;
      start_instant_replay();
    }
    if (menu_level_ == 0 && !paused_ && !(options_.record && input_hold_)) steps = take_live_steps(input);
    if (round_end_.check_sim_end(simulation_->round_status(state_).round_over)) {
      simulation_->post_message_117(state_, options_.observer);
    }
  }
  round_end_.advance();
  const std::uint8_t result = round_end_.phase() == 5 ? 2 : (steps == 0 ? 1 : 0);
  return {steps, result};
}

void Engine::start_instant_replay() {
  if (!snapshot_) {
    note_fidelity("an instant replay with no snapshot");
    return;
  }
  // The land changed beyond what the snapshot can bring back: no replay.
  if (state_.land_change_over != 0) return;
  if (state_.status.sync_replaying == 0) before_replay_ = state_;
  if (state_.land_change_armed != 0) state_.land_bitmap = snapshot_land_;
  snapshot_land_ = state_.land_bitmap;
  const bool was_replaying = state_.status.sync_replaying != 0;
  state_.land_change_used = 0;
  state_.land_change_armed = 1;
  state_.land_change_over = 0;
  replay_cursor_ = 0;
  if (was_replaying) {
    state_.status.replay_log_read = replay_log_read_saved_;
  } else {
    replay_start_frame_ = static_cast<std::int32_t>(state_.frame_block.frame);
    replay_log_read_saved_ = state_.status.replay_log_read;
  }
  if (!simulation_->restore_for_instant_replay(state_, *snapshot_)) {
    note_fidelity("a snapshot that does not read back");
    if (before_replay_) state_ = std::move(*before_replay_);
    before_replay_.reset();
    return;
  }
  state_.status.board = snapshot_board_;
  // A replay asked for again while one plays starts over without a new
  // fade-in.
  if (!was_replaying) replay_fade_ = {ReplayFade::kFull, 1};
  state_.status.sync_replaying = 1;
  restored_since_step_ = true;
  if (options_.restored) options_.restored(state_);
  simulation_->reannounce_objects(state_, options_.observer);
}

std::uint64_t Engine::take_live_steps(LiveInput& input) {
  if (state_.status.sync_replaying != 0) {
    clock_armed_ = 0;
    replay_step(input);
    std::uint64_t extra = 0;
    while (state_.status.sync_replay_slowdown_over != 0 && extra < kMaxCatchUpSteps) {
      ++catch_up_frames_;
      if (step_fade(replay_fade_)) ++fading_frames_;
      ++frames_since_step_;
      if (options_.replayed) options_.replayed(state_);
      replay_step(input);
      ++extra;
    }
    // A replay shows the turn again and changes nothing: the round goes on
    // from the state the replay found, as its recording, which holds no
    // replayed step, plays on from it. The snapshot's restore keeps parts of
    // the live state (the status block, less its mine and fire lists) that
    // the replayed steps then move on a second time.
    if (state_.status.sync_replaying == 0 && before_replay_) {
      state_ = std::move(*before_replay_);
      before_replay_.reset();
    }
    return 1 + extra;
  }
  if (state_.frame_block.frame == 0) {
    sync_checksum_ = static_cast<std::uint32_t>(start_checksum_);
    record_message({kinds::kStartChecksum, 0, {static_cast<std::uint32_t>(start_checksum_)}, 4});
    if (!options_.report_bytes.empty()) send_report(options_.report_bytes);
  }
  const std::vector<InputMessage> messages = gather_messages(input, {});
  StepOptions options = input.step_options(state_);
  take_step(messages, options, false);
  return 1;
}

void Engine::replay_step(LiveInput& input) {
  const auto& log = state_.status.replay_log;
  std::vector<InputMessage> messages;
  while (replay_cursor_ < log.size()) {
    const auto& entry = log[replay_cursor_++];
    messages.push_back({entry.kind, 0, entry.words, entry.length});
    if (entry.kind == kinds::kFrameTick) break;
  }
  StepOptions options = input.step_options(state_);
  options.may_end_replay = replay_cursor_ >= log.size() ? 1 : 0;
  take_step(messages, options, true);
}

std::vector<InputMessage> Engine::gather_messages(LiveInput& input, const pvr::sim::SessionPresence& presence) {
  std::vector<InputMessage> messages;
  if (sync_pending_) {
    messages.push_back({kinds::kSyncPoint, 0, {sync_frame_, sync_checksum_}, 8});
    sync_pending_ = false;
    record_message(messages.back());
  }
  if (message_58_wanted_) {
    messages.push_back({kinds::kRoundTimeOver, 0, {}, 0});
    message_58_wanted_ = false;
  }
  clock_message(messages);
  std::ranges::move(input.take_messages(state_), std::back_inserter(messages));
  // Only the probe's effect on the collision cache matters.
  for (const Placement& placement : input.take_placements()) simulation_->probe_placement(state_, placement);
  std::ranges::move(simulation_->pending_inputs(state_, presence), std::back_inserter(messages));
  messages.push_back({kinds::kFrameTick, 0, {}, 0});
  return messages;
}

void Engine::clock_message(std::vector<InputMessage>& messages) {
  if (state_.status.active_local == 0) {
    clock_armed_ = 0;
    return;
  }
  if (clock_armed_ == 0) {
    clock_last_ = options_.clock();
    clock_carry_ = 0;
    extra_frames_ = 0;
    clock_armed_ = 1;
    return;
  }
  const std::uint64_t now = options_.clock();
  const auto elapsed = static_cast<std::int64_t>(now - clock_last_);
  const std::int64_t span = kClockSpan - clock_carry_;
  // A clock that went back reads as a large unsigned time and reports 255.
  if (static_cast<std::uint64_t>(elapsed) < static_cast<std::uint64_t>(span)) return;
  clock_carry_ = 0;
  std::uint32_t count = 0;
  if (elapsed < 0) {
    count = 255;
  } else if (elapsed - span < 254) {
    count = static_cast<std::uint32_t>(elapsed - span);
    clock_carry_ = static_cast<std::int32_t>(count & 31);
  } else {
    // Whole seconds in the upper bytes, 254 marking the form.
    count = static_cast<std::uint32_t>(elapsed / 64) * 65536u + 254u;
  }
  const std::uint32_t first = static_cast<std::uint32_t>(extra_frames_) * 256u + kClockBase + count;
  messages.push_back({kinds::kPlayerValue, 0, {first, kClockTag}, 8});
  clock_last_ = now;
  extra_frames_ = 0;
}

void Engine::count_frame() {
  if (step_fade(replay_fade_)) ++fading_frames_;
  ++frames_since_step_;
}

void Engine::take_chat(std::span<const InputMessage> messages) {
  const bool to_session = online_with_session();
  for (const InputMessage& message : messages) {
    if (message.kind != kinds::kChat) break;
    if (to_session) {
      outbound_chat_.push_back(message);
    } else {
      chat_lines_.push_back(message);
      record_chat(message);
    }
  }
}

void Engine::record_chat(const InputMessage& message) {
  if (!options_.record || state_.status.sync_replaying != 0) return;
  const std::uint32_t sender = word_or_zero(message, 0);
  const std::uint32_t recipient = word_or_zero(message, 2);
  const std::int32_t local = simulation_->settings_facts(state_).local_player;
  const auto player = static_cast<std::uint32_t>(local);
  if ((recipient >= kFirstNoteRecipient && recipient <= kLastNoteRecipient) || sender == player ||
      recipient == player) {
    recorded_.push_back(message);
  }
}

void Engine::send_report(pvr::utils::ByteView blob) {
  if (blob.size() > kMaxReportBytes) {
    blob = blob.first(kMaxReportBytes);
    note_fidelity("a report past a blob's 1024 bytes");
  }
  const auto player = static_cast<std::int32_t>(simulation_->settings_facts(state_).local_player);
  InputMessage report{kinds::kReport, 0, {static_cast<std::uint32_t>(player), static_cast<std::uint32_t>(blob.size())},
                      static_cast<std::int32_t>(8 + blob.size())};
  append_words(report.words, blob);
  if (online_with_session() && state_.settings.logic_version() >= kReportsSentFromLogic) {
    outbound_reports_.push_back(report);
  }
  record_message(std::move(report));
}

}  // namespace pvr::match_engine
