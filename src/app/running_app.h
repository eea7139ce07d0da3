/// @file running_app.h The running application: the window, the GPU device
/// and its claim on the window, the interface, the current screen, the
/// online games, the live settings, the sound and the per-turn clocks, with
/// the start-up that makes it and the turn that main drives. Main thread
/// only.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/app_sound.h"
#include "app/frame_pacing.h"
#include "app/lens/lens.h"
#include "app/library_numbers/library_numbers.h"
#include "app/loading_screen.h"
#include "app/match_screen/match_screen.h"
#include "app/offline_match.h"
#include "app/online_match_records.h"
#include "app/lobby_games.h"
#include "app/lobby_routes.h"
#include "app/maps_state.h"
#include "app/menu_screen.h"
#include "app/overlays/match_mark.h"
#include "app/overlays/overlay_page.h"
#include "app/overlays/toast.h"
#include "app/page_keys/page_keys.h"
#include "app/quit_flow/quit_flow.h"
#include "app/replays_state.h"
#include "app/scheme_state.h"
#include "app/team_editor/team_files.h"
#include "assets/teams/team_file.h"
#include "app/settings_pages/controls_section.h"
#include "app/settings_pages/key_capture.h"
#include "app/settings_pages/welcome_page.h"
#include "assets/schemes/builtin_schemes.h"
#include "controls/input_events.h"
#include "controls/key_state.h"
#include "controls/pad_navigator.h"
#include "controls/ui_input.h"
#include "rmlui/ui.h"
#include "sdl/basics.h"
#include "sdl/events.h"
#include "sdl/folder_dialog.h"
#include "sdl/gpu.h"
#include "sdl/window.h"
#include "game/world/match_world.h"
#include "startup/settings/app_start.h"
#include "startup/settings/settings.h"

namespace pvr::app {

/// The application's current screen: the menu, the loading screen or the
/// match screen.
using Screen = std::variant<MenuScreen, LoadingScreen, MatchScreen>;

/// The colour every frame is cleared to before the screen draws.
inline constexpr std::array<float, 4> kClearColour = {0.05f, 0.08f, 0.2f, 1.0f};

/// A sound volume as the settings keep it: within 0..100, to the nearest
/// multiple of 5, halves up.
std::int32_t clamp_volume(std::int32_t percent);

/// The interface's scale setting of the settings' scale.
pvr::rmlui::ScaleSetting scale_setting(pvr::startup::UiScale scale);

/// The built-in schemes of a folder's WA.exe, with their version in the log;
/// kind 2 when the folder has no WA.exe that reads whole.
std::expected<pvr::assets::BuiltinSchemes, pvr::assets::BuiltinSchemesError> read_game_exe(
    const std::filesystem::path& folder);

class RunningApp {
 public:
  /// Settings changes of the volumes and the player's name are written this
  /// long after the last one.
  static constexpr std::uint64_t kSaveDelayMs = 1000;
  /// A minimised window that has something to run waits at most this long.
  static constexpr std::uint64_t kBusyWaitMs = 20;
  /// The least time a load's steps take to show.
  static constexpr std::uint64_t kRevealMs = 500;

  RunningApp(RunningApp&&) noexcept;
  RunningApp& operator=(RunningApp&&) = delete;
  RunningApp(const RunningApp&) = delete;
  RunningApp& operator=(const RunningApp&) = delete;
  ~RunningApp();

  /// The start-up, step by step; the error is the failing step's own text,
  /// and everything made before it is released.
  static std::expected<RunningApp, std::string> create(pvr::startup::AppStart start);

  /// The run flag, or an online game that holds a lobby or is still closing.
  bool running() const;
  /// Every pending event; a minimised window waits for the first.
  void handle_events();
  bool take_settings_changed() { return std::exchange(settings_save_due_, false); }
  /// A failed save is toasted once, until a save succeeds again.
  void settings_saved(const std::expected<void, std::string>& saved);
  void update(std::uint64_t now_ms);
  /// One frame: nothing while minimised or stopped. The error is the failing
  /// GPU call's or the screen's own text.
  std::expected<void, std::string> draw();
  /// The deadline to sleep until; none while V-sync paces the frames.
  std::optional<std::uint64_t> next_frame_time(std::uint64_t now_ns);
  const pvr::startup::Settings& settings() const { return settings_; }
  const std::optional<std::string>& exit_error() const { return quit_.exit_error(); }

