/// @file engine.cpp The engine's construction, the dispatch by mode, the
/// common step with its listener, the heard step and the in-match menu.
/// Live play, snapshots and the instant replay are in live_play.cpp, online
/// play in online_play.cpp.
#include "match_engine/engine/engine.h"

#include <algorithm>

#include "match_engine/engine/engine_messages.h"
#include "protocol/session/game_session.h"

namespace pvr::match_engine {

using pvr::sim::InputMessage;
using pvr::sim::MatchState;
using pvr::sim::StepOptions;

namespace {

/// The live input of a frame that has none: no keys, no placements, one
/// display tick and the replay-end flag, which is what a fresh StepOptions
/// holds.
class NoKeys final : public LiveInput {
 public:
  std::vector<InputMessage> take_messages(const MatchState&) override { return {}; }
  StepOptions step_options(const MatchState&) override { return {}; }
  std::vector<Placement> take_placements() override { return {}; }
};

/// A live frame with the input, or with no keys when there is none.
StepsTaken live_frame(Engine& engine, LiveInput* input) {
  if (input) return engine.step_live(*input);
  NoKeys no_keys;
  return engine.step_live(no_keys);
}

/// An online frame: nothing to play without a session; with one, the input
/// or no keys.
StepsTaken online_frame(Engine& engine, const OnlineMode& mode) {
  if (!mode.session) return {0, 2};
  if (mode.input) return engine.step_network(*mode.session, *mode.input);
  NoKeys no_keys;
  return engine.step_network(*mode.session, no_keys);
}

/// The observer the engine hands the frame step of live and online steps:
/// it notices an instant-replay request, sends the session's queued input
/// at once when a turn's prelude begins, and records the inputs the step
/// delivers, then passes everything on to the match's observer.
class StepListener final : public pvr::sim::MatchObserver {
 public:
  StepListener(pvr::sim::MatchObserver* outer, std::vector<InputMessage>* recorded,
               pvr::protocol::session::GameSession* session)
      : outer_(outer), recorded_(recorded), session_(session) {}

  bool replay_requested() const { return replay_requested_; }

  void on_message(pvr::sim::ObjectId receiver, const pvr::sim::Message& message) override {
    if (outer_) outer_->on_message(receiver, message);
  }
  void on_event(const pvr::sim::Event& event) override {
    if (std::holds_alternative<pvr::sim::events::InstantReplayWanted>(event)) replay_requested_ = true;
    if (std::holds_alternative<pvr::sim::events::TurnPrelude>(event) && session_) session_->flush();
    if (outer_) outer_->on_event(event);
  }
  void on_command(const InputMessage& input) override {
    if (recorded_) recorded_->push_back(input);
    if (outer_) outer_->on_command(input);
  }

