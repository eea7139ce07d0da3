/// @file engine.h The match engine: it owns one round's state and advances
/// it one display frame at a time, from a recording's messages (heard mode),
/// the local players (live mode) or an online session (online mode), and
/// tells its owner about every step through the callbacks of its options.
///
/// The engine is used on one thread (the match's); it has no locks, and all
/// callbacks run synchronously on the calling thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "match_engine/engine/heard_queue.h"
#include "match_engine/engine/round_end.h"
#include "match_engine/engine/simulation.h"
#include "sim/core/frame_step.h"
#include "sim/core/input_message.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/core/state_image.h"
#include "utils/bytes.h"

namespace pvr::protocol::session {
class GameSession;
}  // namespace pvr::protocol::session

namespace pvr::match_engine {

/// The abstract source of a machine's live input.
class LiveInput {
 public:
  virtual ~LiveInput() = default;
  /// The local players' messages for the next step.
  virtual std::vector<pvr::sim::InputMessage> take_messages(const pvr::sim::MatchState& state) = 0;
  virtual pvr::sim::StepOptions step_options(const pvr::sim::MatchState& state) = 0;
  virtual std::vector<Placement> take_placements() = 0;
};

/// Handed to `step_ahead` before every heard step.
struct StepAhead {
  std::span<const pvr::sim::InputMessage> messages;
  /// False for the empty steps at the end of a round.
  bool from_queue = false;
  /// The heard queue's items of this step; empty when not from the queue.
  std::span<const HeardItem> items;
};

/// Handed to `taken_step` after every step.
struct TakenStep {
  std::span<const pvr::sim::InputMessage> messages;
  std::uint64_t consumed = 0;
  pvr::sim::StepOptions options;
  /// The step replayed an entry of the replay log during an instant replay.
  bool replay_step = false;
  /// An instant replay restored its snapshot since the previous step.
  bool restored = false;
  /// This step ended at a sync snapshot and the sync checksum was taken.
  bool checksummed = false;
};

/// What advancing one display frame gives.
struct StepsTaken {
  std::uint64_t steps = 0;
  /// 0 the round goes on, 1 no step was taken this frame, 2 the round is
  /// over or the mode has nothing to play.
  std::uint8_t state = 0;
  friend bool operator==(const StepsTaken&, const StepsTaken&) = default;
};

struct EngineOptions {
  /// The match's time in 64ths of a second; used for clock messages.
  std::function<std::uint64_t()> clock;
  /// Sees every step's messages, events and commands; may be null.
  pvr::sim::MatchObserver* observer = nullptr;
  std::function<void(const pvr::sim::MatchState&, const StepAhead&)> step_ahead;
  std::function<void(const pvr::sim::MatchState&, const TakenStep&)> taken_step;
  std::function<void(const pvr::sim::MatchState&)> restored;
  /// Never called; the match leaves it empty.
  std::function<void(const pvr::sim::MatchState&)> spare;
  std::function<void(const pvr::sim::MatchState&)> replayed;
  /// Called with the names of the engine's zones ("sim.step", ...).
  std::function<void(std::string_view)> trace;
  /// Keep the round's messages for a recording.
  bool record = false;
  /// A report sent as message 112 at the first live step.
  pvr::utils::Bytes report_bytes;
  /// Give each live step the number of display frames since the last step;
  /// a recorded or online round's step takes one display tick instead, as
  /// its replay and the other machines do.
  bool count_frames = false;
};

struct LiveMode {
  /// Not owned; null steps with no keys.
  LiveInput* input = nullptr;
};

struct OnlineMode {
  /// Not owned; may be null.
  pvr::protocol::session::GameSession* session = nullptr;
  LiveInput* input = nullptr;
};

using EngineMode = std::variant<LiveMode, HeardQueue, OnlineMode>;

/// What the in-match menu offers.
struct MenuEntries {
  bool first = false;
  bool draw = false;
  friend bool operator==(const MenuEntries&, const MenuEntries&) = default;
};

/// The instant replay's fade: 16.16 value and its direction (-1 toward
/// 0x10000, 1 toward 0, 0 none).
struct ReplayFade {
  static constexpr std::int32_t kFull = 0x10000;
  /// A full fade takes 17 display frames.
  static constexpr std::int32_t kFrameStep = 3932;
  std::int32_t value = 0;
  std::int32_t direction = 0;
  friend bool operator==(const ReplayFade&, const ReplayFade&) = default;
};

/// How an online round watches one session player.
struct PlayerClock {
  /// The first word of the player's last message 10.
  std::int32_t reported_checksum = 0;
  /// 0 not yet compared; 1 the player's start checksum agreed (this
  /// machine's own player starts at 1); 255 it differed, or the player left
  /// before comparing.
  std::uint8_t verdict = 0;
  /// Frames the player's link may still stall.
  std::int32_t stall_countdown = 0;
  /// 1 while this machine is held up by the player (its send backlog, or the
  /// step's messages it owes).
  std::uint8_t waiting = 0;
  /// Frames the player may still keep a send backlog.
  std::int32_t backlog_countdown = 0;
  /// Frames the player may still owe its turn's messages.
  std::int32_t turn_countdown = 0;
  friend bool operator==(const PlayerClock&, const PlayerClock&) = default;
};

/// What the sync check of an online step did: how many inbound messages it
/// looked at, and whether it sent a sync report.
struct SyncCheck {
  std::uint64_t looked = 0;
  bool reported = false;
  friend bool operator==(const SyncCheck&, const SyncCheck&) = default;
};

/// Packs the messages into one entry of the session's outbound queue;
/// false, with nothing queued, when the queue has no room.
bool queue_messages(pvr::protocol::session::GameSession& session, std::span<const pvr::sim::InputMessage> messages);
/// Message 10 {value}, queued and sent at once; false when the outbound
/// queue had no room for it.
bool send_session_command(pvr::protocol::session::GameSession& session, std::int32_t value);

/// Moves a fade one display frame (with no direction it moves toward 0) and
/// stops it at its end; true while it still moves.
bool step_fade(ReplayFade& fade);

class Engine {
 public:
  /// The simulation must outlive the engine. start_checksum is the state's
  /// checksum as it was built.
  Engine(Simulation& simulation, pvr::sim::MatchState state, std::int32_t start_checksum, EngineOptions options,
         EngineMode mode);
  Engine(Engine&&) noexcept = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// One display frame by mode: a heard engine plays its recording, a live
  /// or online one steps its input (no keys when it has none). An online
  /// engine without a session answers {0, 2}, nothing to play.
  StepsTaken advance_frame();
  /// Live and online modes: stores the input and advances one display frame
  /// with it; gives the steps taken (0 online without a session). A heard
  /// engine throws std::bad_variant_access.
  std::uint64_t set_live_input(LiveInput* input);

