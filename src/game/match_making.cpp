/// @file match_making.cpp A match made from a recording or from Match
/// setup's choices, with what the log says of it, and the loading of its
/// sound and art.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "assets/maps/files/map_file.h"
#include "filesystem/file_checks.h"
#include "game/loading/match_loading.h"
#include "game/loading/sim_resources.h"
#include "game/match.h"
#include "game/resources/match_resources.h"
#include "game/sound_wiring/sound_wiring.h"
#include "game/view_makers/match_view_makers.h"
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
    // The bytes 41 E9 42 00 43 (hexadecimal) give "A?B": E9 lies above 126, and the loop has
    // already left at the NUL before it reaches 43.
    text.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : '?');
  }
  return text;
}

}  // namespace

std::shared_ptr<sound::MatchSound> load_sound_told(const sim::setup::MatchRequest& request,
                                                   const sim::setup::SettingsBlock& settings,
                                                   const filesystem::GameFolder& folder, const MatchLoadSteps& steps) {
  // The count depends on the round's team count, so the settings must be complete before this
  // call. Each callback is tested because a caller may leave it empty; the step callback is handed
  // on as it is.
  if (steps.count) steps.count(count_load_steps(settings.team_count));
  std::shared_ptr<sound::MatchSound> sound = load_match_sound(request, folder, steps.step);
  // A round without sound skips this callback, so a listener can't take the call as the sign that
  // loading is done.
  if (sound && steps.sound) steps.sound(sound);
  return sound;
}

std::string header_teams_text(const protocol::wagame::RecordingHeader& header) {
  std::string text;
  for (const auto& slot : header.teams) {
    if (!slot) continue;
    // The test looks at the text rather than at the slot's index, so empty slots in front leave no
    // stray separator. An empty name after the first still gets one: "A", "" and "B" give "A, ,
    // B".
    if (!text.empty()) text += ", ";
    // The name is a variant, so the visitor takes whichever form it holds and views it as bytes.
    // Each name is cut at its own NUL before it is joined to the text.
    std::visit([&](const auto& name) { text += shown_bytes(std::as_bytes(std::span(name))); }, slot->team_name);
  }
  return text;
}

std::string recording_map_text(const sim::setup::RecordingMap& map) {
  // The order of the tests sorts the kinds: above 0 is a theme file's map, -2 is shown by name,
  // and whatever is left, 0 and -1 included, is shown by its seed.
  if (map.kind > 0) return "a theme file's map";
  if (map.kind == -2) return fmt::format("the map {}", shown_bytes(map.name));
  return fmt::format("a map seeded with {}", map.seed);
}

// Each stage needs what the earlier ones read: the container gives the header, the header gives
// the request, and the map block completes it. Every check that can refuse the recording comes
// before the sound is loaded, so a refused file reports no load steps.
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
  // These option values are the same as those offline_match_of gives an offline round; a change to
  // one place needs a look at the other.
  auto request = pvr::match_engine::match_from_recording_header(
      *header, {.rules_time = 1, .rules_flag = 0, .setup_options = {0, 1, 0}}, schemes);
  if (!request) return std::unexpected(fmt::format("its match can't be played: {}", request.error().text));
  const auto map = pvr::match_engine::read_recording_map(container->map_block);
  if (!map) return std::unexpected(fmt::format("its map can't be played: {}", map.error().text));
  // The map is read from the container's own block, not from the header, and has to be in the
  // request before the resources are loaded from it.
  request->map = *map;
  const auto descriptor = pvr::match_engine::read_map_descriptor(container->map_block);
  if (!descriptor) return std::unexpected(fmt::format("its map can't be played: {}", descriptor.error().text));
  const filesystem::GameFolder folder(game_folder);
  auto loaded = load_match_resources(*request, *descriptor, folder, kMatchSpriteArchive, nullptr);
  if (!loaded) return std::unexpected(fmt::format("its match doesn't set up: {}", loaded.error().text));
  // The body can't be decoded by itself: the context made from the file version and the header
  // tells the decoder how to read it. On failure the error carries the byte offset, which goes
  // into the refusal.
  auto messages = wagame::decode_recorded_messages(container->body,
                                                   wagame::recording_context(container->file_version, *header));
  if (!messages) return std::unexpected(fmt::format("its commands don't decode from byte {}", messages.error().offset));

  spdlog::info("a match of logic version {} is loaded: teams {}; {}", request->logic_version,
               header_teams_text(*header), recording_map_text(request->map));
  auto sound = load_sound_told(*request, loaded->built->settings, folder, steps);
  // This copy must be taken before the state is moved into the playing state below. It is what
  // playing the recording again starts from, since the engine changes its own state as it steps.
  auto start = std::make_unique<sim::MatchState>(loaded->built->state);
  const bool implied = wagame::frames_implied(*header, container->file_version);
  auto playing = std::make_unique<Playing>(std::move(*messages), std::move(loaded->built->state),
                                           loaded->built->settings, loaded->checksum, implied, game_folder,
                                           std::move(loaded->land), std::move(sound), bindings,
                                           std::make_unique<match_engine::GameSimulation>());
  playing->start_state = std::move(start);
  // The request is moved last, after the log line and the sound have read it; the world reads it
  // in place from here on.
  playing->request = std::move(*request);
  return Match(std::move(playing));
}