 private:
  bool replay_requested_ = false;
  pvr::sim::MatchObserver* outer_;
  std::vector<InputMessage>* recorded_;
  pvr::protocol::session::GameSession* session_;
};

/// The options of a heard step: all zero but one display tick and the
/// replay-end flag, which is what a fresh StepOptions holds.
StepOptions heard_options(bool no_tick) {
  StepOptions options;
  options.no_tick = no_tick ? 1 : 0;
  return options;
}

}  // namespace

Engine::Engine(Simulation& simulation, MatchState state, std::int32_t start_checksum, EngineOptions options,
               EngineMode mode)
    : simulation_(&simulation),
      state_(std::move(state)),
      options_(std::move(options)),
      mode_(std::move(mode)),
      start_checksum_(start_checksum) {
  if (!std::holds_alternative<HeardQueue>(mode_)) replay_fade_ = {ReplayFade::kFull, 0};
  if (auto* online = session()) start_online(*online);
}

void Engine::start_online(pvr::protocol::session::GameSession& session) {
  session.set_error_collecting(true);
  const std::size_t players = std::min<std::uint64_t>(session.machines(), pvr::sim::kPlayerCount);
  for (std::size_t i = 0; i < players; ++i) {
    players_[i].stall_countdown = stall_frames();
    players_[i].backlog_countdown = backlog_frames();
    players_[i].turn_countdown = backlog_frames();
  }
  const std::int8_t own = simulation_->settings_facts(state_).local_player;
  if (own >= 0 && static_cast<std::size_t>(own) < pvr::sim::kPlayerCount) {
    players_[static_cast<std::size_t>(own)].verdict = 1;
  }
}

void Engine::trace(std::string_view zone) const {
  if (options_.trace) options_.trace(zone);
}

void Engine::note_fidelity(std::string_view text) { pvr::sim::note_fidelity(fidelity_notes_, text); }

bool Engine::online_with_session() const { return session() != nullptr; }

pvr::protocol::session::GameSession* Engine::session() const {
  const auto* online = std::get_if<OnlineMode>(&mode_);
  return online ? online->session : nullptr;
}

StepsTaken Engine::advance_frame() {
  return std::visit(
      [this](auto& mode) -> StepsTaken {
        using Mode = std::decay_t<decltype(mode)>;
        if constexpr (std::is_same_v<Mode, HeardQueue>) {
          return step_heard(mode);
        } else if constexpr (std::is_same_v<Mode, LiveMode>) {
          return live_frame(*this, mode.input);
        } else {
          return online_frame(*this, mode);
        }
      },
      mode_);
}

std::uint64_t Engine::set_live_input(LiveInput* input) {
  if (auto* live = std::get_if<LiveMode>(&mode_)) {
    live->input = input;
    return live_frame(*this, input).steps;
  }
  auto& online = std::get<OnlineMode>(mode_);
  online.input = input;
  if (!online.session) return 0;
  return online_frame(*this, online).steps;
}

std::uint64_t Engine::take_step(std::span<const InputMessage> messages, StepOptions& options, bool replay_step) {
  if (options_.count_frames) {
    // The display ticks reach the state (a worm's fidget), and neither a
    // recording nor the session carries their count: a recorded or online
    // step takes the one tick that each step of its replay, and of every
    // other machine, takes, however many display frames this machine drew.
    options.ticks = options_.record || session() != nullptr ? 1 : frames_since_step_;
    frames_since_step_ = 0;
  } else {
    options.ticks = 0;
  }
  options.no_tick = 0;
  const bool recording = options_.record && state_.status.sync_replaying == 0;
  if (!replay_step && state_.status.sync_replaying == 0) ++recorded_steps_;
  StepListener listener(options_.observer, recording ? &recorded_ : nullptr, session());
  const std::uint32_t frame = state_.frame_block.frame;
  const std::uint64_t consumed = simulation_->step_frame(state_, messages, options, &listener);
  if (consumed != messages.size() && !session()) note_fidelity("a step that leaves commands for the next");
  replay_requested_ = listener.replay_requested();
  if (state_.frame_block.frame != frame) after_frame();
  if (options_.taken_step) {
    options_.taken_step(state_,
                        {messages, consumed, options, replay_step, restored_since_step_, checksummed_since_step_});
  }
  restored_since_step_ = false;
  checksummed_since_step_ = false;
  return consumed;
}

void Engine::after_frame() {
  if (state_.status.sync_replay_slowdown_over != 0) {
    state_.land_change_used = 0;
    state_.land_change_armed = 0;
    state_.land_change_over = 0;
  }
  if (simulation_->sync_snapshot_due(state_)) {
    snapshot_ = simulation_->build_state_image(state_);
    sync_frame_ = state_.frame_block.frame;
    checksummed_since_step_ = true;
    sync_checksum_ = simulation_->state_checksum(state_);
    sync_pending_ = true;
    snapshot_land_ = state_.land_bitmap;
    snapshot_board_ = state_.status.board;
    state_.land_change_used = 0;
    state_.land_change_armed = 1;
    state_.land_change_over = 0;
  }
  if (replay_requested_ && state_.land_change_over == 0) {
    replay_fade_.direction = -1;
    replay_pending_ = true;
  }
}

StepsTaken Engine::step_heard(HeardQueue& queue) {
  if (round_end_.phase() == 5) return {0, 2};
  bool stepped = false;
  if (const auto messages = queue.take_step_items(*simulation_, state_)) {
    trace("engine.heard");
    round_end_.note_messages(*messages);
    run_heard_step(*messages, true, heard_options(round_end_.ending()), &queue);
    stepped = true;
  } else if (round_end_.ending()) {
    if (round_end_.allows_steps()) {
      const bool ticks_implied = queue.tick_reader() && state_.status.active_with_player == 0;
      run_heard_step({}, false, heard_options(!ticks_implied), nullptr);
      stepped = true;
    }
  } else {
    if (!queue.count_empty_step()) return {0, 2};
    run_heard_step({}, false, heard_options(false), nullptr);
    stepped = true;
  }
  trace("engine.round_end");
  if (round_end_.check_sim_end(simulation_->round_status(state_).round_over)) {
    trace("sim.begin_round_end");
    simulation_->post_message_117(state_, options_.observer);
  }
  const bool goes_on = round_end_.advance();
  return {stepped ? 1u : 0u, static_cast<std::uint8_t>(!goes_on ? 2 : (stepped ? 0 : 1))};
}

void Engine::run_heard_step(std::span<const InputMessage> messages, bool from_queue, const StepOptions& options,
                            HeardQueue* queue) {
  if (options_.step_ahead) {
    options_.step_ahead(state_, {messages, from_queue, queue ? queue->step_items() : std::span<const HeardItem>{}});
  }
  trace("sim.step");
  const std::uint64_t consumed = simulation_->step_frame(state_, messages, options, options_.observer);
  if (queue) queue->put_back(consumed);
  if (options_.taken_step) options_.taken_step(state_, {messages, consumed, options, false, false, false});
}

bool Engine::menu_barred() {
  const RoundStatus status = simulation_->round_status(state_);
  return replay_pending_ || state_.status.sync_replaying != 0 || status.round_over || status.match_over ||
         round_end_.reason() != 0;
}

bool Engine::open_menu() {
  if (menu_level_ != 0) return true;
  if (menu_barred()) return false;
  menu_level_ = 1;
  return true;
}

void Engine::close_menu_if_barred() {
  if (menu_level_ != 0 && menu_barred()) menu_level_ = 0;
}

void Engine::menu_back() { menu_level_ = menu_level_ == 2 ? 1 : 0; }

void Engine::menu_forward() {
  if (menu_level_ == 1) menu_level_ = 2;
}

MenuEntries Engine::menu_entries() {
  const RoundStatus status = simulation_->round_status(state_);
  if (status.round_over) return {};
  const SettingsFacts facts = simulation_->settings_facts(state_);
  const bool free = !status.pending && !message_58_wanted_;
  // A network match can't be drawn (draw_round refuses it): the menu
  // doesn't offer what it can't do.
  return {free && facts.menu_flags[0] == 0 && facts.menu_flags[2] == 0,
          free && facts.menu_flags[1] == 0 && !online_with_session()};
}

bool Engine::request_message_58() {
  if (menu_barred() || !menu_entries().first) return false;
  menu_level_ = 0;
  message_58_wanted_ = true;
  return true;
}

bool Engine::draw_round() {
  if (menu_barred()) return false;
  if (online_with_session()) {
    note_fidelity("a network match's draw");
    return false;
  }
  if (!menu_entries().draw) return false;
  round_end_.draw();
  simulation_->post_message_117(state_, options_.observer);
  menu_level_ = 0;
  return true;
}

bool Engine::quit_round() {
  if (menu_barred()) return false;
  if (auto* online = session()) {
    round_end_.quit_online();
    send_quit(*online);
  } else {
    round_end_.quit();
    simulation_->post_message_117(state_, options_.observer);
  }
  quit_here_ = true;
  menu_level_ = 0;
  return true;
}

void Engine::forget_session() {
  if (auto* online = std::get_if<OnlineMode>(&mode_)) online->session = nullptr;
}

void Engine::record_round_end() {
  if (!options_.record) return;
  recorded_.push_back({kinds::kRoundEnd, 0, {static_cast<std::uint32_t>(round_end_.reason()), 0}, 8});
}

}  // namespace pvr::match_engine