  // Online play.
  /// One display frame of online play.
  StepsTaken step_network(pvr::protocol::session::GameSession& session, LiveInput& input);
  /// The exchange of one online frame and its step, when one may be taken;
  /// gives the steps taken.
  std::uint64_t online_step(pvr::protocol::session::GameSession& session, LiveInput& input);
  /// Queues the messages for the other machines; false, with none of them
  /// queued, when the session's outbound queue has no room for them now.
  bool send_messages(pvr::protocol::session::GameSession& session, std::span<const pvr::sim::InputMessage> messages);
  /// Sends message 10 with the value at once.
  void send_session_command(pvr::protocol::session::GameSession& session, std::int32_t value);
  /// Keeps the message for the recording when recording.
  void record_message(pvr::sim::InputMessage message);
  /// Steps the active team out after its player left the session without
  /// sending its turn; gives the steps taken (at most 1000).
  std::uint64_t quit_team_steps();
  /// Compares the sync messages 8 waiting in the inbound messages with this
  /// machine's own, and reports and drops the player in play on a
  /// disagreement.
  SyncCheck sync_check(pvr::protocol::session::GameSession& session);
  const std::array<PlayerClock, pvr::sim::kPlayerCount>& players() const { return players_; }
  bool send_start_checksum() const { return send_start_checksum_; }
  std::int32_t end_countdown() const { return end_countdown_; }
  /// Messages received and not yet stepped.
  const std::deque<pvr::sim::InputMessage>& inbound() const { return inbound_; }
  /// This machine made a step's messages that the session's outbound queue
  /// had no room for: the step waits until they are queued.
  bool step_unsent() const { return step_unsent_; }

