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

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/schemes/scheme_file.h"
#include "controls/actions.h"
#include "controls/key_state.h"
#include "controls/key_table.h"
#include "controls/match_input/match_input.h"
#include "filesystem/game_folder.h"
#include "game/loader/match_loader.h"
#include "game/maps/map_choice.h"
#include "game/online/online_link.h"
#include "game/panel_input/panel_input.h"
#include "game/pacing/frame_ticker.h"
#include "game/pacing/pacing_clock.h"
#include "game/round_record/round_record.h"
#include "game/world/match_world.h"
#include "match_engine/engine/engine.h"
#include "match_engine/engine/recording_check.h"
#include "match_engine/engine/simulation.h"
#include "match_engine/recordings/online_setup.h"
#include "match_engine/recordings/round_recording.h"
#include "match_engine/recordings/round_setup.h"
#include "protocol/message_codec.h"
#include "protocol/recording_header.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/core/round_result.h"
#include "sim/setup/build_match.h"
#include "sim/setup/match_request.h"
#include "sim/setup/settings_record.h"
#include "sound/match_sound.h"
#include "utils/bytes.h"

namespace pvr::assets {
struct BuiltinSchemes;
}

namespace pvr::game {

class MatchResources;
struct ShownArt;

/// The sizes the screen gives a shown match: the match view's and the
/// HUD view's, and whether the HUD is drawn apart (zoomed).
struct ViewSizes {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t hud_width = 0;
  std::int32_t hud_height = 0;
  bool zoomed = false;
  friend bool operator==(const ViewSizes&, const ViewSizes&) = default;
};

/// A picture of a drawn match: none yet, a GPU frame, or the CPU surface.
using MatchPicture = std::variant<std::monostate, renderer::gpu::Frame, const renderer::IndexedSurface*>;

/// What drawing gives the screen each turn: the main picture, the HUD's
/// while it is drawn apart, the frame's palette and its band marks.
struct MatchFrame {
  MatchPicture main;
  std::optional<MatchPicture> hud;
  std::array<std::uint8_t, 768> palette{};
  std::vector<BandMark> band_marks;
};

/// How the match was shown: its size and look.
struct ShownAs {
  std::int32_t width = 0;
  std::int32_t height = 0;
  MatchLook look;
};
class ScreenChatHost;

/// How a round ended: how 0 the round's own end, 1 the recording ran out
/// before it, 2 the simulation met what it doesn't model.
struct MatchEnd {
  std::uint8_t how = 0;
  bool ended = false;
  friend bool operator==(const MatchEnd&, const MatchEnd&) = default;
};

/// Where a played recording parted from it: the step (counted from 1) and
/// the parting in words ("its checksum is F862B63E, the recording's is
/// F860B63E").
struct RecordingParting {
  std::uint64_t step = 0;
  std::string text;
  friend bool operator==(const RecordingParting&, const RecordingParting&) = default;
};

/// What Match setup hands the offline factory: the scheme in use, the
/// places with their teams, the map and the map seed.
struct SetupChoices {
  assets::SchemeBlock scheme{};
  /// The scheme's built-in number; -1 for none.
  std::int32_t builtin_scheme = -1;
  /// The scheme's shown name, for the log.
  std::string scheme_name;
  std::vector<match_engine::SetupPlace> places;
  MapChoice map = RandomMap{};
  std::int32_t map_seed = 0;
};

/// A finished round that the next round of its match is made from: its
/// request, the settings record it was played with and its result.
using FinishedRound = match_engine::FinishedRound;

/// The offline round's set-up that counting the round takes.
struct OfflineCounting {
  sim::setup::MatchRequest request;
  std::unique_ptr<sim::setup::SettingsRecord> settings;
  /// The library map's name, when the round is on one.
  std::optional<std::string> library_map;
};

/// "back to Match setup", "the match goes on" or "the match is over".
std::string_view round_outcome_text(RoundOutcome outcome);

/// A counted offline round.
struct CountedRound {
  RoundOutcome outcome = RoundOutcome::back_to_setup;
  /// The seed the next round's map is drawn with: a library map's draw
  /// from its holes file, otherwise the round's own object seed.
  std::int32_t next_map_seed = 0;
  /// The colour (0 to 5) of the round's counted winner; -1 for none.
  std::int32_t winner_colour = -1;
  /// Present unless the outcome is back to Match setup.
  std::optional<FinishedRound> next_round;
};

/// Match setup's choices for the next round: the map seed is the next map
/// seed, and so is a library map's number.
SetupChoices next_round_choices(const SetupChoices& choices, std::int32_t next_map_seed);

/// A round's recording whose save failed, kept for another try: what it is
/// written from, the round's messages and the folder it goes in.
struct UnsavedRecording {
  RoundRecord record;
  std::vector<sim::InputMessage> messages;
  filesystem::GameFolder folder;
};

/// Tries the save of a kept recording again, as `Match::save_recording`
/// saves it.
std::expected<match_engine::SavedRecording, std::string> save_unsaved_recording(const UnsavedRecording& unsaved);

/// The Match setup choices as the offline round's builder takes them.
match_engine::OfflineMatch offline_match_of(const SetupChoices& choices);
/// A map choice in words, for the log.
std::string map_choice_text(const MapChoice& choice);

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

