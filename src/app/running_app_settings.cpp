/// @file running_app_settings.cpp The settings pages' actions and every
/// settings change with its log line and save, the reset, the capture of a
/// control's new input, and the game folder: the folder dialog's answer, the
/// welcome page's check, the built-in schemes of WA.exe and the menu built
/// again.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <array>
#include <fstream>
#include <iterator>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/menu_backdrop/backdrop_parts.h"
#include "app/running_app.h"
#include "app/settings_pages/controls_section.h"
#include "controls/control_rows.h"
#include "app/settings_pages/settings_page.h"
#include "filesystem/game_folder.h"
#include "filesystem/text.h"

namespace pvr::app {

namespace {

namespace ev = pvr::sdl::events;
using pvr::startup::Settings;

// The index here is the volume number that change_volume takes. Its fields array and the volumes
// in reset_settings keep the same order, so a reordering has to be made in all three.
constexpr std::array<const char*, 4> kVolumeNames{"ui_audio", "ui_music", "game_volume", "game_music"};

const char* on_off(bool on) { return on ? "on" : "off"; }

// One error for an empty folder path, a folder without WA.exe and a WA.exe that can't be read
// whole: read_game_exe doesn't tell these apart.
assets::BuiltinSchemesError no_wa_exe() { return {assets::BuiltinSchemesErrorKind::no_wa_exe, 5, 0}; }

/// The file whole; none when it can't be opened or read to its end.
std::optional<utils::Bytes> read_whole(const std::filesystem::path& path) {
  std::error_code error;
  // This overload reports through the error code instead of throwing, and a failed look-up counts
  // as no regular file.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  utils::Bytes bytes;
  char buffer[65536];
  // The last block is usually short, which makes read fail although bytes came, so gcount is asked
  // too. A file of 70000 bytes gives 65536, then a failed read with 4464 that are still appended,
  // then a read with 0 that ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto* begin = reinterpret_cast<const std::byte*>(buffer);
    bytes.insert(bytes.end(), begin, begin + in.gcount());
  }
  // Reaching the end sets the eof and fail bits as well, so only the bad bit tells a real read
  // error. Bytes gathered before such an error are dropped, not returned as a shorter file.
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

// Finds WA.exe in the folder, reads it into memory and takes the schemes from those bytes. Nothing
// is kept between calls; builtin_schemes() does the keeping. The version serves the log lines
// only, so one that doesn't read doesn't stop the schemes from being read.
std::expected<assets::BuiltinSchemes, assets::BuiltinSchemesError> read_game_exe(const std::filesystem::path& folder) {
  if (folder.empty()) return std::unexpected(no_wa_exe());
  const auto path = filesystem::GameFolder(folder).path_of("WA.exe", false);
  if (!path) return std::unexpected(no_wa_exe());
  const auto exe = read_whole(*path);
  if (!exe) return std::unexpected(no_wa_exe());
  const auto version = assets::exe_version(*exe);
  const std::string version_text =
      version ? fmt::format("WA.exe {}.{}.{}.{}", version->major, version->minor, version->build, version->private_part)
              : std::string("a WA.exe whose version doesn't read");
  auto schemes = assets::builtin_schemes_of(*exe);
  if (schemes) {
    spdlog::info("the built-in schemes are {}'s", version_text);
  } else {
    spdlog::warn("the built-in schemes of {} don't read: {}", version_text,
                 startup::builtin_schemes_error_text(schemes.error()));
  }
  return schemes;
}

// Tries the parsers one after another, and the first that knows the action handles it. True means
// that the action was a settings action, even when the change was refused or changed nothing.
// False means that no parser knew it, or that it began as a match look action but didn't parse.
bool RunningApp::route_settings_action(const std::string& action) {
  if (const auto sound = parse_sound_action(action)) {
    change_volume(sound->volume, sound->value);
  } else if (const auto scale = parse_ui_scale_action(action)) {
    change_ui_scale(*scale);
  } else if (const auto name = parse_name_action(action)) {
    // The page's field keeps the name within 15 code points; a longer text
    // sent by hand is cut as the settings file would cut it.
    const std::string cut = startup::cut_player_name(*name);
    if (cut != settings_.player_name) {
      settings_.player_name = cut;
      settings_changed_ = true;
      join_list_.set_player_name(cut);
      show_settings_now();
    }
  } else if (const auto typed = parse_folder_path_action(action)) {
    take_typed_folder(*typed);
  } else if (const auto vsync = parse_vsync_action(action)) {
    change_vsync(*vsync);
  } else if (const auto modern = parse_modern_loading_action(action)) {
    spdlog::info("matches load {}", *modern ? "in the modern way" : "on WA's loading screen");
    settings_.modern_loading = *modern;
    // The lens is made now, so that a failed one is told here and the first
    // load doesn't wait for it.
    if (*modern && !cpu_backend()) (void)make_lens();
    settings_save_due_ = true;
    show_settings_now();
  } else if (const auto renderer = parse_renderer_action(action)) {
    change_renderer(renderer->backend, renderer->driver);
  } else if (const auto screen = parse_screen_action(action)) {
    change_screen(*screen);
  } else if (const auto background = parse_background_sound_action(action)) {
    change_sound_in_background(*background);
  } else if (action.starts_with(kMatchLookAction)) {
    // The parser is given the look in use along with the action, and the look it returns replaces
    // all the look settings at once.
    const auto look = parse_match_look_action(action, match_look_of(settings_));
    if (!look) return false;
    change_match_look(*look);
  } else if (is_controls_swap(action)) {
    swap_taken_input();
  } else if (const auto asked = parse_controls_action(action)) {
    // An open swap offer ends when a new capture starts: it was about an earlier change of the
    // bindings. From here the capture_ methods take the input until end_key_capture or
    // change_controls ends the capture.
    input_taken_.reset();
    key_capture_.start(asked->row, asked->column);
    pad_navigator_.stop_repeat();
    show_controls_section(ui_, settings_.bindings, asked);
  } else if (is_controls_reset(action)) {
    change_controls(pvr::controls::default_bindings());
  } else if (is_reset_action(action)) {
    // The first press goes from step 0 to 1 and changes nothing yet. A press at step 1 resets and
    // goes to 2, and one at 2 goes back to 1, so a further reset again takes two presses.
    const std::uint8_t before = reset_step_;
    if (reset_step_ == 1) reset_settings();
    const std::uint8_t after = before == 1 ? 2 : 1;
    if (after != before) set_reset_step(after);
  } else {
    return false;
  }
  return true;
}

// Takes a started reset back to step 0 once the user has moved on, which is when another page is
// up or the general page's about text is no longer the reset's. If several values carry the about
// text, the last one counts.
void RunningApp::take_settings_shown(const std::vector<pvr::rmlui::ShownValue>& shown) {
  std::optional<std::string> about;
  for (const auto& value : shown) {
    if (value.model == kSettingsModel && value.value == kSettingsAbout) about = value.text;
  }
  if (reset_step_ == 0) return;
  const auto* menu = std::get_if<MenuScreen>(&screen_);
  const bool on_general = menu != nullptr && menu->page() == MenuPage::settings_general;
  // No about text among the values means that it didn't change, so on the general page the step
  // stays.
  if (on_general && (!about || *about == kResetAbout)) return;
  set_reset_step(0);
}

// Field and page are set together, so that what the page shows is the step the next press will act
// on.
void RunningApp::set_reset_step(std::uint8_t step) {
  reset_step_ = step;
  show_reset_step(ui_, step);
}

// Shows the folder in use in place of the one in the settings. The swap is made on a copy, so that
// showing the pages doesn't alter what gets saved.
void RunningApp::show_settings_now() {
  Settings shown = settings_;
  shown.game_folder = game_folder_;
  show_settings_sections(ui_, shown);
}

void RunningApp::show_screen_choices() {
  const auto now = pvr::sdl::window_screen(window_);
  // When the window's screen has no name to give, the one in the settings is shown as the one in
  // use.
  const std::string in_use = now.name.empty() ? settings_.screen.name : now.name;
  show_display_choices(ui_, pvr::sdl::screen_names(), in_use);
}

void RunningApp::change_volume(std::uint8_t volume, std::int32_t percent) {
  // The number comes from an action's text, so one past the last volume is ignored before it can
  // index the arrays.
  if (volume >= kVolumeNames.size()) return;
  // Clamped before the comparison: a value beyond the limit, sent while the volume already stands
  // at that limit, counts as no change and causes no log line or save.
  const std::int32_t value = clamp_volume(percent);
  const std::array<std::int32_t*, 4> fields = {&settings_.ui_audio, &settings_.ui_music, &settings_.game_volume,
                                               &settings_.game_music};
  if (*fields[volume] == value) return;
  spdlog::debug("sound: {} volume {}", kVolumeNames[volume], value);
  *fields[volume] = value;
  settings_changed_ = true;
  sound_.set_menu_volume(settings_.ui_audio);
  sound_.set_menu_music_volume(settings_.ui_music);
  sound_.set_match_volume(settings_.game_volume);
  sound_.set_match_music_volume(settings_.game_music);
  sound_.set_sound_in_background(settings_.in_background);
  show_settings_now();
}

void RunningApp::change_ui_scale(pvr::startup::UiScale scale) {
  spdlog::info("interface scale {}", pvr::startup::ui_scale_name(scale));
  settings_.ui_scale = scale;
  settings_save_due_ = true;
  ui_.set_scale(scale_setting(scale));
  // Read back from the interface after set_scale, so this holds the scale it really uses and not
  // the setting's choice.
  ui_scale_shown_ = ui_.scale();
  show_ui_scale_now(ui_, scale);
  show_settings_now();
}

// The switch is tried first and the setting follows only when it worked, so a refused change is
// told in a toast and never saved. A set_vsync in sources_ takes the place of the SDL call when
// there is one.
void RunningApp::change_vsync(bool on) {
  auto changed = sources_.set_vsync ? sources_.set_vsync(gpu_window_, on) : pvr::sdl::set_vsync(gpu_window_, on);
  if (!changed) {
    spdlog::warn("vsync stays {}: {}", on_off(!on), changed.error());
    toast_.show(ui_, {"This setting stays as it is", "V-sync", toast_reason(changed.error())});
    return;
  }
  spdlog::info("vsync {}", on_off(on));
  settings_.vsync = on;
  settings_save_due_ = true;
  show_settings_now();
}

// Two changes in one: the backend changes at once, the GPU driver is only noted for the next run.
// If the screen can't follow the new backend, the method leaves before anything is stored, the
// driver included.
void RunningApp::change_renderer(pvr::startup::Backend backend, const std::string& driver) {
  if (backend != settings_.backend) {
    // The screen shown moves its pictures first; one that can't follow
    // keeps the renderer as it was.
    const bool cpu = backend == pvr::startup::Backend::cpu;
    // The screens don't share one signature: MatchScreen takes the renderer as a number, 1 for the
    // CPU and 0 for SDL, the others as a bool. The compile-time branch gives each its own form.
    const bool switched = std::visit(
        [&](auto& screen) {
          if constexpr (std::is_same_v<std::decay_t<decltype(screen)>, MatchScreen>) {
            return screen.set_renderer(gpu_.get(), cpu ? 1 : 0);
          } else {
            return screen.set_renderer(gpu_.get(), cpu);
          }
        },
        screen_);
    if (!switched) return;
    spdlog::info("the worlds drawn by {}", cpu ? "the CPU" : "SDL");
    settings_.backend = backend;
    // Makes up for the lens that was skipped if modern loading was turned on while the CPU drew.
    if (settings_.modern_loading && !cpu) (void)make_lens();
  }
  // Choosing the CPU leaves the stored driver alone, so it is still there when SDL is chosen
  // again.
  if (backend == pvr::startup::Backend::sdl && driver != settings_.gpu_driver) {
    spdlog::info("GPU driver {} from the next run", driver);
    settings_.gpu_driver = driver;
  }
  settings_save_due_ = true;
  show_settings_now();
  show_display_section(ui_, gpu_drivers_, gpu_driver_, settings_);
}

void RunningApp::change_screen(const std::string& name) {
  auto moved = pvr::sdl::move_to_screen(window_, name);
  if (!moved) {
    spdlog::warn("the window stays where it is: {}", moved.error());
    toast_.show(ui_, {"The window stays where it is", name, toast_reason(moved.error())});
    return;
  }
  spdlog::info("window moved to screen {}", name);
  // Stores what the move returned, not the name that was asked for.
  settings_.screen = *moved;
  settings_save_due_ = true;
  show_screen_choices();
}

void RunningApp::change_sound_in_background(bool on) {
  spdlog::info("sound in background {}", on_off(on));
  settings_.in_background = on;
  settings_save_due_ = true;
  sound_.set_sound_in_background(on);
  show_settings_now();
}

void RunningApp::change_match_look(const pvr::game::MatchLook& look) {
  spdlog::info("match detail {}, see-through tags {}, replay info {}, drop shadow {}", look.detail,
               on_off(look.see_through_tags != 0), on_off(look.precise_clocks != 0), on_off(look.drop_shadow != 0));
  set_match_look(settings_, look);
  settings_save_due_ = true;
  show_settings_now();
}

// Every change of the bindings ends here: a captured input, a swap and the reset. The section is
// shown again even when the bindings are equal, because the capture has ended and the swap offer
// may have changed.
void RunningApp::change_controls(const pvr::controls::ActionBindings& bindings,
                                 const std::optional<InputTaken>& taken) {
  key_capture_.end();
  // ActionBindings compares every binding by all of its bytes.
  if (!(bindings == settings_.bindings)) {
    spdlog::info("controls changed");
    settings_.bindings = bindings;
    settings_save_due_ = true;
  }
  // Replaces the old offer in every case. A caller that passes none, such as the swap or the
  // reset, thereby takes the offer away.
  input_taken_ = taken;
  show_controls_section(ui_, settings_.bindings, std::nullopt, input_taken_);
}

void RunningApp::settings_saved(const std::expected<void, std::string>& saved) {
  if (saved) {
    settings_unsaved_told_ = false;
    return;
  }
  // A run of failed saves is told once, and a save that works arms the toast again. Of the results
  // failed, failed, saved, failed, the first and the last show a toast.
  if (std::exchange(settings_unsaved_told_, true)) return;
  toast_.show(ui_, {"Your settings aren't saved", "settings.toml", toast_reason(saved.error())});
}

void RunningApp::swap_taken_input() {
  if (!input_taken_) return;
  // The swap is worked out on a copy, so a refused one leaves the bindings and the offer as they
  // were.
  pvr::controls::ActionBindings swapped = settings_.bindings;
  if (!app::swap_taken_input(swapped, *input_taken_)) {
    play_ui_sound(pvr::sound::UiSound::refused);
    return;
  }
  const auto rows = pvr::controls::control_rows();
  // Copied because change_controls clears input_taken_, while the row and column are still needed
  // afterwards to place the focus.
  const InputTaken taken = *input_taken_;
  spdlog::info("controls swapped: {} takes {}", rows[taken.row].label, taken.swap_text);
  change_controls(swapped);
  // The swap's button goes with the offer: the focus stays on the row the
  // swap changed.
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  // The section was just shown anew, so the interface is brought up to date before a cell in it is
  // given the focus.
  ui_.update();
  const std::string cell = control_cell_id(taken.row, taken.column);
  if (!menu->focus(ui_, cell)) spdlog::warn("the Controls section's {} takes no focus", cell);
}

// Sends each default through the method that a user's change would take, so it acts at once and is
// shown and saved the same way. The player name and the game folder stay as they are.
void RunningApp::reset_settings() {
  spdlog::info("settings reset");
  const Settings defaults = settings_.reset();
  if (settings_.fullscreen) run_command(MenuCommand::fullscreen_off);
  // Asked only when it differs, as change_vsync calls the window each time and shows a toast when
  // that fails.
  if (defaults.vsync != settings_.vsync) change_vsync(defaults.vsync);
  change_ui_scale(defaults.ui_scale);
  const std::array<std::int32_t, 4> volumes{defaults.ui_audio, defaults.ui_music, defaults.game_volume,
                                            defaults.game_music};
  for (std::uint8_t kind = 0; kind < volumes.size(); ++kind) change_volume(kind, volumes[kind]);
  change_sound_in_background(defaults.in_background);
  change_match_look(match_look_of(defaults));
  change_controls(defaults.bindings);
  // This can stop early when the screen doesn't follow the backend; by then the other defaults are
  // in place.
  change_renderer(defaults.backend, defaults.gpu_driver);
}

// True means that the event is used up. While a row waits for input every key press is, even one
// without a code, so it can't also work the menu. A release can end the capture too but is passed
// on, so that whoever saw the key go down also sees it come up.
bool RunningApp::capture_key(const ev::Key& event) {
  if (!key_capture_.active) return false;
  if (event.down) {
    if (const auto code = pvr::controls::key_press_code(event)) capture_press(*code);
    return true;
  }
  if (const auto code = pvr::controls::key_release_code(event)) {
    end_key_capture(key_capture_.release(*code, settings_.bindings));
  }
  return false;
}

bool RunningApp::capture_mouse_button(const ev::MouseButton& event) {
  if (!key_capture_.active || !event.down) return false;
  if (const auto code = pvr::controls::mouse_press_code(event)) capture_press(*code);
  return true;
}

bool RunningApp::capture_pad_button(const ev::GamepadButton& event) {
  if (!key_capture_.active || !event.down) return false;
  if (const auto code = pvr::controls::pad_button_press_code(event)) capture_press(*code);
  return true;
}

// The held check comes before the look at active because it must also work after the capture has
// ended. One push of a stick sends many events: the first with a code is taken, and the ones that
// follow would otherwise move the menu. Whether there is a code tells swallow_held if the axis is
// still pushed.
bool RunningApp::capture_pad_axis(const ev::GamepadAxis& event) {
  const auto axis = pvr::controls::pad_axis_index(event);
  const auto code = pvr::controls::pad_axis_code(event);
  if (axis && key_capture_.swallow_held(*axis, code.has_value())) return true;
  if (!key_capture_.active) return false;
  if (code) capture_press(*code);
  return true;
}

void RunningApp::capture_press(pvr::controls::InputCode code) {
  end_key_capture(key_capture_.press(code, settings_.bindings));
}

// Acts on what the capture made of an input from any device. The capture goes on after the
// outcomes nothing and refused, so the row keeps waiting; given_up and taken end it.
void RunningApp::end_key_capture(CaptureResult result) {
  switch (result.outcome) {
    case CaptureOutcome::nothing: break;
    case CaptureOutcome::refused: play_ui_sound(pvr::sound::UiSound::refused); break;
    case CaptureOutcome::given_up:
      play_ui_sound(pvr::sound::UiSound::no);
      key_capture_.end();
      show_controls_section(ui_, settings_.bindings, std::nullopt);
      break;
    case CaptureOutcome::taken: {
      play_ui_sound(pvr::sound::UiSound::yes);
      // A taken input may come without new bindings. The present ones then stand in, and
      // change_controls finds no difference and saves nothing.
      const auto bindings = result.bindings.value_or(settings_.bindings);
      // A row that lost the input is told, with the swap offered.
      const auto taken = input_taken(settings_.bindings, bindings, {key_capture_.row, key_capture_.column});
      if (taken) {
        spdlog::info("{} takes {} from {}", pvr::controls::control_rows()[taken->bound_row].label, taken->input,
                     pvr::controls::control_rows()[taken->row].label);
      }
      change_controls(bindings, taken);
      break;
    }
  }
}

// Reads WA.exe again only when the game folder differs from the one last read, and keeps a failure
// just as it keeps schemes. The reference is to the member, so its content changes with the next
// read.
const std::expected<assets::BuiltinSchemes, assets::BuiltinSchemesError>& RunningApp::builtin_schemes() {
  if (schemes_folder_ != game_folder_) {
    builtin_schemes_ = read_game_exe(game_folder_);
    schemes_folder_ = game_folder_;
  }
  return builtin_schemes_;
}

void RunningApp::refresh_builtin_schemes() {
  const auto& schemes = builtin_schemes();
  // With no game folder set there is nothing to complain about, so the missing WA.exe is told only
  // for a folder that is set.
  show_unread_schemes(ui_, schemes || game_folder_.empty() ? std::string()
                                                            : startup::builtin_schemes_error_text(schemes.error()));
  // After a failed read the schemes in use keep the built-in block they had.
  if (!schemes) return;
  // The kept scheme in use, which a menu made later starts from, and Match
  // setup's take the new built-in block.
  menu_choices_.scheme.refresh_builtin(*schemes);
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  menu->schemes().scheme.refresh_builtin(*schemes);
  menu->scheme_changed(ui_);
}

void RunningApp::set_game_folder(const std::filesystem::path& folder) {
  spdlog::info("game folder {}", filesystem::utf8_of_path(folder));
  // Compared before game_folder_ is overwritten below.
  const bool other_folder = folder != game_folder_;
  // Another folder's teams aren't this one's: Match setup's places and the
  // held team file go.
  if (other_folder) {
    held_team_file_.reset();
    told_schemes_.clear();
    if (auto* menu = std::get_if<MenuScreen>(&screen_)) menu->forget_teams();
  }
  settings_.game_folder = folder;
  // Set before the schemes, the sound and the backdrop are renewed, since builtin_schemes() and
  // remake_menu_backdrop read this member.
  game_folder_ = folder;
  refresh_builtin_schemes();
  settings_save_due_ = true;
  show_settings_now();
  sound_.set_game_folder(game_folder_);
  // The sky and the stage are made again even of the same folder, whose
  // files may have changed; with a welcome candidate the caller makes the
  // whole menu again right after.
  if (!welcome_) remake_menu_backdrop();
}

// Outside the welcome page the folder is taken as it is. On that page check_welcome_folder
// decides: a good folder is set and the menu rebuilt, any other becomes the new candidate and the
// page is shown again with it.
void RunningApp::take_chosen_folder(const std::filesystem::path& folder) {
  if (!welcome_) return set_game_folder(folder);
  auto decision = check_welcome_folder(*welcome_, folder);
  if (decision.take) {
    // This order matters: the rebuilt menu takes its backdrop and schemes from game_folder_, and
    // welcome_ is still set here, so set_game_folder doesn't make a backdrop for the menu about to
    // go.
    set_game_folder(folder);
    rebuild_menu();
    return;
  }
  spdlog::info("{} can't be the game folder", filesystem::utf8_of_path(folder));
  welcome_ = std::move(decision.candidate);
  if (auto* menu = std::get_if<MenuScreen>(&screen_)) {
    show_welcome(ui_, *welcome_, [this, menu](std::string_view id) { return menu->focus(ui_, id); });
  }
}

void RunningApp::rebuild_menu() {
  save_menu_state();
  // The new menu is complete before the old one is given up. If it fails, the old screen and the
  // welcome candidate remain and the failure goes to quit_.
  auto menu = MenuScreen::create(ui_, base_folder_, MenuStart{MenuTab::game, false, menu_choices_, std::nullopt});
  if (!menu) return quit_.fail(fmt::format("the menu doesn't show: {}", menu.error()));
  welcome_.reset();
  // Destroys the old screen, so a MenuScreen pointer taken earlier is dead from here. The two
  // calls below fetch their own.
  screen_.emplace<MenuScreen>(std::move(*menu));
  // The new menu stands on the game folder's sky and stage and plays with
  // its built-in schemes.
  remake_menu_backdrop();
  // For a folder that was just set, the schemes are already kept, so this only hands them to the
  // new menu without reading WA.exe again.
  refresh_builtin_schemes();
}

void RunningApp::remake_menu_backdrop() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  const bool cpu = settings_.backend == startup::Backend::cpu;
  menu->set_sky(make_sky(game_folder_, cpu, gpu_window_));
  menu->set_stage(make_stage(game_folder_, cpu, gpu_window_, random_value()), ui_);
}

void RunningApp::offer_typed_folder() {
  toast_.show(ui_, {"No folder dialog opens", "", "Type the folder's path in the field under the button, then press "
                                                  "Enter."});
  show_type_folder(ui_, true);
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  ui_.update();
  // The welcome page has a path field of its own, so the id depends on the page that is up.
  const std::string_view id = menu->page() == MenuPage::welcome ? kWelcomeFolderPathId : kFolderPathId;
  if (!menu->focus(ui_, id)) spdlog::warn("the folder's field {} takes no focus", id);
}

// A path with a problem is refused with a toast and a sound before take_chosen_folder sees it, so
// nothing is changed.
void RunningApp::take_typed_folder(const std::string& typed) {
  const std::filesystem::path folder = filesystem::path_from_utf8(typed);
  if (const auto problem = typed_folder_problem(folder)) {
    spdlog::info("the typed folder {} isn't taken: {}", typed, *problem);
    toast_.show(ui_, {"This folder isn't taken", typed, toast_reason(*problem)});
    play_ui_sound(pvr::sound::UiSound::refused);
    return;
  }
  // Checked as the dialog's answer is.
  take_chosen_folder(folder);
}

void RunningApp::choose_game_folder() {
  // The dialog starts at the welcome page's candidate if it has a folder, otherwise at the game
  // folder. No folder comes back from this call; the answer is handled by take_chosen_folder.
  const std::filesystem::path& start = welcome_ && welcome_->folder ? *welcome_->folder : game_folder_;
  folder_dialog_.open(window_.get(), start);
  sound_.set_folder_dialog_open(true);
}

void RunningApp::use_welcome_folder() {
  if (!welcome_ || !welcome_->usable()) return;
  // A copy, so that the path doesn't depend on welcome_, which rebuild_menu clears.
  const std::filesystem::path folder = *welcome_->folder;
  set_game_folder(folder);
  rebuild_menu();
}

}  // namespace pvr::app
