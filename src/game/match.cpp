/// @file match.cpp The match and its playing state, made from a recording or
/// an offline round's set-up, its loading operations, its stepping and the
/// saving of its round's recording.
#include "game/match.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/maps/files/map_file.h"
#include "controls/chat/chat_input.h"
#include "controls/frame_sounds.h"
#include "controls/match_input/input_context.h"
#include "controls/match_input/view_keys_input.h"
#include "controls/weapon_panel/weapon_panel_input.h"
#include "filesystem/file_checks.h"
#include "game/chat/chat_panel.h"
#include "game/chat/screen_chat_host.h"
#include "game/loading/match_loading.h"
#include "game/loading/sim_resources.h"
#include "game/resources/match_resources.h"
#include "game/sound_wiring/sound_wiring.h"
#include "game/view_makers/match_view_makers.h"
#include "game/view_makers/shown_art.h"
#include "game/world/match_world.h"
#include "match_engine/engine/game_simulation.h"
#include "match_engine/recordings/header_request.h"
#include "match_engine/recordings/recording_map.h"
#include "protocol/wagame_container.h"
#include "sdl/basics.h"
#include "sim/setup/round_counting.h"

namespace pvr::game {

namespace {

/// The game's 8-bit text as a log shows it: bytes 32 to 126 stay, the
/// others become "?", up to the first NUL.
std::string shown_bytes(std::span<const std::byte> bytes) {
  std::string text;
  for (const std::byte b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    if (c == 0) break;
    text.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : '?');
  }
  return text;
}

/// The simulation's notes of what it doesn't model, joined. The engine's
/// own notes stop no round: a live match goes on without an instant replay
/// it can't play.
std::string joined_notes(const match_engine::Engine& engine) {
  return fmt::format("{}", fmt::join(engine.state().fidelity_notes, ", "));
}

bool has_notes(const match_engine::Engine& engine) { return !engine.state().fidelity_notes.empty(); }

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
  controls::InputPieces pieces;
  pieces.view = std::make_unique<controls::ViewKeysInput>();
  return pieces;
}

/// This machine's teams as the settings block gives them: each team of the
/// local player as its colour's chat target, in team order, and the mask of
/// their colours.
struct OwnTeams {
  std::vector<std::int32_t> targets;
  std::uint32_t colours = 0;
};

OwnTeams own_teams(const sim::setup::SettingsBlock& settings) {
  OwnTeams own;
  const std::int8_t me = settings.local_record[0];
  const std::size_t count = std::min<std::size_t>(settings.team_count, settings.teams.size());
  for (std::size_t t = 0; t < count; ++t) {
    const sim::setup::RequestTeam& team = settings.teams[t];
    if (team.player != me || team.slot_alliance >= controls::kChatColours) continue;
    own.targets.push_back(controls::kChatFirstColour + team.slot_alliance);
    own.colours |= 1u << team.slot_alliance;
  }
  return own;
}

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

/// The end of a round: the sound is stopped and let go (the audio output
/// may still hold its own owner).
void drop_sound(Match::Playing& p) {
  if (p.heard.sound) p.heard.sound->stop();
  p.heard.sound = nullptr;
  p.sound.reset();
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

/// The in-match menu's frame of a live match, and what it asks applied: the
/// window minimised, the volume changed, its sounds played.
void menu_turn(Match::Playing& p, controls::KeyState& keys) {
  sound::MatchSound* sound = p.heard.sound;
  const PanelResult result =
      panel_input(p.panel_claims, p.engine, p.live->input(), keys, p.resources.get(), p.settings, menu_context(p));
  if (result.minimise) p.minimise_wanted = true;
  if (result.volume) {
    const std::int32_t percent = percent_of_menu_volume(*result.volume);
    p.volume_change = percent;
    if (sound) sound->set_volume(percent);
  }
  if (sound) {
    for (const SoundRequest& request : result.sounds) sound->play(request);
  }
}

}  // namespace

