/// @file online_play.cpp Online play: the exchange of each step's messages
/// with the other machines through the round's session, the comparison of
/// the machines' checksums, the watch over stalled, backlogged and silent
/// peers, the reports of link errors and disagreements, the chat relay and
/// the end of an online round, which waits until every machine has what it
/// is owed.
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "match_engine/engine/engine.h"
#include "match_engine/engine/engine_messages.h"
#include "protocol/message_codec.h"
#include "protocol/session/game_session.h"
#include "utils/bytes.h"

namespace pvr::match_engine {

using pvr::protocol::session::GameSession;
using pvr::sim::InputMessage;
using pvr::sim::StepOptions;

namespace {

/// Drop reasons the engine gives the session.
constexpr std::int32_t kDropDisagreed = 3;
constexpr std::int32_t kDropKeptWaiting = 4;
constexpr std::int32_t kDropBacklog = 5;

/// Display frames in a second of the settings' time-outs.
constexpr std::int32_t kFramesPerSecond = 50;
/// Backlog percentages: above the first a peer is watched, above the second
/// it holds every step.
constexpr std::int32_t kBacklogWatched = 40;
constexpr std::int32_t kBacklogBlocking = 70;
/// The countdowns once the round ends, so that no peer is dropped while the
/// machines finish their exchange.
constexpr std::int32_t kFinishingFrames = 1000;
/// The most steps a team whose player left is stepped out in.
constexpr std::uint64_t kQuitTeamSteps = 1000;
/// A player's state a raw or unreadable packet of the player in play sets.
constexpr std::int32_t kUnreadablePlayerState = 9;
/// A kPlayerValue from the host whose named player quits carries that
/// player's value in its low 24 bits.
constexpr std::uint32_t kLowValueBits = 0xFFFFFF;

/// Report blob kinds.
constexpr std::uint8_t kLinkErrorBlob = 1;
constexpr std::uint8_t kSyncPendingBlob = 2;
constexpr std::uint8_t kSyncBlob = 3;
/// Link error numbers are reported as their distance from this base.
constexpr std::int32_t kLinkErrorBase = 10000;

/// An inbound entry of the session (its kind as a u32, then the payload) as
/// an input message.
InputMessage message_of_entry(pvr::utils::ByteView entry) {
  const auto [kind, rest] = pvr::protocol::session::read_u32_prefix(entry);
  InputMessage message{static_cast<std::int32_t>(kind), 0, {}, static_cast<std::int32_t>(rest.size())};
  append_words(message.words, rest);
  return message;
}

std::int32_t signed_word(const InputMessage& message, std::size_t index) {
  return static_cast<std::int32_t>(word_or_zero(message, index));
}

/// The session players the engine keeps clocks for: the first 13 slots.
std::size_t session_players(const GameSession& session) {
  return std::min<std::uint64_t>(session.machines(), pvr::sim::kPlayerCount);
}

}  // namespace

std::int32_t Engine::stall_frames() const {
  return static_cast<std::int32_t>(simulation_->settings_facts(state_).stall_timeout) * kFramesPerSecond;
}

std::int32_t Engine::backlog_frames() const {
  return static_cast<std::int32_t>(simulation_->settings_facts(state_).backlog_timeout) * kFramesPerSecond;
}

void Engine::record_message(InputMessage message) {
  if (options_.record) recorded_.push_back(std::move(message));
}

bool Engine::send_messages(GameSession& session, std::span<const InputMessage> messages) {
  return queue_messages(session, messages);
}

void Engine::send_session_command(GameSession& session, std::int32_t value) {
  if (!pvr::match_engine::send_session_command(session, value)) {
    note_fidelity("a network frame the outbound queue has no room for");
  }
}

bool queue_messages(GameSession& session, std::span<const InputMessage> messages) {
  pvr::protocol::session::MessageQueue records;
  for (const InputMessage& message : messages) records.push_back(pvr::protocol::wagame::to_recorded_message(message));
  return session.queue_input(records);
}

bool send_session_command(GameSession& session, std::int32_t value) {
  const InputMessage command{kinds::kSessionCommand, 0, {static_cast<std::uint32_t>(value)}, 4};
  const bool queued = queue_messages(session, {&command, 1});
  session.flush();
  return queued;
}

void Engine::send_or_note(GameSession& session, std::span<const InputMessage> messages) {
  if (!send_messages(session, messages)) note_fidelity("a network frame the outbound queue has no room for");
}

pvr::sim::SessionPresence Engine::presence_of(const GameSession& session) const {
  pvr::sim::SessionPresence presence;
  for (std::size_t k = 0; k < pvr::sim::kPlayerCount; ++k) {
    const std::int32_t slot_state = session.slot_state(k);
    presence.in_session[k] = slot_state >= pvr::protocol::session::slot_state::leaving ? 1 : 0;
    presence.still_there[k] = slot_state == pvr::protocol::session::slot_state::in_round ? 1 : 0;
  }
  return presence;
}

StepsTaken Engine::step_network(GameSession& session, LiveInput& input) {
  if (round_end_.phase() == 5) return {0, 2};
  std::uint64_t steps = 0;
  if (round_end_.allows_steps()) {
    steps = online_step(session, input);
    if (round_end_.check_sim_end_online(simulation_->round_status(state_).round_over)) announce_round_end(session);
  }
  switch (round_end_.phase()) {
    case 2: finish_after_round_end(session); break;
    case 3: finish_after_quit(session); break;
    default: round_end_.advance(); break;
  }
  const std::uint8_t result = round_end_.phase() == 5 ? 2 : (steps == 0 ? 1 : 0);
  return {steps, result};
}

std::size_t Engine::watched_players(const GameSession& session) const {
  if (!session.is_host()) return 1;
  return session_players(session);
}

std::uint64_t Engine::online_step(GameSession& session, LiveInput& input) {
  // The start checksum is the first message a recording of the round holds:
  // a replay checks the round's start before anything else it plays. A link
  // that failed while the machines were still loading (a guest lost before
  // the start was checked) is reported once the start has been recorded.
  if (send_start_checksum_) {
    const std::uint32_t checksum = simulation_->state_checksum(state_);
    const InputMessage start{kinds::kStartChecksum, 0, {checksum}, 4};
    // Without it the peers never step: it is tried again until it is queued.
    const bool queued = send_messages(session, {&start, 1});
    session.flush();
    if (!queued) return 0;
    send_start_checksum_ = false;
    sync_checksum_ = checksum;
    record_message(start);
    if (!options_.report_bytes.empty()) send_report(options_.report_bytes);
  }
  report_link_errors(session);
  receive_all(session);
  const std::size_t players = session_players(session);
  for (std::size_t i = 0; i < players; ++i) {
    if (players_[i].waiting == 0) {
      players_[i].backlog_countdown = backlog_frames();
      players_[i].turn_countdown = backlog_frames();
    }
  }
  if (!check_backlogs(session)) return 0;
  send_outbound_chat(session);
  if (!check_stalls(session)) return 0;
  if (!start_checksums_known(session)) return 0;
  if (state_.status.active_remote == 0) {
    // This machine's team is in play: it makes the step and sends it. A
    // step the outbound queue has no room for is not taken: its messages
    // wait, made once, until the queue takes them, so that the other
    // machines step exactly what this one steps.
    if (!step_unsent_) std::ranges::move(gather_messages(input, presence_of(session)), std::back_inserter(inbound_));
    if (state_.status.active_local >= 1) {
      const std::vector<InputMessage> outgoing(inbound_.begin(), inbound_.end());
      step_unsent_ = !send_messages(session, outgoing);
      if (step_unsent_) return 0;
    }
  } else {
    step_unsent_ = false;
    std::uint64_t steps = 0;
    if (!receive_turn(session, steps)) return steps;
  }
  send_outbound_reports(session);
  return take_online_step(session, input);
}

void Engine::report_link_errors(GameSession& session) {
  for (const auto& error : session.take_noted_errors()) {
    pvr::utils::ByteWriter blob;
    blob.u8(kLinkErrorBlob)
        .u32(static_cast<std::uint32_t>(error.slot))
        .u32(state_.frame_block.frame)
        .u16(static_cast<std::uint16_t>(error.error - kLinkErrorBase))
        .u8(error.place);
    send_report(blob.take());
  }
}

bool Engine::check_backlogs(GameSession& session) {
  bool blocking = false;
  for (std::size_t i = 0; i < watched_players(session); ++i) {
    PlayerClock& clock = players_[i];
    const std::int32_t backlog = session.send_backlog(i);
    if (backlog <= kBacklogWatched) {
      clock.waiting = 0;
      continue;
    }
    clock.waiting = 1;
    --clock.backlog_countdown;
    if (clock.backlog_countdown > 0) {
      if (backlog > kBacklogBlocking) blocking = true;
    } else {
      session.drop_peer(i, kDropBacklog);
      clock.waiting = 0;
    }
  }
  return !blocking;
}

bool Engine::check_stalls(GameSession& session) {
  bool stalled = false;
  for (std::size_t i = 0; i < watched_players(session); ++i) {
    if (!session.peer_stalled(i)) continue;
    PlayerClock& clock = players_[i];
    if (clock.stall_countdown > 0) {
      --clock.stall_countdown;
      stalled = true;
    } else {
      session.drop_peer(i, kDropKeptWaiting);
    }
  }
  return !stalled;
}

bool Engine::start_checksums_known(GameSession& session) {
  const std::size_t players = session_players(session);
  bool known = true;
  for (std::size_t i = 0; i < players; ++i) {
    PlayerClock& clock = players_[i];
    if (clock.verdict != 0) continue;
    known = false;
    if (session.slot_state(i) < pvr::protocol::session::slot_state::leaving) {
      // The player left before its checksum came.
      clock.verdict = 255;
    } else if (session.is_host() || i == 0) {
      if (clock.stall_countdown > 0) --clock.stall_countdown;
      if (clock.stall_countdown == 0) session.drop_peer(i, kDropKeptWaiting);
    }
  }
  return known;
}

bool Engine::receive_turn(GameSession& session, std::uint64_t& steps) {
  clock_armed_ = 0;
  const std::int32_t in_play = state_.status.active_last_player;
  const std::size_t players = session_players(session);
  if (in_play < 0 || static_cast<std::size_t>(in_play) >= players) {
    note_fidelity("a team in play of a player outside the session");
    return false;
  }
  const auto p = static_cast<std::size_t>(in_play);
  receive_row(session, p);
  PlayerClock& clock = players_[p];
  if (!inbound_.empty()) {
    clock.waiting = 0;
    return true;
  }
  if (session.slot_state(p) != pvr::protocol::session::slot_state::in_round) {
    steps = quit_team_steps();
    return false;
  }
  clock.waiting = 1;
  if (p == 0 || simulation_->settings_facts(state_).local_player == 0) {
    --clock.turn_countdown;
    if (clock.turn_countdown <= 0) {
      clock.waiting = 0;
      session.drop_peer(p, kDropKeptWaiting);
    }
  }
  return false;
}

std::uint64_t Engine::take_online_step(GameSession& session, LiveInput& input) {
  // The presence goes to the step's messages (gather_messages); the step
  // options of this simulation carry none.
  StepOptions options = input.step_options(state_);
  const SyncCheck check = sync_check(session);
  const std::vector<InputMessage> messages(inbound_.begin(), inbound_.end());
  const std::uint64_t consumed = take_step(messages, options, false);
  if (check.reported) {
    inbound_.clear();
  } else {
    inbound_.erase(inbound_.begin(),
                   inbound_.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(consumed, inbound_.size())));
  }
  return 1;
}