  // Live play.
  /// One display frame of live play.
  StepsTaken step_live(LiveInput& input);
  /// The steps of one live frame: one step, or during an instant replay one
  /// replayed step and up to 50 catch-up steps.
  std::uint64_t take_live_steps(LiveInput& input);
  /// One step of an instant replay, from the replay log.
  void replay_step(LiveInput& input);
  /// The messages of one live step: owed sync and menu messages, the clock
  /// message, the players' keys, the state's pending inputs and the tick.
  std::vector<pvr::sim::InputMessage> gather_messages(LiveInput& input, const pvr::sim::SessionPresence& presence);
  /// Appends a clock message 12 when one is due.
  void clock_message(std::vector<pvr::sim::InputMessage>& messages);
  /// Moves the instant replay's fade and counts one display frame.
  void count_frame();
  /// Takes the chat messages (kind 15) at the front of the span.
  void take_chat(std::span<const pvr::sim::InputMessage> messages);
  /// Records a chat message, when recording and not replaying, when its
  /// sender or recipient (first and third words) is this machine's player
  /// or its recipient is 16 to 21.
  void record_chat(const pvr::sim::InputMessage& message);
  /// Sends and records a report as message 112 (at most 1024 bytes).
  void send_report(pvr::utils::ByteView blob);
  /// The chat lines to show, taken whole.
  std::vector<pvr::sim::InputMessage> take_chat_lines() { return std::exchange(chat_lines_, {}); }
  const std::vector<pvr::sim::InputMessage>& chat_lines() const { return chat_lines_; }
  const std::vector<pvr::sim::InputMessage>& outbound_chat() const { return outbound_chat_; }
  const std::vector<pvr::sim::InputMessage>& outbound_reports() const { return outbound_reports_; }
  /// Engine frames live turns ran beyond one per turn; the next clock
  /// message carries them.
  void add_extra_frames(std::int32_t frames) { extra_frames_ += frames; }
  std::int32_t extra_frames() const { return extra_frames_; }
  void set_paused(bool paused) { paused_ = paused; }
  void set_input_hold(bool hold) { input_hold_ = hold; }
  const std::optional<pvr::sim::StateImage>& snapshot() const { return snapshot_; }
  const ReplayFade& replay_fade() const { return replay_fade_; }
  bool replay_pending() const { return replay_pending_; }
  /// The player asked for an instant replay: it starts with the next live
  /// frame whose fade is at rest.
  void ask_instant_replay() { replay_pending_ = true; }
  std::uint64_t replay_cursor() const { return replay_cursor_; }
  std::int32_t fading_frames() const { return fading_frames_; }
  std::int32_t catch_up_frames() const { return catch_up_frames_; }
  std::int32_t frames_since_step() const { return frames_since_step_; }
  bool clock_armed() const { return clock_armed_ != 0; }
  /// The common step of live play, online play and instant replays: the
  /// options' tick count and no-tick flag are set here.
  std::uint64_t take_step(std::span<const pvr::sim::InputMessage> messages, pvr::sim::StepOptions& options,
                          bool replay_step);
  /// Keeps a fidelity note once; the text must outlive the engine.
  void note_fidelity(std::string_view text);