PanelContext menu_context(const Match::Playing& p) {
  const sound::MatchSound* sound = p.heard.sound;
  return {p.online != nullptr, sound ? menu_volume_of_percent(sound->volume()) : 0x10000};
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

void Match::Playing::make_chat_host(std::int32_t width, std::int32_t height) {
  if (!live || !resources) return;
  live->input().set_chat_host(nullptr);
  chat_host = std::make_unique<ScreenChatHost>(width, height, resources->text_driver());
  live->input().set_chat_host(chat_host.get());
  live->input().refit_chat();
}

match_engine::EngineOptions Match::Playing::told() {
  match_engine::EngineOptions options;
  // The match's time in 64ths of a second, as stepping last recorded it.
  options.clock = [this] { return last_step_ms * 64 / 1000; };
  options.observer = &heard;
  if (check) {
    options.step_ahead = [this](const sim::MatchState& state, const match_engine::StepAhead& ahead) {
      if (check->parted()) return;
      if (check->check_step(state, ahead.items)) return;
      spdlog::warn("the match parts from its recording at step {}: {}; from here on it may not show what was played",
                   check->parting().step + 1, check->describe_parting());
    };
  }
  options.taken_step = [this](const sim::MatchState& state, const match_engine::TakenStep& taken) {
    if (check && !check->parted()) check->after_step(state, taken);
    if (world) world->step_taken(state);
  };
  options.replayed = [this](const sim::MatchState& state) {
    if (!world) return;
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

void Match::Playing::Heard::on_event(const sim::Event& event) {
  if (input) input->observe(event);
  if (world) world->on_event(event);
  if (sound) sound->hear(event);
}

// --- The match ----------------------------------------------------------

Match::Match(std::unique_ptr<Playing> playing) : playing_(std::move(playing)) {}
Match::Match(Match&&) noexcept = default;
Match& Match::operator=(Match&&) noexcept = default;
Match::~Match() = default;

std::int32_t Match::load_step_count() const { return count_load_steps(playing_->settings.team_count); }

std::function<void(std::int32_t, std::uint64_t)> Match::loading_peers() const {
  OnlineLink* online = playing_->online.get();
  if (!online) return {};
  return [online](std::int32_t percent, std::uint64_t now_ms) { online->tell_loading(percent, now_ms); };
}

std::expected<void, std::string> Match::load_sound(const MatchLoadSteps& steps) {
  Playing& p = *playing_;
  if (!p.pending_request || p.resources || p.world) {
    return std::unexpected(std::string("a match's sound is loaded once, before its art"));
  }
  p.sound = load_sound_told(*p.pending_request, p.settings, p.game, steps);
  p.heard.sound = p.sound.get();
  p.pending_request.reset();
  return {};
}

std::expected<void, std::string> Match::load_art(std::int32_t width, const std::function<void()>& step) {
  Playing& p = *playing_;
  if (p.resources || p.world || p.steps != 0) {
    return std::unexpected(std::string("a match's art is loaded once, before it is shown"));
  }
  // The art reads the settings block only; the record's tail stays empty.
  auto record = std::make_unique<sim::setup::SettingsRecord>();
  record->block = p.settings;
  auto resources = load_match_art(p.game, "English", p.land, *record, width, step, match_view_makers());
  if (!resources) return std::unexpected(std::move(resources.error()));
  p.resources = std::move(*resources);
  return {};
}

void Match::Playing::make_world(std::int32_t width, std::int32_t height, const MatchLook& look) {
  // The new art first: the old world may still point into the old art.
  auto art = make_shown_art(*resources);
  auto made = std::make_unique<MatchWorld>(art->world, request, engine.state(), width, height, look, renderer == 1);
  world = std::move(made);
  shown_art = std::move(art);
  heard.world = world.get();
  shown = ShownAs{width, height, look};
  if (live) set_up_chat(width, height);
}

void Match::Playing::set_up_chat(std::int32_t width, std::int32_t height) {
  controls::MatchInput& input = live->input();
  input.set_caption_height(resources ? resources->chat_font_height() : 0);
  const std::vector<std::string> names = player_names(request);
  const std::vector<std::string_view> name_views(names.begin(), names.end());
  const OwnTeams own = own_teams(settings);
  const controls::ChatDescription description{.players = name_views,
                                              .own_player = settings.local_record[0],
                                              .by_player = online != nullptr,
                                              .targets = own.targets,
                                              .colour_mask = own.colours};
  input.set_up_chat(controls::ChatSettings{.open_lines = 0, .history_lines = -1, .history_open = 0}, description,
                    height);
  // The chat line gets its screen: the host measures with the art's fonts
  // at this size.
  make_chat_host(width, height);
  world->set_chat_line(input.chat_line());
  // The chat band's sidebar keeps a row for each of the table's colour
  // targets.
  const std::array<std::int32_t, 24> table = controls::chat_target_table(description);
  std::array<std::int32_t, 16> team_targets{};
  std::copy(table.begin() + 8, table.end(), team_targets.begin());
  world->make_chat_panel(team_targets);
}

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
      spdlog::info("the round ended at step {}", steps);
    }
    ++frames;
    if (wall_now() - start > budget || frames >= due) break;
  }
  return frames;
}