SyncCheck Engine::sync_check(GameSession& session) {
  SyncCheck check;
  if (state_.status.active_remote == 0) return check;
  for (const InputMessage& message : inbound_) {
    ++check.looked;
    if (message.kind == kinds::kFrameTick) return check;
    if (message.kind != kinds::kSyncPoint) continue;
    const std::uint32_t frame = word_or_zero(message, 0);
    const std::uint32_t checksum = word_or_zero(message, 1);
    const bool pending = sync_pending_;
    if (pending) {
      record_message({kinds::kSyncPoint, 0, {sync_frame_, sync_checksum_}, 8});
      if (frame == sync_frame_ && checksum == sync_checksum_) {
        sync_pending_ = false;
        continue;
      }
    }
    const std::int32_t in_play = state_.status.active_last_player;
    pvr::utils::ByteWriter blob;
    blob.u8(pending ? kSyncPendingBlob : kSyncBlob).u8(static_cast<std::uint8_t>(in_play)).u32(frame).u32(checksum);
    if (pending) {
      blob.u32(sync_frame_).u32(sync_checksum_);
      sync_pending_ = false;
    } else {
      blob.u32(state_.frame_block.frame);
    }
    send_report(blob.take());
    if (state_.settings.logic_version() < kReportsSentFromLogic) {
      note_fidelity("a sync report sent as a chat line, below logic version 121");
    }
    if (in_play < 0 || static_cast<std::size_t>(in_play) >= pvr::sim::kPlayerCount) {
      throw std::out_of_range("the player in play is outside the session's thirteen");
    }
    players_[static_cast<std::size_t>(in_play)].waiting = 0;
    session.drop_peer(static_cast<std::size_t>(in_play), kDropDisagreed);
    check.reported = true;
    return check;
  }
  return check;
}