match_engine::OfflineMatch offline_match_of(const SetupChoices& choices) {
  match_engine::OfflineMatch match;
  match.scheme = choices.scheme;
  // The number is narrowed to 8 bits; -1, which stands for no built-in scheme, keeps its value.
  match.builtin_scheme = static_cast<std::int8_t>(choices.builtin_scheme);
  match.places = choices.places;
  match.map_seed = choices.map_seed;
  // One kind of map source is filled in for each choice: a library name with its number, or the
  // bytes of a map file. The library's number replaces the map seed set just above, so the two
  // can't disagree in the result.
  if (const auto* library = std::get_if<LibraryChoice>(&choices.map)) {
    match.library = 1;
    match.library_name = library->name;
    match.map_seed = library->number;
  } else if (const auto* file = std::get_if<utils::Bytes>(&choices.map)) {
    match.map_file = *file;
  } else if (const auto level = level_of_choice(choices.map)) {
    // A seeded choice is written out as map file bytes, so from here on it takes the same path as
    // a file the player chose. When the choice yields no level, the map file stays empty.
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
  // A choice that yields no level is shown with seed 0.
  return fmt::format("the map seeded with {}", level ? level->land_seed : 0u);
}

// The choices become a plan, the plan's request is replaced by the carried-on one in a later
// round, and the resources are loaded from the result. Only then are the sound, the round record
// and the counting set-up made. On failure the details go to the log and the caller gets a short
// general text.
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
  // A later round takes its set-up from the finished round's request, settings and standings. The
  // map, its seed and the logic version come from the fresh plan instead; without these three
  // assignments the next round wouldn't follow the choices made for it.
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
  // Only the two stages used below are asked for: the fixed record moves into the counting set-up,
  // and the initialised state is compared with the built one.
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
  // The value is 0 in the initialised state and above 0 in the built one only when the set-up
  // itself switched the placing on. A scheme that asks for it from the start is above 0 in both
  // and gives no warning.
  if (stages.initialised && stages.initialised->state.land.scheme_value == 0 && made.land.scheme_value > 0) {
    std::int32_t worms = 0;
    const sim::setup::SettingsBlock& block = loaded->built->settings;
    // The smaller of the two bounds keeps the index inside the team array even if the count is
    // larger than it.
    for (std::size_t t = 0; t < std::min<std::size_t>(block.team_count, block.teams.size()); ++t) {
      worms += block.teams[t].worm_count;
    }
    spdlog::warn("{} has {} spawn places for {} worms: the players place their worms", map_choice_text(choices.map),
                 stages.initialised->state.places.size(), worms);
  }
  auto sound = load_sound_told(request, loaded->built->settings, folder, steps);

  RoundRecord record;
  record.request = request;
  // A map of kind 0 is recorded with the very bytes the choices gave; any other kind is written
  // out from the request.
  record.map_block = request.map.kind != 0 ? match_engine::recording_map_bytes(request.map) : offline.map_file;
  // The time is held at 0 or above before the cast, because a negative value would turn into a
  // huge unsigned one: -1 would become 2^64 - 1. A clock that can't be read also gives 0.
  record.start_time = static_cast<std::uint64_t>(std::max<std::int64_t>(sdl::unix_seconds().value_or(0), 0));
  record.kind = kOfflineRound;
  record.round_index = round_index;

  auto playing = std::make_unique<Playing>(*loaded->built, loaded->built->settings,
                                           static_cast<std::int32_t>(loaded->checksum), game_folder,
                                           std::move(loaded->land), std::move(sound), bindings, std::move(record),
                                           std::make_unique<match_engine::GameSimulation>());
  // This is a copy because the request is moved into the counting set-up below. With one each,
  // take_counting can give its request away while the world still reads this one.
  playing->request = request;
  std::optional<std::string> library;
  if (offline.library != 0) library = offline.library_name;
  // The fixed record is owned here from now on. Match::count_round gives no result without it, and
  // the library name lets it draw the next map seed.
  playing->counting = OfflineCounting{std::move(request), std::move(stages.fixed), std::move(library)};
  return Match(std::move(playing));
}

// --- Loading the match ---------------------------------------------------

std::int32_t Match::load_step_count() const { return count_load_steps(playing_->settings.team_count); }

std::function<void(std::int32_t, std::uint64_t)> Match::loading_peers() const {
  OnlineLink* online = playing_->online.get();
  if (!online) return {};
  // The function holds a plain pointer to the link, so it must not be called after the playing
  // state is gone. Moving the match is harmless, since the link stays where it is on the heap.
  return [online](std::int32_t percent, std::uint64_t now_ms) { online->tell_loading(percent, now_ms); };
}

std::expected<void, std::string> Match::load_sound(const MatchLoadSteps& steps) {
  Playing& p = *playing_;
  if (!p.pending_request || p.resources || p.world) {
    return std::unexpected(std::string("a match's sound is loaded once, before its art"));
  }
  p.sound = load_sound_told(*p.pending_request, p.settings, p.game, steps);
  // The observer keeps a plain pointer beside the owning one, so both must be changed together or
  // the engine's events would miss the new sound.
  p.heard.sound = p.sound.get();
  // Clearing the request makes a second call fail. It is cleared even when the round turned out to
  // have no sound, which counts as success.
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
  // A failed load leaves the resources empty, so the check at the top lets a later call try again.
  if (!resources) return std::unexpected(std::move(resources.error()));
  p.resources = std::move(*resources);
  return {};
}

}  // namespace pvr::game