void Match::step(std::uint64_t now_ms, controls::KeyState& keys) {
  Playing* p = playing_.get();
  // Once an online round is counted its session is gone and nothing steps,
  // not even the ticker.
  if (p->online && !p->online->session()) return;
  const std::uint64_t ticks = p->ticker.tick(now_ms);
  // The session keeps its time while the match is held and after the
  // round's end.
  if (p->online) p->online->session_clock(now_ms);
  p->last_step_ms = now_ms;
  if (p->live) {
    if (p->held) return;
    // While the in-match menu is open no step runs: the menu's frame is what
    // asks about the turn's presses.
    bool menu_asked = false;
    if (!p->end.ended) {
      menu_asked = p->engine.menu_level() != 0;
      menu_turn(*p, keys);
      menu_asked = menu_asked || p->engine.menu_level() != 0;
      controls::MatchInput& input = p->live->input();
      input.take_frame(p->engine.state(), keys, frame_flags(*p, keys));
      const std::vector<sim::InputMessage> chat = input.take_frame_messages();
      p->engine.take_chat(chat);
      const std::vector<controls::UiAction> actions = input.take_ui_actions();
      play_action_sounds(*p, actions);
      for (const std::uint8_t request : input.take_sound_requests()) {
        if (request == 0) continue;
        play_ui_sound(p->heard.sound, request == controls::kSoundCursorSelect ? kCursorSelectSound : kWarningBeepSound,
                      0);
      }
      for (const controls::UiAction& action : actions) act_live(*p, action);
      if (p->world) {
        hand_view_marks(*p->world, input);
        p->world->set_chat_state(input.away());
      }
      note_keys(input);
    }
    update_turn(*p, ticks);
    const std::uint64_t steps_before = p->steps;
    const std::uint64_t frames = p->due_frames(keys);
    if (frames > 0) p->engine.add_extra_frames(static_cast<std::int32_t>(frames - 1));
    // A press released before this turn's frame and steps asked about it
    // was answered by them; one that no step has seen yet waits for one.
    if (p->steps != steps_before || menu_asked) keys.forget_taps();
    // The turn's chat lines go to the world's phone and chat band.
    const std::vector<sim::InputMessage> lines = p->engine.take_chat_lines();
    if (p->world) {
      p->world->hear_commands(lines);
      // The weapon panel's picture follows the panel's changes of the turn.
      controls::MatchInput& input = p->live->input();
      if (auto* panel = dynamic_cast<controls::WeaponPanelInput*>(&input.panel())) {
        p->world->draw_weapon_panel_picture(p->engine.state(), panel->panel(), input.claims().pointer_claims);
      }
    }
  } else {
    if (!p->end.ended) {
      p->replay_input->take_frame(p->engine.state(), keys, frame_flags(*p, keys));
      for (const controls::UiAction& action : p->replay_input->take_ui_actions()) act_recording(*p, action);
      keys.forget_taps();
      if (p->world) hand_view_marks(*p->world, *p->replay_input);
      note_keys(*p->replay_input);
    }
    if (p->play_again_wanted) {
      p->play_again_wanted = false;
      play_again();
      p = playing_.get();
    }
    update_turn(*p, ticks);
    const std::uint64_t elapsed = p->ticker.elapsed_ms();
    const std::uint64_t budget = p->pacing.budget(elapsed);
    const std::uint64_t start = p->wall_now();
    const auto catching = [p] { return p->fast_to_end || p->engine.state().frame_block.frame < p->fast_to_frame; };
    if (catching()) {
      p->pacing.carry = 0;
      while (catching() && !p->end.ended) {
        play_recording_frame();
        if (p->wall_now() - start > budget) break;
      }
    } else {
      const std::uint64_t due = p->pacing.due(elapsed);
      for (std::uint64_t i = 0; i < due && !p->end.ended; ++i) {
        if (p->heard.sound) p->heard.sound->set_fade(p->engine.round_end().fade());
        play_recording_frame();
        if (p->wall_now() - start > budget) break;
      }
    }
  }
  if (p->end.ended) drop_sound(*p);
}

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

