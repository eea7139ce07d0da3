/// @file match.cpp The match's playing state, made for a live round or for a
/// recording, with the engine's options and observer wired to the world and
/// the sound; the match's own few parts: its keys held or let go with the
/// window, its scripted input, its end.
#include "game/match.h"

#include <spdlog/spdlog.h>

#include <memory>
#include <optional>
#include <utility>

#include "controls/chat/chat_input.h"
#include "controls/match_input/view_keys_input.h"
#include "controls/weapon_panel/weapon_panel_input.h"
#include "game/chat/screen_chat_host.h"
#include "game/match_internal.h"
#include "game/resources/match_resources.h"
#include "game/sound_wiring/sound_wiring.h"
#include "game/view_makers/shown_art.h"
#include "game/world/match_world.h"

namespace pvr::game {

namespace {

/// The player's bindings with none for opening the chat line.
controls::ActionBindings without_chat(const controls::ActionBindings& bindings) {
  controls::ActionBindings copy = bindings;
  copy.set_bindings(controls::Action::open_chat, {});
  return copy;
}

/// The pieces a live match's input drives: the weapon panel, the chat line
/// and the view keys.
controls::InputPieces live_pieces() {
  controls::InputPieces pieces;
  pieces.panel = std::make_unique<controls::WeaponPanelInput>();
  pieces.chat = std::make_unique<controls::ChatLineInput>();
  pieces.view = std::make_unique<controls::ViewKeysInput>();
  return pieces;
}

/// The pieces a recording's input drives: the view keys.
controls::InputPieces recording_pieces() {
  // The panel and chat pieces stay null, so a recording's input has neither.
  controls::InputPieces pieces;
  pieces.view = std::make_unique<controls::ViewKeysInput>();
  return pieces;
}

}  // namespace

/// The end of a round: the sound is stopped and let go (the audio output
/// may still hold its own owner).
void drop_sound(Match::Playing& p) {
  // heard.sound is a plain pointer to what p.sound owns, so it is used first, then cleared, and
  // only then is the owner let go. Later events then find null instead of a dangling pointer. A
  // match without sound passes through unchanged.
  if (p.heard.sound) p.heard.sound->stop();
  p.heard.sound = nullptr;
  p.sound.reset();
}

// --- The playing state --------------------------------------------------

Match::Playing::Playing(protocol::wagame::RecordedBody recorded, sim::MatchState start,
                        const sim::setup::SettingsBlock& settings_block, std::uint32_t checksum, bool implied,
                        const std::filesystem::path& game_folder, utils::Bytes land_bytes,
                        std::shared_ptr<sound::MatchSound> match_sound, const controls::ActionBindings& player_bindings,
                        std::unique_ptr<match_engine::Simulation> sim)
    : recording(std::move(recorded)),
      start_checksum(checksum),
      frames_implied(implied),
      bindings(player_bindings),
      settings(settings_block),
      game(game_folder),
      land(std::move(land_bytes)),
      sound(std::move(match_sound)),
      replay_input(std::make_unique<controls::MatchInput>(
          controls::KeyTable(without_chat(player_bindings), controls::default_contexts()), recording_pieces())),
      pacing(PacingClock::make(static_cast<std::int32_t>(start.frame_time_scale))),
      simulation(std::move(sim)),
      check(std::in_place, *simulation, nullptr, static_cast<std::int32_t>(checksum)),
      engine(*simulation, std::move(start), static_cast<std::int32_t>(checksum), told(),
             match_engine::HeardQueue(recording, frames_implied)) {
  heard.sound = sound.get();
}

// The live match, played online when it is given a link and locally when not. The pacing reads
// built.state before the engine moves it away, so pacing must be declared before engine, and the
// caller can't use that state afterwards. The comma expression sets heard.input before told()
// runs, so the observer already has its input when the engine is made.
Match::Playing::Playing(sim::setup::BuiltMatch& built, const sim::setup::SettingsBlock& settings_block,
                        std::int32_t checksum, const std::filesystem::path& game_folder, utils::Bytes land_bytes,
                        std::shared_ptr<sound::MatchSound> match_sound, const controls::ActionBindings& player_bindings,
                        std::optional<RoundRecord> record, std::unique_ptr<match_engine::Simulation> sim,
                        std::unique_ptr<OnlineLink> online_link)
    : settings(settings_block),
      game(game_folder),
      land(std::move(land_bytes)),
      sound(std::move(match_sound)),
      live(std::make_unique<controls::LiveKeys>(player_bindings, live_pieces())),
      pacing(PacingClock::make(static_cast<std::int32_t>(built.state.frame_time_scale))),
      round_record(std::move(record)),
      online(std::move(online_link)),
      simulation(std::move(sim)),
      engine(*simulation, std::move(built.state), checksum, (heard.input = &live->input(), told()),
             online ? match_engine::EngineMode{match_engine::OnlineMode{online->session(), live.get()}}
                    : match_engine::EngineMode{match_engine::LiveMode{live.get()}}) {
  heard.sound = sound.get();
}

Match::Playing::~Playing() = default;

// Both constructors call this while initialising engine, so check and round_record must be
// declared before engine: members are built in the order of declaration, not of the initialiser
// list. The callbacks test world when they run, so it may be set later.
match_engine::EngineOptions Match::Playing::told() {
  match_engine::EngineOptions options;
  // The match's time in 64ths of a second, as stepping last recorded it.
  options.clock = [this] { return last_step_ms * 64 / 1000; };
  // The engine keeps a pointer into this object and the callbacks capture this, so a Playing must
  // stay at its address. Match holds it through a unique_ptr, so moving a Match doesn't move it.
  options.observer = &heard;
  // Only the recording constructor makes a check, so a live match gets no step_ahead callback.
  if (check) {
    options.step_ahead = [this](const sim::MatchState& state, const match_engine::StepAhead& ahead) {
      // Once the match has parted from its recording, later steps are neither compared nor warned
      // about. The warning counts steps from one: step 0 is told as step 1.
      if (check->parted()) return;
      if (check->check_step(state, ahead.items)) return;
      spdlog::warn("the match parts from its recording at step {}: {}; from here on it may not show what was played",
                   check->parting().step + 1, check->describe_parting());
    };
  }
  options.taken_step = [this](const sim::MatchState& state, const match_engine::TakenStep& taken) {
    // The check follows steps only until the parting, but the world is told of each step taken, so
    // the picture goes on.
    if (check && !check->parted()) check->after_step(state, taken);
    if (world) world->step_taken(state);
  };
  options.replayed = [this](const sim::MatchState& state) {
    if (!world) return;
    // The state is shown first, then the sounds the world asks for are taken. They go straight to
    // the sound and not through on_event, so the input and the world don't get them as events.
    world->show_state(state);
    for (const sim::events::SoundPlay& report : world->take_sound_requests()) {
      if (heard.sound) heard.sound->hear(sim::Event{report});
    }
  };
  options.record = round_record.has_value();
  options.count_frames = true;
  tell_sound(options, heard.sound);
  return options;
}

// Each of the three may be null: a recording sets no input, and drop_sound clears the sound.
void Match::Playing::Heard::on_event(const sim::Event& event) {
  if (input) input->observe(event);
  if (world) world->on_event(event);
  if (sound) sound->hear(event);
}

// --- The match ----------------------------------------------------------

Match::Match(std::unique_ptr<Playing> playing) : playing_(std::move(playing)) {}
// Defaulted here because destroying a unique_ptr needs the whole Playing type. A moved-from Match
// holds null, and its other methods would dereference it, so it may only be assigned to or
// destroyed.
Match::Match(Match&&) noexcept = default;
Match& Match::operator=(Match&&) noexcept = default;
Match::~Match() = default;

// Does nothing for a recording or when the state is already as asked, so repeated calls don't drop
// or restore the keys again.
void Match::hold(bool held, controls::KeyState& keys) {
  Playing& p = *playing_;
  if (!p.live || p.held == held) return;
  p.held = held;
  p.engine.set_paused(held);
  if (held) {
    keys.lose_focus();
  } else {
    keys.restore_from_scancodes();
  }
}

bool Match::wants_text() const { return playing_->live && playing_->live->input().typing(); }

// True only when a live match comes back from being minimised; minimising, a repeated call and a
// recording give false. Unlike hold it doesn't pause the engine, and it marks the keys as focused
// itself.
bool Match::set_minimised(bool minimised, controls::KeyState& keys) {
  Playing& p = *playing_;
  if (!p.live || p.minimised == minimised) return false;
  p.minimised = minimised;
  if (minimised) {
    keys.lose_focus();
    return false;
  }
  keys.focused = true;
  keys.restore_from_scancodes();
  return true;
}

// The match owns the script from here on, and one set earlier is destroyed.
void Match::set_scripted_input(std::unique_ptr<match_engine::LiveInput> script) {
  playing_->script = std::move(script);
}

bool Match::has_live_input() const { return playing_->live != nullptr; }

MatchEnd Match::end() const { return playing_->end; }

bool Match::quit_here() const { return playing_->engine.quit_here(); }

// The caller shares ownership, so the sound can outlive drop_sound, after which this gives null.
std::shared_ptr<sound::MatchSound> Match::sound() const { return playing_->sound; }

}  // namespace pvr::game