bool Engine::file_session_notice(const InputMessage& message, std::size_t player) {
  const auto who = static_cast<std::int32_t>(player);
  switch (message.kind) {
    case kinds::kPlayerLeft:
      record_message(message);
      simulation_->mark_player_left(state_, who);
      return true;
    case kinds::kPlayerQuit:
      record_message(message);
      simulation_->note_player_quit(state_, who, signed_word(message, 1));
      return true;
    case kinds::kChat:
      chat_lines_.push_back(message);
      record_chat(message);
      return true;
    case kinds::kPlayerState:
      record_message(message);
      simulation_->note_player_state(state_, who, signed_word(message, 1));
      return true;
    case kinds::kReport:
    case kinds::kSequenceGap:
      record_message(message);
      return true;
    default: return false;
  }
}

void Engine::receive_all(GameSession& session) {
  const std::size_t players = session_players(session);
  for (std::size_t i = 0; i < players; ++i) {
    if (!receive_notices(session, i)) continue;
    // Only the machine whose team is in play makes a step's messages, and
    // only its queue is read further. One that fills its queue with them out
    // of turn would hold up the session's receiving: it is dropped, and what
    // it may still send is taken.
    if (!steps_from(i) && session.receiving_held(i)) {
      session.drop_flooding(i);
      receive_notices(session, i);
    }
  }
}

