/// @file match.cpp The match and its playing state, made from a recording,
/// its loading operations and a recording's frame.
#include "game/match.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <string_view>
#include <utility>
#include <vector>

#include "filesystem/file_checks.h"
#include "game/loading/match_loading.h"
#include "game/loading/sim_resources.h"
#include "game/resources/match_resources.h"
#include "game/sound_wiring/sound_wiring.h"
#include "game/view_makers/match_view_makers.h"
#include "game/world/match_world.h"
#include "match_engine/engine/game_simulation.h"
#include "match_engine/recordings/header_request.h"
#include "match_engine/recordings/recording_map.h"
#include "protocol/wagame_container.h"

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

/// The simulation's notes of what it doesn't model, the state's and the
/// engine's, joined.
std::string joined_notes(const match_engine::Engine& engine) {
  std::vector<std::string_view> notes(engine.state().fidelity_notes.begin(), engine.state().fidelity_notes.end());
  notes.insert(notes.end(), engine.fidelity_notes().begin(), engine.fidelity_notes().end());
  return fmt::format("{}", fmt::join(notes, ", "));
}

bool has_notes(const match_engine::Engine& engine) {
  return !engine.state().fidelity_notes.empty() || !engine.fidelity_notes().empty();
}

/// The player's bindings with none for opening the chat line.
controls::ActionBindings without_chat(const controls::ActionBindings& bindings) {
  controls::ActionBindings copy = bindings;
  copy.set_bindings(controls::Action::open_chat, {});
  return copy;
}

}  // namespace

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
      replay_input(std::make_unique<controls::KeyTable>(without_chat(player_bindings), controls::default_contexts())),
      pacing(PacingClock::make(static_cast<std::int32_t>(start.frame_time_scale))),
      simulation(std::move(sim)),
      check(std::in_place, *simulation, nullptr, static_cast<std::int32_t>(checksum)),
      engine(*simulation, std::move(start), static_cast<std::int32_t>(checksum), told(),
             match_engine::HeardQueue(recording, frames_implied)) {
  heard.sound = sound.get();
}

Match::Playing::~Playing() = default;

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
  options.record = false;
  options.count_frames = true;
  tell_sound(options, heard.sound);
  return options;
}

void Match::Playing::Heard::on_event(const sim::Event& event) {
  if (world) world->on_event(event);
  if (sound) sound->hear(event);
}

// --- The match ----------------------------------------------------------

Match::Match(std::unique_ptr<Playing> playing) : playing_(std::move(playing)) {}
Match::Match(Match&&) noexcept = default;
Match& Match::operator=(Match&&) noexcept = default;
Match::~Match() = default;

std::int32_t Match::load_step_count() const { return count_load_steps(playing_->settings.team_count); }

std::function<void(std::int32_t, std::uint64_t)> Match::loading_peers() const { return {}; }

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

MatchEnd Match::end() const { return playing_->end; }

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
  if (has_notes(p.engine)) {
    p.end = {2, true};
    spdlog::warn("the match stops at step {}: the sim doesn't do {} yet", p.steps, joined_notes(p.engine));
    return;
  }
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
  return Match(std::move(playing));
}

}  // namespace pvr::game
