/// @file match_step.cpp One turn of a match: the turn's input and interface
/// actions, the world and the sound kept in time, the steps that are due
/// (a live match's frames, a recording's frames), and the end of the round
/// noticed.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controls/frame_sounds.h"
#include "controls/match_input/input_context.h"
#include "controls/weapon_panel/weapon_panel_input.h"
#include "game/match.h"
#include "game/match_internal.h"
#include "game/world/match_world.h"
#include "sdl/basics.h"

namespace pvr::game {

namespace {

/// The simulation's notes of what it doesn't model, joined. The engine's
/// own notes stop no round: a live match goes on without an instant replay
/// it can't play.
std::string joined_notes(const match_engine::Engine& engine) {
  return fmt::format("{}", fmt::join(engine.state().fidelity_notes, ", "));
}

bool has_notes(const match_engine::Engine& engine) { return !engine.state().fidelity_notes.empty(); }

/// The interface sounds a match plays: all with priority 8 at full volume.
constexpr std::uint16_t kKeyClickSound = 116;
constexpr std::uint16_t kKeyEraseSound = 117;
constexpr std::uint16_t kCursorSelectSound = 119;
constexpr std::uint16_t kWarningBeepSound = 120;
constexpr std::int32_t kUiSoundPriority = 8;

void play_ui_sound(sound::MatchSound* sound, std::uint16_t id, std::uint8_t fixed) {
  if (sound) sound->play({.sound = id, .fixed = fixed, .priority = kUiSoundPriority, .volume = 0x10000});
}

/// Logs each of this machine's keys' notes; the match input gives each one
/// once per match.
void note_keys(controls::MatchInput& input) {
  for (const std::string_view note : input.take_notices()) {
    spdlog::warn("this machine's keys reached what they don't do yet: {}", note);
  }
}

/// The round stops where the simulation met what it doesn't model; true
/// when it did.
bool stop_at_notes(Match::Playing& p) {
  if (!has_notes(p.engine)) return false;
  p.end = {2, true};
  spdlog::warn("the match stops at step {}: the sim doesn't do {} yet", p.steps, joined_notes(p.engine));
  return true;
}

/// The turn's frame input for the match input's take_frame.
controls::FrameFlags frame_flags(const Match::Playing& p, controls::KeyState& keys) {
  controls::FrameFlags flags;
  flags.elapsed = p.pacing.elapsed_steps(p.ticker.elapsed_ms());
  flags.spare = -1;
  flags.replaying = !p.live;
  flags.recording = p.live && p.engine.options().record;
  flags.online = p.online != nullptr;
  flags.replay_request = p.live && p.engine.replay_pending();
  flags.drag_threshold = keys.motion.dx == 0 && keys.motion.dy == 0 ? 256 : 0;
  flags.camera_hold = p.world ? static_cast<std::uint32_t>(p.world->camera().hold()) : 0;
  flags.round_phase = static_cast<std::uint32_t>(p.engine.round_end().phase());
  return flags;
}

/// The world's part of an interface action (both kinds of match); true
/// when the action was one of the world's.
bool act_on_world(Match::Playing& p, const controls::UiAction& action) {
  MatchWorld* world = p.world.get();
  const sim::MatchState& state = p.engine.state();
  return std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, controls::ui::ToggleView>) {
          if (world) world->toggle_view(a.toggle, state);
        } else if constexpr (std::is_same_v<A, controls::ui::EnergyToggle>) {
          if (world) world->request_energy_toggle();
        } else if constexpr (std::is_same_v<A, controls::ui::ScrollView>) {
          if (world) world->scroll_view(a.x, a.y);
        } else if constexpr (std::is_same_v<A, controls::ui::TeamAction>) {
          if (world) world->team_action(state, a.team, a.x);
        } else if constexpr (std::is_same_v<A, controls::ui::ChatClosed> ||
                             std::is_same_v<A, controls::ui::HistoryClosed>) {
          if (world) world->cancel_phone();
        } else {
          return false;
        }
        return true;
      },
      action);
}