  /// Sets an offline round up from Match setup's choices: the first round
  /// of a match (no finished round, index 0) or a later one (the finished
  /// round and the number of rounds played). The error says in lower case
  /// why no match was made.
  static std::expected<Match, std::string> offline(const SetupChoices& choices, const FinishedRound* finished,
                                                   std::int32_t round_index,
                                                   const std::filesystem::path& game_folder,
                                                   const pvr::assets::BuiltinSchemes& schemes,
                                                   const pvr::controls::ActionBindings& bindings,
                                                   const MatchLoadSteps& steps);

  /// Sets the next round of an online game up from the lobby's round
  /// description, taking over its connections into the round's session.
  /// Main thread only. Reports no load steps and loads no sound: the loader
  /// of the made match does both. The error says in lower case why no match
  /// was made.
  static std::expected<Match, std::string> online_round(const match_engine::LobbyRound& round,
                                                        const std::filesystem::path& game_folder,
                                                        const pvr::assets::BuiltinSchemes& schemes,
                                                        const pvr::controls::ActionBindings& bindings);

  /// The load steps a load of this match reports.
  std::int32_t load_step_count() const;
  /// Loads the sound of a match made with a request still to be heard;
  /// refused for any other match, and once the art is loaded.
  std::expected<void, std::string> load_sound(const MatchLoadSteps& steps);
  /// Loads the match's art; refused once it is loaded, shown or stepped.
  std::expected<void, std::string> load_art(std::int32_t width, const std::function<void()>& step);
  /// The loader's progress for the round's peers: empty offline.
  std::function<void(std::int32_t, std::uint64_t)> loading_peers() const;

  /// One turn of the main loop at the millisecond time now with the turn's
  /// key state: the interface actions of the turn, the steps the pacing
  /// clock says are due within the turn's wall-time budget, the world and
  /// the sound kept in time, the end of the round noticed.
  void step(std::uint64_t now_ms, controls::KeyState& keys);
  /// One display frame of a recording: the engine plays its recording and
  /// the end of the round is noticed. A recording match only.
  void play_recording_frame();
  /// Holds or releases a live match (the in-match menu's pause); nothing for
  /// a recording or when it is already so.
  void hold(bool held, controls::KeyState& keys);
  /// Saves the round's recording in the game folder once: none when there
  /// is nothing to save (a recording, or a round already saved). A failed
  /// save keeps the round's messages, and a later call tries again.
  std::expected<std::optional<match_engine::SavedRecording>, std::string> save_recording();
  /// The round's recording that a save left unsaved, taken out for another
  /// try after the match; none when there is nothing left to save.
  std::optional<UnsavedRecording> take_unsaved_recording();
  /// Takes the offline round's set-up for counting; none for a recording,
  /// an online round or a round already taken.
  std::optional<OfflineCounting> take_counting();
  /// Counts the offline round once with 32 random bits (a library map's
  /// next seed is drawn with them): none for a recording, an online round
  /// or a round already counted. A round that didn't end on its own goes
  /// back to Match setup uncounted.
  std::optional<CountedRound> count_round(std::uint32_t random);
  /// Counts the online round once with 32 random bits: ends its session
  /// (stepping the match does nothing from here on), counts the round when
  /// it ended on its own and lets the sound go. None for a match without an
  /// online round or a round already counted.
  std::optional<CountedOnlineRound> count_online_round(std::uint32_t random);
  /// Steps a live match with a script in place of the keys (headless tools
  /// and tests): the engine takes the script's messages, the match input
  /// still runs its frames.
  void set_scripted_input(std::unique_ptr<match_engine::LiveInput> script);
  bool has_live_input() const;
  /// Whether a live match's chat line is open and takes typed text.
  bool wants_text() const;
  /// Tells a live match whether the window is minimised; only a change
  /// counts. Minimised, the held keys are let go (the record takes no input
  /// until it is restored); restored, they are taken again from the
  /// keyboard's state. True when the window is restored for a live match:
  /// the caller then asks for the mouse to be held again.
  bool set_minimised(bool minimised, controls::KeyState& keys);
  bool take_minimise_wanted();
  /// A live match asked to end by the window (its close or a quit request)
  /// opens its menu on the quit row's question, as the menu's own quit
  /// asks; false when it can't ask now (a recording, a round that ended or
  /// whose menu is barred, a match without its art): the caller quits then.
  bool ask_to_quit();
  /// The answer to the question ask_to_quit opened, once: true when it quit
  /// the round, false when the menu left the question otherwise; none while
  /// it stands or when nothing was asked.
  std::optional<bool> take_quit_answer();
  std::optional<std::int32_t> take_volume_change();
  /// Where a recording being played parted from it, once a play: the step
  /// and the parting's words, as the log line has them; none before it
  /// parts, after it was taken, and for a live match.
  std::optional<RecordingParting> take_parting();
  MatchEnd end() const;
  /// This machine's player quit the round.
  bool quit_here() const;
  bool screen_fade() const { return screen_fade_; }
  /// Set when the screen fades the round's end itself: a GPU-drawn world is
  /// then drawn without the round-end fade.
  void set_screen_fade(bool fade) { screen_fade_ = fade; }