bool Engine::steps_from(std::size_t player) const {
  return state_.status.active_remote != 0 && state_.status.active_last_player >= 0 &&
         static_cast<std::size_t>(state_.status.active_last_player) == player;
}

bool Engine::receive_notices(GameSession& session, std::size_t player) {
  auto& queue = session.inbound(player);
  PlayerClock& clock = players_[player];
  while (!queue.empty()) {
    const InputMessage message = message_of_entry(queue.front());
    if (message.kind == kinds::kStartChecksum) {
      if (clock.verdict == 0) {
        const std::uint32_t own = simulation_->state_checksum(state_);
        const std::uint32_t theirs = word_or_zero(message, 0);
        if (theirs == own) {
          clock.verdict = 1;
        } else {
          clock.verdict = 255;
          record_message({kinds::kChecksumDiffers, 0, {theirs, static_cast<std::uint32_t>(player)}, 8});
          session.drop_peer(player, kDropDisagreed);
        }
        clock.waiting = 0;
      }
    } else if (message.kind == kinds::kSessionCommand) {
      if (clock.verdict == 0) {
        clock.reported_checksum = signed_word(message, 0);
        clock.stall_countdown = stall_frames();
      }
    } else if (message.kind == kinds::kRawPacket || message.kind == kinds::kUnknownKind) {
      record_message(message);
    } else if (!file_session_notice(message, player)) {
      return true;
    }
    queue.pop();
  }
  return false;
}

void Engine::receive_row(GameSession& session, std::size_t player) {
  auto& queue = session.inbound(player);
  while (!queue.empty()) {
    InputMessage message = message_of_entry(queue.front());
    queue.pop();
    if (message.kind == kinds::kStartChecksum || message.kind == kinds::kSessionCommand) continue;
    if (message.kind == kinds::kRawPacket || message.kind == kinds::kUnknownKind) {
      record_message(message);
      simulation_->note_player_state(state_, static_cast<std::int32_t>(player), kUnreadablePlayerState);
      continue;
    }
    if (file_session_notice(message, player)) continue;
    if (message.kind == kinds::kPlayerValue && player == 0) {
      const std::uint32_t first = word_or_zero(message, 0);
      if (const auto quitting = simulation_->player_of_value(state_, first, word_or_zero(message, 1))) {
        message = {kinds::kQuitRequest, 0, {*quitting, first & kLowValueBits}, 8};
      }
    }
    const bool tick = message.kind == kinds::kFrameTick;
    inbound_.push_back(std::move(message));
    if (tick) break;
  }
}