std::expected<std::optional<match_engine::SavedRecording>, std::string> Match::save_recording() {
  Playing& p = *playing_;
  if (!p.round_record) return std::optional<match_engine::SavedRecording>{};
  if (!p.round_end_recorded) {
    p.engine.record_round_end();
    p.round_end_recorded = true;
  }
  // The record and the messages stay until the save succeeds, so that a
  // save that failed (a full disk, a folder that can't be written) can be
  // tried again.
  auto saved = match_engine::save_round_recording(*p.round_record, p.game, p.engine.recorded());
  if (!saved) return std::unexpected(std::move(saved.error()));
  p.round_record.reset();
  static_cast<void>(p.engine.take_recorded());
  spdlog::info("the round's recording is saved as {}", saved->file_name);
  return std::optional<match_engine::SavedRecording>(std::move(*saved));
}

std::optional<UnsavedRecording> Match::take_unsaved_recording() {
  Playing& p = *playing_;
  if (!p.round_record || !p.round_end_recorded) return std::nullopt;
  UnsavedRecording unsaved{std::move(*p.round_record), p.engine.take_recorded(), p.game};
  p.round_record.reset();
  return unsaved;
}

std::expected<match_engine::SavedRecording, std::string> save_unsaved_recording(const UnsavedRecording& unsaved) {
  auto saved = match_engine::save_round_recording(unsaved.record, unsaved.folder, unsaved.messages);
  if (saved) spdlog::info("the round's recording is saved as {}", saved->file_name);
  return saved;
}

std::optional<OfflineCounting> Match::take_counting() {
  std::optional<OfflineCounting> counting = std::move(playing_->counting);
  playing_->counting.reset();
  return counting;
}

std::string_view round_outcome_text(RoundOutcome outcome) {
  switch (outcome) {
    case RoundOutcome::goes_on:
      return "the match goes on";
    case RoundOutcome::over:
      return "the match is over";
    case RoundOutcome::back_to_setup:
      break;
  }
  return "back to Match setup";
}

std::optional<CountedRound> Match::count_round(std::uint32_t random) {
  std::optional<OfflineCounting> counting = take_counting();
  if (!counting || !counting->settings) return std::nullopt;
  const Playing& p = *playing_;
  const sim::setup::SettingsRecord& settings = *counting->settings;
  CountedRound counted;
  counted.next_map_seed = next_map_seed(counting->library_map, settings, p.game, random);
  // A round left before its end, or stopped by the recording or by what
  // the simulation doesn't model, counts nothing.
  if (!p.end.ended || p.end.how != 0) return counted;

  const sim::RoundResult result = sim::round_result(p.engine.state(), p.engine.round_end().reason());
  counted.winner_colour = counted_winner_colour(result, settings);
  auto next = sim::count_round(counting->request, settings, result);
  if (!next) {
    spdlog::warn("the round isn't counted: {}", next.error().text);
    return counted;
  }
  counted.outcome = round_outcome_of(next->outcome);
  if (counted.outcome != RoundOutcome::back_to_setup) {
    counted.next_round = FinishedRound{std::move(next->record), settings, result};
  }
  spdlog::info("the round is counted: {}", round_outcome_text(counted.outcome));
  return counted;
}

std::optional<CountedOnlineRound> Match::count_online_round(std::uint32_t random) {
  Playing& p = *playing_;
  if (!p.online || !p.online->session()) return std::nullopt;
  std::optional<sim::RoundResult> result;
  if (p.end.ended && p.end.how == 0) result = sim::round_result(p.engine.state(), p.engine.round_end().reason());
  // The engine lets go of the session before the count destroys it.
  p.engine.forget_session();
  CountedOnlineRound counted = p.online->count(result, p.game, random);
  drop_sound(p);
  spdlog::info("the online round is over at step {}", p.steps);
  return counted;
}