  /// Shows the match once, before its first step, at the window's size and
  /// with the player's look: loads a pending sound and the art when they
  /// are not loaded, and makes the drawn world.
  std::expected<void, std::string> show(std::int32_t width, std::int32_t height, const MatchLook& look);
  /// The turn's frame; empty before the match is shown.
  MatchFrame draw();
  /// Plays a recording again from its start, fast to `fast_to_frame` when
  /// it is set; a live match is left as it is.
  void play_again();
  /// The window's views changed; nothing before the match is shown.
  void resize(const ViewSizes& sizes);
  /// 0 the GPU draws the world, 1 the CPU.
  void draw_by(std::uint8_t renderer);
  std::uint8_t drawn_by() const;
  void scroll_view(std::int32_t dx, std::int32_t dy);
  void end_fade_in();
  /// The match's sound, for the audio output; empty without one.
  std::shared_ptr<sound::MatchSound> sound() const;
  /// The world's current look; none before the match is shown.
  std::optional<MatchLook> look() const;
  /// After a frame the screen failed to show: the GPU rasters upload their
  /// pictures again.
  void forget_pictures();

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
  /// The live constructor (offline and online rounds): the engine steps
  /// the local players' keys in its live mode, or with an online record in
  /// its online mode over the record's session, and records the round when
  /// a round record is given.
  Playing(sim::setup::BuiltMatch& built, const sim::setup::SettingsBlock& settings, std::int32_t start_checksum,
          const std::filesystem::path& game_folder, utils::Bytes land, std::shared_ptr<sound::MatchSound> sound,
          const controls::ActionBindings& bindings, std::optional<RoundRecord> round_record,
          std::unique_ptr<match_engine::Simulation> simulation, std::unique_ptr<OnlineLink> online = nullptr);
  /// The recording constructor: the engine plays `recording` from `start`
  /// in its heard mode, checked against the recording's sync points.
  Playing(protocol::wagame::RecordedBody recording, sim::MatchState start, const sim::setup::SettingsBlock& settings,
          std::uint32_t start_checksum, bool frames_implied, const std::filesystem::path& game_folder,
          utils::Bytes land, std::shared_ptr<sound::MatchSound> sound, const controls::ActionBindings& bindings,
          std::unique_ptr<match_engine::Simulation> simulation);
  Playing(const Playing&) = delete;
  Playing& operator=(const Playing&) = delete;
  ~Playing();

  /// Makes the drawn world from the art at that size and look; the old
  /// world goes.
  void make_world(std::int32_t width, std::int32_t height, const MatchLook& look);
  /// A live match's chat line set up for the world just made: the caption
  /// height, the players, this machine's teams, the chat host, and the
  /// world reading the line.
  void set_up_chat(std::int32_t width, std::int32_t height);
  /// The chat line's screen at the world's size, for a live match whose art
  /// is loaded: it replaces `chat_host` and the input's chat line asks it.
  void make_chat_host(std::int32_t width, std::int32_t height);

