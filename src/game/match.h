/// @file match.h One round being played, however it was made, with its
/// whole playing state: the engine on the game's simulation, the recording
/// and its check, the sound, the art and the drawn world, and how the round
/// ended.
///
/// A match is made on the loader's worker thread (or on the main thread for
/// a recording named on the command line) and then used on the main thread
/// only. The sound is shared with the audio output; only its own operations,
/// which lock, are called here.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/actions.h"
#include "controls/key_table.h"
#include "filesystem/game_folder.h"
#include "game/loader/match_loader.h"
#include "game/pacing/pacing_clock.h"
#include "match_engine/engine/engine.h"
#include "match_engine/engine/recording_check.h"
#include "match_engine/engine/simulation.h"
#include "protocol/message_codec.h"
#include "protocol/recording_header.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/setup/match_request.h"
#include "sim/setup/settings_record.h"
#include "sound/match_sound.h"
#include "utils/bytes.h"

namespace pvr::assets {
struct BuiltinSchemes;
}

namespace pvr::game {

class MatchResources;
class MatchWorld;

/// How a round ended: how 0 the round's own end, 1 the recording ran out
/// before it, 2 the simulation met what it doesn't model.
struct MatchEnd {
  std::uint8_t how = 0;
  bool ended = false;
  friend bool operator==(const MatchEnd&, const MatchEnd&) = default;
};

/// One round of a match. Moved, never copied; a moved-from match holds no
/// playing state.
class Match {
 public:
  struct Playing;

  explicit Match(std::unique_ptr<Playing> playing);
  Match(Match&&) noexcept;
  Match& operator=(Match&&) noexcept;
  Match(const Match&) = delete;
  Match& operator=(const Match&) = delete;
  ~Match();

  /// Reads a recording and sets its round up to be played from its start;
  /// the error says in lower case why the recording doesn't play.
  static std::expected<Match, std::string> from_recording(const std::filesystem::path& recording,
                                                          const std::filesystem::path& game_folder,
                                                          const pvr::assets::BuiltinSchemes& schemes,
                                                          const pvr::controls::ActionBindings& bindings,
                                                          const MatchLoadSteps& steps);

  /// The load steps a load of this match reports.
  std::int32_t load_step_count() const;
  /// Loads the sound of a match made with a request still to be heard;
  /// refused for any other match, and once the art is loaded.
  std::expected<void, std::string> load_sound(const MatchLoadSteps& steps);
  /// Loads the match's art; refused once it is loaded, shown or stepped.
  std::expected<void, std::string> load_art(std::int32_t width, const std::function<void()>& step);
  /// The loader's progress for the round's peers: empty offline.
  std::function<void(std::int32_t, std::uint64_t)> loading_peers() const;

  /// One display frame of a recording: the engine plays its recording and
  /// the end of the round is noticed. A recording match only.
  void play_recording_frame();
  MatchEnd end() const;
  bool screen_fade() const { return screen_fade_; }

  /// The playing state, for drawing and for the tools that watch a replay.
  const Playing& playing() const { return *playing_; }
  Playing& playing() { return *playing_; }

 private:
  std::unique_ptr<Playing> playing_;
  bool screen_fade_ = false;
};

/// The background load of a match (game/loader/match_loader.h).
using MatchLoading = BasicMatchLoading<Match>;

/// The whole state of a match. Its members are destroyed in the reverse of
/// their order: the world and the art first, then the engine (which reads
/// `recording` in place), the check and the simulation, and the recording
/// last.
struct Match::Playing {
  /// The recording constructor: the engine plays `recording` from `start`
  /// in its heard mode, checked against the recording's sync points.
  Playing(protocol::wagame::RecordedBody recording, sim::MatchState start, const sim::setup::SettingsBlock& settings,
          std::uint32_t start_checksum, bool frames_implied, const std::filesystem::path& game_folder,
          utils::Bytes land, std::shared_ptr<sound::MatchSound> sound, const controls::ActionBindings& bindings,
          std::unique_ptr<match_engine::Simulation> simulation);
  Playing(const Playing&) = delete;
  Playing& operator=(const Playing&) = delete;
  ~Playing();

  /// The engine's options: the clock, the observer, the check hook, the
  /// taken-step and catch-up hooks, wrapped to tell the sound.
  match_engine::EngineOptions told();

  /// The engine's observer: the events of a step go to the world and the
  /// sound, each when it is there. Neither is owned.
  class Heard final : public sim::MatchObserver {
   public:
    void on_message(sim::ObjectId, const sim::Message&) override {}
    void on_event(const sim::Event& event) override;
    void on_command(const sim::InputMessage&) override {}

    MatchWorld* world = nullptr;
    sound::MatchSound* sound = nullptr;
  };

  protocol::wagame::RecordedBody recording;
  /// The state at the recording's start, for playing it again.
  std::unique_ptr<sim::MatchState> start_state;
  std::uint32_t start_checksum = 0;
  bool frames_implied = false;
  controls::ActionBindings bindings;
  sim::setup::SettingsBlock settings;
  filesystem::GameFolder game;
  utils::Bytes land;
  std::shared_ptr<sound::MatchSound> sound;
  /// A request whose sound is still to be loaded.
  std::optional<sim::setup::MatchRequest> pending_request;
  /// The recording's keys: the player's bindings without `open_chat`, so
  /// that a recording can't open the chat line.
  std::unique_ptr<controls::KeyTable> replay_input;
  PacingClock pacing;
  /// A recording runs fast until the frame counter reaches this; 0 none.
  std::uint32_t fast_to_frame = 0;
  bool fast_to_end = false;
  bool play_again_wanted = false;
  /// The simulation the engine, the heard queue and the check call.
  std::unique_ptr<match_engine::Simulation> simulation;
  Heard heard;
  std::optional<match_engine::RecordingCheck> check;
  match_engine::Engine engine;
  /// The millisecond time stepping last recorded; 0 before.
  std::uint64_t last_step_ms = 0;
  std::uint64_t steps = 0;
  /// The step at which the recording's messages ran out.
  std::optional<std::uint64_t> ran_out_at;
  MatchEnd end;
  /// 0 the GPU draws the world, 1 the CPU.
  std::uint8_t renderer = 0;
  std::unique_ptr<MatchResources> resources;
  std::unique_ptr<MatchWorld> world;
};

/// The sound of a round: the count of load steps told first, then the sound
/// loaded and told. Empty when the round plays without sound.
std::shared_ptr<sound::MatchSound> load_sound_told(const sim::setup::MatchRequest& request,
                                                   const sim::setup::SettingsBlock& settings,
                                                   const filesystem::GameFolder& folder, const MatchLoadSteps& steps);

/// The present teams' names, ", " between two of them whenever the text so
/// far isn't empty; bytes outside 32 to 126 become "?".
std::string header_teams_text(const protocol::wagame::RecordingHeader& header);
/// A recording's map in words, for the log.
std::string recording_map_text(const sim::setup::RecordingMap& map);

}  // namespace pvr::game
