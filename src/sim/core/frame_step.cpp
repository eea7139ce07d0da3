/// @file frame_step.cpp The frame step, its input filter and replay log, the
/// opening and closing of a frame, and the pending inputs.
#include "sim/core/frame_step.h"

#include <algorithm>
#include <variant>

#include "sim/core/camera.h"
#include "sim/core/session_players.h"

namespace pvr::sim {

namespace {

// Deliver records the input and passes it to the root. Drop goes on to the next input with
// neither. Stop leaves the step at once without closing the frame. EndBatch also withholds the
// input, but the frame is still ticked, unless ticks are skipped, and closed.
enum class Filter { Deliver, Drop, Stop, EndBatch };

constexpr std::int32_t kLevelAim = 0x8000;

// Words missing from a short payload read as 0, so the filter's cases needn't check the size
// unless absence matters, as it does for kReport.
std::uint32_t word(const InputMessage& input, std::size_t i) {
  return i < input.words.size() ? input.words[i] : 0;
}

std::int32_t signed_word(const InputMessage& input, std::size_t i) {
  return static_cast<std::int32_t>(word(input, i));
}

/// 12 bytes and the payload rounded up to a multiple of 4, in the ring's
/// 32-bit arithmetic.
std::int32_t log_entry_size(std::int32_t length) {
  // A payload of 5 bytes takes 12 + 8 = 20, an empty one 12. Writing and replaying must use this
  // same size, since it moves both ring positions.
  return static_cast<std::int32_t>(12u + ((static_cast<std::uint32_t>(length) + 3u) & ~3u));
}

/// Moves a timer one step toward 0.
void decay(std::int32_t& timer) {
  if (timer > 0) {
    --timer;
  } else if (timer < 0) {
    ++timer;
  }
}

// team counts from 1, so it is one more than the team's index in the records.
InputMessage team_input(std::int32_t kind, std::int32_t team) {
  return InputMessage{kind, 0, {static_cast<std::uint32_t>(team)}, 4};
}

/// One call of step_frame.
class FrameStep {
 public:
  FrameStep(MatchState& state, MatchObserver* observer, const KindRules* rules)
      : state_(state), context_(state, observer, rules), root_(state.objects.root_id()) {}

  std::uint64_t run(std::span<const InputMessage> inputs);

 private:
  void deliver_to_root(std::uint32_t type, std::span<const std::uint32_t> payload = {}, std::int32_t length = 0);
  void deliver_input(const InputMessage& input);
  void record_input(const InputMessage& input);
  Filter filter_input(const InputMessage& input);
  void begin_frame(std::int32_t kind, std::span<const InputMessage> remaining);
  void players_leaving();
  void level_aims();
  void note_extra_tick(std::int32_t kind);
  void close_frame();
  void end_frame();