/// The sounds of a live turn's actions, played for the whole list first.
void play_action_sounds(Match::Playing& p, const std::vector<controls::UiAction>& actions) {
  if (!p.heard.sound) return;
  for (const controls::UiAction& action : actions) {
    if (std::holds_alternative<controls::ui::CutEffects>(action)) {
      p.heard.sound->cut_effects();
    } else if (std::holds_alternative<controls::ui::WarningBeep>(action)) {
      play_ui_sound(p.heard.sound, kWarningBeepSound, 0);
    } else if (const auto* key = std::get_if<controls::ui::KeySound>(&action)) {
      play_ui_sound(p.heard.sound, key->erase ? kKeyEraseSound : kKeyClickSound, 1);
    }
  }
}

/// The sounds the match input asked for in its frame: the cursor's select
/// or the warning beep.
void play_input_sounds(Match::Playing& p, const std::vector<std::uint8_t>& requests) {
  for (const std::uint8_t request : requests) {
    if (request == 0) continue;
    play_ui_sound(p.heard.sound, request == controls::kSoundCursorSelect ? kCursorSelectSound : kWarningBeepSound, 0);
  }
}

/// A live turn's actions: the instant-replay request and the world's; a
/// recording's are ignored.
void act_live(Match::Playing& p, const controls::UiAction& action) {
  if (act_on_world(p, action)) return;
  if (std::holds_alternative<controls::ui::AskReplay>(action)) p.engine.ask_instant_replay();
}

/// A recording's turn actions: speed, single steps, the frame to run fast
/// to, playing again, fast to the end, and the world's; the live ones are
/// ignored.
void act_recording(Match::Playing& p, const controls::UiAction& action) {
  if (act_on_world(p, action)) return;
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, controls::ui::ReplaySpeed>) {
          p.pacing.set_speed(a.speed, a.second);
        } else if constexpr (std::is_same_v<A, controls::ui::SingleStep>) {
          p.pacing.step_once();
        } else if constexpr (std::is_same_v<A, controls::ui::MarkFrame>) {
          p.fast_to_frame = static_cast<std::uint32_t>(a.frame);
        } else if constexpr (std::is_same_v<A, controls::ui::ClearMark>) {
          p.fast_to_frame = 0;
        } else if constexpr (std::is_same_v<A, controls::ui::SecondFlag>) {
          p.play_again_wanted = true;
        } else if constexpr (std::is_same_v<A, controls::ui::MatchFlag>) {
          p.fast_to_end = true;
        }
      },
      action);
}

/// What the input's view keys hold every turn, handed to the world: the
/// camera lock (kept while the chat line is open) and the held view.
void hand_view_marks(MatchWorld& world, const controls::MatchInput& input) {
  world.set_camera_lock(input.view_marks().camera_lock_held);
  world.set_view_held(input.view_marks().view_held);
}

/// The world's queued sound reports, handed to the sound as one-shot
/// sounds (the world's queue is emptied either way).
void hand_sound_reports(Match::Playing& p) {
  if (!p.world) return;
  for (const sim::events::SoundPlay& report : p.world->take_sound_requests()) {
    if (p.heard.sound) p.heard.sound->hear(sim::Event{report});
  }
}

// --- The stages of a turn -----------------------------------------------

/// An online round that was counted: its session is gone.
bool session_gone(const Match::Playing& p) { return p.online && !p.online->session(); }

/// The start of every turn that steps: the display ticks it brings, the
/// session's clock (which keeps its time while the match is held and after
/// the round's end), and the time stepping records.
std::uint64_t start_turn(Match::Playing& p, std::uint64_t now_ms) {
  const std::uint64_t ticks = p.ticker.tick(now_ms);
  if (p.online) p.online->session_clock(now_ms);
  p.last_step_ms = now_ms;
  return ticks;
}

/// A live turn's frame of the match input and what it gives: the chat
/// messages to the engine, the interface actions with their sounds, the
/// input's own sounds, the view marks and the chat state to the world.
void take_live_frame(Match::Playing& p, controls::KeyState& keys) {
  controls::MatchInput& input = p.live->input();
  input.take_frame(p.engine.state(), keys, frame_flags(p, keys));
  const std::vector<sim::InputMessage> chat = input.take_frame_messages();
  p.engine.take_chat(chat);
  const std::vector<controls::UiAction> actions = input.take_ui_actions();
  play_action_sounds(p, actions);
  play_input_sounds(p, input.take_sound_requests());
  for (const controls::UiAction& action : actions) act_live(p, action);
  if (p.world) {
    hand_view_marks(*p.world, input);
    p.world->set_chat_state(input.away());
  }
  note_keys(input);
}