  /// One event, as the turn hands it on.
  void handle_window_event(const pvr::sdl::Event& event);
  /// A volume of the settings (0 menu, 1 menu music, 2 match, 3 match
  /// music) changes and is heard at once; the settings file takes it through
  /// the save timer. Indexes above 3 change nothing.
  void change_volume(std::uint8_t volume, std::int32_t percent);
  /// Carries out a command of the menu at once; failures are logged.
  void run_command(MenuCommand command);
  /// Plays the listed recording of the Replays page's row.
  void play_replay(std::size_t index);
  /// Plays the match set up on Match setup; a refusal shows a toast.
  void start_match();
  /// The team file's teams on the teams pages, read on first need and held
  /// until the game folder changes (or the message why there are none).
  void show_saved_teams();
  /// After a failed team write: when the file changed on disk it is read
  /// again, and the match's saved teams go.
  void drop_team_file();
  /// Match setup's classes and title line follow the focus its page's
  /// "about" texts tell.
  void follow_match_focus(std::span<const pvr::rmlui::ShownValue> shown);
  /// How many times the team file was read.
  std::uint64_t team_file_reads() const { return team_file_reads_; }
  /// A sample of the edited team's fanfare (true) or voice, while the team
  /// editor is open on a game folder.
  void play_team_sample(bool fanfare);
  /// How many times the team editor's two icons were drawn.
  std::uint64_t team_icons_drawn() const { return team_shown_.icons_drawn; }

  /// One page action to the first route that takes it, as a page queued
  /// it; the menu takes every action no other route does.
  void route_page_action(const std::string& action);

  // The settings changes: each logs, changes the live system, marks the
  // settings for saving and shows the settings pages again.
  void change_ui_scale(pvr::startup::UiScale scale);
  void change_vsync(bool on);
  void change_renderer(pvr::startup::Backend backend, const std::string& driver);
  void change_screen(const std::string& name);
  void change_sound_in_background(bool on);
  void change_match_look(const pvr::game::MatchLook& look);
  /// Ends a capture; the settings take the bindings when any differs. A
  /// row that lost its input to the binding is told, with a swap offered.
  void change_controls(const pvr::controls::ActionBindings& bindings,
                       const std::optional<InputTaken>& taken = std::nullopt);
  /// The row that lost its input takes the other row's input before.
  void swap_taken_input();
  /// The defaults, but for the window's place and size, the game folder,
  /// the player name and the WormNAT2 choice.
  void reset_settings();
  /// Takes a folder as the game folder: the settings, the built-in schemes
  /// and the menu's sounds follow it.
  void set_game_folder(const std::filesystem::path& folder);

  /// The platform's random 32 bits, or the test's.
  std::uint32_t random_value() const;

  // The map pages (running_app_maps.cpp).
  /// Shows the preview of the map the menu's page wants, building it when
  /// it isn't built; nothing when the page wants what it was last shown.
  void build_map_model();
  /// Map commands 18 to 22: the saved maps or pictures listed for the map
  /// files window, and the chosen saved map loaded, saved or deleted.
  void show_saved_maps();
  void show_import_pictures();
  void load_chosen_map();
  void save_edited_map();
  void delete_chosen_map();
  /// Reads the picture chosen in the map files window from "User\Import".
  void import_chosen_picture();
  const AppMaps& maps() const { return maps_; }