  const pvr::sim::MatchState& state() const { return state_; }
  const EngineOptions& options() const { return options_; }
  std::int32_t start_checksum() const { return start_checksum_; }
  const RoundEnd& round_end() const { return round_end_; }
  const std::vector<std::string_view>& fidelity_notes() const { return fidelity_notes_; }
  const std::vector<pvr::sim::InputMessage>& recorded() const { return recorded_; }
  /// The round's recorded messages, taken whole (the engine keeps none).
  std::vector<pvr::sim::InputMessage> take_recorded() { return std::exchange(recorded_, {}); }
  /// The heard queue, or null in the other modes.
  const HeardQueue* heard_queue() const { return std::get_if<HeardQueue>(&mode_); }
  bool replay_requested() const { return replay_requested_; }
  /// The steps the round's recording holds: every step taken but those of
  /// an instant replay, which shows steps again without taking them anew.
  std::uint64_t recorded_steps() const { return recorded_steps_; }
  bool sync_pending() const { return sync_pending_; }
  std::uint32_t sync_frame() const { return sync_frame_; }
  std::uint32_t sync_checksum() const { return sync_checksum_; }

  // Queries for drawing.
  std::int32_t replay_clock_frames() const { return catch_up_frames_ - fading_frames_; }
  std::int32_t replay_start_frame() const { return replay_start_frame_; }
  std::int32_t replay_fade_value() const { return replay_fade_.value; }

  // The in-match menu.
  std::uint8_t menu_level() const { return menu_level_; }
  /// True when the menu is open (already, or now); false when barred.
  bool open_menu();
  void close_menu_if_barred();
  void menu_back();
  void menu_forward();
  MenuEntries menu_entries();
  /// Asks for message 58 with the next live step; false when not offered.
  bool request_message_58();
  bool draw_round();
  bool quit_round();
  /// This machine's player quit the round from the match's menu.
  bool quit_here() const { return quit_here_; }
  /// Records message 22 with the round end's reason when recording.
  void record_round_end();
  /// The online mode's session is about to go: from here on the engine
  /// reaches it no more and takes no online step.
  void forget_session();
  bool message_58_wanted() const { return message_58_wanted_; }

 private:
  StepsTaken step_heard(HeardQueue& queue);
  void run_heard_step(std::span<const pvr::sim::InputMessage> messages, bool from_queue,
                      const pvr::sim::StepOptions& options, HeardQueue* queue);
  /// After a step that moved the frame counter: the land-change account, the
  /// sync snapshot with its checksum and copies, and a requested replay's
  /// fade-out.
  void after_frame();
  /// Restores the snapshot to play the last turn again.
  void start_instant_replay();
  void trace(std::string_view zone) const;
  bool menu_barred();
  bool online_with_session() const;
  /// The online mode's session, or null.
  pvr::protocol::session::GameSession* session() const;
  /// Sets up the player clocks of an online round from the settings'
  /// session time-outs.
  void start_online(pvr::protocol::session::GameSession& session);

