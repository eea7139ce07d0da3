/// @file app.cpp The application: a window on the chosen screen, cleared
/// through the GPU device every frame, with the menu's sound, that ends when
/// it is closed.
#include "app/app.h"

#include <spdlog/spdlog.h>

#include <variant>

#include "app/app_sound.h"
#include "app/frame_pacing.h"
#include "sdl/basics.h"
#include "sdl/events.h"
#include "sdl/gpu.h"
#include "sdl/window.h"

namespace pvr::app {

namespace {

// Settings changes are written this long after the last one.
constexpr std::uint64_t kSettingsDelayMs = 1000;
// The menu's backdrop colour until the menu draws itself.
constexpr std::array<float, 4> kClearColour = {0.06f, 0.09f, 0.16f, 1.0f};

}  // namespace

struct App::State {
  explicit State(pvr::sdl::VideoSubsystem started_video) : video(std::move(started_video)) {}

  pvr::startup::AppStart start;
  pvr::sdl::VideoSubsystem video;
  pvr::sdl::Window window;
  pvr::sdl::GpuDevice device;
  pvr::sdl::GpuWindow target;
  pvr::sdl::Gamepads gamepads;
  std::optional<AppSound> sound;
  FramePacer pacer;
  bool run = true;
  bool hidden = false;
  bool settings_changed = false;
  std::optional<std::uint64_t> change_at_ms;
  std::uint64_t now_ms = 0;
  std::optional<std::string> exit_error;
};

App::App(std::unique_ptr<State> state) : state_(std::move(state)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
// The members go in reverse order: the device (which lets go of the
// window it claimed) before the window, the window before the video subsystem.
App::~App() = default;

std::expected<App, std::string> App::create(pvr::startup::AppStart start) {
  // SDL's error says why the video didn't start only until the next SDL
  // call (starting the gamepads clears it), so it is read first.
  pvr::sdl::VideoSubsystem video;
  if (!video.started()) return std::unexpected(pvr::sdl::error_text());
  spdlog::info("PELLIVAR on SDL {}, video driver {}", pvr::sdl::sdl_version_text(), pvr::sdl::video_driver());
  auto state = std::make_unique<State>(std::move(video));
  auto& settings = start.settings;
  auto window = pvr::sdl::create_window("PELLIVAR", settings.width, settings.height, settings.maximized,
                                        settings.fullscreen, settings.screen);
  if (!window) return std::unexpected(window.error());
  state->window = std::move(*window);
  spdlog::info("window {}x{}{}{}, on screen {}", settings.width, settings.height,
               settings.maximized ? ", maximized" : "", settings.fullscreen ? ", fullscreen" : "",
               pvr::sdl::window_screen(state->window).name);

  // A driver this machine lacks (a settings file copied from another
  // system) is no reason not to start: SDL picks one, and the cleared
  // setting is saved on the first turn.
  auto device = pvr::sdl::create_gpu_device(settings.gpu_driver);
  if (!device && !settings.gpu_driver.empty()) {
    spdlog::warn("the GPU driver {} doesn't start, so SDL picks one: {}", settings.gpu_driver, device.error());
    settings.gpu_driver.clear();
    state->settings_changed = true;
    device = pvr::sdl::create_gpu_device(settings.gpu_driver);
  }
  if (!device) return std::unexpected(device.error());
  state->device = std::move(*device);
  spdlog::info("GPU driver {}, debug layer {}", pvr::sdl::gpu_driver_name(state->device.get()), "off");
  auto target = pvr::sdl::claim_window(state->device.get(), state->window);
  if (!target) return std::unexpected(target.error());
  state->target = *target;
  // A claimed window starts with V-sync on.
  if (!settings.vsync) {
    if (auto vsync = pvr::sdl::set_vsync(state->target, false); !vsync) {
      spdlog::warn("vsync stays on: {}", vsync.error());
      settings.vsync = true;
    }
  }
  if (!start.start_hidden) {
    if (auto shown = pvr::sdl::show_window(state->window); !shown) return std::unexpected(shown.error());
  }
  state->hidden = start.start_hidden;

  // The sound settings apply from the start; the menu's music plays while
  // the menu is the first screen.
  auto& sound = state->sound.emplace(start.game_folder);
  sound.set_menu_volume(settings.ui_audio);
  sound.set_menu_music_volume(settings.ui_music);
  sound.set_match_volume(settings.game_volume);
  sound.set_match_music_volume(settings.game_music);
  sound.set_sound_in_background(settings.in_background);
  sound.set_focused(pvr::sdl::has_input_focus(state->window));
  sound.set_menu_music(!start.replay_match.has_value());

  state->start = std::move(start);
  return App(std::move(state));
}

bool App::running() const { return state_->run; }

void App::handle_events() {
  auto& state = *state_;
  // Nothing but the menu runs yet, so a minimised window waits without limit.
  const auto wait = event_wait(pvr::sdl::is_minimised(state.window), false, pvr::sdl::ticks_ms());
  std::optional<pvr::sdl::Event> event =
      wait.wait ? pvr::sdl::wait_event(state.gamepads, wait.until_ms) : pvr::sdl::poll_event(state.gamepads);
  while (event) {
    if (std::holds_alternative<pvr::sdl::events::Quit>(*event) ||
        std::holds_alternative<pvr::sdl::events::CloseRequested>(*event)) {
      if (state.run) state.sound->set_menu_music(false);
      state.run = false;
    } else if (std::holds_alternative<pvr::sdl::events::FocusGained>(*event)) {
      state.sound->set_focused(true);
    } else if (std::holds_alternative<pvr::sdl::events::FocusLost>(*event)) {
      state.sound->set_focused(false);
    } else if (const auto* resized = std::get_if<pvr::sdl::events::Resized>(&*event)) {
      auto& settings = state.start.settings;
      if (!settings.maximized && !settings.fullscreen &&
          (settings.width != resized->width || settings.height != resized->height)) {
        settings.width = resized->width;
        settings.height = resized->height;
        state.change_at_ms = state.now_ms + kSettingsDelayMs;
      }
    }
    event = pvr::sdl::poll_event(state.gamepads);
  }
}

bool App::take_settings_changed() { return std::exchange(state_->settings_changed, false); }

const pvr::startup::Settings& App::settings() const { return state_->start.settings; }

void App::update(std::uint64_t now_ms) {
  auto& state = *state_;
  state.now_ms = now_ms;
  if (state.change_at_ms && now_ms >= *state.change_at_ms) {
    state.change_at_ms.reset();
    state.settings_changed = true;
  }
  if (!state.run && !state.hidden) {
    // The window goes once the application stops, so nothing more is shown.
    if (pvr::sdl::hide_window(state.window)) state.hidden = true;
  }
}

std::expected<void, std::string> App::draw() {
  auto& state = *state_;
  if (!state.run || pvr::sdl::is_minimised(state.window)) return {};
  auto buffer = pvr::sdl::acquire_command_buffer(state.device.get());
  if (!buffer) return std::unexpected(buffer.error());
  auto picture = buffer->acquire_swapchain(state.target);
  if (!picture) return std::unexpected(picture.error());
  // No picture (the window is hidden or being resized): the dropped buffer
  // is cancelled.
  if (picture->texture == nullptr) return {};
  {
    auto pass = pvr::sdl::begin_render_pass(*buffer, picture->texture, kClearColour);
    if (!pass) return std::unexpected(pass.error());
  }
  return buffer->submit();
}

std::optional<std::uint64_t> App::next_frame_time(std::uint64_t now_ns) {
  auto& state = *state_;
  if (state.start.settings.vsync && !(!state.run && state.hidden)) return std::nullopt;
  return state.pacer.next(now_ns, frame_period_ns(pvr::sdl::refresh_rate(state.window)));
}

std::optional<std::string> App::exit_error() const { return state_->exit_error; }

}  // namespace pvr::app