void Engine::send_outbound_chat(GameSession& session) {
  if (outbound_chat_.empty() || round_end_.phase() == 2) return;
  // Chat the queue has no room for waits for the next frame.
  if (!send_messages(session, outbound_chat_)) return;
  const std::vector<InputMessage> chat = std::exchange(outbound_chat_, {});
  if (state_.status.active_local == 0) session.flush();
  for (const InputMessage& message : chat) {
    chat_lines_.push_back(message);
    record_chat(message);
  }
}

void Engine::send_outbound_reports(GameSession& session) {
  if (outbound_reports_.empty()) return;
  // Reports the queue has no room for wait for the next frame.
  if (send_messages(session, outbound_reports_)) outbound_reports_.clear();
  session.flush();
}

std::uint64_t Engine::quit_team_steps() {
  const std::int32_t team = state_.status.active_last_team;
  const auto in_play = [&] { return team >= 1 && team <= 6 && state_.team(team).active != 0; };
  std::vector<InputMessage> messages{{kinds::kTeamOut, 0, {static_cast<std::uint32_t>(team)}, 4},
                                     {kinds::kFrameTick, 0, {}, 0}};
  StepOptions options;
  take_step(messages, options, false);
  std::uint64_t steps = 1;
  const std::vector<InputMessage> tick{{kinds::kFrameTick, 0, {}, 0}};
  while (in_play() && steps < kQuitTeamSteps) {
    StepOptions tick_options;
    take_step(tick, tick_options, false);
    ++steps;
  }
  if (in_play()) note_fidelity("a quit team whose worm stays in play");
  return steps;
}

void Engine::hold_clocks_for_finish(const GameSession& session) {
  for (std::size_t i = 0; i < session_players(session); ++i) {
    players_[i].backlog_countdown = kFinishingFrames;
    players_[i].turn_countdown = kFinishingFrames;
  }
}

void Engine::announce_round_end(GameSession& session) {
  hold_clocks_for_finish(session);
  const InputMessage left{kinds::kPlayerLeft, 0, {}, 0};
  send_or_note(session, {&left, 1});
  session.flush();
  const std::int32_t own = simulation_->settings_facts(state_).local_player;
  record_message({kinds::kPlayerLeft, 0, {static_cast<std::uint32_t>(own)}, 4});
  simulation_->mark_player_left(state_, own);
}

void Engine::send_quit(GameSession& session) {
  hold_clocks_for_finish(session);
  const std::int32_t own = simulation_->settings_facts(state_).local_player;
  const InputMessage quit{kinds::kPlayerQuit, 0, {static_cast<std::uint32_t>(own), 1}, 8};
  send_or_note(session, {&quit, 1});
  session.flush();
}

bool Engine::session_idle(const GameSession& session) const {
  if (session.outbound_fill() != 0) return false;
  for (std::uint64_t slot = 0; slot < session.machines(); ++slot) {
    if (slot == session.own_slot() || session.slot_state(slot) < pvr::protocol::session::slot_state::leaving) continue;
    if (session.send_backlog(slot) != 0) return false;
  }
  return true;
}

void Engine::end_online_round() {
  round_end_.end_now();
  simulation_->post_message_117(state_, options_.observer);
}

void Engine::finish_after_round_end(GameSession& session) {
  end_countdown_ = std::max(end_countdown_ - 1, 0);
  const bool idle = session_idle(session);
  if (end_countdown_ > 0) {
    if (!idle) return;
    // Idle: wait on for the players still in the session that the state has
    // not seen leave.
    const std::size_t players = std::min<std::uint64_t>(
        {simulation_->settings_facts(state_).player_count, session.machines(), pvr::sim::kPlayerCount});
    for (std::size_t i = 0; i < players; ++i) {
      if (session.slot_state(i) >= pvr::protocol::session::slot_state::leaving &&
          state_.status.player_leave_noted[i] == 0) {
        return;
      }
    }
  }
  end_online_round();
}

void Engine::finish_after_quit(GameSession& session) {
  end_countdown_ = std::max(end_countdown_ - 1, 0);
  if (session_idle(session) || end_countdown_ == 0) end_online_round();
}

}  // namespace pvr::match_engine