  // Online play (online_play.cpp).
  /// Who is in the session, as the simulation takes it.
  pvr::sim::SessionPresence presence_of(const pvr::protocol::session::GameSession& session) const;
  /// Takes from every player's queue what any player may send, and drops a
  /// player that fills its queue with a step's messages out of its turn.
  void receive_all(pvr::protocol::session::GameSession& session);
  /// Takes from a player's queue, oldest first, what any player may send;
  /// false once the queue is empty, true when a step's message stops it.
  bool receive_notices(pvr::protocol::session::GameSession& session, std::size_t player);
  /// Whether the player's steps are this machine's to take now: its team is
  /// the one in play on another machine.
  bool steps_from(std::size_t player) const;
  void receive_row(pvr::protocol::session::GameSession& session, std::size_t player);
  /// Files a received message any slot may send; false for the kinds only
  /// the player in play sends.
  bool file_session_notice(const pvr::sim::InputMessage& message, std::size_t player);
  std::uint64_t take_online_step(pvr::protocol::session::GameSession& session, LiveInput& input);
  void send_outbound_chat(pvr::protocol::session::GameSession& session);
  /// Sends messages that are not kept for another try: a full queue loses
  /// them, with a fidelity note.
  void send_or_note(pvr::protocol::session::GameSession& session, std::span<const pvr::sim::InputMessage> messages);
  void send_outbound_reports(pvr::protocol::session::GameSession& session);
  /// No peer is dropped while the machines finish their exchange.
  void hold_clocks_for_finish(const pvr::protocol::session::GameSession& session);
  /// The simulation ended the round: message 6 out and the clocks at 1000.
  void announce_round_end(pvr::protocol::session::GameSession& session);
  /// This machine's player quit: message 13 out and the clocks at 1000.
  void send_quit(pvr::protocol::session::GameSession& session);
  /// Nothing waits to go out, in the session's queue or on its links.
  bool session_idle(const pvr::protocol::session::GameSession& session) const;
  void finish_after_round_end(pvr::protocol::session::GameSession& session);
  void finish_after_quit(pvr::protocol::session::GameSession& session);
  void end_online_round();
  /// The session's link errors, each sent as a report.
  void report_link_errors(pvr::protocol::session::GameSession& session);
  /// The players whose backlog, stall and turn this machine watches: all of
  /// them on the host, only the host on a guest.
  std::size_t watched_players(const pvr::protocol::session::GameSession& session) const;
  /// A false answer holds the step: a peer's backlog blocks it.
  bool check_backlogs(pvr::protocol::session::GameSession& session);
  bool check_stalls(pvr::protocol::session::GameSession& session);
  bool start_checksums_known(pvr::protocol::session::GameSession& session);
  /// Waits for the messages of the player in play; false holds the step
  /// (the steps then taken, if any, are in `steps`).
  bool receive_turn(pvr::protocol::session::GameSession& session, std::uint64_t& steps);
  /// The countdown values of the settings' session time-outs.
  std::int32_t stall_frames() const;
  std::int32_t backlog_frames() const;

  Simulation* simulation_;
  pvr::sim::MatchState state_;
  EngineOptions options_;
  EngineMode mode_;
  std::int32_t start_checksum_ = 0;
  std::uint32_t sync_frame_ = 0;
  std::uint32_t sync_checksum_ = 0;
  bool sync_pending_ = false;
  std::optional<pvr::sim::StateImage> snapshot_;
  pvr::sim::LandBitmap snapshot_land_;
  pvr::sim::BoardState snapshot_board_;
  std::uint64_t clock_last_ = 0;
  std::int32_t clock_armed_ = 0;
  std::int32_t clock_carry_ = 0;
  std::int32_t extra_frames_ = 0;
  bool replay_pending_ = false;
  ReplayFade replay_fade_;
  std::int32_t replay_start_frame_ = 0;
  std::int32_t fading_frames_ = 0;
  std::int32_t catch_up_frames_ = 0;
  std::uint64_t replay_cursor_ = 0;
  std::int32_t replay_log_read_saved_ = 0;
  /// The live state as the instant replay that plays found it: the replay
  /// ends on it again, whatever the snapshot's restore left out.
  std::optional<pvr::sim::MatchState> before_replay_;
  bool restored_since_step_ = false;
  bool checksummed_since_step_ = false;
  std::int32_t frames_since_step_ = 0;
  RoundEnd round_end_;
  bool paused_ = false;
  bool input_hold_ = false;
  std::uint8_t menu_level_ = 0;
  bool quit_here_ = false;
  bool message_58_wanted_ = false;
  std::vector<pvr::sim::InputMessage> recorded_;
  std::uint64_t recorded_steps_ = 0;
  bool replay_requested_ = false;
  std::array<PlayerClock, pvr::sim::kPlayerCount> players_{};
  bool send_start_checksum_ = true;
  std::int32_t end_countdown_ = 500;
  std::deque<pvr::sim::InputMessage> inbound_;
  bool step_unsent_ = false;
  std::vector<pvr::sim::InputMessage> outbound_reports_;
  std::vector<pvr::sim::InputMessage> outbound_chat_;
  std::vector<pvr::sim::InputMessage> chat_lines_;
  std::vector<std::string_view> fidelity_notes_;
};

}  // namespace pvr::match_engine