SetupChoices next_round_choices(const SetupChoices& choices, std::int32_t next_map_seed) {
  SetupChoices next = choices;
  next.map_seed = next_map_seed;
  if (auto* library = std::get_if<LibraryChoice>(&next.map)) library->number = next_map_seed;
  return next;
}

void Match::set_scripted_input(std::unique_ptr<match_engine::LiveInput> script) {
  playing_->script = std::move(script);
}

bool Match::has_live_input() const { return playing_->live != nullptr; }

bool Match::take_minimise_wanted() { return std::exchange(playing_->minimise_wanted, false); }

bool Match::ask_to_quit() {
  Playing& p = *playing_;
  if (!p.live || p.end.ended || p.held) return false;
  if (!ask_about_row(p.panel_claims, p.engine, p.live->input(), menu_pages(p.resources.get()), p.settings,
                     menu_context(p), kQuitRow)) {
    return false;
  }
  p.quit_asked = true;
  return true;
}

std::optional<bool> Match::take_quit_answer() {
  Playing& p = *playing_;
  if (!p.quit_asked) return std::nullopt;
  if (p.engine.round_end().reason() != 0) {
    p.quit_asked = false;
    return true;
  }
  if (p.engine.menu_level() != 2 || p.end.ended) {
    p.quit_asked = false;
    return false;
  }
  return std::nullopt;
}

std::optional<std::int32_t> Match::take_volume_change() {
  std::optional<std::int32_t> change = playing_->volume_change;
  playing_->volume_change.reset();
  return change;
}

std::optional<RecordingParting> Match::take_parting() {
  Playing& p = *playing_;
  if (!p.check || !p.check->parted() || p.parting_taken) return std::nullopt;
  p.parting_taken = true;
  return RecordingParting{p.check->parting().step + 1, p.check->describe_parting()};
}

MatchEnd Match::end() const { return playing_->end; }

bool Match::quit_here() const { return playing_->engine.quit_here(); }

std::expected<void, std::string> Match::show(std::int32_t width, std::int32_t height, const MatchLook& look) {
  Playing& p = *playing_;
  if (p.world || p.steps != 0) return std::unexpected(std::string("a match is shown once, before its first step"));
  if (p.pending_request) {
    if (p.resources) return std::unexpected(std::string("a match's sound is loaded once, before its art"));
    p.sound = load_match_sound(*p.pending_request, p.game, {});
    p.heard.sound = p.sound.get();
    p.pending_request.reset();
  }
  if (!p.resources) {
    if (auto loaded = load_art(width, {}); !loaded) return loaded;
  }
  p.make_world(width, height, look);
  if (p.sound) {
    const std::vector<std::int32_t> playlist = sound::random_playlist([] { return sdl::random_bits(); });
    p.sound->set_playlist(playlist);
  }
  return {};
}

MatchFrame Match::draw() {
  Playing& p = *playing_;
  MatchFrame frame;
  if (!p.world) return frame;
  const std::uint8_t level = p.engine.menu_level();
  p.world->set_menu_state(level == 1 || level == 2 ? level : 0);
  const match_engine::Engine& e = p.engine;
  const FrameTimes times{
      .step_fraction = p.end.ended ? 0 : static_cast<std::int32_t>(p.pacing.fraction()),
      .ticks_shown = static_cast<std::int32_t>(p.ticks_shown),
      .shown_time = static_cast<std::int32_t>(p.elapsed_steps),
      .replay_catch_up = e.replay_clock_frames(),
      .replay_end_frame = e.replay_start_frame(),
      .round_end_fade = screen_fade_ && p.renderer == 0 ? 0 : e.round_end().fade(),
      .replay_fade = e.replay_fade_value(),
  };
  WorldFrames drawn = p.world->draw_frame(e.state(), times);
  const auto picture = [](const WorldFrame& f) {
    return std::visit([](const auto& held) { return MatchPicture(held); }, f);
  };
  frame.main = picture(drawn.match);
  if (drawn.hud) frame.hud = picture(*drawn.hud);
  const PaletteColours& colours = p.world->palette();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    frame.palette[3 * i] = colours[i].red;
    frame.palette[3 * i + 1] = colours[i].green;
    frame.palette[3 * i + 2] = colours[i].blue;
  }
  frame.band_marks = p.world->band_marks();
  return frame;
}

