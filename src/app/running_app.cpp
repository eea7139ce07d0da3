/// @file running_app.cpp The running application's start-up, in its fixed
/// order of steps, and its end.
#include "app/running_app.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "app/lobby_page/lobby_page.h"
#include "app/match_setup/match_page.h"
#include "app/match_setup/match_state.h"
#include "app/match_setup/saved_page.h"
#include "app/overlays/version_model.h"
#include "app/replays_page/replays_page.h"
#include "app/scheme_pages/scheme_rules.h"
#include "app/scheme_pages/scheme_weapons.h"
#include "app/settings_pages/settings_page.h"
#include "app/settings_pages/welcome_page.h"
#include "app/map_pages/map_pages.h"
#include "app/team_editor/team_editor.h"
#include "startup/settings/folder_checks.h"

namespace pvr::app {

namespace {

using pvr::startup::Settings;

// The fonts the pages use, in the order they are loaded.
constexpr std::array<const char*, 3> kFonts = {"fonts/Nunito-Bold.ttf", "fonts/LilitaOne-Regular.ttf",
                                               "fonts/JetBrainsMono-Bold.ttf"};

}  // namespace

std::int32_t clamp_volume(std::int32_t percent) {
  const std::int32_t clamped = std::clamp(percent, 0, pvr::startup::max_volume);
  return (clamped + 2) / pvr::startup::volume_step * pvr::startup::volume_step;
}

pvr::rmlui::ScaleSetting scale_setting(pvr::startup::UiScale scale) {
  const auto factor = pvr::startup::ui_scale_factor(scale);
  if (!factor) return {};
  return {static_cast<float>(*factor), true};
}

/// What the start-up has made, handed whole to the constructor.
struct RunningApp::Parts {
  pvr::sdl::VideoSubsystem video;
  pvr::sdl::Gamepads gamepads;
  pvr::sdl::Window window;
  pvr::sdl::GpuDevice gpu;
  pvr::sdl::GpuWindow gpu_window;
  pvr::rmlui::UI ui;
  JoinPage join_list;
  HostGame host_game;
  Screen screen;
  Settings settings;
  std::filesystem::path game_folder;
  std::filesystem::path base_folder;
  bool welcome_offered = false;
  AppSound sound;
  pvr::startup::AppSources sources;
};

RunningApp::RunningApp(Parts&& parts)
    : video_(std::move(parts.video)),
      gamepads_(std::move(parts.gamepads)),
      window_(std::move(parts.window)),
      gpu_(std::move(parts.gpu)),
      gpu_window_(parts.gpu_window),
      ui_(std::move(parts.ui)),
      join_list_(std::move(parts.join_list)),
      host_game_(std::move(parts.host_game)),
      screen_(std::move(parts.screen)),
      settings_(std::move(parts.settings)),
      game_folder_(std::move(parts.game_folder)),
      base_folder_(std::move(parts.base_folder)),
      welcome_offered_(parts.welcome_offered),
      toast_(base_folder_ / kToastDocument),
      match_mark_(base_folder_ / kMatchMarkDocument),
      please_wait_(std::string(kPleaseWaitPage), base_folder_ / kPleaseWaitDocument, pvr::rmlui::PageMode::modal),
      loading_spinner_(std::string(kLoadingSpinnerPage), base_folder_ / kLoadingSpinnerDocument,
                       pvr::rmlui::PageMode::overlay),
      folder_dialog_(parts.sources.show_folder_dialog != nullptr ? parts.sources.show_folder_dialog
                                                                 : pvr::sdl::show_sdl_folder_dialog),
      sound_(std::move(parts.sound)),
      sources_(std::move(parts.sources)) {}

RunningApp::RunningApp(RunningApp&&) noexcept = default;
RunningApp::~RunningApp() = default;

std::expected<RunningApp, std::string> RunningApp::create(pvr::startup::AppStart start) {
  // 1-3: the working settings, their volumes in steps of 5, and the name the
  // games to join are listed under.
  Settings settings = start.settings;
  for (std::int32_t* volume : {&settings.ui_audio, &settings.ui_music, &settings.game_volume, &settings.game_music}) {
    *volume = clamp_volume(*volume);
  }
  auto sources = std::move(start.sources);
  JoinPage join_list(std::move(start.join_list));
  join_list.set_player_name(settings.player_name);

  // 4-5. SDL's error says why the video didn't start only until the next
  // SDL call, so it is read first.
  pvr::sdl::VideoSubsystem video;
  if (!video.started()) return std::unexpected(pvr::sdl::error_text());
  spdlog::info("PELLIVAR on SDL {}, video driver {}", pvr::sdl::sdl_version_text(), pvr::sdl::video_driver());

  // 6: without gamepads the program goes on (the guard logs why).
  pvr::sdl::Gamepads gamepads;

  // 7-8: the window, hidden until the first screen is there.
  auto window = pvr::sdl::create_window("PELLIVAR", settings.width, settings.height, settings.maximized,
                                        settings.fullscreen, settings.screen);
  if (!window) return std::unexpected(window.error());
  // The pages are laid out for as little as 640 x 480 of the interface's
  // units, the scale rule's floor: the window is never made smaller.
  if (auto least = pvr::sdl::set_least_window_size(*window, {640, 480}); !least) {
    spdlog::warn("the window may be made smaller than 640x480: {}", least.error());
  }
  spdlog::info("window {}x{}{}{}, on screen {}", settings.width, settings.height,
               settings.maximized ? ", maximized" : "", settings.fullscreen ? ", fullscreen" : "",
               pvr::sdl::window_screen(*window).name);

  // 9-10. A driver this machine lacks (a settings file copied from another
  // system, or a broken one) is no reason not to start: SDL picks one, and
  // the cleared setting is saved on the first turn.
  const auto create_device = [&](const std::string& driver) {
    return sources.create_gpu_device ? sources.create_gpu_device(driver) : pvr::sdl::create_gpu_device(driver);
  };
  auto device = create_device(settings.gpu_driver);
  bool driver_fell_back = false;
  if (!device && !settings.gpu_driver.empty()) {
    spdlog::warn("the GPU driver {} doesn't start, so SDL picks one: {}", settings.gpu_driver, device.error());
    settings.gpu_driver.clear();
    driver_fell_back = true;
    device = create_device(settings.gpu_driver);
  }
  if (!device) return std::unexpected(device.error());
  pvr::sdl::GpuDevice gpu = std::move(*device);
  spdlog::info("GPU driver {}, debug layer {}", pvr::sdl::gpu_driver_name(gpu.get()), "off");

  // 11-12: the swapchain, which starts with V-sync on.
  auto claimed = pvr::sdl::claim_window(gpu.get(), *window);
  if (!claimed) return std::unexpected(claimed.error());
  // The claim is given up before the device goes (the device's release does
  // it) and before the window goes (members go in reverse order).
  const pvr::sdl::GpuWindow gpu_window = *claimed;
  if (!settings.vsync) {
    auto off = sources.set_vsync ? sources.set_vsync(gpu_window, false) : pvr::sdl::set_vsync(gpu_window, false);
    if (!off) {
      spdlog::warn("vsync stays on: {}", off.error());
      settings.vsync = true;
    }
  }

  // 13-14: the interface on the claimed window, at the chosen scale.
  auto ui = pvr::rmlui::start_ui(gpu_window);
  if (!ui) return std::unexpected(ui.error());
  ui->set_scale(scale_setting(settings.ui_scale));

  // 15-16: the program's folder and the fonts beside it.
  std::filesystem::path base_folder;
  if (sources.base_folder) {
    base_folder = *sources.base_folder;
  } else {
    auto found = pvr::sdl::base_folder();
    if (!found) return std::unexpected(found.error());
    base_folder = std::move(*found);
  }
  for (const char* font : kFonts) {
    if (auto loaded = ui->load_font(base_folder / font); !loaded) return std::unexpected(loaded.error());
  }

  // 17: every page model, each with every field it will ever have.
  Settings shown_settings = settings;
  shown_settings.game_folder = start.game_folder;
  const std::array<std::function<std::expected<void, std::string>()>, 16> models = {
      [&] { return add_settings_model(*ui, shown_settings); },
      [&] { return add_replays_model(*ui); },
      [&] { return add_sections_model(*ui); },
      [&] { return add_version_model(*ui, start.version_text, start.version_number); },
      [&] { return add_toast_model(*ui); },
      [&] { return add_welcome_model(*ui); },
      [&] { return add_match_model(*ui, MenuSchemes{}.scheme); },
      [&] { return add_saved_model(*ui); },
      [&] { return add_editor_model(*ui); },
      [&] { return add_rules_model(*ui); },
      [&] { return add_mapedit_model(*ui); },
      [&] { return add_library_model(*ui); },
      [&] { return add_weapons_model(*ui); },
      [&] { return add_join_model(*ui); },
      [&] { return add_host_model(*ui); },
      [&] { return add_lobby_model(*ui); },
  };
  for (const auto& add : models) {
    if (auto added = add(); !added) return std::unexpected(added.error());
  }

  // 18: the welcome page is offered when Steam was searched and no match was
  // given; the folder it found is never taken silently.
  const bool welcome_offered = start.steam_search.has_value() && !start.replay_match.has_value();

  // 19: the first screen: a match named on the command line, else the
  // menu.
  const bool cpu = settings.backend == pvr::startup::Backend::cpu;
  std::optional<Screen> first;
  if (start.replay_match) {
    const auto size = gpu_window.pixel_size();
    if (size) start.replay_match->draw_by(cpu ? 1 : 0);
    auto shown = size ? MatchScreen::create(std::move(*start.replay_match), gpu.get(), gpu_window.swapchain_format(),
                                            {size->width, size->height}, match_look_of(settings))
                      : std::expected<MatchScreen, std::string>(std::unexpect, size.error());
    if (shown) {
      shown->set_bindings(settings.bindings);
      first.emplace(std::in_place_type<MatchScreen>, std::move(*shown));
    } else {
      spdlog::warn("the match isn't shown, so the app starts on the menu: {}", shown.error());
    }
    start.replay_match.reset();
  }
  if (!first) {
    auto menu =
        welcome_offered ? MenuScreen::create_on_welcome(*ui, base_folder) : MenuScreen::create(*ui, base_folder);
    if (!menu) return std::unexpected(menu.error());
    // 20: the menu's backdrop, drawn the way the settings say: the sky of
    // the folder Steam's library files gave when it holds the game's data,
    // else of the game folder; the stage only off the welcome page.
    const bool found = welcome_offered && *start.steam_search && pvr::startup::is_game_folder(**start.steam_search);
    menu->set_sky(make_sky(found ? **start.steam_search : start.game_folder, cpu, gpu_window));
    if (!welcome_offered) {
      menu->set_stage(make_stage(start.game_folder, cpu, gpu_window,
                                 sources.random_bits ? sources.random_bits() : pvr::sdl::random_bits()),
                      *ui);
    }
    first.emplace(std::in_place_type<MenuScreen>, std::move(*menu));
  }
  const bool on_menu = std::holds_alternative<MenuScreen>(*first);

  // 21: the window shows once its first screen is there.
  if (!start.start_hidden) {
    if (auto shown = pvr::sdl::show_window(*window); !shown) return std::unexpected(shown.error());
  }

  // 22: the sound, from the game folder given at start-up, with the sound
  // settings; the menu's music plays while the menu is the screen.
  AppSound sound(start.game_folder);
  sound.set_menu_volume(settings.ui_audio);
  sound.set_menu_music_volume(settings.ui_music);
  sound.set_match_volume(settings.game_volume);
  sound.set_match_music_volume(settings.game_music);
  sound.set_sound_in_background(settings.in_background);
  sound.set_focused(pvr::sdl::has_input_focus(*window));
  sound.set_menu_music(on_menu);

  // 23: the application from its parts.
  const bool wormnat2 = settings.wormnat2;
  RunningApp app(Parts{std::move(video), std::move(gamepads), std::move(*window), std::move(gpu), gpu_window,
                       std::move(*ui), std::move(join_list), HostGame(std::move(start.network), wormnat2),
                       std::move(*first), std::move(settings),
                       std::move(start.game_folder), std::move(base_folder), welcome_offered, std::move(sound),
                       std::move(sources)});

  // 24: what the assembled application knows of itself.
  app.focused_ = pvr::sdl::has_input_focus(app.window_);
  app.gpu_driver_ = pvr::sdl::gpu_driver_name(app.gpu_.get());
  app.gpu_drivers_ = app.sources_.gpu_drivers ? app.sources_.gpu_drivers() : pvr::sdl::gpu_drivers();
  // The cleared driver is saved on the first turn; V-sync's fall-back goes
  // with the next save.
  app.settings_save_due_ = driver_fell_back;
  app.refresh_builtin_schemes();
  app.show_screen_choices();
  show_display_section(app.ui_, app.gpu_drivers_, app.gpu_driver_, app.settings_);
  app.prepare_lens();
  show_ui_scale_now(app.ui_, app.settings_.ui_scale);
  if (welcome_offered && on_menu) {
    app.welcome_ = steam_candidate(*start.steam_search);
    auto& shown_menu = std::get<MenuScreen>(app.screen_);
    show_welcome(app.ui_, *app.welcome_, [&](std::string_view id) { return shown_menu.focus(app.ui_, id); });
  }
  return app;
}

bool RunningApp::running() const {
  return quit_.running() || host_game_.alive() || joined_game_.alive() || joined_game_.is_closing();
}

}  // namespace pvr::app