  // What tests and the benchmarks look at.
  pvr::rmlui::UI& ui() { return ui_; }
  const pvr::sdl::Window& window() const { return window_; }
  const pvr::sdl::GpuWindow& gpu_window() const { return gpu_window_; }
  const Screen& screen() const { return screen_; }
  Screen& screen() { return screen_; }
  const pvr::controls::KeyState& app_input() const { return app_input_; }
  HostGame& host_game() { return host_game_; }
  Toast& toast() { return toast_; }
  const MatchMark& match_mark() const { return match_mark_; }
  const OverlayPage& please_wait() const { return please_wait_; }
  const OverlayPage& loading_spinner() const { return loading_spinner_; }
  bool pad_hints() const { return pad_hints_; }
  bool stopped() const { return stopped_; }
  bool focused() const { return focused_; }
  const std::string& gpu_driver() const { return gpu_driver_; }
  const std::filesystem::path& base_folder() const { return base_folder_; }
  const std::filesystem::path& game_folder() const { return game_folder_; }
  const KeyCapture& key_capture() const { return key_capture_; }
  const std::optional<OfflineMatch>& offline_match() const { return offline_match_; }
  const OnlineMatchRecords& online_match() const { return online_match_; }
  const LoadingOrigin& loading_origin() const { return loading_origin_; }
  const MenuChoices& menu_choices() const { return menu_choices_; }
  const std::optional<LensOpening>& match_entrance() const { return match_entrance_; }
  const std::optional<LensClosing>& menu_entrance() const { return menu_entrance_; }
  bool text_input_on() const { return text_input_on_; }
  bool mouse_held() const { return mouse_held_; }
  const std::optional<WelcomeCandidate>& welcome() const { return welcome_; }
  std::uint8_t reset_step() const { return reset_step_; }
  /// Whether the lens pass was tried this run, made or not.
  bool lens_tried() const { return lens_ != nullptr; }
  const std::expected<pvr::assets::BuiltinSchemes, pvr::assets::BuiltinSchemesError>& builtin_schemes();

 private:
  struct Parts;
  explicit RunningApp(Parts&& parts);

  // The turn.
  void stop();
  void after_events();
  void sync_text_and_mouse();
  void handle_page_events();
  // The online games' side of the menu.
  OnlineGames online_games();
  OnlineRouteNeeds online_needs();
  /// A "join:", "host:" or "lobby:" action; false when it isn't theirs.
  bool route_online(const std::string& action);
  /// A focus-shows value of the join page.
  void take_online_shown(const pvr::rmlui::ShownValue& shown);
  /// The commands of the lobby page; false when the command isn't one.
  bool run_lobby_command(MenuCommand command);
  /// The lobby games and the menu's lobby pages after the games' update.
  void update_lobby_games(std::uint64_t now_ms);
  void set_fullscreen(bool on);
  /// Plays an interface sound through the sources' player or the output.
  void play_ui_sound(pvr::sound::UiSound sound);
  bool minimised() const;
  /// Whether something needs turns while the window is minimised.
  bool busy() const;
  std::uint64_t ticks_ms() const;

  // The events.
  bool route(const pvr::controls::UiInput& input);
  bool route_all(const std::vector<pvr::controls::UiInput>& inputs);
  /// A quit from the window, a signal or the menu, carried through the
  /// quit flow's steps.
  void request_quit(QuitRequest request);
  void follow_quit(QuitStep step);
  void on_key(const pvr::sdl::events::Key& event);
  void on_mouse_button(const pvr::sdl::events::MouseButton& event);
  void on_pad_button(const pvr::sdl::events::GamepadButton& event);
  void on_pad_axis(const pvr::sdl::events::GamepadAxis& event);
  void on_pad_change(const pvr::sdl::events::GamepadConnection& event);
  void on_screen_change();
  void take_folder_answer();