void Match::play_again() {
  Playing& old = *playing_;
  if (old.live || !old.start_state) return;
  if (old.resources) {
    if (auto remade = old.resources->remake_text_pictures(); !remade) {
      spdlog::warn("the recording doesn't play again: {}", remade.error());
      return;
    }
  }
  if (old.sound) {
    old.sound->stop_sounds();
    old.sound->cut_effects();
  }
  auto next = std::make_unique<Playing>(old.recording, *old.start_state, old.settings, old.start_checksum,
                                        old.frames_implied, old.game.path(), utils::Bytes{}, old.sound, old.bindings,
                                        std::make_unique<match_engine::GameSimulation>());
  next->request = old.request;
  next->start_state = std::move(old.start_state);
  next->renderer = old.renderer;
  next->replay_input = std::move(old.replay_input);
  next->ticker = old.ticker;
  next->pacing = old.pacing;
  next->fast_to_frame = old.fast_to_frame;
  next->fast_to_end = old.fast_to_end;
  next->carried_camera = old.carried_camera;
  next->land = std::move(old.land);
  if (old.world && old.shown) {
    MatchLook look = old.world->look();
    look.energy_bars = old.shown->look.energy_bars;
    if (old.world->camera_locked()) next->carried_camera = old.world->camera_place();
    next->resources = std::move(old.resources);
    next->make_world(old.shown->width, old.shown->height, look);
    if (old.view_sizes) {
      const ViewSizes& v = *old.view_sizes;
      next->world->resize(v.width, v.height, v.hud_width, v.hud_height, v.zoomed);
      next->view_sizes = v;
    }
    next->world->set_worm_labels(old.world->worm_labels());
    next->world->set_camera_lock(old.world->camera_locked());
    if (next->carried_camera) next->world->move_camera(*next->carried_camera);
  }
  spdlog::info("the recording plays again from its start{}",
               next->fast_to_frame != 0 ? fmt::format(", fast to frame {}", next->fast_to_frame) : std::string());
  playing_ = std::move(next);
}

void Match::resize(const ViewSizes& sizes) {
  Playing& p = *playing_;
  if (!p.world) return;
  p.world->resize(sizes.width, sizes.height, sizes.hud_width, sizes.hud_height, sizes.zoomed);
  p.view_sizes = sizes;
  if (p.chat_host && p.live) {
    p.chat_host->set_view_width(sizes.zoomed ? sizes.hud_width : sizes.width);
    p.live->input().refit_chat();
  }
}

void Match::draw_by(std::uint8_t renderer) {
  Playing& p = *playing_;
  p.renderer = renderer;
  if (p.world) p.world->draw_by(renderer == 1);
}

std::uint8_t Match::drawn_by() const { return playing_->renderer; }

void Match::scroll_view(std::int32_t dx, std::int32_t dy) {
  if (playing_->world) playing_->world->scroll_view(dx, dy);
}

void Match::end_fade_in() {
  if (playing_->world) playing_->world->end_fade_in();
}

std::shared_ptr<sound::MatchSound> Match::sound() const { return playing_->sound; }

std::optional<MatchLook> Match::look() const {
  if (!playing_->world) return std::nullopt;
  return playing_->world->look();
}

void Match::forget_pictures() {
  if (playing_->world) playing_->world->forget_pictures();
}