  MatchState& state_;
  StepContext context_;
  ObjectId root_;
  // Set by begin_frame so that one step opens the frame once, at the first thing that needs it. It
  // belongs to this call and not to the state.
  bool begun_ = false;
};

void FrameStep::deliver_to_root(std::uint32_t type, std::span<const std::uint32_t> payload, std::int32_t length) {
  Message message;
  message.type = type;
  message.sender = root_;
  message.payload = payload;
  message.length = length;
  context_.deliver_message(root_, message);
}

void FrameStep::deliver_input(const InputMessage& input) {
  deliver_to_root(static_cast<std::uint32_t>(input.kind), input.words, input.length);
}

// The observer sees every recorded input first. While a sync snapshot is
// kept, the input is also logged for the sync replay, until the modelled
// ring is 96 % full or a sync replay starts: the replay reads the log, and
// what it plays again isn't logged a second time.
void FrameStep::record_input(const InputMessage& input) {
  if (context_.observer != nullptr) {
    context_.observer->on_command(input);
  }
  StatusBlock& status = state_.status;
  if (status.sync_snapshot_taken == 0 || status.sync_replaying != 0) {
    return;
  }
  std::int64_t used = std::int64_t{status.replay_log_write} - status.replay_log_read;
  // The write position has wrapped behind the read position: write 1000 and read 65000 give 1000 -
  // 65000 + 65536 = 1536 bytes in use.
  if (status.replay_log_write < status.replay_log_read) {
    used += kReplayLogBytes;
  }
  // Reached from 62,915 bytes up. Clearing the flag ends the logging, this input included, until
  // end_frame takes a new snapshot.
  if (used * 100 / kReplayLogBytes >= 96) {
    status.sync_snapshot_taken = 0;
    return;
  }
  const std::int32_t size = log_entry_size(input.length);
  // An entry is never split across the end of the ring. At write position 65520 a 16-byte entry
  // would just reach 65536, so it goes to offset 0.
  const bool wraps = status.replay_log_write >= status.replay_log_read &&
                     std::int64_t{status.replay_log_write} + size >= kReplayLogBytes;
  const std::int32_t offset = wraps ? 0 : status.replay_log_write;
  // A tick the step made itself is logged as an ordinary frame tick, so that playing the log back
  // ends the batch there.
  status.replay_log.push_back(
      ReplayLogEntry{offset, input.kind == kinds::kRecordedTick ? kinds::kFrameTick : input.kind, input.words,
                     input.length});
  status.replay_log_write = offset + size;
}

// Decides an input's fate and also carries out the session bookkeeping of the kinds it drops, so
// it must run exactly once for each input. What it drops reaches neither the observer nor the
// replay log.
Filter FrameStep::filter_input(const InputMessage& input) {
  const MatchSettings& settings = state_.settings;
  const bool takes_part = settings.takes_part() != 0;
  switch (input.kind) {
    case kinds::kFrameMark:
    case kinds::kSyncPoint:
    case kinds::kStartChecksum:
    case kinds::kSessionCommand:
    case kinds::kChat:
    case kinds::kRecordedPair:
    case kinds::kRecordedPairV11:
    case kinds::kRecordedNote:
    case kinds::kChecksumDiffers:
    case kinds::kRawPacket:
    case kinds::kUnknownKind:
    case kinds::kSequenceGap:
      return Filter::Drop;
    case kinds::kPlayerLeft:
      if (takes_part) {
        state_.mark_player_left(signed_word(input, 0));
      }
      return Filter::Drop;
    case kinds::kPlayerQuit: {
      if (takes_part) {
        player_quit(state_, signed_word(input, 0), signed_word(input, 1));
      }
      const StatusBlock& status = state_.status;
      // Tested after player_quit has had the state, so any change it makes to the status counts
      // here.
      const bool last = settings.stop_on_last_player() != 0 && status.active_with_player != 0 &&
                        signed_word(input, 0) == status.active_last_player;
      return last ? Filter::Stop : Filter::Drop;
    }
    case kinds::kRoundEnd:
      return word(input, 1) != 0 && word(input, 0) > 2 ? Filter::Drop : Filter::Deliver;
    case kinds::kTeamOut:
      return team_player_left(state_, signed_word(input, 0), false) ? Filter::Drop : Filter::Deliver;
    case kinds::kPlayerState:
      if (takes_part) {
        // The comparison is unsigned, so a negative state also becomes 0.
        set_player_state(state_, signed_word(input, 0), word(input, 1) > 5 ? 0 : signed_word(input, 1));
      }
      return Filter::Drop;
    case kinds::kReport: {
      if (!takes_part || input.words.size() < 3) {
        return Filter::Drop;
      }
      const std::int32_t count = settings.player_count();
      const std::uint32_t c = word(input, 2) & 0xFF;
      // The low byte of the third word sets the smallest second word that can stop the step. With
      // two players, the words 0, 14, 0x0103 give c = 3, need = 14 and a second byte of 1, so the
      // step stops; a second word of 13 would be dropped.
      const std::int32_t need = c == 2 ? 18 : c == 3 ? 14 : c == 4 ? 10 : -1;
      const auto second_byte = static_cast<std::int8_t>(word(input, 2) >> 8);
      const bool stop = signed_word(input, 0) < count && need >= 0 && signed_word(input, 1) >= need &&
                        second_byte < count;
      return stop ? Filter::Stop : Filter::Drop;
    }
    case kinds::kQuitRequest:
      return quit_request(state_, signed_word(input, 0)) ? Filter::EndBatch : Filter::Deliver;
    default:
      return Filter::Deliver;
  }
}

// kind is that of the input that opens the frame, and remaining starts at that input. A frame
// opened by its tick skips the frame start and the early key inputs, as nothing precedes the tick.
void FrameStep::begin_frame(std::int32_t kind, std::span<const InputMessage> remaining) {
  begun_ = true;
  if (kind != kinds::kFrameTick) {
    deliver_to_root(kinds::kFrameStart);
    // Key inputs of the batch ahead of its tick reach the root early.
    for (const InputMessage& input : remaining) {
      if (input.kind == kinds::kFrameTick) {
        break;
      }
      if (input.kind == kinds::kSelectWeapon) {
        deliver_to_root(kinds::kSelectWeaponAhead, input.words, input.length);
      } else if (input.kind == kinds::kTakeTarget) {
        deliver_to_root(kinds::kTakeTargetAhead, input.words, input.length);
      }
    }
  }
  FrameBlock& block = state_.frame_block;
  if (block.frame == 0 && state_.tracking != 0) {
    state_.tracked.fill(TrackedPair{});
  }
  // Frames 250, 500 and so on, which is every 5 seconds at 20 ms a frame; frame 0 is left out. A
  // dead root or one that isn't a Manager makes no drop.
  if (state_.settings.periodic_drops() != 0 && block.frame != 0 && block.frame % 250 == 0) {
    ObjectTree::Node* root = state_.objects.find(root_);
    if (root != nullptr && root->dead == 0) {
      if (auto* manager = std::get_if<Manager>(&root->body)) {
        Manager::periodic_crate_drop(*manager, ObjectRef{context_, root_});
      }
    }
  }
  if (state_.crate_sheep_option != 0 && (state_.settings.crate_sheep_flag() & 2) != 0) {
    constexpr std::int32_t kUnreachable = 100'000'000;
    state_.weapons[24].words[35] = kUnreachable;
    state_.weapons[25].words[35] = kUnreachable;
    state_.weapons[5].words[84] = kUnreachable;
  }
  decay(block.lose_control_twin);
  decay(state_.status.lose_control_timer);
  clear_camera_reasons(state_);
  block.in_frame = 1;
  deliver_to_root(kinds::kBeforeFrame);
  // pending_inputs sets this flag when the session host announces. The announce goes through
  // record_input like a received input, so the observer and the replay log get it too, and
  // clearing the flag keeps it to one delivery.
  if (state_.status.announce_pending != 0) {
    deliver_to_root(kinds::kAnnounce);
    record_input(InputMessage{kinds::kAnnounce, 0, {}, 0});
    state_.status.announce_pending = 0;
  }
}

// The teams marked as leaving are taken out, each recorded and told to the
// root as a team-out input. The count is read again each round: taking a
// team out may mark another.
void FrameStep::players_leaving() {
  settle_in_match(state_);
  TeamLeaving& leaving = state_.status.team_leaving;
  for (std::int32_t t = 1; t <= leaving.team; ++t) {
    if (leaving.marks.at(static_cast<std::size_t>(t - 1)) == 0) {
      continue;
    }
    // The result is ignored here: unlike in filter_input, the team-out is recorded and delivered
    // either way.
    team_player_left(state_, t, true);
    record_input(team_input(kinds::kTeamOut, t));
    std::array<std::uint32_t, kRootPayloadWords> payload{};
    payload[0] = static_cast<std::uint32_t>(t);
    deliver_to_root(kinds::kTeamOut, payload, 4);
  }
  // run checks this count before each input, so leaving it set would take the same teams out
  // again.
  leaving.team = 0;
}

// Levels all living worms once and then latches. While levelling_off is set the latch is open, so
// the first call after it clears levels them again.
void FrameStep::level_aims() {
  StatusBlock& status = state_.status;
  if (state_.frame_block.levelling_off != 0) {
    status.aim_levelled = 0;
    return;
  }
  if (status.aim_levelled != 0) {
    return;
  }
  status.aim_levelled = 1;
  for (const ObjectId id : state_.entities.ids) {
    ObjectTree::Node* node = state_.objects.find(id);
    if (node == nullptr || node->dead != 0) {
      continue;
    }
    if (auto* worm = std::get_if<Worm>(&node->body)) {
      worm->aim_angle = kLevelAim;
      worm->aim_angle_eased = kLevelAim;
    }
  }
}

// The first frame mark of a round with no team played by a player adds one
// tick, run after the batch as a made-up input.
void FrameStep::note_extra_tick(std::int32_t kind) {
  StatusBlock& status = state_.status;
  if (kind == kinds::kFrameMark) {
    // -1 means settled. A mark of 0 becomes -1 and adds the tick, so later frame marks add none; a
    // mark of 1 or more becomes -1 without a tick. At a frame tick only marks above 1 are settled,
    // and a mark of 1 waits for the next frame mark.
    if (status.extra_tick_mark == 0 && status.active_with_player == 0) {
      ++status.extra_ticks;
      status.extra_tick_mark = -1;
    }
    if (status.extra_tick_mark >= 1) {
      status.extra_tick_mark = -1;
    }
  } else if (kind == kinds::kFrameTick && status.extra_tick_mark > 1) {
    status.extra_tick_mark = -1;
  }
}

// The id lists are pruned before the dead objects are erased from the tree. The frame is counted
// before end_frame, which stores the new number: closing frame 99 can give a snapshot for frame
// 100.
void FrameStep::close_frame() {
  for (ObjectTree::Node& node : state_.objects) {
    node.children.prune();
  }
  state_.entities.prune();
  for (IdList& layer : state_.layers) {
    layer.prune();
  }
  state_.objects.erase_dead();
  state_.frame_block.in_frame = 0;
  ++state_.frame_block.frame;
  end_frame();
}

void FrameStep::end_frame() {
  StatusBlock& status = state_.status;
  // A finished replay is cleared first because the snapshot and the replay request below both
  // require that none is running. Either can therefore follow in the same frame.
  if (status.sync_replaying != 0 && state_.step_options.may_end_replay != 0) {
    if (status.sync_replay_slowdown_over != 0) {
      deliver_to_root(kinds::kSyncReplayOver);
    }
    status.sync_replaying = 0;
    status.sync_replay_slowdown_over = 0;
  }
  if (status.sync_ready != 0 && status.sync_snapshot_taken == 0 && status.sync_replaying == 0 &&
      status.sync_computer_turn == 0) {
    status.sync_snapshot_frame = static_cast<std::int32_t>(state_.frame_block.frame);
    status.sync_snapshot_taken = 1;
    status.replay_log_write = 0;
    status.replay_log_read = 0;
    status.replay_log.clear();
    status.sync_replay_slowdown_over = 0;
  }
  // Cleared whether or not a snapshot was taken, so readiness lasts for one closing frame. The
  // replay request below is dropped in the same way.
  status.sync_ready = 0;
  if (state_.settings.takes_part() == 0 && status.sync_replay_requested != 0 && status.sync_replaying == 0 &&
      status.sync_snapshot_taken == 0) {
    context_.emit(events::InstantReplayWanted{});
  }
  status.sync_replay_requested = 0;
}

// Works through the batch, opening the frame only when something needs it, and returns the number
// of inputs consumed. Each input is settled against the session, filtered, then recorded and
// delivered. Extra ticks owed by the state run after the batch, and a tick is made if none came.
std::uint64_t FrameStep::run(std::span<const InputMessage> inputs) {
  StatusBlock& status = state_.status;
  // This refers to the state's copy, which end_frame reads as well, so it may be reset only once
  // the frame is closed or the step stops.
  const StepOptions& options = state_.step_options;
  if (options.cursor_given != 0) {
    status.cursor_x = options.cursor_x;
    status.cursor_y = options.cursor_y;
  }
  if (options.slowdown_over != 0 && status.sync_replaying != 0) {
    status.sync_replay_slowdown_over = 1;
  }
  for (std::int32_t k = 0; k < options.ticks; ++k) {
    deliver_to_root(kinds::kDisplayTick);
  }

  bool skip_tick = options.no_tick != 0;
  // Latched once the question of the tick is decided. With no_tick it is set from the start, so a
  // round end can't bring the tick back.
  bool tick_latched = options.no_tick != 0;
  // Taken once, so that every input of the step is counted the same way even if the flag changes
  // on the way.
  const bool replaying = status.sync_replaying != 0;
  std::uint64_t n = inputs.size();
  bool ticked = false;
  const InputMessage made_up_tick{kinds::kFrameTick, 0, {}, 0};
  for (std::uint64_t i = 0;; ++i) {
    const InputMessage* input = nullptr;
    std::span<const InputMessage> remaining;
    if (i < inputs.size()) {
      input = &inputs[i];
      remaining = inputs.subspan(i);
    } else if (status.extra_ticks > 0) {
      --status.extra_ticks;
      input = &made_up_tick;
      remaining = std::span(&made_up_tick, 1);
    } else {
      break;
    }
    const std::int32_t kind = input->kind;
    if (replaying) {
      status.replay_log_read += log_entry_size(input->length);
      // Everything logged has been played, so both positions go back to the start of the ring.
      if (status.replay_log_read >= status.replay_log_write) {
        status.replay_log_read = 0;
        status.replay_log_write = 0;
      }
    }
    // Teams marked as leaving go before any other input takes effect. Their removal delivers
    // messages to the root, which is why the frame is opened first.
    if (kind != kinds::kTeamOut) {
      if (status.team_leaving.team != 0) {
        if (!begun_) {
          begin_frame(kind, remaining);
        }
        players_leaving();
      }
      settle_session_change(state_, *input);
    }
    if (kind != kinds::kRecordedTick && state_.settings.aim_levelling() != 0) {
      level_aims();
    }
    const Filter filter = filter_input(*input);
    note_extra_tick(kind);
    // The first delivered round end decides the tick: it is skipped when the session takes part
    // and kept otherwise.
    if (kind == kinds::kRoundEnd && filter == Filter::Deliver && !tick_latched) {
      tick_latched = true;
      skip_tick = state_.settings.takes_part() != 0;
      post_message_117(state_, context_.observer);
    }
    // The input stopped at counts as consumed but isn't delivered, and nothing is pruned or
    // counted.
    if (filter == Filter::Stop || (options.stop_at_index != 0 && options.stop_index == i)) {
      // The frame stays open: the next step goes on inside it.
      state_.step_options = StepOptions{};
      return i + 1;
    }
    if (filter == Filter::EndBatch) {
      n = i + 1;
      break;
    }
    if (filter == Filter::Deliver) {
      if (!begun_) {
        begin_frame(kind, remaining);
      }
      // Recording comes first, so the observer sees the input before anything the root does in
      // answer.
      record_input(*input);
      deliver_input(*input);
    }
    if (kind == kinds::kFrameTick) {
      // The cap keeps a made-up tick out of the count. A tick at index 1 gives 2, while a made-up
      // one after three inputs has i = 3 and gives min(3, 4) = 3.
      n = std::min<std::uint64_t>(n, i + 1);
      ticked = true;
      break;
    }
  }
  if (!ticked) {
    if (!begun_) {
      begin_frame(n == 0 ? 0 : inputs[n - 1].kind, {});
    }
    if (!skip_tick) {
      deliver_to_root(kinds::kFrameTick);
      // The root gets a normal frame tick, but the observer gets kRecordedTick, which tells a made
      // tick from a received one.
      record_input(InputMessage{kinds::kRecordedTick, 0, {}, 0});
    }
  }
  close_frame();
  state_.step_options = StepOptions{};
  return n;
}

}  // namespace

std::uint64_t step_frame(MatchState& state, std::span<const InputMessage> inputs, const StepOptions& options,
                         MatchObserver* observer, const KindRules* rules) {
  // Stored before the step is built, because FrameStep takes its options from the state and not as
  // an argument.
  state.step_options = options;
  return FrameStep(state, observer, rules).run(inputs);
}

// Team-outs come before the announce. The leave marks are only read here, so calling again before
// they change gives the same team-outs, whereas the announce is used up by the first call.
std::vector<InputMessage> pending_inputs(MatchState& state, const SessionPresence& presence) {
  std::vector<InputMessage> inputs;
  const std::size_t teams = std::min<std::size_t>(state.settings.team_count(), 6);
  const auto local = static_cast<std::int32_t>(state.local_player);
  // Team-outs are made only while the local player has an active team among the first six at most.
  const bool local_team_active =
      std::any_of(state.teams.records.begin(), state.teams.records.begin() + teams,
                  [local](const TeamRecord& team) { return team.player == local && team.active != 0; });
  if (state.announce_rules != 0 && local_team_active) {
    for (std::size_t i = 0; i < teams; ++i) {
      const TeamRecord& team = state.teams.records[i];
      if (team.out != 0 || team.player < 0) {
        continue;
      }
      if (team.player >= static_cast<std::int32_t>(kPlayerCount)) {
        note_fidelity(state.fidelity_notes, "a team's player past the session's thirteen");
        continue;
      }
      const auto p = static_cast<std::size_t>(team.player);
      if (presence.still_there[p] == 0 && state.status.player_leave_noted[p] == 0) {
        inputs.push_back(team_input(kinds::kTeamOut, static_cast<std::int32_t>(i + 1)));
      }
    }
  }
  auto& manager = state.objects.manager_at(state.objects.root_id());
  if (manager.announce_request != 0 && manager.announce_flag != 0) {
    // Cleared on both paths, so one request gives one announce: through announce_pending, which
    // begin_frame delivers, or as an input of the next step.
    manager.announce_flag = 0;
    if (state.settings.takes_part() != 0 && state.settings.host_announces() != 0) {
      state.status.announce_pending = 1;
    } else {
      inputs.push_back(InputMessage{kinds::kAnnounce, 0, {}, 0});
    }
  }
  return inputs;
}

// The returned inputs are thrown away, so an announce that would have gone out as an input is used
// up undelivered, while a host's announce stays pending in the state.
void settle_announce(MatchState& state) {
  (void)pending_inputs(state, SessionPresence{});
}

}  // namespace pvr::sim