/// A recording's turn of its input: its actions carried out, the turn's
/// presses answered, the view marks to the world.
void take_recording_frame(Match::Playing& p, controls::KeyState& keys) {
  p.replay_input->take_frame(p.engine.state(), keys, frame_flags(p, keys));
  for (const controls::UiAction& action : p.replay_input->take_ui_actions()) act_recording(p, action);
  keys.forget_taps();
  if (p.world) hand_view_marks(*p.world, *p.replay_input);
  note_keys(*p.replay_input);
}

/// Once per turn: the display ticks counted into the engine (live), the
/// sound brought up to the state, the world shown for every tick.
void update_turn(Match::Playing& p, std::uint64_t ticks) {
  const sim::MatchState& state = p.engine.state();
  if (p.live) {
    for (std::uint64_t i = 0; i < ticks; ++i) p.engine.count_frame();
  }
  if (p.heard.sound) {
    p.heard.sound->set_fade(p.engine.round_end().fade());
    p.heard.sound->set_quiet(p.fast_to_end, static_cast<std::int32_t>(p.fast_to_frame));
    p.heard.sound->frame(state, p.world ? p.world->listener() : audio::Listener{0, 640});
    for (std::uint64_t i = 0; i < ticks; ++i) p.heard.sound->update_loops(state);
  }
  if (!p.world) return;
  for (std::uint64_t i = 0; i < ticks; ++i) {
    p.world->show_state(state);
    ++p.ticks_shown;
  }
  hand_sound_reports(p);
  const ViewSmoothing smoothing = view_smoothing(p.ticker.elapsed_ms());
  p.elapsed_steps += static_cast<std::uint32_t>(smoothing.elapsed);
  p.world->set_menu_state(p.engine.menu_level());
  const TurnRates rates = make_turn_rates(static_cast<std::int32_t>(p.ticker.elapsed_ms()));
  p.world->tick_chat(p.last_step_ms, static_cast<std::int32_t>(ticks), rates);
  p.world->update_turn(state, rates);
}

/// The live frames due this turn, the ones past the first told to the
/// engine as extra frames; true when any step ran.
bool take_due_steps(Match::Playing& p, controls::KeyState& keys) {
  const std::uint64_t steps_before = p.steps;
  const std::uint64_t frames = p.due_frames(keys);
  if (frames > 0) p.engine.add_extra_frames(static_cast<std::int32_t>(frames - 1));
  return p.steps != steps_before;
}

/// What a live turn leaves for the world: the turn's chat lines go to its
/// phone and chat band, and the weapon panel's picture follows the panel's
/// changes of the turn.
void show_live_turn(Match::Playing& p) {
  const std::vector<sim::InputMessage> lines = p.engine.take_chat_lines();
  if (!p.world) return;
  p.world->hear_commands(lines);
  controls::MatchInput& input = p.live->input();
  if (auto* panel = dynamic_cast<controls::WeaponPanelInput*>(&input.panel())) {
    p.world->draw_weapon_panel_picture(p.engine.state(), panel->panel(), input.claims().pointer_claims);
  }
}

/// One display frame of a recording: the engine plays its recording, where
/// its messages ran out is noted, and the end of the round is noticed.
void play_one_frame(Match::Playing& p) {
  if (p.end.ended) return;
  const match_engine::StepsTaken taken = p.engine.advance_frame();
  p.steps += taken.steps;
  if (!p.ran_out_at) {
    const match_engine::HeardQueue* queue = p.engine.heard_queue();
    if (queue && queue->ran_out()) {
      p.ran_out_at = p.steps;
      spdlog::info("the recording ran out at step {}", p.steps);
    }
  }
  if (stop_at_notes(p)) return;
  if (taken.state != 2) return;
  if (p.engine.round_end().phase() == 5) {
    p.end = {0, true};
    spdlog::info("the round ended at step {}", p.steps);
    return;
  }
  p.end = {1, true};
  spdlog::info("the match stopped at step {}, {} steps past the recording, before the round ended", p.steps,
               p.steps - p.ran_out_at.value_or(p.steps));
}