void Match::play_recording_frame() {
  Playing& p = *playing_;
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

// --- Making a match -----------------------------------------------------

std::shared_ptr<sound::MatchSound> load_sound_told(const sim::setup::MatchRequest& request,
                                                   const sim::setup::SettingsBlock& settings,
                                                   const filesystem::GameFolder& folder, const MatchLoadSteps& steps) {
  if (steps.count) steps.count(count_load_steps(settings.team_count));
  std::shared_ptr<sound::MatchSound> sound = load_match_sound(request, folder, steps.step);
  if (sound && steps.sound) steps.sound(sound);
  return sound;
}

std::string header_teams_text(const protocol::wagame::RecordingHeader& header) {
  std::string text;
  for (const auto& slot : header.teams) {
    if (!slot) continue;
    if (!text.empty()) text += ", ";
    std::visit([&](const auto& name) { text += shown_bytes(std::as_bytes(std::span(name))); }, slot->team_name);
  }
  return text;
}

std::string recording_map_text(const sim::setup::RecordingMap& map) {
  if (map.kind > 0) return "a theme file's map";
  if (map.kind == -2) return fmt::format("the map {}", shown_bytes(map.name));
  return fmt::format("a map seeded with {}", map.seed);
}

std::expected<Match, std::string> Match::from_recording(const std::filesystem::path& recording,
                                                        const std::filesystem::path& game_folder,
                                                        const pvr::assets::BuiltinSchemes& schemes,
                                                        const pvr::controls::ActionBindings& bindings,
                                                        const MatchLoadSteps& steps) {
  namespace wagame = pvr::protocol::wagame;
  // Read whole, but never past the size a recording can have.
  const auto bytes = pvr::filesystem::read_file_capped(recording);
  if (!bytes) return std::unexpected(std::string("the file doesn't open"));
  const auto container = wagame::read_wagame_container(*bytes);
  if (!container) {
    return std::unexpected(fmt::format("not a .WAgame file (WA's error {})", wagame::container_error_code(container.error())));
  }
  const auto header = wagame::read_recording_header(container->header_block, container->file_version);
  if (!header) {
    return std::unexpected(fmt::format("its header doesn't read (WA's error {})", wagame::header_error_code(header.error())));
  }
  if (wagame::logic_too_old(header->logic_version)) {
    return std::unexpected(
        fmt::format("it's from an older WA (logic version {}), which isn't supported", header->logic_version));
  }
  auto request = pvr::match_engine::match_from_recording_header(
      *header, {.rules_time = 1, .rules_flag = 0, .setup_options = {0, 1, 0}}, schemes);
  if (!request) return std::unexpected(fmt::format("its match can't be played: {}", request.error().text));
  const auto map = pvr::match_engine::read_recording_map(container->map_block);
  if (!map) return std::unexpected(fmt::format("its map can't be played: {}", map.error().text));
  request->map = *map;
  const auto descriptor = pvr::match_engine::read_map_descriptor(container->map_block);
  if (!descriptor) return std::unexpected(fmt::format("its map can't be played: {}", descriptor.error().text));
  const filesystem::GameFolder folder(game_folder);
  auto loaded = load_match_resources(*request, *descriptor, folder, kMatchSpriteArchive, nullptr);
  if (!loaded) return std::unexpected(fmt::format("its match doesn't set up: {}", loaded.error().text));
  auto messages = wagame::decode_recorded_messages(container->body,
                                                   wagame::recording_context(container->file_version, *header));
  if (!messages) return std::unexpected(fmt::format("its commands don't decode from byte {}", messages.error().offset));

  spdlog::info("a match of logic version {} is loaded: teams {}; {}", request->logic_version,
               header_teams_text(*header), recording_map_text(request->map));
  auto sound = load_sound_told(*request, loaded->built->settings, folder, steps);
  auto start = std::make_unique<sim::MatchState>(loaded->built->state);
  const bool implied = wagame::frames_implied(*header, container->file_version);
  auto playing = std::make_unique<Playing>(std::move(*messages), std::move(loaded->built->state),
                                           loaded->built->settings, loaded->checksum, implied, game_folder,
                                           std::move(loaded->land), std::move(sound), bindings,
                                           std::make_unique<match_engine::GameSimulation>());
  playing->start_state = std::move(start);
  playing->request = std::move(*request);
  return Match(std::move(playing));
}

match_engine::OfflineMatch offline_match_of(const SetupChoices& choices) {
  match_engine::OfflineMatch match;
  match.scheme = choices.scheme;
  match.builtin_scheme = static_cast<std::int8_t>(choices.builtin_scheme);
  match.places = choices.places;
  match.map_seed = choices.map_seed;
  if (const auto* library = std::get_if<LibraryChoice>(&choices.map)) {
    match.library = 1;
    match.library_name = library->name;
    match.map_seed = library->number;
  } else if (const auto* file = std::get_if<utils::Bytes>(&choices.map)) {
    match.map_file = *file;
  } else if (const auto level = level_of_choice(choices.map)) {
    match.map_file = assets::write_seeded_map(*level);
  }
  match.scheme_extras = {1, 0};
  match.rules_time = 1;
  match.rules_flag = 0;
  match.setup_options = {0, 1, 0};
  return match;
}

std::string map_choice_text(const MapChoice& choice) {
  if (const auto* library = std::get_if<LibraryChoice>(&choice)) {
    return fmt::format("the library's map {} seeded with {}", library->name, library->number);
  }
  if (std::holds_alternative<utils::Bytes>(choice)) return "a map file";
  const auto level = level_of_choice(choice);
  return fmt::format("the map seeded with {}", level ? level->land_seed : 0u);
}

std::expected<Match, std::string> Match::offline(const SetupChoices& choices, const FinishedRound* finished,
                                                 std::int32_t round_index, const std::filesystem::path& game_folder,
                                                 const pvr::assets::BuiltinSchemes& schemes,
                                                 const pvr::controls::ActionBindings& bindings,
                                                 const MatchLoadSteps& steps) {
  const match_engine::OfflineMatch offline = offline_match_of(choices);
  auto plan = match_engine::offline_round_setup(offline, schemes);
  if (!plan) {
    spdlog::warn("the match isn't set up: {}", plan.error().text);
    return std::unexpected(std::string("PELLIVAR doesn't play a match set up like this yet"));
  }
  sim::setup::MatchRequest request = std::move(plan->request);
  if (finished) {
    sim::setup::MatchRequest next =
        sim::setup::next_round_setup_same(finished->request, finished->settings, finished->standings);
    next.map = request.map;
    next.map_seed = request.map_seed;
    next.logic_version = request.logic_version;
    request = std::move(next);
  }
  const filesystem::GameFolder folder(game_folder);
  // The fixed settings record counts the round; the initialised state
  // tells whether the map places the worms.
  LoadStages stages;
  stages.wanted = {.made = false, .land = false, .fixed = true, .built = false, .initialised = true};
  auto loaded = load_match_resources(request, plan->map, folder, kMatchSpriteArchive, &stages);
  if (!loaded) {
    spdlog::warn("the match doesn't set up: {}", loaded.error().text);
    return std::unexpected(std::string("the game's files don't set it up"));
  }
  spdlog::info("{} of {} teams starts on {}, scheme {}",
               finished ? fmt::format("round {}", round_index + 1) : std::string("a match"), choices.places.size(),
               map_choice_text(choices.map), choices.scheme_name);
  // A map with fewer spawn places than the round has worms leaves the worms
  // to their players, who place each at the start of its first turn.
  const sim::MatchState& made = loaded->built->state;
  if (stages.initialised && stages.initialised->state.land.scheme_value == 0 && made.land.scheme_value > 0) {
    std::int32_t worms = 0;
    const sim::setup::SettingsBlock& block = loaded->built->settings;
    for (std::size_t t = 0; t < std::min<std::size_t>(block.team_count, block.teams.size()); ++t) {
      worms += block.teams[t].worm_count;
    }
    spdlog::warn("{} has {} spawn places for {} worms: the players place their worms", map_choice_text(choices.map),
                 stages.initialised->state.places.size(), worms);
  }
  auto sound = load_sound_told(request, loaded->built->settings, folder, steps);

  RoundRecord record;
  record.request = request;
  record.map_block = request.map.kind != 0 ? match_engine::recording_map_bytes(request.map) : offline.map_file;
  record.start_time = static_cast<std::uint64_t>(std::max<std::int64_t>(sdl::unix_seconds().value_or(0), 0));
  record.kind = kOfflineRound;
  record.round_index = round_index;

  auto playing = std::make_unique<Playing>(*loaded->built, loaded->built->settings,
                                           static_cast<std::int32_t>(loaded->checksum), game_folder,
                                           std::move(loaded->land), std::move(sound), bindings, std::move(record),
                                           std::make_unique<match_engine::GameSimulation>());
  playing->request = request;
  std::optional<std::string> library;
  if (offline.library != 0) library = offline.library_name;
  playing->counting = OfflineCounting{std::move(request), std::move(stages.fixed), std::move(library)};
  return Match(std::move(playing));
}

}  // namespace pvr::game