  // The settings pages, the key capture and the game folder.
  /// A "settings:" action of the settings pages; false when it isn't one.
  bool route_settings_action(const std::string& action);
  /// The settings pages' part of the shown values: the reset step's rule.
  void take_settings_shown(const std::vector<pvr::rmlui::ShownValue>& shown);
  void set_reset_step(std::uint8_t step);
  /// The settings sections from a copy whose folder is the one in use.
  void show_settings_now();
  void show_screen_choices();
  /// True when a capture took the event (a press); a key release is handed
  /// to the capture and goes on.
  bool capture_key(const pvr::sdl::events::Key& event);
  bool capture_mouse_button(const pvr::sdl::events::MouseButton& event);
  bool capture_pad_button(const pvr::sdl::events::GamepadButton& event);
  bool capture_pad_axis(const pvr::sdl::events::GamepadAxis& event);
  void capture_press(pvr::controls::InputCode code);
  void end_key_capture(CaptureResult result);
  void take_chosen_folder(const std::filesystem::path& folder);
  /// The teams pages' offer for a team file that isn't there or doesn't read.
  bool route_team_file_action(const std::string& action);
  /// Starts an empty team file, keeping a damaged one aside first.
  void fix_team_file();
  /// Without a folder dialog: tells it, and shows the field to type a path in.
  void offer_typed_folder();
  /// A typed path, taken as the dialog's answer when it names a folder.
  void take_typed_folder(const std::string& typed);
  void refresh_builtin_schemes();
  /// A new menu on the game tab over the current one; the welcome page's
  /// candidate goes.
  void rebuild_menu();
  /// The menu's sky and stage made again from the game folder.
  void remake_menu_backdrop();
  void choose_game_folder();
  void use_welcome_folder();
  /// Shows the pad hints when an input tells a device other than the last.
  void note_input_device(std::optional<bool> uses_pad);
  void resize_ui(pvr::sdl::PixelSize size);

  // The screens: the switches between them, the three starts and the end
  // of a round with its count.
  bool cpu_backend() const;
  /// The application's lens pass, made once a run; none when it can't be.
  const pvr::gpu::LensPass* make_lens();
  void prepare_lens();
  /// Loads come in the modern way: the setting, the GPU and the lens pass.
  bool modern_look();
  void save_menu_state();
  void enter_loading(MenuScreen menu, pvr::game::MatchLoading loading, pvr::gpu::PictureSize size);
  void take_loaded_match(bool force);
  std::expected<MatchScreen, std::string> enter_match(pvr::game::Match match);
  std::optional<LensOpening> match_enters(LoadingScreen& loading);
  std::optional<LensClosing> menu_enters(MatchScreen& match);
  void leave_match();
  void keep_match_look();
  void begin_loading(pvr::game::MatchLoading::MakeMatch make, LoadingOrigin origin);
  void start_match_refused(const std::string& text);
  void online_round_failed(const std::string& text);
  /// Loads the round the lobby game made due, while the menu shows.
  void start_online_round();
  std::expected<pvr::game::Match, std::string> make_online_round(const wormnet::OnlineRound& round);
  /// Saves the round's recording once the recordings kept unsaved were
  /// tried again; a recording that doesn't save is kept for another try.
  std::optional<match_engine::SavedRecording> save_round_recording();
  /// Tries the kept recordings again; when the program stops, those that
  /// still don't save are given up.
  void save_unsaved_recordings(bool giving_up);
  std::optional<RoundSummary> count_offline_round(const std::optional<match_engine::SavedRecording>& saved);
  void save_team_statistics(const pvr::game::FinishedRound& last, std::span<const pvr::assets::TeamTally, 6> tallies);
  /// Counts the finished match into the held team file; the failure's text.
  std::expected<void, std::string> count_team_statistics(const pvr::game::FinishedRound& last,
                                                         std::span<const pvr::assets::TeamTally, 6> tallies);
  void end_online_round();
  /// The frame's screen and pages into the target, with the entrance over
  /// the screen.
  std::expected<void, std::string> draw_screen(const pvr::sdl::CommandBuffer& commands,
                                               const pvr::sdl::SwapchainPicture& target);

  // The schemes: the scheme commands and the weapon icons.
  /// The game folder holds the game's data.
  bool is_game_folder() const;
  void step_scheme();
  void save_chosen_scheme();
  void delete_chosen_scheme();
  void show_scheme_icons();

  // The team editor (running_app_teams.cpp): its commands, and its lists
  // and pictures while its page is open.
  void open_new_team();
  void save_edited_team();
  void delete_edited_team();
  void give_random_names();
  void refresh_team_editor();
  /// The held team file, read when none is held.
  std::expected<pvr::assets::TeamFile*, std::string> team_file_to_write();
  // The map pages: the map commands 14 to 22, the files window's deferred
  // picture work, the library's lit row and the previews' turn.
  bool run_map_command(MenuCommand command);
  void run_map_request();
  void take_library_shown(const std::vector<pvr::rmlui::ShownValue>& shown);
  void update_map_previews();