/// A recording's frames of the turn within its wall-time budget: as many as
/// it takes to catch up with the frame to run fast to (or with the end),
/// otherwise the ones the pacing clock says are due.
void play_due_recording_frames(Match::Playing& p) {
  const std::uint64_t elapsed = p.ticker.elapsed_ms();
  const std::uint64_t budget = p.pacing.budget(elapsed);
  const std::uint64_t start = p.wall_now();
  const auto catching = [&p] { return p.fast_to_end || p.engine.state().frame_block.frame < p.fast_to_frame; };
  if (catching()) {
    p.pacing.carry = 0;
    while (catching() && !p.end.ended) {
      play_one_frame(p);
      if (p.wall_now() - start > budget) break;
    }
  } else {
    const std::uint64_t due = p.pacing.due(elapsed);
    for (std::uint64_t i = 0; i < due && !p.end.ended; ++i) {
      if (p.heard.sound) p.heard.sound->set_fade(p.engine.round_end().fade());
      play_one_frame(p);
      if (p.wall_now() - start > budget) break;
    }
  }
}

}  // namespace

std::uint64_t Match::Playing::wall_now() const { return wall_ns ? wall_ns() : sdl::ticks_ns(); }

std::uint64_t Match::Playing::due_frames(controls::KeyState& keys) {
  const std::uint64_t elapsed = ticker.elapsed_ms();
  const std::uint64_t budget = pacing.budget(elapsed);
  const std::uint64_t start = wall_now();
  const std::uint64_t due = pacing.due(elapsed);
  if (due == 0) return 0;
  controls::MatchInput& input = live->input();
  match_engine::LiveInput* source = script ? script.get() : static_cast<match_engine::LiveInput*>(live.get());
  std::uint64_t frames = 0;
  while (!end.ended) {
    if (heard.sound) heard.sound->set_fade(engine.round_end().fade());
    live->set_key_state(&keys);
    // While this machine's player types, the engine is held; a recorded
    // round's pointer motion goes to the open line, not to the round.
    const bool hold = input.typing();
    engine.set_input_hold(hold);
    if (hold && engine.options().record) {
      const controls::ChatLine* line = input.chat_line();
      if (line != nullptr && line->pointer_claim != -1 &&
          input.claims().pointer_claims.rank(line->pointer_claim) == 0) {
        (void)keys.take_pointer_motion();
      }
    }
    const std::uint64_t n = engine.set_live_input(source);
    // What this machine's keys reached is read before the update clears it.
    note_keys(input);
    if (n != 0) input.update_input(engine.state(), keys);
    live->set_key_state(nullptr);
    steps += n;
    if (!stop_at_notes(*this) && engine.round_end().phase() == 5) {
      end = {0, true};
      // The recording's step: an instant replay's steps are shown, not
      // taken, and every machine of an online round takes the same ones.
      spdlog::info("the round ended at step {}", engine.recorded_steps());
    }
    ++frames;
    if (wall_now() - start > budget || frames >= due) break;
  }
  return frames;
}

void Match::step(std::uint64_t now_ms, controls::KeyState& keys) {
  // Once an online round is counted nothing steps, not even the ticker.
  if (session_gone(*playing_)) return;
  const std::uint64_t ticks = start_turn(*playing_, now_ms);
  if (playing_->live) {
    Playing& p = *playing_;
    // Held by the in-match menu's pause, the match takes no steps.
    if (p.held) return;
    const bool menu_asked = !p.end.ended && menu_turn(p, keys);
    if (!p.end.ended) take_live_frame(p, keys);
    update_turn(p, ticks);
    const bool stepped = take_due_steps(p, keys);
    // A press released before this turn's frame and steps asked about it
    // was answered by them; one that no step has seen yet waits for one.
    if (stepped || menu_asked) keys.forget_taps();
    show_live_turn(p);
  } else {
    if (!playing_->end.ended) take_recording_frame(*playing_, keys);
    // Playing again puts new playing state in place of the old.
    if (std::exchange(playing_->play_again_wanted, false)) play_again();
    update_turn(*playing_, ticks);
    play_due_recording_frames(*playing_);
  }
  if (playing_->end.ended) drop_sound(*playing_);
}

void Match::play_recording_frame() { play_one_frame(*playing_); }

}  // namespace pvr::game