  /// The engine's options: the clock, the observer, the check hook, the
  /// taken-step and catch-up hooks, wrapped to tell the sound.
  match_engine::EngineOptions told();

  /// The frames of a live match due this turn, each with the turn's key
  /// state; gives the engine frames run.
  std::uint64_t due_frames(controls::KeyState& keys);

  /// The engine's observer: the events of a step go to the match input, the
  /// world and the sound, each when it is there. None is owned.
  class Heard final : public sim::MatchObserver {
   public:
    void on_message(sim::ObjectId, const sim::Message&) override {}
    void on_event(const sim::Event& event) override;
    void on_command(const sim::InputMessage&) override {}

    MatchWorld* world = nullptr;
    sound::MatchSound* sound = nullptr;
    controls::MatchInput* input = nullptr;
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
  /// The live input of a live or online match; empty for a recording.
  std::unique_ptr<controls::LiveKeys> live;
  /// The input of a recording: the player's bindings without `open_chat`,
  /// so that a recording can't open the chat line. Empty for a live match.
  std::unique_ptr<controls::MatchInput> replay_input;
  /// Messages in place of the keys' (set_scripted_input); empty otherwise.
  std::unique_ptr<match_engine::LiveInput> script;
  PacingClock pacing;
  /// A recording runs fast until the frame counter reaches this; 0 none.
  std::uint32_t fast_to_frame = 0;
  bool fast_to_end = false;
  bool play_again_wanted = false;
  /// What the round's recording is written from (live and online rounds);
  /// its presence makes the engine record the round.
  std::optional<RoundRecord> round_record;
  std::optional<OfflineCounting> counting;
  /// The round-end message went into the recorded messages (once, however
  /// many times a save is tried).
  bool round_end_recorded = false;
  /// The round's session and its clock (an online round); it outlives the
  /// engine, which steps over its session.
  std::unique_ptr<OnlineLink> online;
  /// The simulation the engine, the heard queue and the check call.
  std::unique_ptr<match_engine::Simulation> simulation;
  Heard heard;
  std::optional<match_engine::RecordingCheck> check;
  match_engine::Engine engine;
  FrameTicker ticker;
  /// The millisecond time stepping last recorded; 0 before.
  std::uint64_t last_step_ms = 0;
  std::uint64_t steps = 0;
  /// The nanosecond clock that a turn's wall-time budget is measured on;
  /// none the machine's. Tests that count a turn's steps give one that
  /// doesn't move, so that the count doesn't depend on the machine's speed.
  std::uint64_t (*wall_ns)() = nullptr;
  std::uint64_t wall_now() const;
  /// The step at which the recording's messages ran out.
  std::optional<std::uint64_t> ran_out_at;
  MatchEnd end;
  /// A live match held by the in-match menu's pause takes no steps.
  bool held = false;
  /// The check's parting was handed to the screen (take_parting).
  bool parting_taken = false;
  bool minimise_wanted = false;
  /// The menu's quit question stands for the window (ask_to_quit).
  bool quit_asked = false;
  /// The window is minimised (told by the screen).
  bool minimised = false;
  std::optional<std::int32_t> volume_change;
  /// 0 the GPU draws the world, 1 the CPU.
  std::uint8_t renderer = 0;
  std::unique_ptr<MatchResources> resources;
  /// The round's request, which the world reads in place.
  sim::setup::MatchRequest request;
  /// What the world draws with, taken from the art.
  std::unique_ptr<ShownArt> shown_art;
  /// The chat line's screen of a live match once it is shown; empty for a
  /// recording. Destroyed before the resources whose fonts it measures with.
  std::unique_ptr<ScreenChatHost> chat_host;
  /// The in-match menu's claims on the input's pointer, (-1, -1) while closed.
  PanelClaims panel_claims;
  std::unique_ptr<MatchWorld> world;
  /// The size and look the world was made with.
  std::optional<ShownAs> shown;
  /// The views the world was last resized to.
  std::optional<ViewSizes> view_sizes;
  /// A locked camera's place, carried into the world of a recording
  /// played again.
  std::optional<renderer::match_view::CameraPlace> carried_camera;
  /// 20 ms ticks the world has shown.
  std::uint32_t ticks_shown = 0;
  /// The elapsed time of every turn with a world, in 16.16 steps of 20 ms.
  std::uint32_t elapsed_steps = 0;
};

/// What the in-match menu is told of a playing match: whether it is an
/// online round, and the sound's volume (16.16, 1.0 without a sound).
PanelContext menu_context(const Match::Playing& playing);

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