  // The Replays page: its list read once a visit, its lit row, its map
  // pictures, and the play of its rows.
  void refresh_recordings();
  void take_replays_shown(const std::vector<pvr::rmlui::ShownValue>& shown);
  void update_replay_maps();
  void route_page_actions(const std::vector<std::string>& actions);

  // Members in the order they are made; they go in reverse order, so the
  // platform's video subsystem goes last and the window, the device and its
  // claim outlive the interface and the screens that draw with them.
  pvr::sdl::VideoSubsystem video_;
  pvr::sdl::Gamepads gamepads_;
  pvr::sdl::Window window_;
  pvr::sdl::GpuDevice gpu_;
  std::string gpu_driver_;
  std::vector<std::string> gpu_drivers_;
  pvr::sdl::GpuWindow gpu_window_;
  pvr::rmlui::UI ui_;
  pvr::controls::PadNavigator pad_navigator_;
  bool pad_hints_ = false;
  JoinPage join_list_;
  HostGame host_game_;
  JoinedGame joined_game_;
  Screen screen_;
  bool focused_ = false;
  std::uint64_t now_ms_ = 0;
  pvr::startup::Settings settings_;
  bool settings_save_due_ = false;
  float ui_scale_shown_ = 0.0f;
  bool settings_changed_ = false;
  std::optional<std::uint64_t> settings_changed_at_;
  std::filesystem::path game_folder_;
  std::filesystem::path base_folder_;
  /// Whether the welcome page was offered at start-up.
  bool welcome_offered_ = false;
  Toast toast_;
  MatchMark match_mark_;
  OverlayPage please_wait_;
  OverlayPage loading_spinner_;
  pvr::sdl::FolderDialog folder_dialog_;
  // The settings pages' reset step (0 none, 1 asked, 2 done), the capture
  // of a control's input, the welcome page's candidate and the built-in
  // schemes read for a folder.
  std::uint8_t reset_step_ = 0;
  /// A failed settings save was told, and no save has succeeded since.
  bool settings_unsaved_told_ = false;
  TeamFileFix team_file_fix_ = TeamFileFix::none;
  bool team_file_fix_asked_ = false;
  /// The scheme files of the game folder told as unreadable.
  std::vector<std::string> told_schemes_;
  KeyCapture key_capture_;
  /// What the last binding took from another row, while the section says so.
  std::optional<InputTaken> input_taken_;
  std::optional<WelcomeCandidate> welcome_;
  std::optional<std::filesystem::path> schemes_folder_;
  std::expected<pvr::assets::BuiltinSchemes, pvr::assets::BuiltinSchemesError> builtin_schemes_;
  AppSound sound_;
  pvr::controls::KeyState app_input_;
  PageKeys page_keys_;
  LibraryNumbers library_numbers_;
  bool mouse_held_ = false;
  bool text_input_on_ = false;
  FramePacer frame_clock_;
  /// The run flag, the quit's question and the exit error.
  QuitFlow quit_;
  bool stopped_ = false;
  pvr::startup::AppSources sources_;
  AppSchemes schemes_;
  AppReplays replays_;
  AppMaps maps_;
  std::optional<pvr::assets::TeamFile> held_team_file_;
  std::uint64_t team_file_reads_ = 0;
  ShownTeam team_shown_;
  // What the screens keep across their switches.
  MenuChoices menu_choices_;
  LoadingOrigin loading_origin_;
  /// The last recording that failed, by its index, with its toast.
  std::optional<std::pair<std::size_t, ToastText>> failed_recording_;
  std::optional<OfflineMatch> offline_match_;
  /// The rounds' recordings that didn't save, kept for another try.
  std::vector<pvr::game::UnsavedRecording> unsaved_recordings_;
  /// The online match from round to round.
  OnlineMatchRecords online_match_;
  /// Held apart, so that the entrances' pointer to it outlives a move of the
  /// application.
  std::unique_ptr<std::expected<pvr::gpu::LensPass, std::string>> lens_;
  std::optional<LensOpening> match_entrance_;
  std::optional<LensClosing> menu_entrance_;
  /// The menu kept while an online round plays.
  std::optional<MenuScreen> lobby_menu_;
};

}  // namespace pvr::app
